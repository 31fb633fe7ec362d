// Preparing a batch of 500 cloud documents (decode, both plans, the audit, per document) against
// preparing one of them alone with the cloud-file flow, in the same run: the per-document time
// of the batch is at most 1.2 × the single prepare ("per_document_vs_single"). The memory the
// prepared batch holds is reported against the summed document bytes ("memory_vs_bytes", at
// most 8).
#include "support/bench_memory.h"

#include "features/migration/application/legacy_ikvx_cloud_batch_migration_coordinator.h"
#include "shared/data/json_support.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>

using namespace inkvale;

namespace {

// One old work of 20 chapters with a scene each, an idea, five actors and four lines.
QString cloudBatchBenchDocument(int index) {
    Json topics = Json::array();
    topics.push_back({{"id", "r"}, {"type", "root"}, {"title", "Harbour"}});
    for (int chapter = 1; chapter <= 20; ++chapter) {
        // The line has 59 characters, so a body has 20 * 59 = 1,180. Each chapter and its scene
        // carry one, which makes 40 bodies or 47,200 characters in a document before the JSON
        // around them.
        std::string body;
        for (int line = 0; line < 20; ++line) body += "The fog stayed over the harbour while the bell rang again. ";
        const std::string id = "c" + std::to_string(chapter);
        topics.push_back({{"id", id}, {"type", "section"}, {"parentid", "r"}, {"title", "Chapter " + std::to_string(chapter)},
                          {"body", body}, {"sort", chapter}});
        // The scene takes the id of its chapter with an "s" added and names that chapter as
        // parent: c7s sits under c7, which sits under the root r.
        topics.push_back({{"id", id + "s"}, {"type", "screen"}, {"parentid", id}, {"title", "Quay"}, {"body", body}, {"sort", 1}});
    }
    topics.push_back({{"id", "i1"}, {"type", "idea"}, {"parentid", "r"}, {"title", "Bell"}, {"body", "a bell in the fog"}});
    Json actors = Json::array();
    for (int actor = 1; actor <= 5; ++actor) actors.push_back({{"id", "a" + std::to_string(actor)}, {"name", "Actor " + std::to_string(actor)}});
    Json lines = Json::array();
    // Starts at 2 because every line runs from a1 to another actor: a2, a3, a4 and a5, with no
    // line from a1 to itself.
    for (int line = 2; line <= 5; ++line) {
        lines.push_back({{"id", "l" + std::to_string(line)}, {"from", "a1"}, {"to", "a" + std::to_string(line)}});
    }
    // The work id is the only part that depends on index, so all documents ask for practically the
    // same work and a time per document can be compared between the two flows.
    Json document = {{"book", {{"id", "w" + std::to_string(index)}, {"booktype", "novel"}, {"name", "Harbour"}, {"softversion", "3.4.0"}}},
                     {"topics", topics},
                     {"actors", actors},
                     {"actorLines", lines}};
    return json::dump(document);
}

std::shared_ptr<LegacyIkvxCloudFileMigrationCoordinator> cloudBatchBenchCoordinator() {
    // Preparing writes nothing: no materializer is ever asked for.
    return std::make_shared<LegacyIkvxCloudFileMigrationCoordinator>([](const QString &) { return nullptr; },
                                                                     [](const QString &) { return nullptr; });
}

void BM_CloudBatchPrepare(benchmark::State &state) {
    const int count = int(state.range(0));
    QList<LegacyIkvxCloudBatchCandidate> candidates;
    qint64 documentBytes = 0;
    for (int index = 0; index < count; ++index) {
        const QString text = cloudBatchBenchDocument(index);
        // Counted in UTF-8, the size of the document as a file; a QString holds two bytes for each
        // of these characters.
        documentBytes += text.toUtf8().size();
        candidates.append({QStringLiteral("doc-%1").arg(index), QStringLiteral("doc.ikvx"), text});
    }
    double singleMs = 0;
    {
        // The inner block ends the life of this coordinator before the batch is measured, and the
        // batch gets a new one of its own.
        const auto single = cloudBatchBenchCoordinator();
        QElapsedTimer timer;
        timer.start();
        constexpr int rounds = 20;
        for (int round = 0; round < rounds; ++round) {
            // Twenty rounds over 500 candidates use documents 0 to 19; the remainder only wraps
            // when there are fewer than 20. The mean of the rounds is the base of the ratio.
            blockingWait(single->prepare(QStringLiteral("doc.ikvx"), candidates.at(round % count).content));
        }
        singleMs = double(timer.nsecsElapsed()) / 1e6 / rounds;
    }
    double perDocumentMs = 0;
    double memoryRatio = 0;
    for (auto _ : state) {
        LegacyIkvxCloudBatchMigrationCoordinator batch(cloudBatchBenchCoordinator());
        // Hands freed heap pages back to the system before the reading. Otherwise the batch could
        // reuse pages that already count as resident, and its own memory would not show up. The
        // candidates exist by now, so they are not counted either.
        malloc_trim(0);
        const qint64 before = bench::procStatusKib("VmRSS");
        QElapsedTimer timer;
        timer.start();
        // The preview has to stay alive until the second memory reading below, because what it
        // holds is the thing being measured. The time is taken right after this call, ahead of the
        // second trim.
        const LegacyIkvxCloudBatchPreview preview = blockingWait(batch.prepare(candidates));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(preview.files.size());
        malloc_trim(0);
        // The status values are in KiB, hence the factor 1,024.
        const qint64 held = (bench::procStatusKib("VmRSS") - before) * 1024;
        perDocumentMs = ms / count;
        // Resident memory can also shrink between the readings, and such a negative difference is
        // reported as 0. As an example, 100 MB held for 25 MB of documents gives 4.
        memoryRatio = double(std::max<qint64>(held, 0)) / double(documentBytes);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["single_prepare_ms"] = singleMs;
    state.counters["per_document_ms"] = perDocumentMs;
    state.counters["per_document_vs_single"] = perDocumentMs / singleMs;
    state.counters["document_bytes"] = double(documentBytes);
    state.counters["memory_vs_bytes"] = memoryRatio;
}
// One iteration per repetition, so the values assigned in the loop are those of that single batch.
// Each of the three repetitions runs the whole function again, single prepares included, so every
// ratio compares two times from the same run.
BENCHMARK(BM_CloudBatchPrepare)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace

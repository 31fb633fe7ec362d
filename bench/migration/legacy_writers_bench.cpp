// The import writers on a real database file and workspace on the data disk. Materializing
// 100 works of 100 chapters (staging with digests, publishing moves with digests, one
// transaction of every row, the flushes) against writing the same bodies with
// AtomicFile::createTexts and inserting the same rows in one transaction, in the same run
// ("vs_plain_write", at most 2). Checking the 10,000 recorded files of a completed import
// against reading and hashing the same files ("vs_plain_hash", at most 1.3).
#include "support/bench_story_store.h"

#include "features/migration/data/legacy_import_file_store_io.h"
#include "features/migration/data/legacy_import_materializer.h"
#include "features/migration/data/legacy_import_sql.h"
#include "features/story/domain/story_content_hash.h"
#include "shared/data/atomic_file.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>

#include <map>
#include <optional>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

// The folder lies under the current directory, so where the benchmark is started decides which
// disk is measured. QTemporaryDir replaces the six X with characters that make the name unique.
QString writerBenchFolder() { return QDir::currentPath() + QStringLiteral("/legacy-writers-XXXXXX"); }

// Twenty copies of one sentence carrying both numbers, so different chapters get different bodies
// and digests. Work 1, chapter 2 gives 20 × 82 = 1,640 characters, all of them ASCII.
QString writerBenchBody(int work, int chapter) {
    QString body;
    for (int i = 0; i < 20; ++i) {
        body += QStringLiteral("The keeper of work %1 walked into the rain in chapter %2 and read her letter again. ")
                    .arg(work)
                    .arg(chapter);
    }
    return body;
}

// Builds the plan directly, without a payload or planner, so the writers are measured alone. The
// ids nest: w3 becomes work-w3, and its chapter 7 becomes work-w3-c7 with sort order 7.
LegacyImportPlan writerBenchPlan(int works, int chapters) {
    std::vector<LegacyWorkImportPlan> list;
    for (int w = 0; w < works; ++w) {
        LegacyWorkImportPlan work;
        work.legacyWorkId = QStringLiteral("w") + QString::number(w);
        work.targetWorkId = QStringLiteral("work-") + work.legacyWorkId;
        work.genre = LegacyImportTargetGenre::longNovel;
        work.title = QStringLiteral("Work ") + QString::number(w);
        for (int c = 0; c < chapters; ++c) {
            LegacyChapterImportPlan chapter;
            chapter.targetChapterId = work.targetWorkId + QStringLiteral("-c") + QString::number(c);
            chapter.title = QStringLiteral("Chapter ") + QString::number(c);
            chapter.sortOrder = c;
            chapter.markdown = writerBenchBody(w, c);
            work.chapters.push_back(std::move(chapter));
        }
        list.push_back(std::move(work));
    }
    LegacyImportConservation counts;
    // The works made here count as both read and ready; the other counts keep their defaults.
    counts.sourceWorkCount = counts.readyWorkCount = works;
    return LegacyImportPlan(std::move(list), counts, QString(64, QLatin1Char('a')));
}

// The store asks for its root through a coroutine. The path is captured by value because the
// callable lives on in the store after this function's argument is gone.
std::shared_ptr<LegacyImportFileStoreIo> writerBenchStore(const QString &root) {
    return std::make_shared<LegacyImportFileStoreIo>([root]() -> QCoro::Task<QString> { co_return root; });
}

// What any import of these works costs at least: the bodies written durably and the same
// rows (every column the import sets, values computed beforehand) inserted in one transaction.
double writerBenchPlainMs(const LegacyImportPlan &plan) {
    // A database and folder of its own, so these rows and files do not meet those the materializer
    // wrote.
    bench::BenchStoryStore store(writerBenchFolder());
    const QString root = store.dir.filePath(QStringLiteral("plumet_workspace"));
    QList<std::pair<QString, QString>> files;
    QList<SqlStatement> rows;
    // The values further down are matched to these names by position, 14 for a work and 17 for a
    // chapter. A column added or moved here needs the same change in the value list.
    const QStringList workColumns{"id", "title", "author", "subtitle", "summary", "cover_uri", "status", "primary_genre",
                                  "tags_json", "word_count", "chapter_count", "source_type", "created_at", "updated_at"};
    const QStringList chapterColumns{"id", "work_id", "parent_id", "kind", "title", "sort_order", "status", "content_path",
                                     "content_format", "content_hash", "word_count", "summary", "summary_source",
                                     "summary_updated_at", "last_edited_at", "updated_at", "created_at"};
    // A work's row is queued before the rows of its chapters, which name it in work_id.
    for (const LegacyWorkImportPlan &work : plan.works()) {
        rows.append(legacyInsertStatement(
            "story_works", workColumns,
            {SqlValue(work.targetWorkId), SqlValue(work.title), SqlValue(work.author), SqlValue(QString()), SqlValue(QString()),
             SqlValue(), SqlValue(QStringLiteral("draft")), SqlValue(QStringLiteral("long-novel")),
             SqlValue(QStringLiteral(R"(["config:auto_chapter_numbering"])")), SqlValue(qint64(0)),
             SqlValue(qint64(work.chapters.size())), SqlValue(QStringLiteral("user")), SqlValue(qint64(0)), SqlValue(qint64(0))}));
        for (const LegacyChapterImportPlan &chapter : work.chapters) {
            // The row stores the path relative to the workspace; only the file write uses the path
            // joined to the root.
            const QString relative = legacyCanonicalChapterPath(work.targetWorkId, chapter.targetChapterId);
            files.append({QDir(root).filePath(relative), chapter.markdown});
            rows.append(legacyInsertStatement(
                "story_chapters", chapterColumns,
                {SqlValue(chapter.targetChapterId), SqlValue(work.targetWorkId), SqlValue(), SqlValue(QStringLiteral("chapter")),
                 SqlValue(chapter.title), SqlValue(chapter.sortOrder), SqlValue(QStringLiteral("draft")), SqlValue(relative),
                 SqlValue(QStringLiteral("markdown")), SqlValue(storyContentHash(chapter.markdown)), SqlValue(qint64(300)),
                 SqlValue(QString()), SqlValue(QStringLiteral("import")), SqlValue(qint64(0)), SqlValue(qint64(0)),
                 SqlValue(qint64(0)), SqlValue(qint64(0))}));
        }
    }
    // Paths, digests and statements are ready by now, so the timer sees only the file writes and
    // the transaction. The result is worked out before the store goes out of scope, so clearing up
    // is not counted.
    QElapsedTimer timer;
    timer.start();
    AtomicFile::createTexts(files);
    blockingWait(store.database->batch(std::move(rows)));
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_Materialize(benchmark::State &state) {
    const LegacyImportPlan plan = writerBenchPlan(int(state.range(0)), int(state.range(1)));
    const auto clock = AppClock::system();
    double materializeMs = 0;
    // Where the time goes: from each step to the next.
    using Step = LegacyImportMaterializer::Step;
    std::map<Step, double> stepMs;
    for (auto _ : state) {
        // A fresh store for each iteration, so no run finds the files or rows of an earlier one.
        // It is made before the timer starts.
        bench::BenchStoryStore store(writerBenchFolder());
        LegacyImportMaterializer materializer(store.database, writerBenchStore(store.dir.filePath(QStringLiteral("plumet_workspace"))),
                                              clock, legacyLocalWorkReceiptKey());
        QElapsedTimer timer;
        timer.start();
        std::optional<Step> last;
        qint64 lastNs = 0;
        // A call ends the step reported before it and starts the next: stage at 2 ms and publish
        // at 50 ms give stage 48 ms. Time before the first report shows up only in the total. The
        // captured locals stay valid because blockingWait returns before they go out of scope.
        materializer.setStepHookForTesting([&](Step step) -> QCoro::Task<> {
            const qint64 now = timer.nsecsElapsed();
            if (last) stepMs[*last] = double(now - lastNs) / 1e6;
            last = step;
            lastNs = now;
            co_return;
        });
        blockingWait(materializer.materialize(plan));
        materializeMs = double(timer.nsecsElapsed()) / 1e6;
        // The last step has no later report to end it, so it is closed here with the time at which
        // materialize returned.
        if (last) stepMs[*last] = double(timer.nsecsElapsed() - lastNs) / 1e6;
        // The library expects seconds under UseManualTime. Without this call the iteration would
        // have no time, and making the store would not be kept apart from the import.
        state.SetIterationTime(materializeMs / 1000.0);
    }
    const double plain = writerBenchPlainMs(plan);
    state.counters["plain_write_ms"] = plain;
    state.counters["vs_plain_write"] = materializeMs / plain;
    // Reading the map with [] gives 0 for a step that was not reported, so the counter is still
    // present.
    state.counters["stage_ms"] = stepMs[Step::stage];
    state.counters["publish_ms"] = stepMs[Step::publish];
    state.counters["rows_ms"] = stepMs[Step::buildReceipt];
    state.counters["transaction_ms"] = stepMs[Step::transaction] + stepMs[Step::commit];
    state.counters["finish_ms"] = stepMs[Step::finish];
}
BENCHMARK(BM_Materialize)->Args({100, 100})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_CanonicalFilesMatch(benchmark::State &state) {
    const int count = int(state.range(0));
    QTemporaryDir dir(writerBenchFolder());
    const QString root = dir.filePath(QStringLiteral("plumet_workspace"));
    LegacyPublishedImportFiles recorded;
    QList<std::pair<QString, QString>> files;
    for (int i = 0; i < count; ++i) {
        // Chapters are spread a hundred to a work, so 10,000 files fill 100 works: file 250 is
        // chapter c250 of work-2.
        const QString work = QStringLiteral("work-") + QString::number(i / 100);
        const QString chapter = QStringLiteral("c") + QString::number(i);
        const QString body = writerBenchBody(i / 100, i);
        const QString relative = legacyCanonicalChapterPath(work, chapter);
        files.append({QDir(root).filePath(relative), body});
        // The digest is taken from the body in memory as lowercase hex of its UTF-8 bytes, so a
        // match also shows that the file on disk holds those bytes.
        recorded.files.push_back({work, chapter,
                                  QString::fromLatin1(QCryptographicHash::hash(body.toUtf8(), QCryptographicHash::Sha256).toHex()),
                                  relative, false});
    }
    AtomicFile::createTexts(files);
    const auto store = writerBenchStore(root);
    double matchMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const bool match = blockingWait(store->canonicalFilesMatch(recorded));
        matchMs = double(timer.nsecsElapsed()) / 1e6;
        // A mismatch fails the run, because the time of a check that did not succeed says nothing
        // about checking all the files.
        if (!match) state.SkipWithError("files do not match");
        state.SetIterationTime(matchMs / 1000.0);
    }
    QElapsedTimer timer;
    timer.start();
    // The floor for the check: the same files opened, read whole and hashed one after another on
    // this thread, with no comparison of the digests.
    for (const auto &[path, body] : files) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
    }
    const double plain = double(timer.nsecsElapsed()) / 1e6;
    state.counters["plain_hash_ms"] = plain;
    // Uses the time of the last of the three iterations, since matchMs is overwritten by each one.
    state.counters["vs_plain_hash"] = matchMs / plain;
}
BENCHMARK(BM_CanonicalFilesMatch)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

} // namespace

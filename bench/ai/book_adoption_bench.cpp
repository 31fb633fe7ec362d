// Automatic adoption and run rollback on a real database file with real chapter files.
// Adopt: 30 suggestions of one 20,000-unit chapter (characters, events, world rules, factions,
// power stages, foreshadowings; some over the chapter's caps), each with its snapshots and run
// item written in its apply; reported per chapter: the median time, the SQL statements and
// the chapter body reads. Goal: a median of at most 1 s. Rollback: runs of 1,000 and 10,000
// created blocks; reported per item. Goal: at most 5 ms an item, and 10,000 items at most
// twelve times 1,000.
#include "support/bench_story_store.h"

#include "data/database/ai_analysis_run_items_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_graphs_table.h"
#include "data/database/story_suggestions_table.h"
#include "features/ai/data/book_analysis_auto_adopter.h"
#include "features/ai/data/whole_book_analysis_repository.h"
#include "features/story/data/chapter_document_file_store.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_suggestion_draft.h"

#include <benchmark/benchmark.h>

#include <QDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

using namespace inkvale;

namespace {

// The file store, counting body reads.
class CountingDocumentStore final : public ChapterDocumentStore {
public:
    // Shares ownership of the wrapped store, which does the real work. Apart from the counter,
    // calls go through unchanged.
    explicit CountingDocumentStore(std::shared_ptr<ChapterDocumentStore> inner) : _inner(std::move(inner)) {}

    qint64 reads = 0;

    QCoro::Task<ChapterDocumentRef> resolveRef(QString documentId, ChapterContentFormat format, QString workId) override {
        return _inner->resolveRef(documentId, format, workId);
    }
    // A plain function that hands on the inner task, not a coroutine, so the count rises at the
    // call itself, whether or not the chapter turns out to have a body.
    QCoro::Task<std::optional<QString>> readChapterContent(QString documentId, QString workId,
                                                           ChapterContentFormat format) override {
        ++reads;
        return _inner->readChapterContent(documentId, workId, format);
    }
    QCoro::Task<ChapterDocumentRef> writeChapterContent(QString documentId, QString text, QString workId,
                                                        ChapterContentFormat format) override {
        return _inner->writeChapterContent(documentId, text, workId, format);
    }
    QCoro::Task<ChapterDocumentRef> ensureChapterFile(QString documentId, QString initialText, QString workId) override {
        return _inner->ensureChapterFile(documentId, initialText, workId);
    }
    QCoro::Task<bool> chapterExists(QString documentId, ChapterContentFormat format, QString workId) override {
        return _inner->chapterExists(documentId, format, workId);
    }
    QCoro::Task<> deleteChapterFile(QString documentId, QString workId, ChapterContentFormat format) override {
        return _inner->deleteChapterFile(documentId, workId, format);
    }
    QCoro::Task<> deleteWorkFiles(QString workId) override { return _inner->deleteWorkFiles(workId); }
    QCoro::Task<std::optional<QString>> persistChapterAsset(QString chapterId, QString sourcePath,
                                                            QString workId) override {
        return _inner->persistChapterAsset(chapterId, sourcePath, workId);
    }
    // Asset reads are not counted, since the figure reported is for chapter bodies.
    QCoro::Task<std::optional<ChapterDocumentAsset>> readWorkAsset(QString assetPath, QString workId) override {
        return _inner->readWorkAsset(assetPath, workId);
    }
    QCoro::Task<QString> writeWorkAsset(QByteArray bytes, QString assetPath, QString workId) override {
        return _inner->writeWorkAsset(bytes, assetPath, workId);
    }
    QCoro::Task<> deleteWorkAsset(QString assetPath, QString workId) override {
        return _inner->deleteWorkAsset(assetPath, workId);
    }

private:
    std::shared_ptr<ChapterDocumentStore> _inner;
};

QString adoptionBenchChapter() {
    QString text = QStringLiteral("# 夜航\n\n");
    // Whole lines of 27 units are added until the size is reached, so the chapter has 20,000 to
    // 20,026 units.
    const QString filler = QStringLiteral("海风吹过码头，灯火在雾里摇晃，远处传来低沉的汽笛声。\n");
    while (text.size() < 20'000) text += filler;
    return text;
}

// Puts its own repository, on the counting store, in place of the one from the base, and gives the
// same repository to the adopter. Body reads made through either then land in store->reads. The
// rounds of a benchmark share one chapter, so the work grows with each round.
struct AdoptionBenchWork : bench::BenchStoryStore {
    std::shared_ptr<CountingDocumentStore> store;
    std::shared_ptr<WholeBookAnalysisRepository> runs;
    std::shared_ptr<BookAnalysisAutoAdopter> adopter;
    StoryWork work;
    StoryChapter chapter;

    AdoptionBenchWork() : BenchStoryStore(QDir::currentPath() + QStringLiteral("/adoption-bench-XXXXXX")) {
        // Inside the store's own directory, so the chapter files lie beside the bench's other
        // data.
        const QString root = dir.filePath(QStringLiteral("plumet_workspace"));
        store = std::make_shared<CountingDocumentStore>(
            std::make_shared<ChapterDocumentFileStore>([root] { return root; }));
        // Has to come before the adopter is built and the first chapter is added. An adopter built
        // earlier would keep the old repository, and its reads would go uncounted.
        repository = std::make_shared<StoryRepository>(database, store);
        runs = std::make_shared<WholeBookAnalysisRepository>(database);
        adopter = std::make_shared<BookAnalysisAutoAdopter>(repository, runs);
        work = newLongNovel(QStringLiteral("雾港"));
        const QString id =
            blockingWait(repository->addChapter(StoryChapterDraft{QStringLiteral("夜航"), PlumetChapterKind::chapter},
                                                work.id))
                .id;
        blockingWait(repository->saveChapterMarkdown(id, adoptionBenchChapter()));
        blockingWait(repository->createWorldGraphSeed(work.id, QStringLiteral("zh")));
        // Loaded again after the save, so that contentHash belongs to the stored body. The
        // suggestions carry this hash as the version they were made from.
        chapter = blockingWait(repository->getChapterOrThrow(id));
    }

    // Each round gets a run of its own, so the items recorded or rolled back in one round do not
    // mix with those of another.
    QString newRun() {
        WholeBookAnalysisPreflight preflight;
        preflight.workId = work.id;
        return blockingWait(runs->createRun(preflight, work.id)).id;
    }

    QString propose(const Json &payload, const QString &targetType) {
        StorySuggestionDraft draft;
        draft.workId = work.id;
        draft.chapterId = chapter.id;
        draft.kind = QStringLiteral("ai_analyzeChapter");
        draft.targetType = targetType;
        draft.payload = payload;
        // Ties the suggestion to the chapter version held in `chapter`. If the chapter were saved
        // again after the setup, this hash would be out of date.
        draft.sourceContentHash = chapter.contentHash;
        return blockingWait(repository->createSuggestion(draft)).id;
    }

    // 30 suggestions with names of their own round.
    QStringList proposeRound(int round) {
        // One piece of evidence serves all 30 suggestions: the same chapter version and offsets 0
        // to 4, matching the four units of the excerpt.
        const Json evidence{{"kind", "chapterRange"},
                            {"sourceId", json::toStd(chapter.id)},
                            {"sourceVersion", json::toStd(chapter.contentHash.value_or(QString()))},
                            {"startOffset", 0},
                            {"endOffset", 4},
                            {"excerptSummary", "海风吹过"}};
        // Puts the round and the index into the name: prefix 人物 in round 2 with index 3 gives
        // 人物2-3. Without the round, later rounds would propose titles the work already holds from
        // the first.
        const auto name = [round](const char *prefix, int i) {
            return json::toStd(QStringLiteral("%1%2-%3").arg(QString::fromUtf8(prefix)).arg(round).arg(i));
        };
        // The counts below add up to 30: 10 characters, 6 events, 4 world rules, 4 factions, 3
        // power stages and 3 foreshadowings. The ids keep that order when they are passed to
        // adopt().
        QStringList ids;
        for (int i = 0; i < 10; ++i) {
            ids << propose(Json{{"mode", "character_block_create"}, {"blockKind", "character"},
                                {"analysisRoleTier", "major"}, {"title", name("人物", i)}, {"summary", "码头上的人"},
                                {"evidence", evidence}, {"payload", Json{{"roleTier", "supporting"}}}},
                           QStringLiteral("character"));
        }
        for (int i = 0; i < 6; ++i) {
            ids << propose(Json{{"mode", "block_create"}, {"blockKind", "event"}, {"title", name("事件", i)},
                                {"summary", "码头上的事"}, {"evidence", evidence}},
                           QStringLiteral("block"));
        }
        for (int i = 0; i < 4; ++i) {
            ids << propose(Json{{"mode", "block_create"}, {"blockKind", "world_rule"}, {"title", name("规", i)},
                                {"summary", "外人必须止步"}, {"analysisImportance", "high"}, {"worldCategory", "rule"},
                                {"evidence", evidence}},
                           QStringLiteral("block"));
        }
        // Factions and power stages share the block kind world_rule with the rules above. The mode
        // and the target type tell them apart. Each faction also names a region of its own.
        for (int i = 0; i < 4; ++i) {
            ids << propose(Json{{"mode", "faction_create"}, {"blockKind", "world_rule"}, {"title", name("帮", i)},
                                {"summary", "海上势力"}, {"regionName", name("岛", i)}, {"evidence", evidence}},
                           QStringLiteral("faction"));
        }
        for (int i = 0; i < 3; ++i) {
            ids << propose(Json{{"mode", "power_stage_create"}, {"blockKind", "world_rule"}, {"title", name("境", i)},
                                {"summary", "一层境界"}, {"evidence", evidence}},
                           QStringLiteral("power"));
        }
        for (int i = 0; i < 3; ++i) {
            // The summary is numbered like the title, so two foreshadowings never share the same
            // text.
            ids << propose(Json{{"mode", "block_create"}, {"blockKind", "foreshadowing"}, {"title", name("伏笔", i)},
                                {"summary", name("铜铃", i)}, {"evidence", evidence}},
                           QStringLiteral("block"));
        }
        return ids;
    }
};

// Times only the adoption. The run and its 30 suggestions are made beforehand in each round,
// because a suggestion that has been adopted cannot serve as a fresh one again.
void BM_AdoptChapter(benchmark::State &state) {
    AdoptionBenchWork setup;
    std::vector<double> millis;
    quint64 statements = 0;
    qint64 reads = 0;
    int round = 0;
    qint64 adopted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString runId = setup.newRun();
        const QStringList ids = setup.proposeRound(++round);
        state.ResumeTiming();
        // Both starting values are read after the proposals are written, so their statements and
        // reads stay out of the differences.
        const quint64 before = setup.database->executedStatementCount();
        const qint64 readsBefore = setup.store->reads;
        const auto start = std::chrono::steady_clock::now();
        const AutoAdoptOutcome outcome = blockingWait(setup.adopter->adopt(setup.chapter, runId, ids));
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        // Statements, reads and the adopted count describe the last round, not an average.
        statements = setup.database->executedStatementCount() - before;
        reads = setup.store->reads - readsBefore;
        // Can be below 30 without an error, because suggestions over the chapter's caps are not
        // adopted. Only outcome.failed marks the run as broken.
        adopted = outcome.charactersCreated + outcome.eventsCreated + outcome.worldFactsCreated +
                  outcome.factionsWritten + outcome.powerStagesWritten + outcome.foreshadowingsWritten;
        if (outcome.failed > 0) state.SkipWithError(outcome.failures.front().message.toStdString().c_str());
    }
    std::sort(millis.begin(), millis.end());
    // Five rounds put the true middle value at index 2.
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["statements"] = double(statements);
    state.counters["body_reads"] = double(reads);
    state.counters["adopted"] = double(adopted);
}
BENCHMARK(BM_AdoptChapter)->Unit(benchmark::kMillisecond)->Iterations(5);

// `count` created event blocks with their run items, written directly.
void seedCreatedBlocks(AdoptionBenchWork &setup, const QString &runId, int count) {
    // Two statements for each block, the block first and then its run item, so 10,000 items make a
    // batch of 20,000 statements.
    QList<SqlStatement> batch;
    for (int i = 0; i < count; ++i) {
        // The same id goes into the block row, the after state and the item's target_id, which is
        // how the run item points at its block.
        const QString id = StoryRepository::newId();
        const QString title = QStringLiteral("事件%1").arg(i);
        batch << SqlStatement{QStringLiteral("INSERT INTO story_blocks (id, work_id, kind, title, summary, payload_json, "
                                             "source_type, created_at, updated_at) VALUES (?, ?, 'event', ?, '码头', "
                                             "'{}', 'accepted_suggestion', 1, 1)"),
                              {SqlValue(id), SqlValue(setup.work.id), SqlValue(title)},
                              {}};
        // Repeats the values of the INSERT above: title, summary and payload. Change both
        // together, so that the recorded state still describes the row.
        const Json after{{"id", json::toStd(id)}, {"kind", "event"},   {"title", json::toStd(title)},
                         {"summary", "码头"},      {"payloadJson", "{}"}, {"created", true}};
        batch << SqlStatement{QStringLiteral("INSERT INTO ai_analysis_run_items (id, run_id, chapter_id, kind, target_id, "
                                             "action, after_json, created_at) VALUES (?, ?, ?, 'event', ?, 'create', ?, 1)"),
                              {SqlValue(StoryRepository::newId()), SqlValue(runId), SqlValue(setup.chapter.id),
                               SqlValue(id), SqlValue(json::dump(after))},
                              {}};
    }
    blockingWait(setup.database->batch(batch));
}

// A run can be rolled back only once for this measurement, so each round seeds a new one with the
// timing paused.
void BM_RollbackRun(benchmark::State &state) {
    AdoptionBenchWork setup;
    const int count = int(state.range(0));
    double totalMs = 0;
    int runsTimed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString runId = setup.newRun();
        seedCreatedBlocks(setup, runId, count);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const RollbackReport report = blockingWait(setup.adopter->rollbackRun(runId));
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++runsTimed;
        // A rollback that leaves items behind has done less work, so its time must not pass as a
        // result.
        if (report.rolledBack != count) state.SkipWithError("not every item was rolled back");
    }
    // The mean over rounds and items: 6,000 ms in total for 2 rounds of 1,000 items gives 3 ms an
    // item. Dividing from the left keeps the whole sum in floating point.
    state.counters["ms_per_item"] = totalMs / runsTimed / count;
}
// The per-item figures of the two sizes can be compared directly. A cost that grows with the size
// of the run shows as a higher ms_per_item at 10,000.
BENCHMARK(BM_RollbackRun)->Arg(1000)->Arg(10000)->ArgName("items")->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

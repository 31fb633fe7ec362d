// The summary follow-up after one adopted chapter, on a work of 3,000 chapters in 30 stages of
// 10 beats whose summaries are all current: nothing is asked of the AI, so what remains is
// reading the tree, fingerprinting the chapter's beat, its stage and the book, and recording
// the run. Target: at most 1 s per follow-up; "statements" is what the database ran.
#include "support/bench_story_store.h"

#include "data/database/story_suggestions_table.h"
#include "features/ai/data/ai_service.h"
#include "features/ai/data/bootstrap_ladder_followup.h"
#include "features/ai/data/whole_book_analysis_repository.h"
#include "features/ai/data/whole_book_summary_ladder_runner.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_suggestion_draft.h"
#include "features/story/data/story_work_draft.h"

#include <QDir>
#include <QSet>

#include <benchmark/benchmark.h>

#include <stdexcept>

using namespace inkvale;

namespace {

// Prepares a book whose summaries are all current and measures what the follow-up still costs when
// a chapter is reported as changed. LadderBenchWork imports the chapters, gives them summaries and
// cards, applies an outline through the suggestion steps and runs the summary ladder once over
// everything. A canned AI service answers in process and counts its calls. The benchmark reuses
// that service, so any call after setup shows that a summary was made again, which counts as a
// failure.
constexpr int chapterCount = 3000;
// Together with beatsPerStage this gives 300 beats in 30 stages of 100 chapters each.
constexpr int beatSpan = 10;
constexpr int beatsPerStage = 10;

// Answers every summary request at once, in process, and counts them.
class CannedSummaryService final : public AiService {
public:
    // Setup raises this too, so a reader must compare against a value taken after setup, not
    // against zero.
    int calls = 0;

    // Ignores the request and gives the same reply for a beat, a stage or the book, finishing
    // without a network wait.
    QCoro::Task<AiJsonResult> analyzeJsonWithOptions(QString, QList<ChatMessage>, QString, double,
                                                     AiJsonCallOptions) override {
        ++calls;
        AiJsonResult result;
        result.data = Json{{"summary", "众人各怀心事，局势在几番试探后急转直下。"}, {"turn", "结盟"}};
        co_return result;
    }
    std::shared_ptr<CancelToken> startStream(QList<ChatMessage>, StreamCallbacks, QString, QString, double,
                                             std::optional<QString>) override {
        // Throwing makes an unexpected use of streaming end with an error instead of going
        // uncounted.
        throw std::logic_error("no streams here");
    }
};

// Turns the chapter list into the outline payload: stages holding beats, plus a table from chapter
// id to content hash. An empty list gives empty stages and hashes.
Json ladderBenchOutline(const QList<StoryChapter> &chapters) {
    Json stages = Json::array();
    Json hashes = Json::object();
    for (const StoryChapter &chapter : chapters) {
        hashes[json::toStd(chapter.id)] = json::string(chapter.contentHash.value_or(QString()));
    }
    // The inner loop moves start on, so the outer one needs no step. Every beat takes at least one
    // chapter, which guarantees the end.
    for (qsizetype start = 1; start <= chapters.size();) {
        Json beats = Json::array();
        for (int k = 0; k < beatsPerStage && start <= chapters.size(); ++k) {
            // Cuts the last beat at the end of the book: 25 chapters would give 1 to 10, 11 to 20
            // and 21 to 25.
            const qsizetype end = std::min<qsizetype>(start + beatSpan - 1, chapters.size());
            Json ids = Json::array();
            for (qsizetype n = start; n <= end; ++n) ids.push_back(json::string(chapters.at(n - 1).id));
            beats.push_back(Json{{"startChapter", start}, {"endChapter", end}, {"chapterIds", ids}, {"summary", "起伏"}});
            start = end + 1;
        }
        stages.push_back(Json{{"summary", "阶段"}, {"beats", beats}});
    }
    return Json{{"mode", "rhythm_bootstrap_create"}, {"stages", stages}, {"chapterHashes", hashes}};
}

// The steps depend on each other: chapters, summaries, cards, outline, then the climb that writes
// the upper summaries. Database, runs and AI service are shared with the benchmark, so it sees
// exactly this state.
struct LadderBenchWork : bench::BenchStoryStore {
    StoryWork work;
    QList<StoryChapter> chapters;
    std::shared_ptr<WholeBookAnalysisRepository> runs;
    std::shared_ptr<CannedSummaryService> ai = std::make_shared<CannedSummaryService>();

    LadderBenchWork() : BenchStoryStore(QDir::currentPath() + QStringLiteral("/ladder-bench-XXXXXX")) {
        runs = std::make_shared<WholeBookAnalysisRepository>(database);
        StoryWorkDraft draft;
        draft.title = QStringLiteral("长篇");
        draft.primaryGenre = QStringLiteral("long-novel");
        draft.sourceType = QStringLiteral("user");
        QList<StoryChapterImport> imports;
        for (int n = 1; n <= chapterCount; ++n) {
            imports.append({QStringLiteral("第%1章").arg(n), QStringLiteral("第%1章的正文，风从山那边吹来。").arg(n)});
        }
        work = blockingWait(repository->importWork(draft, imports));
        QList<SqlStatement> summaries;
        // sort_order + 1 puts a different number in each summary, so chapters can be told apart by
        // their text.
        summaries.append({QStringLiteral("UPDATE story_chapters SET summary = '第' || (sort_order + 1) || "
                                         "'章：主角又往前走了一步。' WHERE work_id = ?"),
                          {SqlValue(work.id)},
                          {}});
        blockingWait(database->batch(summaries));
        // Listed only after the update, so the objects carry the new summaries along with the
        // content hashes used for the cards and the outline.
        chapters = blockingWait(repository->listChapters(work.id));
        // The outline is accepted only over chapters whose cards describe their current text.
        QList<SqlStatement> cards;
        for (const StoryChapter &chapter : std::as_const(chapters)) {
            cards.append({QStringLiteral("INSERT OR REPLACE INTO story_chapter_cards (chapter_id, work_id, function_kind, "
                                         "signals_json, open_threads_json, content_hash, updated_at) "
                                         "VALUES (?, ?, '推进', '{}', '[]', ?, 1)"),
                          {SqlValue(chapter.id), SqlValue(work.id), SqlValue(chapter.contentHash.value_or(QString()))},
                          {}});
        }
        blockingWait(database->batch(cards));

        StorySuggestionDraft outline;
        outline.workId = work.id;
        outline.kind = QStringLiteral("ai_arc_segmentation");
        outline.targetType = QStringLiteral("graph");
        outline.payload = ladderBenchOutline(chapters);
        // Create, accept and apply run in this order, each waited for, and the last two need the
        // id the first returns.
        const QString id = blockingWait(repository->createSuggestion(outline)).id;
        blockingWait(repository->acceptSuggestion(id));
        blockingWait(repository->applySuggestion(id));

        // One full climb makes every beat, stage and the book current.
        QSet<qint64> every;
        // Holds chapter numbers counted from 1, not ids or list positions.
        for (int n = 1; n <= chapterCount; ++n) every.insert(n);
        // The run is created first because the ladder takes its id.
        const QString runId = blockingWait(runs->createNodeRun(QStringLiteral("bench"), QStringLiteral("all"),
                                                                Json::object(), Json::object(), work.id))
                                  .id;
        WholeBookSummaryLadderRunner ladder(repository, runs, ai);
        blockingWait(ladder.run(every, runId, work.id));
    }
};

void BM_FollowupOnFreshTree(benchmark::State &state) {
    LadderBenchWork store;
    // Taken after the constructor, whose climb used the same service, so only calls made by the
    // follow-up count.
    const int callsBefore = store.ai->calls;
    // Position 1500 is chapter 1501, which opens the beat 1501 to 1510 and the stage 1501 to 1600.
    const QString chapterId = store.chapters.at(chapterCount / 2).id;
    BootstrapLadderFollowup followup(store.repository, store.runs, store.ai);
    quint64 statements = 0;
    qint64 written = 0;
    for (auto _ : state) {
        const quint64 before = store.database->executedStatementCount();
        const SummaryLadderOutcome outcome = blockingWait(followup.runForChangedChapter(chapterId, store.work.id));
        statements = store.database->executedStatementCount() - before;
        // Adds up over all passes, so a single rewritten summary in any of them is noticed below.
        written += outcome.beatSummariesWritten + outcome.stageSummariesWritten + outcome.bookSummaryWritten;
    }
    state.counters["statements"] = double(statements);
    state.counters["modelCalls"] = double(store.ai->calls - callsBefore);
    // A rewritten summary or a call to the service means the tree was not current, and the time
    // would then describe different work.
    if (written > 0 || store.ai->calls != callsBefore) state.SkipWithError("a fresh node was summarised again");
}

} // namespace

// The fixed count also keeps the costly setup to one build for this benchmark.
BENCHMARK(BM_FollowupOnFreshTree)->Unit(benchmark::kMillisecond)->Iterations(5);

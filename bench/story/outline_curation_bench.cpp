// Two whole-book writers on a real database file.
//
// BM_BootstrapApply: the first outline of a work of 1,000 and 2,000 chapters with fresh cards
// (50 stages per 1,000 chapters, beats of two chapters), applied as one accepted suggestion.
// Target: at most 2 s for 1,000 chapters, and 2,000 at most 2.2 times that.
//
// BM_CurationPlanAndPropose: a curation plan for 1,000 evolutions of 100 AI-made characters
// over 500 chapters, then the proposals it makes. Target: under 1 s, with "statements" (what
// the database ran) at most "budget" = chapters + distinct blocks + a constant.
#include "support/bench_story_store.h"

#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_suggestions_table.h"
#include "features/ai/data/book_graph_curation_planner.h"
#include "features/ai/data/book_graph_suggestion_bridge.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_suggestion_draft.h"
#include "features/story/domain/chapter_fact_snapshot.h"

#include <QDir>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace inkvale;

namespace {

using BenchClock = std::chrono::steady_clock;

// Builds a long work in a real database file and times two writers on it, waiting for each result
// with blockingWait before a run ends. OutlineBenchWork imports the chapters and keeps them with
// their ids and content hashes, which the cards, the outline payload and the evidence all quote.
// One benchmark applies an outline payload; the other plans and proposes character updates from
// evolutions whose facts were first stored on the chapter cards. Both clear the previous run's
// outline or proposals while the timer is paused.
struct OutlineBenchWork : bench::BenchStoryStore {
    StoryWork work;
    QList<StoryChapter> chapters;

    // The base is constructed first, so the repository is ready here. The chapters are listed
    // again after the import because the later steps need their stored ids and content hashes,
    // which the import drafts do not hold.
    explicit OutlineBenchWork(int chapterCount)
        : BenchStoryStore(QDir::currentPath() + QStringLiteral("/outline-bench-XXXXXX")) {
        StoryWorkDraft draft;
        draft.title = QStringLiteral("长篇");
        draft.primaryGenre = QStringLiteral("long-novel");
        draft.sourceType = QStringLiteral("user");
        QList<StoryChapterImport> imports;
        for (int n = 1; n <= chapterCount; ++n) {
            // The number goes into the text as well as the title, so no two chapters have the same
            // text.
            imports.append({QStringLiteral("第%1章").arg(n), QStringLiteral("第%1章的正文，风从山那边吹来。").arg(n)});
        }
        work = blockingWait(repository->importWork(draft, imports));
        chapters = blockingWait(repository->listChapters(work.id));
    }

    // Every chapter's card, fresh for its text, with the facts given for it.
    void writeCards(const QHash<QString, QList<ChapterFact>> &facts) {
        QList<SqlStatement> statements;
        for (const StoryChapter &chapter : std::as_const(chapters)) {
            // The card gets the hash that its chapter carries now, which is what makes it fresh. A
            // chapter without a hash gives an empty string, in the snapshot and in the column
            // alike.
            const QString hash = chapter.contentHash.value_or(QString());
            Json signalMap = Json::object();
            // A chapter with no facts still gets a card, with an empty signals object.
            // BM_BootstrapApply passes an empty map, so there all cards are like that.
            if (facts.contains(chapter.id)) {
                signalMap["_chapterFactsV1"] = ChapterFactSnapshot{1, chapter.id, hash, facts.value(chapter.id)}.toJson();
            }
            statements.append({QStringLiteral("INSERT OR REPLACE INTO story_chapter_cards (chapter_id, work_id, "
                                              "function_kind, signals_json, open_threads_json, content_hash, updated_at) "
                                              "VALUES (?, ?, '推进', ?, '[]', ?, 1)"),
                               {SqlValue(chapter.id), SqlValue(work.id), SqlValue(json::dump(signalMap)), SqlValue(hash)},
                               {}});
        }
        blockingWait(database->batch(statements));
    }
};

// Cuts the chapters into beats of two and stages of ten beats, so a full stage spans 20 chapters:
// 1,000 chapters give 50 stages and 2,000 give 100. The payload also maps each chapter id to its
// content hash, taken from the same list as the ids in the beats. An empty list gives no stages.
Json bootstrapProposal(const QList<StoryChapter> &chapters) {
    constexpr int beatSpan = 2;
    constexpr int beatsPerStage = 10;
    Json stages = Json::array();
    Json hashes = Json::object();
    for (const StoryChapter &chapter : chapters) {
        hashes[json::toStd(chapter.id)] = json::string(chapter.contentHash.value_or(QString()));
    }
    // The loop has no step of its own because the inner loop moves start on. The inner loop runs
    // at least once whenever this condition holds, so no stage is empty and the loop ends.
    for (qsizetype start = 1; start <= chapters.size();) {
        Json beats = Json::array();
        for (int k = 0; k < beatsPerStage && start <= chapters.size(); ++k) {
            // The cap shortens the last beat when the count is odd: with 21 chapters the second
            // stage holds one beat, from 21 to 21.
            const qsizetype end = std::min<qsizetype>(start + beatSpan - 1, chapters.size());
            Json ids = Json::array();
            // Chapter numbers count from 1 and the list from 0, hence the n - 1.
            for (qsizetype n = start; n <= end; ++n) ids.push_back(json::string(chapters.at(n - 1).id));
            beats.push_back(Json{{"startChapter", start}, {"endChapter", end}, {"chapterIds", ids}, {"summary", "起伏"}});
            start = end + 1;
        }
        stages.push_back(Json{{"summary", "阶段"}, {"beats", beats}});
    }
    return Json{{"mode", "rhythm_bootstrap_create"}, {"stages", stages}, {"chapterHashes", hashes}};
}

// Times applySuggestion alone. Creating and accepting the suggestion happen while the timer is
// paused, and the payload is built once, as it depends on nothing but the imported chapters.
void BM_BootstrapApply(benchmark::State &state) {
    OutlineBenchWork store(int(state.range(0)));
    store.writeCards({});
    const Json payload = bootstrapProposal(store.chapters);
    bool failed = false;
    for (auto _ : state) {
        state.PauseTiming();
        // The outline of the previous run has to go, or this run would not be writing the work's
        // first one. The imported chapters and their cards stay.
        blockingWait(store.database->execute(QStringLiteral("DELETE FROM story_graphs")));
        blockingWait(store.database->execute(QStringLiteral("DELETE FROM story_graph_nodes")));
        blockingWait(store.database->execute(QStringLiteral("DELETE FROM story_graph_edges")));
        blockingWait(store.database->execute(QStringLiteral("DELETE FROM story_blocks WHERE kind LIKE 'rhythm_%'")));
        StorySuggestionDraft draft;
        draft.workId = store.work.id;
        draft.kind = QStringLiteral("ai_arc_segmentation");
        draft.targetType = QStringLiteral("graph");
        draft.payload = payload;
        const QString id = blockingWait(store.repository->createSuggestion(draft)).id;
        blockingWait(store.repository->acceptSuggestion(id));
        state.ResumeTiming();
        try {
            blockingWait(store.repository->applySuggestion(id));
        } catch (...) {
            // The exception is held back as a flag so that the timing loop can finish; the error
            // is reported after it.
            failed = true;
        }
    }
    if (failed) state.SkipWithError("the bootstrap was refused");
}

// Times the plan and the proposals together. Each of the 100 characters has ten evolutions, and
// each evolution has three facts, so 3,000 facts spread evenly over 500 chapters, six to a
// chapter.
void BM_CurationPlanAndPropose(benchmark::State &state) {
    constexpr int chapterCount = 500;
    constexpr int blockCount = 100;
    constexpr int evolutionCount = 1000;
    OutlineBenchWork store(chapterCount);
    QStringList blocks;
    for (int b = 0; b < blockCount; ++b) {
        StoryBlockDraft draft;
        draft.workId = store.work.id;
        draft.kind = QStringLiteral("character");
        draft.title = QStringLiteral("角色%1").arg(b);
        draft.summary = QStringLiteral("初登场");
        draft.sourceType = QStringLiteral("accepted_suggestion");
        blocks << blockingWait(store.repository->createBlock(draft)).id;
    }
    // Evolution i: character i % 100, seen in three neighbouring chapters.
    QHash<QString, QList<ChapterFact>> facts;
    QList<BookEntityEvolution> evolutions;
    for (int i = 0; i < evolutionCount; ++i) {
        const QString entity = blocks.at(i % blockCount);
        BookEntityEvolution evolution;
        evolution.candidate.kind = ChapterFactKind::character;
        // The key is built from the block id, so the ten evolutions of one character share it.
        evolution.candidate.identityKey = QStringLiteral("character:id:") + entity;
        evolution.candidate.canonicalName = QStringLiteral("角色%1").arg(i % blockCount);
        evolution.candidate.importanceSignals = {QStringLiteral("main")};
        // The evolution number keeps the statements apart where the character is the same:
        // evolution 205 says that character 5 took the post in round 205.
        const QString statement = QStringLiteral("角色%1在第%2轮成为掌门").arg(i % blockCount).arg(i);
        for (int k = 0; k < 3; ++k) {
            // Evolution 205 starts at index 615 % 500 = 115 and uses 115, 116 and 117. Evolution
            // 166 wraps round, using 498, 499 and 0.
            const StoryChapter &chapter = store.chapters.at((i * 3 + k) % chapterCount);
            ChapterFact fact;
            // The key needs i, because evolutions 0 and 500 both put character 0 in the chapters
            // at indexes 0 to 2. For i = 7 and k = 1 it is character:7:1:3.
            fact.localKey = QStringLiteral("character:%1:%2:%3").arg(i).arg(k).arg(k + 2);
            fact.kind = ChapterFactKind::character;
            fact.canonicalName = evolution.candidate.canonicalName;
            fact.statement = statement;
            fact.quote = QStringLiteral("掌门");
            fact.entityId = entity;
            facts[chapter.id].append(fact);
            // The evidence repeats the chapter id, hash, local key and statement of the fact
            // stored on the card, so the two can be matched.
            evolution.candidate.evidence.append(
                {chapter.id, chapter.contentHash.value_or(QString()), fact.localKey, statement, entity});
        }
        evolution.firstState = statement;
        evolution.latestState = statement;
        evolutions.append(evolution);
    }
    // Written after the loop, since a chapter's facts come from several evolutions and its card
    // holds them all in one row.
    store.writeCards(facts);

    quint64 statements = 0;
    qsizetype proposed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        blockingWait(store.database->execute(QStringLiteral("DELETE FROM story_suggestions")));
        // Read after the delete, so that the clean-up is not counted as part of the plan.
        const quint64 before = store.database->executedStatementCount();
        state.ResumeTiming();
        const QList<BookGraphPlanEntry> plan =
            blockingWait(buildBookGraphCurationPlan(evolutions, *store.repository, store.work.id));
        proposed = blockingWait(proposeBookGraphUpdates(plan, *store.repository, store.work.id)).size();
        // Assigned rather than added up, so the counters show the last run and not the sum of
        // three.
        statements = store.database->executedStatementCount() - before;
    }
    state.counters["statements"] = double(statements);
    // This is 500 + 100 = 600, without the constant that the target allows on top.
    state.counters["budget"] = double(chapterCount + blockCount);
    state.counters["proposed"] = double(proposed);
}

} // namespace

// The iteration count is fixed because each run repeats the paused preparation, which the library
// would not weigh when choosing a count itself.
BENCHMARK(BM_BootstrapApply)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CurationPlanAndPropose)->Unit(benchmark::kMillisecond)->Iterations(3);

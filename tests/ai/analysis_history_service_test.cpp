/*
 * Drives the history service through batches of suggestions and runs, then checks the outcome
 * through the service's results, the repository and plain SQL counts. Suggestions are proposed and
 * adopted through the shared fixture, which keeps the current run id and a clock the tests move by
 * hand. Time matters in three tests: the repair of stuck accepts, the order of runs and the
 * retention of superseded suggestions, and none of them really waits. Repair and cleanup happen
 * inside the service's listing calls, so a test must move the clock first and list afterwards.
 */
#include "adoption_story_fixture.h"
#include "ai_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/story_suggestions_table.h"
#include "features/ai/data/analysis_history_service.h"
#include "shared_kit_test_support.h"

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// The service is built from the runs, adopter and repository of the base class, which C++
// constructs before this member. A test can therefore change rows through the fixture and have the
// service work on the same data.
struct HistoryFixture : AdoptionStory {
    HistoryFixture() : service(runs, adopter, story.repository) {}
    AnalysisHistoryService service;
};

} // namespace

TEST(AnalysisHistoryServiceTest, AcceptsAndAppliesEachIdOnItsOwn) {
    HistoryFixture fixture;
    const QString first = fixture.propose(fixture.eventCreate(QStringLiteral("拔剑")));
    const QString stale = fixture.propose(fixture.eventCreate(QStringLiteral("落水")));
    // Overwriting the stored context hash makes this one suggestion stale while the other two stay
    // valid.
    fixture.story.exec(QStringLiteral("UPDATE story_suggestions SET context_hash = '00000000' WHERE id = ?"),
                       {SqlValue(stale)});
    const QString third = fixture.propose(fixture.eventCreate(QStringLiteral("远航")));

    // The stale id sits in the middle on purpose: the third being applied proves that a failure
    // neither stops the batch nor undoes the first.
    const InboxBatchResult result = blockingWait(fixture.service.acceptAndApply({first, stale, third}));
    EXPECT_EQ(result.succeeded, 2);
    EXPECT_EQ(result.failed, 1);
    EXPECT_EQ(result.errors.value(stale), QStringLiteral("storyRefusal.suggestionStale"));
    EXPECT_EQ(fixture.status(first), QStringLiteral("applied"));
    // A refused apply must leave the row proposed, not accepted, so the author can still decide on
    // it; the rejection at the end of this test relies on that.
    EXPECT_EQ(fixture.status(stale), QStringLiteral("proposed"));
    EXPECT_EQ(fixture.status(third), QStringLiteral("applied"));

    // An empty batch is no error: it equals a default result, with nothing succeeded and nothing
    // failed.
    EXPECT_EQ(blockingWait(fixture.service.acceptAndApply({})), InboxBatchResult{});
    // An unknown id is reported in the result under its own key instead of being thrown, for
    // accepting and rejecting alike.
    for (const InboxBatchResult &unknown : {blockingWait(fixture.service.acceptAndApply({QStringLiteral("missing")})),
                                            blockingWait(fixture.service.rejectAll({QStringLiteral("missing")}))}) {
        EXPECT_EQ(unknown.failed, 1);
        EXPECT_TRUE(unknown.errors.contains(QStringLiteral("missing")));
    }
    const InboxBatchResult rejected = blockingWait(fixture.service.rejectAll({stale}));
    EXPECT_EQ(rejected.succeeded, 1);
    EXPECT_EQ(fixture.status(stale), QStringLiteral("rejected"));
}

TEST(AnalysisHistoryServiceTest, AFactionGetsItsRegionOnlyFromAFactionSuggestion) {
    // The refusals below are compared as Chinese text, so the locale must be set before the
    // service produces them.
    const test::LocaleScope chinese(QStringLiteral("zh"));
    HistoryFixture fixture;
    const QString faction = fixture.propose(fixture.factionCreate(QStringLiteral("黑潮会"), {}), "faction");
    const QString event = fixture.propose(fixture.eventCreate(QStringLiteral("拔剑")));
    // Kept to show that a refused call leaves the stored payload exactly as it was.
    const QString payloadBefore = blockingWait(fixture.story.repository->getSuggestionOrThrow(faction)).payloadJson;

    // The region is an ordinary space followed by an ideographic one (U+3000), which must count as
    // blank too.
    const InboxBatchResult blank =
        blockingWait(fixture.service.applyFactionWithRegion(faction, QStringLiteral(" \u3000"), QStringLiteral("evil"), 70));
    EXPECT_EQ(blank.errors.value(faction), QStringLiteral("请填写势力所属地域"));
    EXPECT_EQ(blockingWait(fixture.story.repository->getSuggestionOrThrow(faction)).payloadJson, payloadBefore);
    // Region, alignment and number are the same kind of input that succeeds below, so the refusal
    // can come only from the suggestion being an event.
    const InboxBatchResult other =
        blockingWait(fixture.service.applyFactionWithRegion(event, QStringLiteral("暗礁"), QStringLiteral("evil"), 70));
    EXPECT_EQ(other.errors.value(event), QStringLiteral("该建议不是势力建议，无法补地域"));

    // The same faction suggestion goes through after its earlier refusal. The spaces around the
    // region must not reach the database: the count below matches the bare title exactly.
    const InboxBatchResult done =
        blockingWait(fixture.service.applyFactionWithRegion(faction, QStringLiteral(" 暗礁 "), QStringLiteral("evil"), 70));
    EXPECT_EQ(done, (InboxBatchResult{1, 0, {}}));
    EXPECT_EQ(fixture.story.count(QStringLiteral("SELECT COUNT(*) FROM story_blocks WHERE title = '暗礁'")), 1);
}

TEST(AnalysisHistoryServiceTest, PendingListsProposedOnesAndRepairsStuckAcceptsAfterAMinute) {
    HistoryFixture fixture;
    const QString stuck = fixture.propose(fixture.eventCreate(QStringLiteral("拔剑")));
    const QString waiting = fixture.propose(fixture.eventCreate(QStringLiteral("落水")));
    // Accepting without applying leaves the row halfway, as if the work had stopped between the
    // two steps.
    blockingWait(fixture.story.repository->acceptSuggestion(stuck));
    // Asks the service anew on each call, because the listing itself is what brings stuck rows
    // back.
    const auto pendingIds = [&fixture] {
        QStringList ids;
        for (const StorySuggestion &row : blockingWait(fixture.service.pendingSuggestions(fixture.work))) ids << row.id;
        return ids;
    };
    // 59 seconds after the accept the row may still be in progress, so it stays hidden; the next 2
    // seconds make 61 and pass the minute.
    fixture.clock->advance(59'000);
    EXPECT_EQ(pendingIds(), QStringList{waiting});
    fixture.clock->advance(2'000);
    EXPECT_TRUE(pendingIds().contains(stuck));
}

// Two runs over one block: the newer one is undone first, whatever order they are given in.
TEST(AnalysisHistoryServiceTest, RollsRunsBackNewestFirstAndSkipsUnfinishedOnes) {
    HistoryFixture fixture;
    Json create{{"mode", "block_create"},  {"blockKind", "world_rule"},    {"title", "潮汐之律"},
                {"summary", "潮水必须按时回来"}, {"analysisImportance", "high"}, {"worldCategory", "rule"},
                {"evidence", fixture.evidence()}};
    ASSERT_EQ(fixture.adopt({fixture.propose(create)}).worldFactsCreated, 1);
    // A run must be finished before it can be rolled back; the paused run further down shows the
    // other case.
    blockingWait(fixture.runs->markStatus(fixture.runId, WholeBookAnalysisRunStatus::completed));
    const QString older = fixture.runId;
    const QString rule = fixture.items().front().targetId.value_or(QString());

    // Without this step both runs would carry the same time, and newest first would have no
    // meaning.
    fixture.clock->advance(1'000);
    // The fixture's run id is switched so that the update is recorded under the second run and not
    // the first.
    fixture.runId = blockingWait(fixture.runs->createRun(WholeBookAnalysisPreflight{}, fixture.work)).id;
    Json update = create;
    update["mode"] = "block_update";
    update["summary"] = "潮水必须在午夜回来";
    ASSERT_EQ(fixture.adopt({fixture.propose(update, "block", rule)}).worldFactsUpdated, 1);
    blockingWait(fixture.runs->markStatus(fixture.runId, WholeBookAnalysisRunStatus::completed));
    const QString newer = fixture.runId;

    fixture.clock->advance(1'000);
    const QString paused = blockingWait(fixture.runs->createRun(WholeBookAnalysisPreflight{}, fixture.work)).id;
    blockingWait(fixture.runs->markStatus(paused, WholeBookAnalysisRunStatus::paused));

    QList<AiAnalysisRun> runs = blockingWait(fixture.service.listRuns(fixture.work));
    // Reversed so that the result can't depend on the order in which the list was handed over.
    std::reverse(runs.begin(), runs.end());
    const BatchRollbackSummary summary = blockingWait(fixture.service.rollbackRuns(runs));
    // Results come newest first: the paused run is skipped with 0 items, then the update and the
    // create are undone with 1 item each, which gives the totals of 2 runs and 2 items.
    EXPECT_EQ(summary.results, (QList<RunRollbackResult>{{RunRollbackOutcome::skipped, 0},
                                                         {RunRollbackOutcome::rolledBack, 1},
                                                         {RunRollbackOutcome::rolledBack, 1}}));
    EXPECT_EQ(summary.rolledBackRuns(), 2);
    EXPECT_EQ(summary.rolledBackItems(), 2);
    EXPECT_EQ(summary.skippedRuns(), 1);
    // Undoing the create removes the block altogether. That works only after the newer run's
    // update has been taken back, since a block changed since its run is kept, as the retention
    // test shows.
    EXPECT_FALSE(blockingWait(fixture.story.repository->getBlock(rule)));
    EXPECT_EQ(blockingWait(fixture.runs->getRunOrThrow(paused)).status, QStringLiteral("paused"));
    EXPECT_EQ(blockingWait(fixture.runs->getRunOrThrow(older)).status, QStringLiteral("rolledBack"));
    EXPECT_EQ(blockingWait(fixture.runs->getRunOrThrow(newer)).status, QStringLiteral("rolledBack"));

    // Nothing left to restore: skipped, not rolled back.
    const QList<AiAnalysisRun> again{blockingWait(fixture.runs->getRunOrThrow(older))};
    EXPECT_EQ(blockingWait(fixture.service.rollbackRuns(again)).results,
              (QList<RunRollbackResult>{{RunRollbackOutcome::skipped, 0}}));
}

// A rolled-back run's superseded suggestions stay while the history may show them, then go
// when the history is opened; the run, its items and what the author kept stay.
TEST(AnalysisHistoryServiceTest, ARolledBackRunsSupersededSuggestionsGoAfterTheRetention) {
    HistoryFixture fixture;
    const auto rule = [&fixture](const char *title, const char *summary) {
        return Json{{"mode", "block_create"}, {"blockKind", "world_rule"},    {"title", title},
                    {"summary", summary},      {"analysisImportance", "high"}, {"worldCategory", "rule"},
                    {"evidence", fixture.evidence()}};
    };
    const QString undone = fixture.propose(rule("潮汐之律", "潮水必须按时回来"));
    const QString kept = fixture.propose(rule("铜铃之律", "铜铃必须在子夜响起"));
    // One each: the short chapter's quota takes one world fact at a time.
    ASSERT_EQ(fixture.adopt({undone}).worldFactsCreated, 1);
    ASSERT_EQ(fixture.adopt({kept}).worldFactsCreated, 1);
    blockingWait(fixture.runs->markStatus(fixture.runId, WholeBookAnalysisRunStatus::completed));
    QString edited;
    // Finds the block through its suggestion id, so the test doesn't rely on the order of the
    // run's items.
    for (const AiAnalysisRunItem &item : fixture.items()) {
        if (item.suggestionId == kept) edited = item.targetId.value_or(QString());
    }
    ASSERT_FALSE(edited.isEmpty());
    // The edit comes after the run and before the rollback, which makes this block the author's
    // own; the rollback must leave it and its suggestion alone.
    blockingWait(fixture.story.repository->updateBlock(edited, std::nullopt, std::nullopt, QStringLiteral("作者改过"), std::nullopt));
    const QList<AiAnalysisRun> runs = blockingWait(fixture.service.listRuns(fixture.work));
    ASSERT_EQ(blockingWait(fixture.service.rollbackRuns(runs)).rolledBackRuns(), 1);
    ASSERT_EQ(fixture.status(undone), QStringLiteral("superseded"));
    // Counted after the rollback, so a later difference could come only from the cleanup.
    const qint64 items = fixture.items().size();

    // Counts the row directly, because reading a deleted suggestion through the repository would
    // throw, and a listing call could itself remove it.
    const auto present = [&fixture](const QString &id) {
        return fixture.story.count(QStringLiteral("SELECT COUNT(*) FROM story_suggestions WHERE id = ?"), {SqlValue(id)}) == 1;
    };
    // One second short of the retention. The listing is called for its cleanup, and its result is
    // ignored.
    fixture.clock->advance(WholeBookAnalysisRepository::rolledBackSuggestionRetentionMs - 1'000);
    blockingWait(fixture.service.listRuns(fixture.work));
    EXPECT_TRUE(present(undone)) << "gone before its time";
    // Now one second past the retention, so the next listing removes the undone suggestion but
    // still returns the run.
    fixture.clock->advance(2'000);
    EXPECT_EQ(blockingWait(fixture.service.listRuns(fixture.work)).size(), 1);
    EXPECT_FALSE(present(undone));
    EXPECT_TRUE(present(kept)) << "the author's kept change lost its suggestion";
    EXPECT_EQ(fixture.items().size(), items);
}

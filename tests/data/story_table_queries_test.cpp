/*
 * Runs the story tables' queries against a real database and checks the rows, order and counts
 * that come back. The fixture wraps the asynchronous table calls in blockingWait, so a test reads
 * as plain sequential steps on the shared database member. A typical test seeds rows through
 * companions or raw SQL, calls one table's methods, then compares ids with idsOf or reads a row
 * back by id. Ids such as w1 and r1 recur from test to test, so the tests count on starting with
 * empty tables. Rows of a second work, usually w2, sit beside the first to show where a query
 * stops at its work and where it does not.
 */
#include "database_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/ai_analysis_run_items_table.h"
#include "data/database/ai_analysis_runs_table.h"
#include "data/database/database_errors.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapter_cards_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "data/database/story_published_assets_table.h"
#include "data/database/story_published_revisions_table.h"
#include "data/database/story_published_units_table.h"
#include "data/database/story_published_works_table.h"
#include "data/database/story_suggestions_table.h"
#include "data/database/story_work_covers_table.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Keeps the order of the records, so comparing the result with a list checks both which rows came
// back and how the query sorted them. It works for any record type with an id member that a
// QStringList accepts.
template <typename Record>
QStringList idsOf(const QList<Record> &records) {
    QStringList ids;
    for (const Record &record : records) {
        ids << record.id;
    }
    return ids;
}

class StoryTableQueriesTest : public test::DatabaseTest {
protected:
    // Raw SQL for states that a test sets behind the table classes' backs, such as malformed JSON
    // or a dangling pointer. It returns only once the statement has finished, so the next read
    // sees the change.
    void exec(const QString &sql, const SqlArgs &args = {}) { blockingWait(database->execute(sql, args)); }

    // Defaults describe a proposed chapter analysis in w1, so a test names only the fields it is
    // about. The initializers are designated, and C++20 wants designators in declaration order, so
    // reordering these members breaks the callers.
    struct SuggestionRow {
        QString id;
        QString workId = QStringLiteral("w1");
        std::optional<QString> chapterId;
        QString kind = QStringLiteral("ai_analyzeChapter");
        QString status = QStringLiteral("proposed");
        qint64 createdAt = 0;
        qint64 updatedAt = 0;
        std::optional<qint64> appliedAt;
        std::optional<QString> contextHash;
        std::optional<QString> targetId;
    };
    // The companion's insert takes the required columns; the others are assigned afterwards. Going
    // through the table's own insert means these rows are written the way the table class writes
    // them.
    void addSuggestion(const SuggestionRow &row) {
        auto change = StorySuggestionsCompanion::insert(row.id, row.workId, row.kind, QStringLiteral("chapter"),
                                                        row.createdAt, row.updatedAt);
        change.chapterId = row.chapterId;
        change.status = row.status;
        change.appliedAt = row.appliedAt;
        change.contextHash = row.contextHash;
        change.targetId = row.targetId;
        blockingWait(database->storySuggestions().insert(*database, change));
    }
    // A missing row is reported with EXPECT_TRUE and a default record, because the fatal ASSERT
    // macros cannot be used in a function that returns a value. The caller then continues, and its
    // own comparisons run on the empty record.
    StorySuggestion suggestion(const QString &id) {
        const auto found = blockingWait(database->storySuggestions().getById(*database, id));
        EXPECT_TRUE(found) << id.toStdString();
        return found.value_or(StorySuggestion());
    }

    // Any mode, status and start time can be combined here, unlike createRun, which sets the mode
    // and status itself. The status is stored as given: a finished status gets a finish time only
    // if the caller passes one.
    void addRun(const QString &id, const QString &workId, const QString &mode, const QString &status, qint64 startedAt,
                std::optional<qint64> finishedAt = std::nullopt) {
        auto change = AiAnalysisRunsCompanion::insert(id, workId, mode, status, startedAt);
        change.finishedAt = finishedAt;
        blockingWait(database->aiAnalysisRuns().insert(*database, change));
    }
    // Throws StateError when the id is unknown, which one test below relies on, so it needs no
    // check for an empty result.
    AiAnalysisRun run(const QString &id) {
        return blockingWait(database->aiAnalysisRuns().getRunOrThrow(*database, id));
    }
};

// Times are milliseconds. With now at 10,000,000 the limit lies at 9,940,000: at60s sits exactly
// on it and stays, while at61s at 9,939,000 is older and is reverted. The comparison is therefore
// strict.
TEST_F(StoryTableQueriesTest, StuckAcceptancesRevertOnlyAfterSixtySecondsWithoutAnApplication) {
    const qint64 now = 10'000'000;
    const QString accepted = QStringLiteral("accepted");
    addSuggestion({.id = "at59s", .status = accepted, .updatedAt = now - 59'000});
    addSuggestion({.id = "at60s", .status = accepted, .updatedAt = now - 60'000});
    addSuggestion({.id = "at61s", .status = accepted, .updatedAt = now - 61'000});
    // Differs from at61s only in having an application time, which alone must keep it from being
    // reverted.
    addSuggestion({.id = "applied61s", .status = accepted, .updatedAt = now - 61'000, .appliedAt = now - 70'000});
    addSuggestion({.id = "proposed61s", .updatedAt = now - 61'000});
    addSuggestion({.id = "otherWork61s", .workId = "w2", .status = accepted, .updatedAt = now - 61'000});

    StorySuggestionsTable &table = database->storySuggestions();
    // The listing and the revert must pick the same rows, so the listing is checked first, while
    // the row is still accepted.
    EXPECT_EQ(idsOf(blockingWait(table.listStuckAcceptances(*database, QStringLiteral("w1"), now))),
              QStringList({"at61s"}));
    EXPECT_EQ(blockingWait(table.revertStuckAcceptances(*database, QStringLiteral("w1"), now)), 1);

    const StorySuggestion reverted = suggestion(QStringLiteral("at61s"));
    EXPECT_EQ(reverted.status, QStringLiteral("proposed"));
    // The revert also stamps the row with the now that was passed in, not with a clock reading, so
    // the exact value can be checked.
    EXPECT_EQ(reverted.updatedAt, now);
    // Each of these misses the revert for a different reason: too recent, exactly on the limit,
    // already applied, or belonging to another work.
    for (const char *id : {"at59s", "at60s", "applied61s", "otherWork61s"}) {
        EXPECT_EQ(suggestion(QString::fromLatin1(id)).status, accepted) << id;
    }
    EXPECT_EQ(suggestion(QStringLiteral("applied61s")).updatedAt, now - 61'000);
    // Running it again changes nothing: at61s is now proposed, and none of the remaining rows
    // meets all the conditions.
    EXPECT_EQ(blockingWait(table.revertStuckAcceptances(*database, QStringLiteral("w1"), now)), 0);
}

// The rows are given creation and update times that disagree, so a query sorted by the wrong
// column yields a different list. For example, early was created at 100 but updated at 900, and
// late was created at 300 but updated at 100.
TEST_F(StoryTableQueriesTest, SuggestionQueriesSelectAndOrderAsTheirUsesNeed) {
    StorySuggestionsTable &table = database->storySuggestions();
    // More chapters than one IN list holds; the analyses lie in different chunks.
    QStringList chapterIds;
    for (int i = 0; i < 1200; ++i) {
        chapterIds << QStringLiteral("c%1").arg(i);
    }
    addSuggestion({.id = "early", .chapterId = "c5", .createdAt = 100, .updatedAt = 900, .contextHash = "h1"});
    addSuggestion({.id = "late", .chapterId = "c1100", .createdAt = 300, .updatedAt = 100});
    addSuggestion({.id = "middle", .chapterId = "c700", .createdAt = 200, .updatedAt = 500});
    // Chapter c5000 is not among the 1200 ids asked for, so this row must not appear among the
    // analyses, although its kind fits.
    addSuggestion({.id = "outsideList", .chapterId = "c5000", .createdAt = 400, .updatedAt = 400});
    addSuggestion({.id = "character",
                   .chapterId = "c5",
                   .kind = "character_extract",
                   .createdAt = 150,
                   .updatedAt = 150,
                   .contextHash = "h1"});
    addSuggestion({.id = "relationship",
                   .chapterId = "c5",
                   .kind = "relationship_extract",
                   .createdAt = 160,
                   .updatedAt = 160,
                   .contextHash = "h1"});
    // Shares work, chapter and text hash with early, so only its kind can keep it out of the
    // lookup by chapter text.
    addSuggestion({.id = "polish",
                   .chapterId = "c5",
                   .kind = "ai_polish",
                   .createdAt = 170,
                   .updatedAt = 170,
                   .contextHash = "h1"});
    // Same chapter and kind as early but hash h0: it counts as an analysis of the chapter, yet not
    // as one of the text with hash h1.
    addSuggestion({.id = "oldText", .chapterId = "c5", .createdAt = 180, .updatedAt = 180, .contextHash = "h0"});
    addSuggestion({.id = "outline1", .chapterId = "c5", .kind = "outline", .createdAt = 10, .updatedAt = 10});
    addSuggestion({.id = "outline2",
                   .chapterId = "c5",
                   .kind = "outline",
                   .createdAt = 20,
                   .updatedAt = 20,
                   .targetId = "node1"});
    // Fits the chapter, hash and target of rows in w1, so each query below shows by its presence
    // or absence whether that query filters by work.
    addSuggestion({.id = "elsewhere",
                   .workId = "w2",
                   .chapterId = "c5",
                   .createdAt = 500,
                   .updatedAt = 999,
                   .contextHash = "h1",
                   .targetId = "node1"});

    // Newest creation first over the whole result: 500, 300, 200, 180, 100. The rows come from
    // separate chunks, so sorting inside each chunk is not enough; the merged list has to be in
    // order. The row of w2 is included because the chapter ids alone select.
    EXPECT_EQ(idsOf(blockingWait(table.listChapterAnalyses(*database, chapterIds))),
              QStringList({"elsewhere", "late", "middle", "oldText", "early"}));
    // An empty id list must give an empty result, not an SQL error from an empty IN list and not
    // every analysis.
    EXPECT_TRUE(blockingWait(table.listChapterAnalyses(*database, {})).isEmpty());
    // This list is sorted by update time, newest first: early leads with 900 and outline1 ends
    // with 10. By creation time outsideList, created at 400, would lead instead.
    EXPECT_EQ(idsOf(blockingWait(table.listByWork(*database, QStringLiteral("w1")))).first(), QStringLiteral("early"));
    EXPECT_EQ(idsOf(blockingWait(table.listByWork(*database, QStringLiteral("w1")))).last(),
              QStringLiteral("outline1"));

    QStringList sameText = idsOf(blockingWait(
        table.listForChapterText(*database, QStringLiteral("w1"), QStringLiteral("c5"), QStringLiteral("h1"))));
    // The analysis and the two extract kinds pass; polish fails by kind, oldText by hash and
    // elsewhere by work. The rows come out in the order they were created: 100, 150, 160.
    EXPECT_EQ(sameText, QStringList({"early", "character", "relationship"}));
    // Only the outline kind is returned, the newer one first, whether or not the suggestion has a
    // target.
    EXPECT_EQ(idsOf(blockingWait(table.listGraphConstraints(*database, QStringLiteral("c5")))),
              QStringList({"outline2", "outline1"}));
    // Selects by target across works, here with the older row first. The delete that follows has
    // the same reach, so it removes both rows and returns 2.
    EXPECT_EQ(idsOf(blockingWait(table.listByTarget(*database, QStringLiteral("node1")))),
              QStringList({"outline2", "elsewhere"}));
    EXPECT_EQ(blockingWait(table.deleteByTarget(*database, QStringLiteral("node1"))), 2);
    EXPECT_TRUE(blockingWait(table.listByTarget(*database, QStringLiteral("node1"))).isEmpty());
}

TEST_F(StoryTableQueriesTest, SuggestionStatusChangesWriteOnlyTheirColumns) {
    StorySuggestionsTable &table = database->storySuggestions();
    addSuggestion({.id = "s", .createdAt = 1, .updatedAt = 1});
    // The write methods return the number of rows changed, so 1 means that the id was found.
    EXPECT_EQ(blockingWait(table.setStatus(*database, QStringLiteral("s"), QStringLiteral("accepted"), 2)), 1);
    // One call sets the status, the application time and the update time, the last two from the
    // same argument.
    EXPECT_EQ(blockingWait(table.markApplied(*database, QStringLiteral("s"), 3)), 1);
    StorySuggestion applied = suggestion(QStringLiteral("s"));
    EXPECT_EQ(applied.status, QStringLiteral("applied"));
    EXPECT_EQ(applied.appliedAt, 3);
    EXPECT_EQ(applied.updatedAt, 3);
    // No payload was passed to markApplied, so the stored one has to survive; {} is what the row
    // has held since its insert.
    EXPECT_EQ(applied.payloadJson, QStringLiteral("{}"));

    // A rollback returns it to proposed; applied_at is never cleared.
    blockingWait(table.setStatus(*database, QStringLiteral("s"), QStringLiteral("proposed"), 4));
    const StorySuggestion reverted = suggestion(QStringLiteral("s"));
    EXPECT_EQ(reverted.status, QStringLiteral("proposed"));
    // Code that reads appliedAt cannot take it as proof that the suggestion is applied now; the
    // status decides that.
    EXPECT_EQ(reverted.appliedAt, 3);
    EXPECT_EQ(json::dump(reverted.toJson()).contains(QStringLiteral("\"appliedAt\":3")), true);

    blockingWait(table.updatePayload(*database, QStringLiteral("s"), QStringLiteral("{\"mode\":\"x\"}"), 5));
    // With the optional payload given, markApplied replaces the whole stored text: the mode key
    // written just before is gone rather than merged with the title.
    blockingWait(table.markApplied(*database, QStringLiteral("s"), 6, QStringLiteral("{\"title\":\"T\"}")));
    const StorySuggestion titled = suggestion(QStringLiteral("s"));
    EXPECT_EQ(titled.payloadJson, QStringLiteral("{\"title\":\"T\"}"));
    EXPECT_EQ(titled.createdAt, 1);
    // An unknown id is not an error for a status change; the caller learns of it only from the
    // count of 0.
    EXPECT_EQ(blockingWait(table.setStatus(*database, QStringLiteral("missing"), QStringLiteral("rejected"), 7)), 0);
}

// Each seeded run that must not be picked starts later than paused300 and fails on one point: its
// mode, a status that is already final, or its work. A query that dropped one of these filters
// would return that run instead.
TEST_F(StoryTableQueriesTest, ResumableRunIsTheNewestUnfinishedWholeBookRun) {
    AiAnalysisRunsTable &runs = database->aiAnalysisRuns();
    const QString wholeBook = QStringLiteral("incremental_over_all");
    addRun("running100", "w1", wholeBook, "running", 100);
    addRun("paused300", "w1", wholeBook, "paused", 300);
    addRun("completed400", "w1", wholeBook, "completed", 400, 450);
    addRun("node500", "w1", "node_summary", "running", 500);
    addRun("cancelled600", "w1", wholeBook, "cancelled", 600, 650);
    addRun("failed700", "w1", wholeBook, "failed", 700, 750);
    addRun("otherWork900", "w2", wholeBook, "running", 900);

    // Asks the database afresh on every call, so the same helper can follow the answer as the
    // statuses change. An empty result becomes the text none, which keeps the comparisons below to
    // plain strings.
    const auto resumable = [&] {
        const auto found = blockingWait(runs.latestResumableRun(*database, QStringLiteral("w1")));
        return found ? found->id : QStringLiteral("none");
    };
    EXPECT_EQ(resumable(), QStringLiteral("paused300"));
    // Cancelling the newest candidate must make the query fall back to the next one, running100.
    blockingWait(runs.markStatus(*database, QStringLiteral("paused300"), QStringLiteral("cancelled"), 1000));
    EXPECT_EQ(resumable(), QStringLiteral("running100"));
    // Pending counts as unfinished too. It started at 200, after running100, so it takes over
    // although it was inserted last.
    addRun("pending200", "w1", wholeBook, "pending", 200);
    EXPECT_EQ(resumable(), QStringLiteral("pending200"));
    // After these two changes each whole-book run of w1 is cancelled, failed or completed, which
    // leaves only the node summary unfinished, and that is not resumable here.
    blockingWait(runs.markStatus(*database, QStringLiteral("pending200"), QStringLiteral("failed"), 1001));
    blockingWait(runs.markStatus(*database, QStringLiteral("running100"), QStringLiteral("completed"), 1002));
    EXPECT_EQ(resumable(), QStringLiteral("none"));

    // The completed run that finished last, not the one that started last.
    const auto completed = blockingWait(runs.latestCompletedRun(*database, QStringLiteral("w1")));
    ASSERT_TRUE(completed);
    // Started at 100 and finished at 1002, it beats completed400, which finished at 450. This also
    // shows that markStatus records the finish time when it sets completed.
    EXPECT_EQ(completed->id, QStringLiteral("running100"));
    // The plain listing applies no mode or status filter and sorts by start time, newest first,
    // from 700 down to 100.
    EXPECT_EQ(
        idsOf(blockingWait(runs.listRuns(*database, QStringLiteral("w1")))),
        QStringList({"failed700", "cancelled600", "node500", "completed400", "paused300", "pending200", "running100"}));
    // The only run of w2 is still running, so there is no completed run, and the runs of w1 must
    // not fill in.
    EXPECT_FALSE(blockingWait(runs.latestCompletedRun(*database, QStringLiteral("w2"))));
}

// Follows one run through creation, progress, pause, resumption and completion. After each step it
// also reads columns that the step was not given, since an update that wrote defaults for them
// would lose data without any error.
TEST_F(StoryTableQueriesTest, RunStatusAndProgressChangesKeepTheColumnsTheyDoNotName) {
    AiAnalysisRunsTable &runs = database->aiAnalysisRuns();
    const Json preflight = json::parse(QStringLiteral("{\"workId\":\"w1\",\"totalChapters\":12}"));
    const Json options = json::parse(QStringLiteral("{\"continuityWindow\":5}"));
    blockingWait(runs.createRun(*database, QStringLiteral("r1"), QStringLiteral("w1"), 12, preflight, options, 100));
    AiAnalysisRun created = run(QStringLiteral("r1"));
    EXPECT_EQ(created.mode, QStringLiteral("incremental_over_all"));
    EXPECT_EQ(created.status, QStringLiteral("running"));
    EXPECT_EQ(created.totalChapters, 12);
    // The stored text is compact and keeps the key order of the input: workId stays before
    // totalChapters, which an alphabetical order would swap. Comparing strings works only as long
    // as that holds.
    EXPECT_EQ(created.preflightJson, QStringLiteral("{\"workId\":\"w1\",\"totalChapters\":12}"));
    EXPECT_EQ(created.optionsJson, QStringLiteral("{\"continuityWindow\":5}"));
    // Before any progress the last chapter order is -1, which keeps a fresh run apart from one
    // that has finished a chapter with order 0.
    EXPECT_EQ(created.lastChapterSortOrder, -1);

    const Json progress = json::parse(QStringLiteral("{\"phase\":\"chapterAnalysis\"}"));
    // The three numbers are completed chapters, failed chapters and the sort order of the last
    // chapter. The values are totals to store, not amounts to add: 3 followed by 4 gives 4, not 7.
    blockingWait(runs.updateProgress(*database, QStringLiteral("r1"), progress, 3, 1, 4,
                                     QStringLiteral("{\"previousSortOrder\":4}")));
    blockingWait(runs.updateProgress(*database, QStringLiteral("r1"), progress, 4, 1, 5));
    AiAnalysisRun progressed = run(QStringLiteral("r1"));
    EXPECT_EQ(progressed.completedChapters, 4);
    EXPECT_EQ(progressed.failedChapters, 1);
    EXPECT_EQ(progressed.lastChapterSortOrder, 5);
    // The second update passed no state, and the text from the first is still there. Leaving the
    // argument out means keep, not clear.
    EXPECT_EQ(progressed.lastStateJson, QStringLiteral("{\"previousSortOrder\":4}"));
    EXPECT_EQ(progressed.progressJson, QStringLiteral("{\"phase\":\"chapterAnalysis\"}"));
    EXPECT_EQ(progressed.status, QStringLiteral("running"));

    blockingWait(
        runs.markStatus(*database, QStringLiteral("r1"), QStringLiteral("paused"), 200, QStringLiteral("运行已暂停")));
    // Going back to running sends no error text, so the pause time and message of the earlier step
    // stay. A reader of these columns has to look at the status first.
    blockingWait(runs.markStatus(*database, QStringLiteral("r1"), QStringLiteral("running"), 300));
    AiAnalysisRun resumed = run(QStringLiteral("r1"));
    EXPECT_EQ(resumed.pausedAt, 200);
    EXPECT_EQ(resumed.finishedAt, std::nullopt);
    EXPECT_EQ(resumed.error, QStringLiteral("运行已暂停"));

    const Json metrics = json::parse(QStringLiteral("{\"analyzedChapters\":4}"));
    blockingWait(
        runs.markStatus(*database, QStringLiteral("r1"), QStringLiteral("completed"), 400, std::nullopt, metrics));
    AiAnalysisRun finished = run(QStringLiteral("r1"));
    EXPECT_EQ(finished.finishedAt, 400);
    EXPECT_EQ(finished.pausedAt, 200);
    // The nullopt passed for the error is treated like an omitted argument, so it cannot be used
    // to erase a message.
    EXPECT_EQ(finished.error, QStringLiteral("运行已暂停"));
    EXPECT_EQ(finished.metricsJson, QStringLiteral("{\"analyzedChapters\":4}"));
    EXPECT_EQ(finished.completedChapters, 4);

    // A node run gets its own mode and no chapter total, which is why 0 is expected below.
    blockingWait(runs.createNodeRun(*database, QStringLiteral("r2"), QStringLiteral("w1"), Json::object(),
                                    json::parse(QStringLiteral("{\"nodeId\":\"n1\",\"level\":\"beat\"}")), 500));
    EXPECT_EQ(run(QStringLiteral("r2")).mode, QStringLiteral("node_summary"));
    EXPECT_EQ(run(QStringLiteral("r2")).totalChapters, 0);

    // Reading a missing run throws instead of returning an empty value. FAIL makes the test fail
    // if nothing is thrown, and the message is compared as well because it is part of what callers
    // see.
    try {
        run(QStringLiteral("missing"));
        FAIL() << "a missing run was read";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("No element"));
    }
    EXPECT_EQ(blockingWait(runs.markStatus(*database, QStringLiteral("missing"), QStringLiteral("failed"), 1)), 0);
}

// The items a to d are added at times 10 to 40 for one run, and the forward and reverse listings
// are checked against that order. The second run holds nothing but a skip, so its reversible list
// has to be empty.
TEST_F(StoryTableQueriesTest, RunItemsListInOrderAndReversibleItemsLeaveSkipsOut) {
    AiAnalysisRunItemsTable &items = database->aiAnalysisRunItems();
    const Json after = json::parse(QStringLiteral("{\"summary\":\"S\"}"));
    const QString runId = QStringLiteral("r1");
    blockingWait(items.addItem(*database, QStringLiteral("a"), runId, QStringLiteral("chapter_summary"),
                               QStringLiteral("c1"), QStringLiteral("update"), after, 10));
    blockingWait(items.addItem(*database, QStringLiteral("b"), runId, QStringLiteral("skip"), QStringLiteral("c1"),
                               QStringLiteral("skip"), json::parse(QStringLiteral("{\"reason\":\"chapter_only\"}")),
                               20));
    // Fills the optional arguments too: the state before, the evidence, the suggestion id and the
    // target id. Item a leaves them out, so the two rows together check both forms.
    blockingWait(items.addItem(*database, QStringLiteral("c"), runId, QStringLiteral("character"), QStringLiteral("c2"),
                               QStringLiteral("create"), after, 30, json::parse(QStringLiteral("{\"title\":\"Old\"}")),
                               json::parse(QStringLiteral("{\"quote\":\"q\"}")), QStringLiteral("s1"),
                               QStringLiteral("b1")));
    blockingWait(items.addItem(*database, QStringLiteral("d"), runId, QStringLiteral("region_navigation"),
                               QStringLiteral(""), QStringLiteral("summarize"), after, 40));
    blockingWait(items.addItem(*database, QStringLiteral("skipOnly"), QStringLiteral("r2"), QStringLiteral("skip"),
                               std::nullopt, QStringLiteral("skip"), after, 50));

    const QList<AiAnalysisRunItem> all = blockingWait(items.listItems(*database, runId));
    EXPECT_EQ(idsOf(all), QStringList({"a", "b", "c", "d"}));
    // Omitted before and evidence values are stored as the text {}, while an omitted confidence
    // stays absent.
    EXPECT_EQ(all[0].beforeJson, QStringLiteral("{}"));
    EXPECT_EQ(all[0].evidenceJson, QStringLiteral("{}"));
    EXPECT_EQ(all[0].afterJson, QStringLiteral("{\"summary\":\"S\"}"));
    EXPECT_EQ(all[0].confidence, std::nullopt);
    EXPECT_EQ(all[2].before(), json::parse(QStringLiteral("{\"title\":\"Old\"}")));
    EXPECT_EQ(all[2].suggestionId, QStringLiteral("s1"));
    EXPECT_EQ(all[2].targetId, QStringLiteral("b1"));
    // An empty chapter id comes back as a present, empty text. Comparing an empty optional with a
    // string would be unequal, so this fails if the value were turned into NULL.
    EXPECT_EQ(all[3].chapterId, QString(""));
    // Newest first, so that changes can be undone in the opposite order to that in which they were
    // made; b is left out because it is a skip.
    EXPECT_EQ(idsOf(blockingWait(items.listReversibleItems(*database, runId))), QStringList({"d", "c", "a"}));
    EXPECT_TRUE(blockingWait(items.listReversibleItems(*database, QStringLiteral("r2"))).isEmpty());

    // Deleting runs leaves their items; the items go by the runs of their work.
    addRun("r1", "w1", "incremental_over_all", "completed", 1);
    addRun("r2", "w2", "incremental_over_all", "completed", 1);
    EXPECT_EQ(blockingWait(database->aiAnalysisRuns().deleteByWork(*database, QStringLiteral("w1"))), 1);
    EXPECT_EQ(blockingWait(items.listItems(*database, runId)).size(), 4);
    // Item rows hold a run id but no work id, so the link to w1 exists only while the run row
    // does. Putting r1 back makes its four items reachable again. A caller that clears a work
    // therefore has to delete the items before the runs.
    addRun("r1", "w1", "incremental_over_all", "completed", 1);
    EXPECT_EQ(blockingWait(items.deleteByWork(*database, QStringLiteral("w1"))), 4);
    // The item of r2 survives because that run belongs to w2.
    EXPECT_EQ(blockingWait(items.listItems(*database, QStringLiteral("r2"))).size(), 1);
}

// Writes each stored text straight into the columns, past the companions, and reads it back
// through the accessors. Empty, blank, non-object and unparsable text must all give an empty
// object; only the last case, a real object, comes through with its content.
TEST_F(StoryTableQueriesTest, ObjectColumnsThatHoldNoObjectReadAsEmptyObjects) {
    addRun("r1", "w1", "incremental_over_all", "running", 1);
    const auto cover = StoryWorkCoversCompanion::insert(QStringLiteral("w1"), QStringLiteral("cv"), 1, 1);
    blockingWait(database->storyWorkCovers().insert(*database, cover));
    const QList<std::pair<QString, Json>> cases = {
        {"", Json::object()},
        {"   ", Json::object()},
        {"[]", Json::object()},
        {"null", Json::object()},
        {"\"text\"", Json::object()},
        {"{broken", Json::object()},
        {"{\"source\":\"upload\",\"n\":2}", json::parse(QStringLiteral("{\"source\":\"upload\",\"n\":2}"))},
    };
    for (const auto &[stored, expected] : cases) {
        // The numbered parameter ?1 lets a single bound value fill all five columns. There is no
        // WHERE clause, so it reaches whatever rows the table holds.
        exec(QStringLiteral("UPDATE ai_analysis_runs SET last_state_json = ?1, preflight_json = ?1, "
                            "progress_json = ?1, options_json = ?1, metrics_json = ?1"),
             {SqlValue(stored)});
        exec(QStringLiteral("UPDATE ai_analysis_run_items SET after_json = ?1"), {SqlValue(stored)});
        exec(QStringLiteral("UPDATE story_work_covers SET metadata_json = ?"), {SqlValue(stored)});
        const AiAnalysisRun read = run(QStringLiteral("r1"));
        for (const Json &value :
             {read.lastState(), read.preflight(), read.progress(), read.options(), read.metrics()}) {
            EXPECT_EQ(value, expected) << stored.toStdString();
        }
        // A cover is looked up by its work id. The ASSERT after it ends the test if the row is
        // missing, before the optional is dereferenced.
        const auto coverRead =
            blockingWait(database->storyWorkCovers().findByKey(*database, SqlValue(QStringLiteral("w1"))));
        ASSERT_TRUE(coverRead);
        EXPECT_EQ(coverRead->metadata(), expected) << stored.toStdString();
    }
    // The accessor works on the record's text alone, so no row is needed. The array [1] is valid
    // JSON with content, yet it still reads as an empty object.
    AiAnalysisRunItem item;
    item.afterJson = QStringLiteral("[1]");
    EXPECT_EQ(item.after(), Json::object());

    // A NULL in a NOT NULL column fails the whole read.
    const SqlRows damaged = blockingWait(database->select(QStringLiteral(
        "SELECT 'r9' AS id, 'w1' AS work_id, NULL AS mode, 'running' AS status, 0 AS total_chapters, "
        "0 AS completed_chapters, 0 AS failed_chapters, -1 AS last_chapter_sort_order, '{}' AS last_state_json, "
        "'{}' AS preflight_json, '{}' AS progress_json, '{}' AS options_json, '{}' AS metrics_json, "
        "1 AS started_at, NULL AS finished_at, NULL AS paused_at, NULL AS error")));
    // Bad JSON text is tolerated, but a missing required value is not: mapping throws rather than
    // putting an empty string in its place.
    EXPECT_THROW(database->aiAnalysisRuns().mapAll(damaged), DatabaseMappingException);
}

// The count is the number of UTF-16 code units left once whitespace is removed, not a number of
// words. The first case gives 1 for the hash sign plus 5 for each of three words, 16 in all;
// Markdown marks count like any other text.
TEST_F(StoryTableQueriesTest, UnitWordCountRemovesEveryWhitespaceAndCountsCodeUnits) {
    const QList<std::pair<QString, qint64>> cases = {
        {QStringLiteral("# Hello\nHello World"), 16},
        {QStringLiteral("a b\n c"), 3},
        {QString::fromUtf8("😀"), 2},
        {QString(), 0},
        {QStringLiteral(" \t\r\n"), 0},
        {QString::fromUtf8("第\u3000一\u00A0章\uFEFF"), 3},
        {QString::fromUtf8("**粗体**"), 6},
    };
    for (const auto &[markdown, count] : cases) {
        EXPECT_EQ(StoryPublishedUnitsTable::wordCountOf(markdown), count) << markdown.toStdString();
    }
}

// Publishes a work twice and then breaks the data step by step. The first half checks normal
// reads; the second checks which damage reads as no current revision and which one throws.
TEST_F(StoryTableQueriesTest, PublicationRecordsRevisionsUnitsAndBundles) {
    StoryPublishedWorksTable &works = database->storyPublishedWorks();
    StoryPublishedRevisionsTable &revisions = database->storyPublishedRevisions();
    const QString workId = QStringLiteral("w1");
    EXPECT_FALSE(blockingWait(works.findByWork(*database, workId)));
    EXPECT_FALSE(blockingWait(revisions.currentForWork(*database, workId)));

    blockingWait(works.insert(
        *database, StoryPublishedWorksCompanion::insert(QStringLiteral("pw"), workId, QStringLiteral("Book"), 10, 10)));
    const auto record = blockingWait(works.findByWork(*database, workId));
    ASSERT_TRUE(record);
    // The status was not given to the companion, so draft is the stored default. The revisions
    // below get ready in the same way.
    EXPECT_EQ(record->status, QStringLiteral("draft"));
    EXPECT_FALSE(blockingWait(revisions.currentForWork(*database, workId)));

    // Publishes as three steps: number the revision, write it with its units, then point the work
    // at it. The pointer comes last, so it names a revision that already exists.
    const auto addRevision = [&](const QString &id, const QList<std::pair<QString, qint64>> &unitOrders) {
        // Numbers start at 1 and come from counting the existing revisions, so the first call
        // gives 0 + 1 and the second 1 + 1. This holds as long as no revision is deleted on its
        // own.
        const qint64 number = blockingWait(revisions.countByPublishedWork(*database, QStringLiteral("pw"))) + 1;
        auto revision = StoryPublishedRevisionsCompanion::insert(id, QStringLiteral("pw"), workId, number,
                                                                 QStringLiteral("Book"), 20);
        revision.snapshotJson = QStringLiteral("{\"workId\":\"w1\",\"chapterCount\":%1}").arg(unitOrders.size());
        QList<StoryPublishedUnitsCompanion> units;
        for (const auto &[unitId, order] : unitOrders) {
            auto unit = StoryPublishedUnitsCompanion::insert(unitId, id, QStringLiteral("T ") + unitId, order, 20);
            unit.chapterId = QStringLiteral("c-") + unitId;
            unit.contentMarkdown = QStringLiteral("# x\ny");
            unit.wordCount = StoryPublishedUnitsTable::wordCountOf(QStringLiteral("# x\ny"));
            units.append(unit);
        }
        blockingWait(revisions.insertWithUnits(*database, revision, units));
        blockingWait(works.setCurrentRevision(*database, QStringLiteral("pw"), id, 30));
    };
    // The units are inserted in the order 2, 0, 1, so the sorted bundle below cannot be a
    // by-product of insertion order.
    addRevision(QStringLiteral("rev1"), {{"u3", 2}, {"u1", 0}, {"u2", 1}});
    // A revision without units is allowed: it becomes current and loads as a bundle with an empty
    // unit list.
    addRevision(QStringLiteral("rev2"), {});

    const auto current = blockingWait(revisions.currentForWork(*database, workId));
    ASSERT_TRUE(current);
    EXPECT_EQ(current->id, QStringLiteral("rev2"));
    EXPECT_EQ(current->revisionNumber, 2);
    EXPECT_EQ(current->status, QStringLiteral("ready"));
    const StoryPublishedRevisionBundle first = blockingWait(revisions.loadBundle(*database, QStringLiteral("rev1")));
    EXPECT_EQ(first.revision.revisionNumber, 1);
    EXPECT_EQ(idsOf(first.units), QStringList({"u1", "u2", "u3"}));
    // The text holds a hash sign, x and y once the space and line break are removed, hence 3.
    EXPECT_EQ(first.units.first().wordCount, 3);
    EXPECT_TRUE(blockingWait(revisions.loadBundle(*database, QStringLiteral("rev2"))).units.isEmpty());
    // Refreshing changes the title and the update time only. The pointer to rev2 and the creation
    // time have to stay as they were.
    blockingWait(works.refresh(*database, QStringLiteral("pw"), QStringLiteral("Book II"), 40));
    const auto refreshed = blockingWait(works.findByWork(*database, workId));
    EXPECT_EQ(refreshed->title, QStringLiteral("Book II"));
    EXPECT_EQ(refreshed->updatedAt, 40);
    EXPECT_EQ(refreshed->currentRevisionId, QStringLiteral("rev2"));
    EXPECT_EQ(refreshed->createdAt, 10);

    // A revision and its units are written together or not at all.
    auto clash = StoryPublishedRevisionsCompanion::insert(QStringLiteral("rev3"), QStringLiteral("pw"), workId, 3,
                                                          QStringLiteral("Book"), 50);
    const QList<StoryPublishedUnitsCompanion> clashingUnits = {
        StoryPublishedUnitsCompanion::insert(QStringLiteral("u1"), QStringLiteral("rev3"), QStringLiteral("T"), 0, 50)};
    // The revision id rev3 is new, but unit u1 already exists from rev1, so the write fails on the
    // unit. The count of 2 afterwards shows that the revision row did not stay behind.
    EXPECT_THROW(blockingWait(revisions.insertWithUnits(*database, clash, clashingUnits)), SqliteException);
    EXPECT_EQ(blockingWait(revisions.countByPublishedWork(*database, QStringLiteral("pw"))), 2);

    // No current revision: NULL, empty text, or a revision that is gone.
    for (const SqlValue &pointer : {SqlValue(), SqlValue(QString()), SqlValue(QStringLiteral("gone"))}) {
        // The table accepts a pointer to a revision that does not exist, so the lookup has to cope
        // with it; it reports no current revision instead of throwing.
        exec(QStringLiteral("UPDATE story_published_works SET current_revision_id = ?"), {pointer});
        EXPECT_FALSE(blockingWait(revisions.currentForWork(*database, workId)));
    }

    EXPECT_THROW(blockingWait(revisions.loadBundle(*database, QStringLiteral("missing"))), StateError);
    // The revision row itself is there, but its published work nowhere is not. Loading a bundle
    // needs both, so it throws just as it does for an unknown revision id.
    exec(QStringLiteral("INSERT INTO story_published_revisions (id, published_work_id, work_id, revision_number, "
                        "title, created_at) VALUES ('orphan', 'nowhere', 'w1', 9, 'B', 1)"));
    EXPECT_THROW(blockingWait(revisions.loadBundle(*database, QStringLiteral("orphan"))), StateError);

    // A second record for the same work can be inserted, so uniqueness is checked on reading:
    // findByWork throws rather than choosing one of the two.
    blockingWait(works.insert(*database, StoryPublishedWorksCompanion::insert(QStringLiteral("pw2"), workId,
                                                                              QStringLiteral("Book"), 10, 10)));
    try {
        blockingWait(works.findByWork(*database, workId));
        FAIL() << "two records of one work went unnoticed";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Too many elements"));
    }
}

// Builds the same small publication for two works, with the work id at the end of every row id,
// then deletes that of w1. The suffix shows afterwards whose row is left.
TEST_F(StoryTableQueriesTest, DeletingAWorksPublicationsTakesChildrenOfItsRevisionsOnly) {
    for (const QString &work : {QStringLiteral("w1"), QStringLiteral("w2")}) {
        const QString record = QStringLiteral("pw-") + work;
        const QString revision = QStringLiteral("rev-") + work;
        blockingWait(database->storyPublishedWorks().insert(
            *database, StoryPublishedWorksCompanion::insert(record, work, QStringLiteral("B"), 1, 1)));
        const QList<StoryPublishedUnitsCompanion> units = {
            StoryPublishedUnitsCompanion::insert(QStringLiteral("u-") + work, revision, QStringLiteral("T"), 0, 1)};
        blockingWait(database->storyPublishedRevisions().insertWithUnits(
            *database, StoryPublishedRevisionsCompanion::insert(revision, record, work, 1, QStringLiteral("B"), 1),
            units));
        exec(QStringLiteral("INSERT INTO story_published_assets (id, revision_id, asset_type, asset_uri, created_at) "
                            "VALUES (?, ?, 'cover', 'covers/x.png', 1)"),
             {SqlValue(QStringLiteral("a-") + work), SqlValue(revision)});
    }
    const QString w1 = QStringLiteral("w1");
    // Runs the four deletes in one transaction, children first. Assets and units are inserted with
    // a revision id and no work id, so the revisions that tie them to w1 must still exist when
    // they are deleted. The lambda captures by reference, which works because blockingWait returns
    // only after the coroutine has finished.
    blockingWait(database->transaction([&](DatabaseTransaction &tx) -> QCoro::Task<> {
        co_await database->storyPublishedAssets().deleteByWork(tx, w1);
        co_await database->storyPublishedUnits().deleteByWork(tx, w1);
        co_await database->storyPublishedRevisions().deleteByWork(tx, w1);
        co_await database->storyPublishedWorks().deleteByWork(tx, w1);
    }));
    for (const char *table :
         {"story_published_assets", "story_published_units", "story_published_revisions", "story_published_works"}) {
        const SqlRows rows =
            blockingWait(database->select(QStringLiteral("SELECT id FROM ") + QString::fromLatin1(table)));
        // Exactly one row per table has to remain. The assertion also stops the test before the
        // cell access below when a table is empty.
        ASSERT_EQ(rows.size(), 1) << table;
        EXPECT_TRUE(rows.at(0, 0).text().endsWith(QStringLiteral("w2"))) << table;
    }
}

// Rows are inserted in a different order from the one expected back, and their names tell why each
// belongs where it does. A second graph in w2 has its own node and edge, which must outlive the
// deletes for w1.
TEST_F(StoryTableQueriesTest, GraphRowsComeInTheirOrdersAndGoWithTheirWork) {
    const auto node = [&](const QString &id, const QString &graph, qint64 sortOrder, qint64 createdAt,
                          std::optional<QString> block = std::nullopt) {
        auto change = StoryGraphNodesCompanion::insert(id, graph, QStringLiteral("manual"), id, createdAt, createdAt);
        change.sortOrder = sortOrder;
        change.blockId = block;
        blockingWait(database->storyGraphNodes().insert(*database, change));
    };
    const auto graph = [&](const QString &id, const QString &work, const QString &kind, qint64 createdAt) {
        blockingWait(database->storyGraphs().insert(
            *database, StoryGraphsCompanion::insert(id, work, kind, QStringLiteral("G"), createdAt, createdAt)));
    };
    const auto edge = [&](const QString &id, const QString &graphId, const QString &from, const QString &to,
                          qint64 createdAt) {
        blockingWait(database->storyGraphEdges().insert(
            *database,
            StoryGraphEdgesCompanion::insert(id, graphId, from, to, QStringLiteral("contains"), createdAt, createdAt)));
    };
    graph(QStringLiteral("worldLater"), QStringLiteral("w1"), QStringLiteral("world"), 50);
    // Inserted second but created first, at 40 against 50, so it has to lead the list and be the
    // one that firstOfKind returns.
    graph(QStringLiteral("world"), QStringLiteral("w1"), QStringLiteral("world"), 40);
    graph(QStringLiteral("other"), QStringLiteral("w2"), QStringLiteral("world"), 10);
    node(QStringLiteral("tieLate"), QStringLiteral("world"), 1, 30);
    node(QStringLiteral("tieEarly"), QStringLiteral("world"), 1, 20);
    node(QStringLiteral("zero"), QStringLiteral("world"), 0, 90, QStringLiteral("b1"));
    node(QStringLiteral("otherNode"), QStringLiteral("other"), 0, 1, QStringLiteral("b1"));
    edge(QStringLiteral("e2"), QStringLiteral("world"), QStringLiteral("tieLate"), QStringLiteral("zero"), 60);
    edge(QStringLiteral("e1"), QStringLiteral("world"), QStringLiteral("zero"), QStringLiteral("tieEarly"), 50);
    edge(QStringLiteral("e3"), QStringLiteral("world"), QStringLiteral("tieLate"), QStringLiteral("tieEarly"), 70);
    // An edge from a node to itself, so the second graph has an edge without needing another node.
    edge(QStringLiteral("otherEdge"), QStringLiteral("other"), QStringLiteral("otherNode"), QStringLiteral("otherNode"),
         1);

    EXPECT_EQ(idsOf(blockingWait(database->storyGraphs().listByWork(*database, QStringLiteral("w1")))),
              QStringList({"world", "worldLater"}));
    EXPECT_EQ(
        blockingWait(database->storyGraphs().firstOfKind(*database, QStringLiteral("w1"), QStringLiteral("world")))->id,
        QStringLiteral("world"));
    // Sort order comes first and creation time breaks ties: zero leads with order 0 although it
    // was created last, then tieEarly at 20 and tieLate at 30 share order 1.
    EXPECT_EQ(idsOf(blockingWait(database->storyGraphNodes().listByGraph(*database, QStringLiteral("world")))),
              QStringList({"zero", "tieEarly", "tieLate"}));
    // The lookup by block crosses graphs and works, so the node of w2 is returned too.
    EXPECT_EQ(idsOf(blockingWait(database->storyGraphNodes().listByBlock(*database, QStringLiteral("b1")))),
              QStringList({"otherNode", "zero"}));
    EXPECT_EQ(idsOf(blockingWait(database->storyGraphEdges().listByGraph(*database, QStringLiteral("world")))),
              QStringList({"e1", "e2", "e3"}));
    // Touching means at either end: e1 starts at zero and e2 ends there, so both go, while e3
    // joins the two other nodes and stays.
    EXPECT_EQ(blockingWait(database->storyGraphEdges().deleteTouchingNode(*database, QStringLiteral("zero"))), 2);
    EXPECT_EQ(idsOf(blockingWait(database->storyGraphEdges().listByGraph(*database, QStringLiteral("world")))),
              QStringList({"e3"}));

    // A graph row deleted alone leaves its nodes and edges; the work's deletes take them.
    blockingWait(database->storyGraphs().deleteByKey(*database, SqlValue(QStringLiteral("worldLater"))));
    EXPECT_EQ(blockingWait(database->storyGraphNodes().listByGraph(*database, QStringLiteral("world"))).size(), 3);
    // Edges and nodes are inserted with a graph id and no work id, so they are deleted before the
    // graphs that connect them to w1. The counts match what is left: edge e3, three nodes and the
    // graph world.
    EXPECT_EQ(blockingWait(database->storyGraphEdges().deleteByWork(*database, QStringLiteral("w1"))), 1);
    EXPECT_EQ(blockingWait(database->storyGraphNodes().deleteByWork(*database, QStringLiteral("w1"))), 3);
    EXPECT_EQ(blockingWait(database->storyGraphs().deleteByWork(*database, QStringLiteral("w1"))), 1);
    EXPECT_EQ(blockingWait(database->storyGraphNodes().listByGraph(*database, QStringLiteral("other"))).size(), 1);
    EXPECT_EQ(blockingWait(database->storyGraphEdges().listByGraph(*database, QStringLiteral("other"))).size(), 1);
}

// Uses 1300 rows so that the id list is longer than one statement's share, then checks that
// reading and deleting give the same result as a single query would.
TEST_F(StoryTableQueriesTest, LongIdListsAreReadAndDeletedInChunks) {
    StoryBlocksTable &blocks = database->storyBlocks();
    QList<StoryBlocksCompanion> rows;
    QStringList wanted;
    for (int i = 0; i < 1300; ++i) {
        // Padding to four digits makes text order equal to number order, so sorted ids can be
        // compared directly: without it b10 would sort before b2.
        const QString id = QStringLiteral("b%1").arg(i, 4, 10, QLatin1Char('0'));
        auto change = StoryBlocksCompanion::insert(id, QStringLiteral("w1"), QStringLiteral("event"), i, i);
        change.chapterId = i % 2 == 0 ? QStringLiteral("even") : QStringLiteral("odd");
        rows.append(change);
        if (i % 3 == 0) {
            wanted << id << id; // asked twice, read once
        }
    }
    blockingWait(blocks.insertAll(*database, rows));
    // An unknown id is skipped without an error, so it is taken out of the expected list again
    // below.
    wanted << QStringLiteral("missing");
    QStringList read = idsOf(blockingWait(blocks.listByIds(*database, wanted)));
    // The order of listByIds is not part of the check, so the result is sorted first. Every third
    // number from 0 to 1299 gives 434 distinct ids; a repeated row would make the lists differ.
    read.sort();
    wanted.removeDuplicates();
    wanted.removeAll(QStringLiteral("missing"));
    EXPECT_EQ(read, wanted);

    const QStringList everything = idsOf(blockingWait(blocks.listByWork(*database, QStringLiteral("w1"))));
    ASSERT_EQ(everything.size(), 1300);
    EXPECT_EQ(everything.first(), QStringLiteral("b0000"));
    const QString even = QStringLiteral("even");
    // Passes all 1300 ids together with a condition on the chapter. Half of them are even, so 650
    // comes out only if the condition applies in every chunk; a chunk without it would delete odd
    // rows as well. The transaction hands the coroutine's count back to the caller.
    const qint64 deleted = blockingWait(database->transaction([&](DatabaseTransaction &tx) -> QCoro::Task<qint64> {
        const QString column = QStringLiteral("id");
        const QString where = QStringLiteral("\"chapter_id\" = ?");
        const SqlArgs args{SqlValue(even)};
        co_return co_await blocks.deleteWhereIn(tx, column, everything, where, args);
    }));
    EXPECT_EQ(deleted, 650);
    EXPECT_EQ(blockingWait(blocks.listByWork(*database, QStringLiteral("w1"))).size(), 650);
    // The remaining rows are exactly the odd ones, so deleting that chapter removes as many as are
    // left.
    EXPECT_EQ(blockingWait(blocks.deleteByChapter(*database, QStringLiteral("odd"))), 650);
}

// The two cards share chapter c1 and differ in every other column except the work, so any column
// that the second save failed to replace would show up in the comparison.
TEST_F(StoryTableQueriesTest, SavingACardTwiceKeepsOneRowWithEveryColumnReplaced) {
    StoryChapterCardsTable &cards = database->storyChapterCards();
    auto first = StoryChapterCardsCompanion::insert(QStringLiteral("c1"), QStringLiteral("w1"), 1);
    first.functionKind = QStringLiteral("setup");
    first.signalsJson = QStringLiteral("{\"goalAdvanced\":true}");
    first.openThreadsJson = QStringLiteral("[\"a\"]");
    first.contentHash = QStringLiteral("h1");
    blockingWait(cards.upsert(*database, first));
    auto second = StoryChapterCardsCompanion::insert(QStringLiteral("c1"), QStringLiteral("w1"), 2);
    second.functionKind = QStringLiteral("turn");
    // Empty JSON values must overwrite the earlier content. An upsert that treated them as not
    // given would keep the old signals and threads.
    second.signalsJson = QStringLiteral("{}");
    second.openThreadsJson = QStringLiteral("[]");
    second.contentHash = QStringLiteral("h2");
    blockingWait(cards.upsert(*database, second));
    const QList<StoryChapterCard> stored = blockingWait(cards.listByWork(*database, QStringLiteral("w1")));
    ASSERT_EQ(stored.size(), 1);
    // Compares the whole record at once, with the members in declaration order, ending in the
    // update time 2.
    EXPECT_EQ(stored.first(), (StoryChapterCard{"c1", "w1", "turn", "{}", "[]", "h2", 2}));
    // A plain insert for a chapter that already has a card fails, so replacing happens only
    // through upsert.
    EXPECT_THROW(blockingWait(cards.insert(*database, first)), SqliteException);
}

} // namespace

/*
 * Exercises the stored side of analysis runs on a real database: creating rows, moving them
 * through their statuses, adding items and finding the run to resume or the last one completed.
 * Each test builds its own fixture, in which a manual clock and numbered ids make times and ids
 * predictable. Time stands still until a test advances it, so rows share a timestamp unless the
 * test says otherwise, and the order of insertion has to settle ties.
 */
#include "adoption_story_fixture.h"
#include "ai_test_support.h"

#include "app/platform/app_tasks.h"
#include "features/ai/data/whole_book_analysis_repository.h"

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Keeps the order of the list, since that order is what the tests compare.
QStringList runIds(const QList<AiAnalysisRun> &runs) {
    QStringList ids;
    for (const AiAnalysisRun &run : runs) ids << run.id;
    return ids;
}

QStringList itemKinds(const QList<AiAnalysisRunItem> &items) {
    QStringList kinds;
    for (const AiAnalysisRunItem &item : items) kinds << item.kind;
    return kinds;
}

// The members depend on each other: the repository uses the story's database, the clock and,
// through its id function, the counter in this object. That function captures the fixture's
// address, so a copied or moved fixture would still count in the old one.
struct RunsFixture {
    RunsFixture() {
        work = story.newWork(QStringLiteral("雾港"));
        // Ids count up from id-1 across runs and items alike, because both come from this one
        // function.
        runs = std::make_shared<WholeBookAnalysisRepository>(story.database, clock,
                                                             [this] { return QStringLiteral("id-%1").arg(++next); });
    }
    WholeBookAnalysisPreflight preflight(qint64 total = 3) const {
        WholeBookAnalysisPreflight value;
        value.workId = work;
        value.totalChapters = total;
        return value;
    }

    ContextStory story;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1'000);
    std::shared_ptr<WholeBookAnalysisRepository> runs;
    QString work;
    int next = 0;
};

} // namespace

TEST(WholeBookAnalysisRepositoryTest, CreatesWholeBookAndNodeRunsWithTheirStoredOptions) {
    RunsFixture fixture;
    const AiAnalysisRun run = blockingWait(fixture.runs->createRun(fixture.preflight(7), fixture.work));
    EXPECT_EQ(run.id, QStringLiteral("id-1"));
    EXPECT_EQ(run.mode, QStringLiteral("incremental_over_all"));
    EXPECT_EQ(run.status, QStringLiteral("running"));
    EXPECT_EQ(run.totalChapters, 7);
    // Chapter sort orders begin at 0, so -1 says that no chapter has been passed yet.
    EXPECT_EQ(run.lastChapterSortOrder, -1);
    EXPECT_EQ(run.startedAt, 1'000);
    EXPECT_EQ(run.optionsJson,
              QStringLiteral(R"({"continuityWindow":5,"maxChapters":1000,"maxCharactersPerChapter":5,)"
                             R"("maxEventsPerChapter":3,"maxRelationshipsPerChapter":2,"maxWorldFactsPerChapter":2,)"
                             R"("maxFactionsPerChapter":2,"maxPowerStagesPerChapter":1,"maxForeshadowingsPerChapter":2})"));
    // The preflight is kept as JSON inside the row and can be read back from there, apart from the
    // total in its own column.
    EXPECT_EQ(json::readInt(run.preflight(), "totalChapters"), 7);

    // The caller's own "nodeId" and "level" give way to the repository's, written last.
    const Json options{{"level", "book"}, {"completeDescendants", true}, {"nodeId", "old"}};
    const AiAnalysisRun node = blockingWait(
        fixture.runs->createNodeRun(QStringLiteral("stage"), QStringLiteral("n1"), options, Json{{"reason", "x"}},
                                    fixture.work));
    EXPECT_EQ(node.mode, QStringLiteral("node_summary"));
    // A node run goes over no chapters, so its total stays 0 and its preflight is whatever object
    // the caller hands in.
    EXPECT_EQ(node.totalChapters, 0);
    EXPECT_EQ(node.optionsJson, QStringLiteral(R"({"completeDescendants":true,"nodeId":"n1","level":"stage"})"));
    EXPECT_EQ(node.preflightJson, QStringLiteral(R"({"reason":"x"})"));
    EXPECT_THROW(blockingWait(fixture.runs->getRunOrThrow(QStringLiteral("missing"))), std::exception);
}

TEST(WholeBookAnalysisRepositoryTest, StatusMovesSetTimesOnceAndKeepWhatTheyAreNotGiven) {
    RunsFixture fixture;
    const QString id = blockingWait(fixture.runs->createRun(fixture.preflight(), fixture.work)).id;
    // Paused at 1,000, running again at 1,010 and completed at 1,020. The pause time has to
    // survive both later moves, and only the last one sets the finish time.
    blockingWait(fixture.runs->markStatus(id, WholeBookAnalysisRunStatus::paused, QStringLiteral("网络中断")));
    fixture.clock->advance(10);
    blockingWait(fixture.runs->markStatus(id, WholeBookAnalysisRunStatus::running));
    fixture.clock->advance(10);
    WholeBookAnalysisMetrics metrics;
    metrics.charactersCreated = 4;
    // No error is given here. That means "leave it", so the reason stored with the pause is still
    // there at the end.
    blockingWait(fixture.runs->markStatus(id, WholeBookAnalysisRunStatus::completed, std::nullopt, metrics));
    WholeBookAnalysisProgress progress;
    progress.currentChapterTitle = QStringLiteral("第二章");
    // The three numbers are completed chapters, failed chapters and the last sort order. They go
    // to the row's own columns; the progress object's counters are still 0 and do not override
    // them. The status stays completed.
    blockingWait(fixture.runs->updateProgress(id, progress, 2, 1, 5, QStringLiteral(R"({"previousSortOrder":5})")));

    const AiAnalysisRun run = blockingWait(fixture.runs->getRunOrThrow(id));
    EXPECT_EQ(run.status, QStringLiteral("completed"));
    EXPECT_EQ(run.pausedAt, 1'000);
    EXPECT_EQ(run.finishedAt, 1'020);
    EXPECT_EQ(run.error, QStringLiteral("网络中断"));
    EXPECT_EQ(json::readInt(run.metrics(), "charactersCreated"), 4);
    EXPECT_EQ(run.completedChapters, 2);
    EXPECT_EQ(run.failedChapters, 1);
    EXPECT_EQ(run.lastChapterSortOrder, 5);
    EXPECT_EQ(run.lastStateJson, QStringLiteral(R"({"previousSortOrder":5})"));
    EXPECT_EQ(json::readString(run.progress(), "currentChapterTitle"), QStringLiteral("第二章"));

    // An unknown run is nothing to change.
    EXPECT_NO_THROW(blockingWait(fixture.runs->markStatus(QStringLiteral("missing"), WholeBookAnalysisRunStatus::failed)));
    EXPECT_NO_THROW(blockingWait(fixture.runs->updateProgress(QStringLiteral("missing"), progress, 0, 0, 0)));
}

// Several rows are written per millisecond; the order of undo must not be left to chance.
TEST(WholeBookAnalysisRepositoryTest, RowsOfOneMillisecondComeInInsertionOrder) {
    // The clock is not advanced while the three runs are created, so they all carry the time
    // 1,000.
    RunsFixture fixture;
    const QString first = blockingWait(fixture.runs->createRun(fixture.preflight(), fixture.work)).id;
    const QString second = blockingWait(fixture.runs->createRun(fixture.preflight(), fixture.work)).id;
    const QString node = blockingWait(fixture.runs->createNodeRun(QStringLiteral("beat"), QStringLiteral("n"),
                                                                  Json::object(), Json::object(), fixture.work))
                             .id;
    EXPECT_EQ(runIds(blockingWait(fixture.runs->listRuns(fixture.work))), (QStringList{node, second, first}));
    // The node run is newer and also running, yet it is not offered for a resume; only whole-book
    // runs are.
    EXPECT_EQ(blockingWait(fixture.runs->latestResumableRun(fixture.work))->id, second);

    // Four items in the same millisecond, one of them with the action "skip".
    for (const char *kind : {"character", "skip", "early_graph_feedback", "event"}) {
        const QString action = QString::fromLatin1(kind) == QLatin1String("skip") ? QStringLiteral("skip")
                                                                                   : QStringLiteral("create");
        blockingWait(fixture.runs->addItem(first, QString::fromLatin1(kind), std::nullopt, action, Json::object()));
    }
    EXPECT_EQ(itemKinds(blockingWait(fixture.runs->listItems(first))),
              (QStringList{"character", "skip", "early_graph_feedback", "event"}));
    // Undoing goes backwards, so the newest item comes first. The skipped item changed nothing and
    // is left out, while the feedback item stays because its action is "create".
    EXPECT_EQ(itemKinds(blockingWait(fixture.runs->listReversibleItems(first))),
              (QStringList{"event", "early_graph_feedback", "character"}));

    // The second run finishes at 1,000 and the first at 1,005. The latest completed run is thus
    // the one that finished last, not the one created last.
    blockingWait(fixture.runs->markStatus(second, WholeBookAnalysisRunStatus::completed));
    fixture.clock->advance(5);
    blockingWait(fixture.runs->markStatus(first, WholeBookAnalysisRunStatus::completed));
    EXPECT_EQ(blockingWait(fixture.runs->latestCompletedRun(fixture.work))->id, first);
    // Both whole-book runs are finished, and the node run that is still running does not count.
    EXPECT_FALSE(blockingWait(fixture.runs->latestResumableRun(fixture.work)));
}

// Text that is broken, empty or valid JSON of another kind gives an empty object, so callers can
// look up keys without checking first. A real object keeps its key order: "b" stays before "a".
TEST(WholeBookAnalysisRepositoryTest, DecodeJsonGivesAnObjectOrNothing) {
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {{"[1,2]", "{}"}, {"null", "{}"}, {"", "{}"}, {"{\"a\":", "{}"}, {"\"text\"", "{}"},
                 {"{\"b\":1,\"a\":[true]}", "{\"b\":1,\"a\":[true]}"}};
    for (const auto &row : cases) {
        EXPECT_EQ(json::dump(WholeBookAnalysisRepository::decodeJson(QString::fromUtf8(row.text))),
                  QString::fromUtf8(row.expected))
            << row.text;
    }
}

// The ladder above one adopted chapter, under a node run of its own that can be rolled back.
#include "ladder_story_fixture.h"

#include "features/ai/data/bootstrap_ladder_followup.h"
#include "features/story/data/story_repository.h"

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Gives each test the story helpers of the base class plus access to the runs the follow-up leaves
// behind.
class BootstrapLadderFollowupTest : public LadderStoryTest {
protected:
    // Built on the fixture's own repository, run store, AI and sleeper, so what the follow-up
    // writes can be read back through the same objects.
    BootstrapLadderFollowup followup() { return BootstrapLadderFollowup(story.repository, runs, ai, sleeper); }
    // Expects exactly one run for the work. ASSERT macros cannot be used in a function that
    // returns a value, so an empty list yields a blank run and the caller's comparisons fail
    // instead of reading past the end.
    AiAnalysisRun onlyRun(const QString &workId) {
        const QList<AiAnalysisRun> all = blockingWait(runs->listRuns(workId));
        EXPECT_EQ(all.size(), 1);
        return all.isEmpty() ? AiAnalysisRun{} : all.first();
    }
    Json metricsOf(const AiAnalysisRun &run) { return json::parse(run.metricsJson); }
};

TEST_F(BootstrapLadderFollowupTest, AChapterOfAnotherWorkIsRefusedWithoutARun) {
    const QString mine = newWork(2);
    const QString other = newWork(1);
    BootstrapLadderFollowup f = followup();
    try {
        blockingWait(f.runForChangedChapter(chapterAt(other, 1), mine));
        ADD_FAILURE() << "no refusal";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Chapter does not belong to the requested work."));
    }
    // Neither work has a run, so the ownership check comes before a run is recorded.
    EXPECT_TRUE(blockingWait(runs->listRuns(mine)).isEmpty());
    EXPECT_TRUE(blockingWait(runs->listRuns(other)).isEmpty());
}

TEST_F(BootstrapLadderFollowupTest, RecordsItsRunAndClosesIt) {
    // No tree: completed with every counter 0, the run's options and reason as stored.
    const QString bare = newWork(4);
    BootstrapLadderFollowup f = followup();
    const SummaryLadderOutcome none = blockingWait(f.runForChangedChapter(chapterAt(bare, 4), bare));
    // Written, failed and blocked counters are added up, so a single node counted anywhere would
    // show here.
    EXPECT_EQ(none.beatSummariesWritten + none.stageSummariesWritten + none.bookSummaryWritten + none.nodesFailed +
                  none.nodesBlocked,
              0);
    EXPECT_TRUE(none.notes.last().contains(QStringLiteral("尚未建立正式大纲")));
    const AiAnalysisRun run = onlyRun(bare);
    EXPECT_EQ(run.mode, QStringLiteral("node_summary"));
    EXPECT_EQ(run.status, QStringLiteral("completed"));
    EXPECT_EQ(json::parse(run.optionsJson),
              json::parse(QStringLiteral(R"({"automatic":false,"changedChapterNumbers":[4],"nodeId":"%1","level":"chapter_ancestors"})")
                              .arg(chapterAt(bare, 4))));
    // Compared as dumped text, so the order of the keys counts too: reason before chapterNumber.
    EXPECT_EQ(json::dump(json::parse(run.preflightJson)), QStringLiteral(R"({"reason":"chapter_analysis_applied","chapterNumber":4})"));
    // A run that did nothing stores the same metrics as a freshly constructed metrics object.
    EXPECT_EQ(metricsOf(run), WholeBookAnalysisMetrics{}.toJson());
    EXPECT_FALSE(run.error);

    // A beat with another chapter without summary: the outcome comes back, the run failed.
    const QString gap = newWork(6, {3});
    // Chapter 3 has no summary and sits in beat A beside the changed chapter 1. A cannot be
    // written, which also holds up the stage and the book above it: 3 blocked. Beat B does not
    // hold chapter 1 and already has a summary: 1 skipped.
    writeTree(gap, QStringLiteral("book 1-6 { stage 1-6 { beat \"A\" 1-3; beat \"B\" 4-6 = \"旧的B\" } }"));
    const SummaryLadderOutcome blocked = blockingWait(f.runForChangedChapter(chapterAt(gap, 1), gap));
    EXPECT_EQ(blocked.nodesBlocked, 3);
    const AiAnalysisRun failed = onlyRun(gap);
    EXPECT_EQ(failed.status, QStringLiteral("failed"));
    EXPECT_EQ(failed.error, QStringLiteral("章节已采纳，但部分上层概要未更新，可重试。"));
    EXPECT_EQ(json::readInt(metricsOf(failed), "nodeSummariesBlocked"), 3);
    EXPECT_EQ(json::readInt(metricsOf(failed), "nodeSummariesSkipped"), 1);

    // Missing credits: the run failed with the error's text, and the error reaches the caller.
    const QString broke = newWork(3);
    writeTree(broke, QStringLiteral("book 1-3 { stage 1-3 { beat \"A\" 1-3 } }"));
    // The back end answers the model request with 402, which has to end the climb and still close
    // the run.
    backEnd.script(QStringLiteral("POST"), fakeai::jsonPath,
                   {LoopbackHttpServer::Reply::json(402, Json{{"ok", false}, {"code", "insufficient_credits"}})});
    EXPECT_EQ(failureCode(failureOf(f.runForChangedChapter(chapterAt(broke, 2), broke))),
              QStringLiteral("insufficient_credits"));
    const AiAnalysisRun ended = onlyRun(broke);
    EXPECT_EQ(ended.status, QStringLiteral("failed"));
    EXPECT_EQ(ended.error, QStringLiteral("章节已采纳，上层概要更新失败：insufficient_credits"));
}

TEST_F(BootstrapLadderFollowupTest, RollingTheRunBackRestoresEveryNodeExactly) {
    const QString work = newWork(6);
    writeTree(work, QStringLiteral("book 1-6 { stage 1-6 { beat \"A\" 1-3 = \"旧的A\"; beat \"B\" 4-6 = \"旧的B\" } }"));
    // An earlier write left keys the ladder patches; they must come back as they were.
    Json stagePayload = payloadOf(work, QStringLiteral("Stage 1"));
    // These keys are set before the snapshot below is taken, so the snapshot holds them and the
    // rollback has to bring them back.
    stagePayload["summaryOrigin"] = "aiPlan";
    stagePayload["arcTurn"] = "更早的转折";
    setBlockColumn(block(work, QStringLiteral("Stage 1")).id, QStringLiteral("payload_json"), json::dump(stagePayload));
    QHash<QString, StoryBlock> before;
    for (const QString &title : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("Stage 1"), QStringLiteral("Book")}) {
        before.insert(title, block(work, title));
    }

    // Rollback refuses the run while the follow-up drives it.
    std::optional<QString> refusal;
    // Runs before each model call and acts on the first only, when the run is already recorded and
    // still open. It writes to refusal by reference, so that variable has to outlive the blocking
    // call below.
    ai->beforeCall = [&](int call) -> QCoro::Task<> {
        if (call != 1) co_return;
        const QList<AiAnalysisRun> running = co_await runs->listRuns(work);
        const QString runId = running.first().id;
        BookAnalysisAutoAdopter adopter(story.repository, runs);
        try {
            co_await adopter.rollbackRun(runId);
        } catch (const StateError &error) {
            // The refusal is caught here, so it does not reach the ladder, which goes on to finish
            // normally.
            refusal = error.message();
        }
    };
    BootstrapLadderFollowup f = followup();
    const SummaryLadderOutcome outcome = blockingWait(f.runForChangedChapter(chapterAt(work, 2), work));
    EXPECT_EQ(refusal, QStringLiteral("分析仍在进行，暂不能撤销。"));
    // Chapter 2 lies in beat A, so A, the stage and the book are written, one model call each; B
    // is left alone.
    EXPECT_EQ(outcome.beatSummariesWritten + outcome.stageSummariesWritten + outcome.bookSummaryWritten, 3);
    const AiAnalysisRun run = onlyRun(work);
    EXPECT_EQ(run.status, QStringLiteral("completed"));
    EXPECT_EQ(json::readInt(metricsOf(run), "modelCalls"), 3);
    // Makes sure the run really changed the stage, or the comparison after the rollback would
    // prove nothing.
    EXPECT_NE(block(work, QStringLiteral("Stage 1")).payloadJson, before.value(QStringLiteral("Stage 1")).payloadJson);

    const RollbackReport report = rollback(run.id);
    EXPECT_EQ(report.rolledBack, 3);
    // Goes through all four nodes, including B, which the run never wrote, to show that the
    // rollback leaves it as it was too.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const StoryBlock now = block(work, it.key());
        EXPECT_EQ(now.summary, it->summary) << it.key().toStdString();
        EXPECT_EQ(now.sourceType, it->sourceType) << it.key().toStdString();
        // Parsed before comparing, so only the content counts and not the spacing of the stored
        // text.
        EXPECT_EQ(json::parse(now.payloadJson), json::parse(it->payloadJson)) << it.key().toStdString();
    }
}

} // namespace

// Summarising one outline node on request, with its missing descendants first, as a run of
// its own that can be cancelled between nodes and undone.
#include "ladder_story_fixture.h"

#include "features/ai/data/rhythm_node_analysis_preflight_service.h"
#include "features/ai/data/rhythm_node_analysis_runner.h"
#include "features/ai/data/whole_book_summary_ladder_runner.h"
#include "features/story/data/story_repository.h"

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Preflight and run are separate steps here, so a test can edit the preflight or the stored tree
// between them. A run acts on the preflight it is handed.
class RhythmNodeAnalysisRunnerTest : public LadderStoryTest {
protected:
    RhythmNodeAnalysisPreflight preflight(const QString &workId, const QString &title, bool overwrite = false) {
        RhythmNodeAnalysisPreflightService service(story.repository, runs);
        return blockingWait(service.build(outlineNode(workId, title).id(), workId, overwrite));
    }
    // A refused run throws out of blockingWait, which the test of refusals relies on. An empty
    // cancel check means the run is not cancelled.
    RhythmNodeAnalysisOutcome summarise(const RhythmNodeAnalysisPreflight &p, bool overwrite, bool complete,
                                        RhythmNodeAnalysisRunner::CancelCheck cancel = {}) {
        RhythmNodeAnalysisRunner runner(story.repository, runs, ai, {}, sleeper);
        return blockingWait(runner.run(p, overwrite, complete, std::move(cancel),
                                       [this](const RhythmNodeAnalysisProgress &step) { progress << step; }));
    }
    // Hands the exception back as a value, null if the run succeeds, so that a test can read its
    // code or rethrow it. No cancel check and no progress listener are passed.
    std::exception_ptr summariseFailure(const RhythmNodeAnalysisPreflight &p, bool overwrite, bool complete) {
        RhythmNodeAnalysisRunner runner(story.repository, runs, ai, {}, sleeper);
        return failureOf(runner.run(p, overwrite, complete));
    }
    Json metricsOf(const QString &runId) { return json::parse(runRow(runId).metricsJson); }

    // Grows with each call of summarise; a test that runs several cases has to clear it itself.
    QList<RhythmNodeAnalysisProgress> progress;
};

// S has a planned summary, F has one too, while M1 and M2 are blank. Completing S therefore takes
// three nodes in the order M1, M2, S.
const QString twoBlankBeats = QStringLiteral(
    "book 1-9 { stage \"S\" 1-9 = \"阶段\" { beat \"M1\" 1-3; beat \"F\" 4-6 = \"二\"; beat \"M2\" 7-9 } }");

TEST_F(RhythmNodeAnalysisRunnerTest, ABeatIsWrittenAsDerivedWithAnItemThatUndoesItExactly) {
    const QString work = newWork(3);
    // The old summary gives the undo something to restore; with a blank beat, restoring and
    // clearing would look the same.
    writeTree(work, QStringLiteral("book 1-3 { stage 1-3 { beat \"T\" 1-3 = \"旧的\" } }"));
    const QString chapterId = chapterAt(work, 2);
    // Gives chapter 2 a function and an open thread, both of which have to turn up in the prompt:
    // the function in brackets before the summary, the thread on a line of its own.
    blockingWait(story.repository->saveChapterCard(chapterId, story.contentHash(chapterId), QStringLiteral("turn"),
                                                  {QStringLiteral("线索甲")}, Json::object(), work));
    // Copied before the run, since the checks after the rollback compare against exactly this
    // state.
    const StoryBlock before = block(work, QStringLiteral("T"));
    const RhythmNodeAnalysisOutcome outcome = summarise(preflight(work, QStringLiteral("T")), false, false);

    EXPECT_EQ(outcome.written, 1);
    EXPECT_TRUE(outcome.targetWritten);
    EXPECT_FALSE(outcome.cancelled);
    // Three chapters fit into a single request, so one reply is billed, at the fake gateway's 1.5.
    EXPECT_EQ(outcome.modelCalls, 1);
    EXPECT_EQ(outcome.cost, AiNumber(1.5));
    EXPECT_EQ(outcome.summary, block(work, QStringLiteral("T")).summary);
    EXPECT_TRUE(userTextOf(0).contains(QStringLiteral("2. [turn] 第2章概要：2号事件推进。\n   未收线：线索甲")));
    const Json payload = payloadOf(work, QStringLiteral("T"));
    EXPECT_EQ(json::readString(payload, "summaryOrigin"), QStringLiteral("aiDerived"));
    EXPECT_EQ(json::readString(payload, "summaryRunId"), outcome.runId);
    EXPECT_GT(json::readInt(payload, "summaryUpdatedAt"), 0);
    EXPECT_FALSE(payload.contains("bookFactCandidates"));
    EXPECT_FALSE(payload.contains("arcTurn"));
    const AiAnalysisRun run = runRow(outcome.runId);
    EXPECT_EQ(run.status, QStringLiteral("completed"));
    EXPECT_EQ(json::parse(run.optionsJson)["level"], "beat");
    EXPECT_EQ(json::readInt(metricsOf(outcome.runId), "beatSummariesWritten"), 1);
    EXPECT_EQ(progress.first().message, QStringLiteral("正在总结「T」"));
    EXPECT_TRUE(progress.last().message.startsWith(QStringLiteral("已写入「T」（")));

    // The node now reads fresh where its inputs are judged.
    RhythmHierarchyReader reader(story.repository);
    // Loaded only after the run, so the judgement rests on what was stored and not on the tree the
    // preflight had read.
    const RhythmHierarchy hierarchy = blockingWait(reader.load(work));
    EXPECT_TRUE(RhythmNodeAnalysisPreflightService::resolveNodeState(hierarchy, outlineNode(work, QStringLiteral("T"))).isFresh());

    const QList<AiAnalysisRunItem> written = items(outcome.runId);
    ASSERT_EQ(written.size(), 1);
    const Json itemBefore = json::parse(written.first().beforeJson);
    // The item notes which payload keys did not exist before the run. The rollback can then remove
    // those six keys instead of leaving them empty, which the comparison of the whole payload at
    // the end depends on.
    EXPECT_EQ(json::dump(itemBefore["payloadAbsent"]),
              QStringLiteral(R"(["summaryOrigin","summaryFingerprint","summaryRunId","summaryLevel","summaryWordCount","summaryUpdatedAt"])"));
    // The three strings go in with one arg call; the second call then fills %4, the lowest marker
    // left. The word count is the summary's length in UTF-16 units, as size() returns it.
    EXPECT_EQ(json::dump(json::parse(written.first().afterJson)),
              QStringLiteral(R"({"summary":"%1","fingerprint":"%2","runId":"%3","wordCount":%4})")
                  .arg(outcome.summary, json::readString(payload, "summaryFingerprint"), outcome.runId)
                  .arg(outcome.summary.size()));
    // One item was written, so one is rolled back; summary, source type and payload must all
    // return to their earlier values.
    EXPECT_EQ(rollback(outcome.runId).rolledBack, 1);
    const StoryBlock undone = block(work, QStringLiteral("T"));
    EXPECT_EQ(undone.summary, before.summary);
    EXPECT_EQ(undone.sourceType, before.sourceType);
    EXPECT_EQ(json::parse(undone.payloadJson), json::parse(before.payloadJson));
}

TEST_F(RhythmNodeAnalysisRunnerTest, EdgeCases) {
    const struct {
        const char *name;
        int chapters;
        QString tree;
        QStringList fresh;
        QString target;
        bool manualTarget;
        bool complete;
        // Cancel once this many nodes were started.
        int cancelAfter;
        // Descendants and target are counted together. With an author's target, M1 and M2 make 2
        // written and S itself 1 skipped.
        qint64 written, skipped, failed;
        bool targetWritten;
        QString status;
        // The items in the order in which the run handled the nodes, descendants before the
        // target. An update ends in the node's title, a skip in its reason.
        QStringList items;
        QStringList notes;
        // Names the counter of the target's level, under which the run books all the summaries it
        // writes.
        const char *metric;
    } cases[] = {
        {"a stage completes its blank beats first", 9, twoBlankBeats, {"F"}, QStringLiteral("S"), false, true, -1, 3, 0, 0,
         true, QStringLiteral("completed"),
         {"node_summary/update/M1", "node_summary/update/M2", "node_summary/update/S"}, {}, "stageSummariesWritten"},
        {"a cancel after the first node", 9, twoBlankBeats, {"F"}, QStringLiteral("S"), false, true, 1, 1, 0, 0, false,
         QStringLiteral("cancelled"), {"node_summary/update/M1"},
         {QStringLiteral("已取消剩余节点"), QStringLiteral("目标节点未写入，本次只补写了部分下级")}, "stageSummariesWritten"},
        {"an author's target is only reached below", 9, twoBlankBeats, {"F"}, QStringLiteral("S"), true, true, -1, 2, 1, 0,
         false, QStringLiteral("completed"),
         {"node_summary/update/M1", "node_summary/update/M2", "node_summary/skip/manual_summary"},
         {QStringLiteral("目标节点未写入，本次只补写了部分下级")}, "stageSummariesWritten"},
        {"a stale beat past the last chapter", 5,
         QStringLiteral("book 1-6 { stage \"S\" 1-6 = \"阶段\" { beat \"A\" 1-3 = \"一\"; beat \"X\" 4-6 = \"旧X\" } }"), {"A", "X"},
         QStringLiteral("S"), false, true, -1, 1, 1, 0, true, QStringLiteral("completed"),
         {"node_summary/skip/missing_chapter", "node_summary/update/S"}, {}, "stageSummariesWritten"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The check of the prompt at the end of the loop reads request 0, which must be the first
        // request of this case.
        backEnd.clearLog();
        progress.clear();
        const QString work = newWork(c.chapters);
        writeTree(work, c.tree);
        markFresh(work, c.fresh);
        // X covers chapters 4-6 of a work with 5 chapters. It cannot be summarised anew, so it is
        // skipped with missing_chapter, and the stage is still written: 1 written, 1 skipped.
        if (QString(c.name).contains(QStringLiteral("stale"))) {
            // Stored as derived from inputs that have changed since.
            Json payload = payloadOf(work, QStringLiteral("X"));
            payload["summaryFingerprint"] = "00000000";
            setBlockColumn(block(work, QStringLiteral("X")).id, QStringLiteral("payload_json"), json::dump(payload));
        }
        if (c.manualTarget) setBlockColumn(block(work, c.target).id, QStringLiteral("source_type"), QStringLiteral("manual"));
        // Taken after all the edits of the tree, because the run follows this snapshot.
        const RhythmNodeAnalysisPreflight p = preflight(work, c.target);
        int started = 0;
        // With cancelAfter 1 the first question compares 0 >= 1 and lets M1 run; the second
        // compares 1 >= 1 and stops before M2. With -1 the left side is false, so the counter is
        // not even advanced.
        RhythmNodeAnalysisRunner::CancelCheck cancel = [&] { return c.cancelAfter >= 0 && started++ >= c.cancelAfter; };
        const RhythmNodeAnalysisOutcome outcome = summarise(p, false, c.complete, cancel);
        EXPECT_EQ(outcome.written, c.written);
        EXPECT_EQ(outcome.skipped, c.skipped);
        EXPECT_EQ(outcome.failed, c.failed);
        EXPECT_EQ(outcome.targetWritten, c.targetWritten);
        EXPECT_EQ(outcome.cancelled, c.status == QLatin1String("cancelled"));
        EXPECT_EQ(runRow(outcome.runId).status, c.status);
        EXPECT_EQ(itemLines(outcome.runId), c.items);
        for (const QString &note : c.notes) EXPECT_TRUE(outcome.notes.contains(note)) << note.toStdString();
        // In the first case the stage counter is 3 although two of the three nodes are beats, and
        // the beat counter stays 0. After the cancel it is 1 even though the stage itself was not
        // written.
        EXPECT_EQ(json::readInt(metricsOf(outcome.runId), c.metric), c.written);
        EXPECT_EQ(json::readInt(metricsOf(outcome.runId), "beatSummariesWritten"), 0);
        if (QString(c.name).contains(QStringLiteral("stale"))) {
            // The stage was summarised from the beat's stored summary.
            EXPECT_TRUE(userTextOf(0).contains(QStringLiteral("2. 旧X")));
        }
    }
}

TEST_F(RhythmNodeAnalysisRunnerTest, RefusalsAndMissingCredits) {
    const QString work = newWork(9);
    writeTree(work, twoBlankBeats);
    markFresh(work, {QStringLiteral("F")});
    // The preflight allows only completing descendants.
    const RhythmNodeAnalysisPreflight p = preflight(work, QStringLiteral("S"));
    // Guards the premise: M1 and M2 are blank, so S may run only together with them.
    ASSERT_FALSE(p.canRunDirectly);
    try {
        // Completion is switched off here. The preflight lists no hard block, so the refusal falls
        // back to a general message.
        summarise(p, false, false);
        ADD_FAILURE() << "ran without permission";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("当前节点暂时无法总结"));
    }
    // A copy, because the unchanged preflight is needed again for the run that fails halfway.
    RhythmNodeAnalysisPreflight blocked = p;
    blocked.canCompleteDescendants = false;
    // Of several hard blocks, the first one becomes the message of the refusal.
    blocked.hardBlocks = {QStringLiteral("第一条阻碍"), QStringLiteral("第二条")};
    const std::exception_ptr refused = summariseFailure(blocked, false, true);
    try {
        if (refused) std::rethrow_exception(refused);
        ADD_FAILURE() << "ran without permission";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("第一条阻碍"));
    }
    // Both refusals happen before a run is created, so nothing is left behind in the list.
    EXPECT_TRUE(blockingWait(runs->listRuns(work)).isEmpty());

    // Credits run out on the second beat: the run failed, the first beat stays and can be undone.
    backEnd.script(QStringLiteral("POST"), fakeai::jsonPath,
                   {fakeai::jsonOk(Json{{"summary", "第一段补写。"}}),
                    LoopbackHttpServer::Reply::json(402, Json{{"ok", false}, {"code", "insufficient_credits"}})});
    EXPECT_EQ(failureCode(summariseFailure(p, false, true)), QStringLiteral("insufficient_credits"));
    const QList<AiAnalysisRun> all = blockingWait(runs->listRuns(work));
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.first().status, QStringLiteral("failed"));
    // The run stores the gateway's code, the same one the caller gets from the exception.
    EXPECT_EQ(all.first().error, QStringLiteral("insufficient_credits"));
    EXPECT_EQ(block(work, QStringLiteral("M1")).summary, QStringLiteral("第一段补写。"));
    EXPECT_TRUE(block(work, QStringLiteral("M2")).summary.isEmpty());
    // A failed run can be rolled back like a completed one. Only M1 had been written, so exactly
    // one item is undone.
    EXPECT_EQ(rollback(all.first().id).rolledBack, 1);
    EXPECT_TRUE(block(work, QStringLiteral("M1")).summary.isEmpty());
}

// The two ways of judging a summary differ on purpose: the ladder's inputs carry chapter
// facts, the node run's do not.
TEST_F(RhythmNodeAnalysisRunnerTest, TheLadderAndTheNodeRunJudgeFreshnessDifferently) {
    const QString work = newWork(3);
    writeTree(work, QStringLiteral("book 1-3 { stage 1-3 { beat \"T\" 1-3 } }"));
    const QString chapterId = chapterAt(work, 1);
    const QString hash = story.contentHash(chapterId);
    // The snapshot carries the same content hash as the card it is saved with. Its one fact is
    // what sets the two judgements apart later on.
    ChapterFactSnapshot snapshot;
    snapshot.chapterId = chapterId;
    snapshot.sourceHash = hash;
    ChapterFact fact;
    fact.localKey = QStringLiteral("f1");
    fact.canonicalName = QStringLiteral("林舟");
    fact.statement = QStringLiteral("林舟离开山村");
    fact.quote = QStringLiteral("正文1");
    fact.importanceSignals = {QStringLiteral("turning")};
    snapshot.facts << fact;
    blockingWait(story.repository->saveChapterCard(chapterId, hash, QStringLiteral("setup"), {}, Json::object(), work,
                                                  snapshot));

    // Written by the ladder: the node run sees it as out of date.
    WholeBookSummaryLadderRunner ladder(story.repository, runs, ai, {}, sleeper);
    // Without the chapter fact this summary would not serve the test, since both sides would then
    // be given the same inputs.
    blockingWait(ladder.run({1}, nodeRun(work), work));
    EXPECT_EQ(preflight(work, QStringLiteral("T")).targetStatus.status, RhythmNodeDetailStatus::derivedStale);

    // Written by the node run: the ladder summarises it again.
    summarise(preflight(work, QStringLiteral("T")), false, false);
    backEnd.clearLog();
    const SummaryLadderOutcome again = blockingWait(ladder.run({1}, nodeRun(work), work));
    // The chapters did not change in between; the count of 1 shows that the ladder does not accept
    // the node run's summary as current.
    EXPECT_EQ(again.beatSummariesWritten, 1);
}

} // namespace

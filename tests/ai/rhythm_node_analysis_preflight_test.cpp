// What the summary of one outline node needs before it may run, on real trees.
#include "ladder_story_fixture.h"

#include "features/ai/data/rhythm_node_analysis_preflight_service.h"

using namespace inkvale;
using namespace inkvale::test;

namespace {

// The service is rebuilt for each call over the fixture's repository and run store, so what build
// returns depends on stored data and not on an earlier preflight.
class RhythmNodeAnalysisPreflightTest : public LadderStoryTest {
protected:
    // Turns the title into a node id first, so it serves only nodes that are in the tree. The test
    // for a missing node calls the service itself with a made-up id.
    RhythmNodeAnalysisPreflight build(const QString &workId, const QString &title, bool overwrite = false) {
        RhythmNodeAnalysisPreflightService service(story.repository, runs);
        return blockingWait(service.build(outlineNode(workId, title).id(), workId, overwrite));
    }
};

// Flattens the children to one "id|title|status|chapter" line each. An id is kept only if it
// starts with "missing-"; other ids become the word "chapter", so the expected text needs no real
// ids. A child without a chapter number prints 0.
QString childLines(const RhythmNodeAnalysisPreflight &preflight) {
    QStringList lines;
    for (const RhythmNodeAnalysisChild &child : preflight.children) {
        lines << (child.id.startsWith(QStringLiteral("missing-")) ? child.id : QStringLiteral("chapter")) + QLatin1Char('|') +
                     child.title + QLatin1Char('|') + memberName(child.status) + QLatin1Char('|') +
                     QString::number(child.chapterNumber.value_or(0));
    }
    return lines.join(QLatin1Char('\n'));
}

TEST_F(RhythmNodeAnalysisPreflightTest, EdgeCases) {
    // Four cases share this tree and differ in what replaces %1, the third beat over chapters 7-9.
    // F1 and F2 have summaries from the start, so that third beat or the state of S decides the
    // result.
    const QString fresh3 = QStringLiteral("book 1-9 = \"书\" { stage \"S\" 1-9 = \"阶段\" { beat \"F1\" 1-3 = \"一\"; beat \"F2\" 4-6 = \"二\"; %1 } }");
    const struct {
        const char *name;
        int chapters;
        QString tree;
        QStringList fresh;
        QString target;
        bool manualTarget;
        bool overwrite;
        // The second flag tells whether the node could run once overwriting an author's summary is
        // allowed. It differs from the first only in the case of the author's summary without the
        // overwrite.
        bool canRun, canRunAfterOverride, canComplete;
        // Counts the calls for the planned descendants and the target together: a blank M below S
        // gives 2. The beat of 25 chapters gives 4, being groups of 10, 10 and 5 and one call over
        // their results.
        qint64 calls;
        QStringList hardBlocks;
        // Each must be among the warnings.
        QStringList warnings;
        QStringList plan;
        // Left empty where the children are not checked; the loop then skips the comparison.
        QString children;
    } cases[] = {
        {"a beat past the last chapter", 5, QStringLiteral("book 1-6 { stage 1-6 { beat \"A\" 1-2 = \"甲\"; beat \"T\" 3-6 } }"), {},
         QStringLiteral("T"), false, false, false, false, false, 0,
         {QStringLiteral("范围内有 1 章缺失或正在分析，请先处理")},
         // The fixture's chapters are a few words long.
         {QStringLiteral("有 3 章字数不足，本次只使用已有章节概要")}, {},
         QStringLiteral("chapter|第3章 第3章|ready|3\nchapter|第4章 第4章|ready|4\nchapter|第5章 第5章|ready|5\n"
                        "missing-chapter-6|第6章（缺失）|blocked|6")},
        {"a planned beat among fresh ones", 9, fresh3.arg(QStringLiteral("beat \"P\" 7-9 = \"计划\"")), {"F1", "F2"},
         QStringLiteral("S"), false, false, true, true, false, 1, {},
         {QStringLiteral("有 1 个下级是计划概要，尚未由下级总结")}, {}, {}},
        {"a beat without summary is completed first", 9, fresh3.arg(QStringLiteral("beat \"M\" 7-9")), {"F1", "F2"},
         QStringLiteral("S"), false, false, false, false, true, 2, {},
         {QStringLiteral("将先总结 1 个下级，再总结当前节点")}, {QStringLiteral("M")}, {}},
        {"a stage that cannot be completed", 5, QStringLiteral("book 1-6 = \"书\" { stage \"S\" 1-6 { beat \"B\" 1-6 } }"), {},
         QStringLiteral("Book"), false, false, false, false, false, 0,
         {QStringLiteral("下级「S」缺少可用素材，无法先补齐")}, {}, {}, {}},
        {"an author's summary without the overwrite", 9, fresh3.arg(QStringLiteral("beat \"F3\" 7-9 = \"三\"")),
         {"F1", "F2", "F3"}, QStringLiteral("S"), true, false, false, true, false, 0,
         {QStringLiteral("当前概要是人工撰写，AI 默认不覆盖；如需覆盖请显式开启")}, {}, {}, {}},
        {"an author's summary with the overwrite", 9, fresh3.arg(QStringLiteral("beat \"F3\" 7-9 = \"三\"")),
         {"F1", "F2", "F3"}, QStringLiteral("S"), true, true, true, true, false, 1, {},
         {QStringLiteral("本次会用 AI 总结覆盖人工概要")}, {}, {}},
        {"a beat of 25 chapters", 25, QStringLiteral("book 1-25 { stage 1-25 { beat \"T\" 1-25 } }"), {},
         QStringLiteral("T"), false, false, true, true, false, 4, {}, {}, {}, {}},
        {"overlapping beats block nothing", 9,
         QStringLiteral("book 1-9 { stage 1-9 { beat \"X\" 1-4 = \"x\"; beat \"Y\" 3-6 = \"y\"; beat \"T\" 7-9 } }"), {},
         QStringLiteral("T"), false, false, true, true, false, 1, {}, {}, {}, {}},
    };
    // Each case works on a newly created work, so neither fresh marks nor the manual flag carry
    // over to the next one.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString work = newWork(c.chapters);
        writeTree(work, c.tree);
        markFresh(work, c.fresh);
        // Has to follow writeTree, because it changes the stored block of a node which that call
        // creates. The preflight comes after it and so reads the changed source type.
        if (c.manualTarget) setBlockColumn(block(work, c.target).id, QStringLiteral("source_type"), QStringLiteral("manual"));
        const RhythmNodeAnalysisPreflight preflight = build(work, c.target, c.overwrite);
        EXPECT_EQ(preflight.canRunDirectly, c.canRun);
        EXPECT_EQ(preflight.canRunDirectlyAfterManualOverride, c.canRunAfterOverride);
        EXPECT_EQ(preflight.canCompleteDescendants, c.canComplete);
        EXPECT_EQ(preflight.targetIsManual, c.manualTarget);
        EXPECT_EQ(preflight.estimatedCalls, c.calls);
        // No run was completed for these works, so there is no past cost to estimate from and the
        // field stays empty.
        EXPECT_FALSE(preflight.estimatedCost);
        QStringList blocks = preflight.hardBlocks;
        // Overlap texts come from the hierarchy: there must be one, whatever its wording.
        if (QString(c.name).startsWith(QStringLiteral("overlapping"))) {
            // Without this check the loop below would also pass on an empty list. Overlaps are
            // listed among the hard blocks although the same case expects canRunDirectly to be
            // true, so a non-empty list alone does not forbid a run.
            ASSERT_FALSE(blocks.isEmpty());
            for (const QString &overlap : blocks) EXPECT_TRUE(overlap.contains(QStringLiteral("重叠")));
            // The overlap texts are checked by now; emptying the copy lets the exact comparison
            // below hold for this case too.
            blocks.clear();
        }
        EXPECT_EQ(blocks, c.hardBlocks);
        // Further warnings are tolerated here, whereas the hard blocks above must match as a whole
        // and in order.
        for (const QString &warning : c.warnings) EXPECT_TRUE(preflight.warnings.contains(warning)) << warning.toStdString();
        EXPECT_EQ(preflight.completePlanTitles, c.plan);
        if (!c.children.isEmpty()) {
            EXPECT_EQ(childLines(preflight), c.children);
        }
        EXPECT_EQ(preflight.blockId, block(work, c.target).id);
    }

    // A chapter being analysed blocks its beat; a stale analysis makes it stale.
    using Service = RhythmNodeAnalysisPreflightService;
    // The state of the analysis outranks the text: the same non-blank summary is blocked while
    // analysing and stale when the analysis is stale.
    EXPECT_EQ(Service::_chapterChildStatus(QStringLiteral("概要"), ChapterAnalysisState::analyzing),
              RhythmNodeAnalysisChildStatus::blocked);
    EXPECT_EQ(Service::_chapterChildStatus(QStringLiteral("概要"), ChapterAnalysisState::stale), RhythmNodeAnalysisChildStatus::stale);
    EXPECT_EQ(Service::_chapterChildStatus(QStringLiteral("概要"), ChapterAnalysisState::insufficient),
              RhythmNodeAnalysisChildStatus::ready);
    // A summary of blanks counts as none, even for a chapter that is marked analysed.
    EXPECT_EQ(Service::_chapterChildStatus(QStringLiteral(" "), ChapterAnalysisState::analyzed), RhythmNodeAnalysisChildStatus::missing);
}

TEST_F(RhythmNodeAnalysisPreflightTest, AMissingNodeAndTheCostOfTheLatestCompletedRun) {
    const QString work = newWork(3);
    writeTree(work, QStringLiteral("book 1-3 { stage 1-3 { beat \"T\" 1-3 } }"));
    RhythmNodeAnalysisPreflightService service(story.repository, runs);
    // An unknown id is no exception: the result comes back with one hard block, a blocked target
    // and the level book, which is also the level of a default preflight.
    const RhythmNodeAnalysisPreflight gone = blockingWait(service.build(QStringLiteral("nowhere"), work));
    EXPECT_EQ(gone.hardBlocks, QStringList{QStringLiteral("节奏树不存在或节点已删除")});
    EXPECT_EQ(gone.targetStatus.status, RhythmNodeDetailStatus::blocked);
    EXPECT_EQ(gone.level, RhythmNodeAnalysisLevel::book);

    // 8 chapters and 2 beats for 10 units of cost: 1 per call.
    const AiAnalysisRun earlier = blockingWait(runs->createRun(WholeBookAnalysisPreflight{}, work));
    WholeBookAnalysisMetrics metrics;
    metrics.analyzedChapters = 8;
    metrics.beatSummariesWritten = 2;
    metrics.cost = AiNumber(10);
    blockingWait(runs->markStatus(earlier.id, WholeBookAnalysisRunStatus::completed, std::nullopt, metrics));
    const RhythmNodeAnalysisPreflight priced = build(work, QStringLiteral("T"));
    // T covers 3 chapters, which fit into one call, so the estimate is 1 call at 10 / (8 + 2) =
    // 1.0.
    EXPECT_EQ(priced.estimatedCalls, 1);
    EXPECT_EQ(priced.estimatedCost, AiNumber(1.0));
    EXPECT_EQ(priced.toJson()["estimatedCost"], 1.0);
}

} // namespace

/*
 * Checks planning and value types on data built in memory: the stored form of a preflight, the cut
 * that splits a crowded stage in two, the joining of one-chapter beats into arcs, and the title
 * and first summary of such a joined beat. Small builders derive ids, titles and chapter ranges
 * from a number, so the expected texts can be worked out by hand. The planners take lists and
 * return a plan or nothing, without a repository or a gateway. The tests share no state and need
 * no order among themselves.
 */
#include "ai_test_support.h"

#include "features/ai/domain/rhythm_consolidation_planning.h"
#include "features/ai/domain/rhythm_node_analysis.h"

#include <gtest/gtest.h>

#include <limits>

using namespace inkvale;

namespace {

// Block id, node id and title all come from the first chapter, so a beat stays recognisable after
// sorting or cutting: start 5 gives b5, n5 and 节5.
StageBeatRef stageBeat(int start, int end, double score, QStringList reasons = {}) {
    StageBeatRef out;
    out.blockId = QStringLiteral("b%1").arg(start);
    out.nodeId = QStringLiteral("n%1").arg(start);
    out.startChapter = start;
    out.endChapter = end;
    out.title = QStringLiteral("节%1").arg(start);
    out.boundaryScore = score;
    out.boundaryReasons = std::move(reasons);
    return out;
}

// Each score becomes a beat of two chapters with no gap between beats. Index i covers chapters
// 2i+1 to 2i+2, so the third score belongs to chapters 5-6.
QList<StageBeatRef> stageBeats(const QList<double> &scores) {
    QList<StageBeatRef> out;
    for (qsizetype i = 0; i < scores.size(); ++i) out.append(stageBeat(int(i) * 2 + 1, int(i) * 2 + 2, scores[i]));
    return out;
}

// A beat that covers a single chapter. Its summary is blank unless given, which the merge plans do
// not mind but the seed summary does.
ScaffoldBeat scaffold(int chapter, QString summary = {}) {
    return ScaffoldBeat{QStringLiteral("b%1").arg(chapter), QStringLiteral("n%1").arg(chapter),
                        QStringLiteral("c%1").arg(chapter), chapter, QStringLiteral("第%1章").arg(chapter),
                        std::move(summary)};
}

// A strong closing signal: the function is climax and the goal is resolved. Each of the two adds a
// reason of its own to a merge.
ChapterArcSignal climax(int chapter) {
    ChapterArcSignal signal;
    signal.chapterId = QStringLiteral("c%1").arg(chapter);
    signal.endChapter = chapter;
    signal.function = QStringLiteral("climax");
    signal.goalResolved = true;
    return signal;
}

// Reduces the merges to their chapter numbers, so that a failed comparison shows the grouping
// itself.
QList<QList<int>> mergedChapters(const QList<ScaffoldBeatMerge> &merges) {
    QList<QList<int>> out;
    for (const ScaffoldBeatMerge &merge : merges) {
        QList<int> chapters;
        for (const ScaffoldBeat &item : merge.beats) chapters.append(item.chapterNumber);
        out.append(chapters);
    }
    return out;
}

} // namespace

TEST(RhythmNodeAnalysisTest, PreflightStoredFormAndCounts) {
    RhythmNodeAnalysisPreflight blocked;
    blocked.workId = QStringLiteral("w1");
    blocked.nodeId = QStringLiteral("node-9");
    blocked.targetStatus = RhythmNodeDetailStatusView{RhythmNodeDetailStatus::blocked};
    blocked.hardBlocks = {QStringLiteral("作品还没有节奏树")};
    // Compares the whole text, so the order of the keys is fixed as well. Empty lists are written
    // as [] and a missing cost as null; no key is left out.
    EXPECT_EQ(json::dump(blocked.toJson()),
              QStringLiteral(R"({"workId":"w1","graphId":"","nodeId":"node-9","blockId":"","level":"book","title":"",)"
                             R"("targetStatus":"blocked","children":[],"hardBlocks":["作品还没有节奏树"],"warnings":[],)"
                             R"("canRunDirectly":false,"canRunDirectlyAfterManualOverride":false,)"
                             R"("canCompleteDescendants":false,"targetIsManual":false,"estimatedCalls":0,)"
                             R"("estimatedCost":null,"completePlanTitles":[]})"));
    EXPECT_EQ(blocked.countChildren(RhythmNodeAnalysisChildStatus::ready), 0);

    RhythmNodeAnalysisPreflight beatNode;
    beatNode.level = RhythmNodeAnalysisLevel::beat;
    beatNode.targetStatus.status = RhythmNodeDetailStatus::derivedStale;
    // The second chapter is missing and still has its number. The three children make 2 ready and
    // 1 blocked in the counts below.
    beatNode.children = {{QStringLiteral("c1"), QStringLiteral("第1章 起"), RhythmNodeAnalysisChildStatus::ready, 1},
                         {QStringLiteral("c2"), QStringLiteral("第2章（缺失）"), RhythmNodeAnalysisChildStatus::blocked, 2},
                         {QStringLiteral("c3"), QStringLiteral("第3章 合"), RhythmNodeAnalysisChildStatus::ready, 3}};
    beatNode.canRunDirectlyAfterManualOverride = true;
    beatNode.estimatedCalls = 1;
    beatNode.estimatedCost = AiNumber(0.35);
    const QString text = json::dump(beatNode.toJson());
    EXPECT_TRUE(text.contains(QStringLiteral(R"("level":"beat","title":"","targetStatus":"derivedStale","children":[)"
                                             R"({"id":"c1","title":"第1章 起","status":"ready","chapterNumber":1},)"
                                             R"({"id":"c2","title":"第2章（缺失）","status":"blocked","chapterNumber":2},)")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(R"("canRunDirectly":false,"canRunDirectlyAfterManualOverride":true,)")));
    EXPECT_TRUE(text.contains(QStringLiteral(R"("estimatedCalls":1,"estimatedCost":0.35,)")));
    EXPECT_EQ(beatNode.countChildren(RhythmNodeAnalysisChildStatus::ready), 2);
    EXPECT_EQ(beatNode.countChildren(RhythmNodeAnalysisChildStatus::blocked), 1);

    // A child that is a node and not a chapter has no chapter number, and the stored form says
    // null instead of 0.
    RhythmNodeAnalysisChild nodeChild{QStringLiteral("n1"), QStringLiteral("第一幕"), RhythmNodeAnalysisChildStatus::planned,
                                      std::nullopt};
    beatNode.children = {nodeChild};
    EXPECT_TRUE(json::dump(beatNode.toJson()).contains(QStringLiteral(R"("status":"planned","chapterNumber":null})")));

    // Only the status derivedFresh is accepted among these two; an author's locked summary is not
    // fresh.
    EXPECT_TRUE((RhythmNodeAnalysisNodeState{RhythmNodeDetailStatus::derivedFresh, false}.isFresh()));
    EXPECT_FALSE((RhythmNodeAnalysisNodeState{RhythmNodeDetailStatus::manualLocked, true}.isFresh()));
}

TEST(RhythmNodeAnalysisTest, StageSplitPlans) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Three beats get no plan even at a score of 0.9, so a high score alone does not suffice for a
    // split.
    EXPECT_EQ(planAutoStageSplit(stageBeats({0.9, 0.9, 0.9})), std::nullopt);
    // Four beats are enough in the case further down, where the best score is 0.72. Here it is
    // 0.69, so the bound for a strong cut lies between the two.
    EXPECT_EQ(planAutoStageSplit(stageBeats({0, 0.69, 0.1, 0})), std::nullopt);
    // 7 beats without a strong cut: no plan; NaN scores never win, so all-NaN gives none either.
    EXPECT_EQ(planAutoStageSplit(stageBeats({0, 0.5, 0.5, 0.5, 0.5, 0.5, 0})), std::nullopt);
    EXPECT_EQ(planAutoStageSplit(stageBeats({nan, nan, nan, nan, nan, nan, nan, nan})), std::nullopt);

    // The best score sits on the second beat, chapters 3-4. The cut falls behind that beat: two
    // beats stay, and chapters 5-8 move.
    auto strong = stageBeats({0, 0.72, 0.1, 0});
    strong[1].boundaryReasons = {QStringLiteral("阶段目标已解决"), QStringLiteral("张力重置")};
    const auto plan = planAutoStageSplit(strong);
    ASSERT_TRUE(plan);
    // Kept and moving beats together must give back the whole list, with no beat lost or doubled
    // at the cut.
    EXPECT_EQ(plan->keepBeats, strong.mid(0, 2));
    EXPECT_EQ(plan->movingBeats, strong.mid(2));
    EXPECT_EQ(plan->title, QStringLiteral("第5-8章"));
    EXPECT_EQ(plan->reasons, (QStringList{QStringLiteral("「节3」结尾出现幕末信号（强度 0.72）：阶段目标已解决、张力重置"),
                                          QStringLiteral("把第5章及之后划入新阶段")}));
    EXPECT_EQ(plan->movingNodeIds(), (QStringList{QStringLiteral("n5"), QStringLiteral("n7")}));
    EXPECT_EQ(plan->movingBlockIds(), (QStringList{QStringLiteral("b5"), QStringLiteral("b7")}));

    // Out of order: sorted first, and the reason names the last kept beat of the sorted order.
    auto shuffled = stageBeats({0.1, 0.2, 0.875, 0.3, 0.1});
    // The swaps put chapters 9-10 first and chapters 5-6 second. Cutting at the position in this
    // list would keep the wrong beats; after sorting, 0.875 belongs to the third beat and three
    // are kept.
    std::swap(shuffled[0], shuffled[4]);
    std::swap(shuffled[1], shuffled[2]);
    const auto sortedPlan = planAutoStageSplit(shuffled);
    ASSERT_TRUE(sortedPlan);
    EXPECT_EQ(sortedPlan->keepBeats.size(), 3);
    // Without reasons the strong line has no "：" part; a score halfway between hundredths rounds up.
    EXPECT_EQ(sortedPlan->reasons.first(), QStringLiteral("「节5」结尾出现幕末信号（强度 0.88）"));

    // A NaN before the best score does not block it.
    const auto afterNan = planAutoStageSplit(stageBeats({0, nan, 0.8, 0.1, 0}));
    ASSERT_TRUE(afterNan);
    EXPECT_EQ(afterNan->keepBeats.size(), 3);

    // All nine scores tie at 0 and none is strong, so the number of beats alone forces a split.
    // The cut falls behind the second beat, and the seven others cover chapters 5-18.
    const auto weak = planAutoStageSplit(stageBeats({0, 0, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(weak);
    EXPECT_EQ(weak->keepBeats.size(), 2);
    EXPECT_EQ(weak->title, QStringLiteral("第5-18章"));
    EXPECT_EQ(weak->reasons, (QStringList{QStringLiteral("阶段已堆积 9 条小节奏但无明确幕末信号，按最强切点兜底拆分"),
                                          QStringLiteral("把第5章及之后划入新阶段")}));
}

TEST(RhythmNodeAnalysisTest, ScaffoldMergesCloseArcsWithinRuns) {
    EXPECT_TRUE(planScaffoldBeatMerges({}, {}).isEmpty());
    // Too short to close an arc: each run stays as it is.
    EXPECT_TRUE(planScaffoldBeatMerges({scaffold(1), scaffold(2), scaffold(3), scaffold(5), scaffold(6)},
                                       {{3, climax(3)}})
                    .isEmpty());

    // Closing signals at 3 and 8 inside runs 1-4 and 6-9; without cutting runs, 4 to 8 would merge across the gap.
    const auto twoRuns = planScaffoldBeatMerges(
        {scaffold(9), scaffold(8), scaffold(7), scaffold(6), scaffold(4), scaffold(3), scaffold(2), scaffold(1)},
        {{3, climax(3)}, {8, climax(8)}});
    EXPECT_EQ(mergedChapters(twoRuns), (QList<QList<int>>{{1, 2, 3}, {6, 7, 8}}));
    ASSERT_EQ(twoRuns.size(), 2);
    // The reasons from the signal come first, and the line with the range and the count closes the
    // list.
    EXPECT_EQ(twoRuns[1].reasons, (QStringList{QStringLiteral("阶段目标已解决"), QStringLiteral("章功能为高潮"),
                                               QStringLiteral("按本章节奏信号封弧（第6-8章，共 3 章）")}));

    // Chapters without a stored signal take part through a neutral one; the open tail 7-9 stays.
    ChapterArcSignal sixth;
    // All the closing marks are set on this one chapter, so its arc closes even though the five
    // chapters before it have no signal of their own.
    sixth.endChapter = 6;
    sixth.function = QStringLiteral("turn");
    sixth.goalResolved = true;
    sixth.relationshipTurn = true;
    sixth.mysteryPaidOff = true;
    sixth.tensionReset = true;
    QList<ScaffoldBeat> nine;
    for (int chapter = 1; chapter <= 9; ++chapter) nine.append(scaffold(chapter));
    // Only chapter 6 has an entry in the map; a chapter without one must neither break the run nor
    // close an arc.
    const auto closed = planScaffoldBeatMerges(nine, {{6, sixth}});
    EXPECT_EQ(mergedChapters(closed), (QList<QList<int>>{{1, 2, 3, 4, 5, 6}}));
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed[0].reasons.last(), QStringLiteral("按本章节奏信号封弧（第1-6章，共 6 章）"));
    EXPECT_EQ(closed[0].title(), QStringLiteral("第1-6章"));
}

TEST(RhythmNodeAnalysisTest, MergeTitleAndSeedSummary) {
    ScaffoldBeatMerge merge;
    // Six summaries of 150 units and five spaces make 905 units, well past the cut at 600. The
    // ellipsis comes on top, hence 601.
    for (int chapter = 4; chapter <= 9; ++chapter) merge.beats.append(scaffold(chapter, QString(150, u'字')));
    EXPECT_EQ(merge.title(), QStringLiteral("第4-9章"));
    const QString seed = merge.seedSummary();
    EXPECT_EQ(seed.size(), 601);
    EXPECT_EQ(seed, (QStringList(6, QString(150, u'字')).join(QLatin1Char(' ')).left(600) + QStringLiteral("…")));

    // Each summary is trimmed and blank ones are dropped before joining, so the middle beat leaves
    // no double space.
    merge.beats = {scaffold(4, QStringLiteral("  甲 ")), scaffold(5, QStringLiteral(" ")), scaffold(6, QStringLiteral("乙"))};
    EXPECT_EQ(merge.seedSummary(), QStringLiteral("甲 乙"));
    // U+3000, the ideographic space, counts as blank as well. With no summary left, a text made
    // from the chapter range takes its place.
    merge.beats = {scaffold(4), scaffold(5, QStringLiteral("\u3000"))};
    EXPECT_EQ(merge.seedSummary(), QStringLiteral("第4-5章的合并小节奏"));

    // The 600-unit cut never keeps half a pair.
    merge.beats = {scaffold(4, QString(599, u'字') + QStringLiteral("\U0001F600")), scaffold(5, QStringLiteral("乙"))};
    EXPECT_EQ(merge.seedSummary(), QString(599, u'字') + QStringLiteral("…"));

    // First and last chapter are equal here, so the title takes the form for one chapter and not
    // 第4-4章.
    merge.beats = {scaffold(4), scaffold(4)};
    EXPECT_EQ(merge.title(), QStringLiteral("第4章"));
}

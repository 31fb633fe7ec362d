/*
 * Checks the policy that cuts a run of chapters into arcs, using made-up chapter signals and two
 * tables. The first table scores single signals and compares the score and its reasons. The second
 * cuts whole runs and compares the arc lengths, what closed the first arc, and that no chapter is
 * lost or moved. Scores are compared exactly, so the expected sums must be written in the order in
 * which the policy adds them.
 */
#include "features/story/domain/chapter_arc_segmentation.h"

#include <gtest/gtest.h>

#include <functional>

using namespace inkvale;

namespace {

// Chapters are numbered from 1. The shape runs last, so it can pick a chapter by its number and
// override the defaults; without one, the chapters stay plain.
QList<ChapterArcSignal> arcTestChapters(int count, const std::function<void(ChapterArcSignal &)> &shape = {}) {
    QList<ChapterArcSignal> chapters;
    for (int i = 1; i <= count; ++i) {
        ChapterArcSignal signal;
        signal.chapterId = QStringLiteral("c%1").arg(i);
        signal.endChapter = i;
        signal.title = QStringLiteral("第%1章").arg(i);
        signal.function = QStringLiteral("setup");
        if (shape) shape(signal);
        chapters.append(signal);
    }
    return chapters;
}

QList<int> arcTestLengths(const QList<SegmentedArc> &arcs) {
    QList<int> lengths;
    for (const auto &arc : arcs) lengths.append(int(arc.chapters.size()));
    return lengths;
}

} // namespace

// The rows also fix how the weights combine. An advanced goal takes off 0.05, but the score does
// not fall below 0, and nothing is taken off when the goal is also resolved: climax with both
// flags stays at 0.35 + 0.25. Reasons come in a fixed order, and the deduction adds none.
TEST(ArcSegmentationPolicyTest, BoundaryScores) {
    const struct {
        const char *name;
        std::function<void(ChapterArcSignal &)> shape;
        double score;
        QStringList reasons;
    } cases[] = {
        {"nothing", [](ChapterArcSignal &) {}, 0.0, {}},
        {"goal only advanced", [](ChapterArcSignal &s) { s.goalAdvanced = true; }, 0.0, {}},
        {"scene change and advance", [](ChapterArcSignal &s) { s.goalAdvanced = true; s.locationShift = true; },
         0.08 - 0.05, {QStringLiteral("场景切换")}},
        {"climax, resolved",
         [](ChapterArcSignal &s) { s.function = QStringLiteral("climax"); s.goalResolved = true; s.goalAdvanced = true; },
         0.35 + 0.25, {QStringLiteral("阶段目标已解决"), QStringLiteral("章功能为高潮")}},
        // The threshold case: in this order the sum is 0.6499999999999999, below 0.65.
        {"just below strong",
         [](ChapterArcSignal &s) { s.goalResolved = true; s.mysteryPaidOff = true; s.relationshipTurn = true; s.locationShift = true; },
         0.35 + 0.10 + 0.12 + 0.08,
         {QStringLiteral("阶段目标已解决"), QStringLiteral("伏笔已兑现"), QStringLiteral("关系转折"), QStringLiteral("场景切换")}},
        {"everything, resolution",
         [](ChapterArcSignal &s) {
             s.function = QStringLiteral("resolution");
             s.goalAdvanced = s.goalResolved = s.locationShift = s.timeShift = s.povShift = true;
             s.relationshipTurn = s.powerChange = s.mysteryPaidOff = s.tensionReset = true;
         },
         1.0,
         {QStringLiteral("阶段目标已解决"), QStringLiteral("章功能为收束"), QStringLiteral("伏笔已兑现"), QStringLiteral("张力重置"),
          QStringLiteral("关系转折"), QStringLiteral("能力/地位变化"), QStringLiteral("场景切换"), QStringLiteral("时间跳跃"),
          QStringLiteral("视角切换")}},
    };
    for (const auto &c : cases) {
        ChapterArcSignal signal;
        c.shape(signal);
        const ArcBoundaryScore boundary = ArcSegmentationPolicy::scoreBoundary(signal);
        // Exact on purpose: adding the same weights in another order can change the last bit, and
        // next to the threshold that bit decides.
        EXPECT_EQ(boundary.score, c.score) << c.name;
        EXPECT_EQ(boundary.reasons, c.reasons) << c.name;
    }
    // On paper the sum is 0.65, but as doubles it falls just short, so such a chapter does not
    // count as strong.
    EXPECT_LT(0.35 + 0.10 + 0.12 + 0.08, ArcSegmentationPolicy::strongBoundaryScore);
}

TEST(ArcSegmentationPolicyTest, SegmentationTable) {
    const auto everything = [](ChapterArcSignal &s) {
        s.goalResolved = s.locationShift = s.timeShift = s.povShift = s.relationshipTurn = true;
        s.powerChange = s.mysteryPaidOff = s.tensionReset = true;
    };
    // Scores 0.60, which is below the strong threshold; the climax function is what lets it close
    // an arc of three.
    const auto climaxAt3 = [](ChapterArcSignal &s) {
        if (s.endChapter == 3) {
            s.function = QStringLiteral("climax");
            s.goalResolved = true;
        }
    };
    const auto sceneAt4 = [](ChapterArcSignal &s) { s.locationShift = s.endChapter == 4; };
    const auto sceneAndGoalAt4 = [](ChapterArcSignal &s) {
        s.locationShift = s.endChapter == 4;
        s.goalResolved = s.endChapter == 4;
    };
    // Strong but not a closing function: closes only from six chapters on.
    const auto strongAt5And7 = [](ChapterArcSignal &s) {
        // Each scores about 0.70. At chapter 5 the arc has five chapters and stays open; at
        // chapter 7 it has seven and closes, which gives lengths 7 and 2.
        const bool strong = s.endChapter == 5 || s.endChapter == 7;
        s.goalResolved = s.relationshipTurn = s.mysteryPaidOff = s.locationShift = s.timeShift = strong;
    };
    const struct {
        const char *name;
        QList<ChapterArcSignal> chapters;
        // Chapter numbers that the caller names as narrative boundaries. One counts only if that
        // chapter also scores enough: with 4 named, 0.08 does not cut and 0.43 does, while naming
        // 3 does nothing for a score at 4.
        QSet<int> boundaries;
        // Can raise the limit of 12 chapters but not lower it: 24 keeps thirteen chapters
        // together, 8 still cuts after twelve.
        std::optional<int> maxOverride;
        QList<int> lengths;
        // The score of the chapter that closed the first arc. It is 0 if the arc ended with the
        // input, or at the limit after a plain chapter.
        double firstScore;
        QStringList firstReasons;
    } cases[] = {
        {"empty", {}, {}, std::nullopt, {}, 0, {}},
        {"one chapter", arcTestChapters(1), {}, std::nullopt, {1}, 0, {}},
        {"two chapters, every flag", arcTestChapters(2, everything), {}, std::nullopt, {2}, 0, {}},
        {"thirteen plain", arcTestChapters(13), {}, std::nullopt, {12, 1}, 0, {QStringLiteral("达到单弧上限 12 章")}},
        {"override raises", arcTestChapters(13), {}, 24, {13}, 0, {}},
        {"override never lowers", arcTestChapters(13), {}, 8, {12, 1}, 0, {QStringLiteral("达到单弧上限 12 章")}},
        {"climax closes three", arcTestChapters(5, climaxAt3), {}, std::nullopt, {3, 2}, 0.35 + 0.25,
         {QStringLiteral("阶段目标已解决"), QStringLiteral("章功能为高潮")}},
        {"weak narrative boundary", arcTestChapters(6, sceneAt4), {4}, std::nullopt, {6}, 0, {}},
        {"narrative boundary", arcTestChapters(6, sceneAndGoalAt4), {4}, std::nullopt, {4, 2}, 0.35 + 0.08,
         {QStringLiteral("阶段目标已解决"), QStringLiteral("场景切换"), QStringLiteral("区域导航确认剧情收束")}},
        {"no narrative boundary there", arcTestChapters(6, sceneAndGoalAt4), {3}, std::nullopt, {6}, 0, {}},
        {"strong from six on", arcTestChapters(9, strongAt5And7), {}, std::nullopt, {7, 2}, 0.35 + 0.10 + 0.12 + 0.08 + 0.05,
         {QStringLiteral("阶段目标已解决"), QStringLiteral("伏笔已兑现"), QStringLiteral("关系转折"), QStringLiteral("场景切换"),
          QStringLiteral("时间跳跃")}},
    };
    for (const auto &c : cases) {
        const QList<SegmentedArc> arcs = ArcSegmentationPolicy::segment(c.chapters, c.boundaries, c.maxOverride);
        EXPECT_EQ(arcTestLengths(arcs), c.lengths) << c.name;
        // No chapters give no arcs, and the checks below need a first and a last one.
        if (arcs.isEmpty()) continue;
        EXPECT_EQ(arcs.first().score, c.firstScore) << c.name;
        EXPECT_EQ(arcs.first().reasons, c.firstReasons) << c.name;
        // The last arc ends because the chapters run out, so it carries no score or reason, even
        // in the row where both chapters have every flag.
        EXPECT_EQ(arcs.last().score, 0) << c.name;
        EXPECT_TRUE(arcs.last().reasons.isEmpty()) << c.name;
        // Every chapter in exactly one arc, in order.
        QList<ChapterArcSignal> flattened;
        // Joining the arcs again must give back the input, which catches a chapter dropped,
        // repeated or out of order at a cut.
        for (const auto &arc : arcs) flattened.append(arc.chapters);
        EXPECT_EQ(flattened, c.chapters) << c.name;
    }
}

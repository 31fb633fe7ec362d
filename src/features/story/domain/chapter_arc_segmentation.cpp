/*
 * Splits a run of chapters into consecutive arcs by scoring how strongly each chapter reads as an
 * ending. Segmentation adds chapters to an open arc and closes it when its length and the last
 * chapter's score, function or listed boundary allow. The arcs keep the input order, and joined
 * together they give back the input chapters.
 */
#include "features/story/domain/chapter_arc_segmentation.h"

#include <algorithm>

namespace inkvale {

namespace {

bool arcSegmentationIsClosingFunction(const QString &function) {
    return function == QLatin1String("climax") || function == QLatin1String("resolution");
}

} // namespace

ArcBoundaryScore ArcSegmentationPolicy::scoreBoundary(const ChapterArcSignal &signal) {
    ArcBoundaryScore result;
    double score = 0;
    const auto add = [&](bool holds, double weight, const QString &reason) {
        if (!holds) return;
        score += weight;
        result.reasons.append(reason);
    };
    // Weights can add up to 1.20, as a chapter has one function and so earns at most one of the
    // two 0.25 entries; the clamp caps that at 1.
    add(signal.goalResolved, 0.35, QStringLiteral("阶段目标已解决"));
    add(signal.function == QLatin1String("resolution"), 0.25, QStringLiteral("章功能为收束"));
    add(signal.function == QLatin1String("climax"), 0.25, QStringLiteral("章功能为高潮"));
    add(signal.mysteryPaidOff, 0.10, QStringLiteral("伏笔已兑现"));
    add(signal.tensionReset, 0.10, QStringLiteral("张力重置"));
    add(signal.relationshipTurn, 0.12, QStringLiteral("关系转折"));
    add(signal.powerChange, 0.10, QStringLiteral("能力/地位变化"));
    add(signal.locationShift, 0.08, QStringLiteral("场景切换"));
    add(signal.timeShift, 0.05, QStringLiteral("时间跳跃"));
    add(signal.povShift, 0.05, QStringLiteral("视角切换"));
    // Progress without resolution speaks against an ending. It adds no reason, and alone it would
    // give -0.05, which the clamp raises to 0.
    if (signal.goalAdvanced && !signal.goalResolved) score -= 0.05;
    result.score = std::clamp(score, 0.0, 1.0);
    return result;
}

QList<SegmentedArc> ArcSegmentationPolicy::segment(const QList<ChapterArcSignal> &chapters,
                                                   const QSet<int> &narrativeBoundaries,
                                                   std::optional<int> maxChaptersOverride) {
    QList<SegmentedArc> arcs;
    // An override can only raise the limit; one at or below the default is ignored.
    const int maxLength =
        maxChaptersOverride && *maxChaptersOverride > maxArcChapters ? *maxChaptersOverride : maxArcChapters;
    QList<ChapterArcSignal> current;
    const auto close = [&](double score, QStringList reasons) {
        arcs.append(SegmentedArc{current, score, std::move(reasons)});
        current.clear();
    };
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        const ChapterArcSignal &chapter = chapters.at(i);
        current.append(chapter);
        // The last chapter is not scored, since the input ends there anyway.
        if (i == chapters.size() - 1) break;
        const ArcBoundaryScore boundary = scoreBoundary(chapter);
        const qsizetype length = current.size();
        if (length < minArcChapters) continue;
        if (length >= maxLength) {
            QStringList reasons = boundary.reasons;
            reasons.append(QStringLiteral("达到单弧上限 ") + QString::number(maxLength) + QStringLiteral(" 章"));
            close(boundary.score, reasons);
            continue;
        }
        const bool strong = length >= strongBoundaryMinChapters && boundary.score >= strongBoundaryScore;
        const bool closingFunction = arcSegmentationIsClosingFunction(chapter.function) && boundary.score >= 0.5;
        // A climax alone scores 0.25 and passes at a listed chapter; with an advanced but
        // unresolved goal it drops to 0.20 and does not.
        const bool narrative = narrativeBoundaries.contains(chapter.endChapter) && boundary.score >= 0.25;
        if (!strong && !closingFunction && !narrative) continue;
        QStringList reasons = boundary.reasons;
        if (narrative) reasons.append(QStringLiteral("区域导航确认剧情收束"));
        close(boundary.score, reasons);
    }
    // The remainder becomes an arc even when shorter than the minimum, with score 0 and no
    // reasons.
    if (!current.isEmpty()) close(0, {});
    return arcs;
}

} // namespace inkvale

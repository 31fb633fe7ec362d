/*
 * Plans two changes to a story's rhythm without carrying them out: splitting an overfull stage in
 * two, and merging single-chapter beats into larger ones. The split cuts after the beat with the
 * strongest boundary score. The merge groups beats into runs of consecutive chapters, has
 * ArcSegmentationPolicy divide each run, and keeps the closed arcs. Both work on sorted copies, so
 * the caller's lists keep their order, and both attach reasons in Chinese to their plans.
 */
#include "features/ai/domain/rhythm_consolidation_planning.h"

#include "shared/domain/text_rules.h"

#include <algorithm>

namespace inkvale {

namespace {

// A best score from 0.7 up justifies a split at any permitted size; below it, the stage needs at
// least 8 beats.
constexpr double strongStageCutScore = 0.7;
constexpr qsizetype weakStageCutMinBeats = 8;

QString chapterRange(int first, int last) {
    return QString::number(first) + QLatin1Char('-') + QString::number(last);
}

// Stands in for a chapter that has no stored signal, so that the segmentation still receives one
// entry per beat and the run has no hole.
ChapterArcSignal neutralSignal(const ScaffoldBeat &beat) {
    ChapterArcSignal signal;
    signal.chapterId = beat.sourceChapterId;
    signal.endChapter = beat.chapterNumber;
    signal.title = beat.title;
    signal.function = QStringLiteral("escalation");
    return signal;
}

} // namespace

QStringList StageSplitPlan::movingNodeIds() const {
    QStringList ids;
    for (const StageBeatRef &beat : movingBeats) ids.append(beat.nodeId);
    return ids;
}

QStringList StageSplitPlan::movingBlockIds() const {
    QStringList ids;
    for (const StageBeatRef &beat : movingBeats) ids.append(beat.blockId);
    return ids;
}

std::optional<StageSplitPlan> planAutoStageSplit(const QList<StageBeatRef> &beats) {
    const qsizetype count = beats.size();
    // Each side of a cut keeps at least two beats, so fewer than four cannot be split.
    if (count < 4) return std::nullopt;
    QList<StageBeatRef> sorted = beats;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const StageBeatRef &a, const StageBeatRef &b) { return a.startChapter < b.startChapter; });

    qsizetype bestCut = 0;
    double bestScore = -1;
    // The cut is the number of beats kept, and its score belongs to the last of them. With five
    // beats the cuts are 2 and 3; if the beats at index 1 and 2 score 0.4 and 0.75, cut 3 wins,
    // three beats stay and two move. On a tie the earlier cut stands.
    for (qsizetype cut = 2; cut <= count - 2; ++cut) {
        // A NaN compares false, so it never wins.
        const double score = sorted.at(cut - 1).boundaryScore;
        if (score > bestScore) {
            bestScore = score;
            bestCut = cut;
        }
    }
    // No score rose above the starting -1, for example because all of them were NaN.
    if (bestCut == 0) return std::nullopt;
    const bool strong = bestScore >= strongStageCutScore;
    // With a best score of 0.3, seven beats are left alone, while eight are still split at that
    // weak point.
    if (!strong && count < weakStageCutMinBeats) return std::nullopt;

    StageSplitPlan plan;
    plan.keepBeats = sorted.mid(0, bestCut);
    plan.movingBeats = sorted.mid(bestCut);
    const int firstMoving = plan.movingBeats.first().startChapter;
    plan.title = QStringLiteral("第") + chapterRange(firstMoving, plan.movingBeats.last().endChapter) +
                 QStringLiteral("章");
    if (strong) {
        // This is the beat whose boundary score won, so its title and reasons explain the cut.
        const StageBeatRef &lastKept = plan.keepBeats.last();
        QString reason = QStringLiteral("「") + lastKept.title + QStringLiteral("」结尾出现幕末信号（强度 ") +
                         QString::number(bestScore, 'f', 2) + QStringLiteral("）");
        if (!lastKept.boundaryReasons.isEmpty()) reason += QStringLiteral("：") + lastKept.boundaryReasons.join(QStringLiteral("、"));
        plan.reasons.append(reason);
    } else {
        plan.reasons.append(QStringLiteral("阶段已堆积 ") + QString::number(count) +
                            QStringLiteral(" 条小节奏但无明确幕末信号，按最强切点兜底拆分"));
    }
    plan.reasons.append(QStringLiteral("把第") + QString::number(firstMoving) + QStringLiteral("章及之后划入新阶段"));
    return plan;
}

QString ScaffoldBeatMerge::title() const {
    if (beats.isEmpty()) return {};
    // First and last give the range only if the beats are in chapter order, which is how
    // planScaffoldBeatMerges fills them.
    const int first = beats.first().chapterNumber;
    const int last = beats.last().chapterNumber;
    if (first == last) return QStringLiteral("第") + QString::number(first) + QStringLiteral("章");
    return QStringLiteral("第") + chapterRange(first, last) + QStringLiteral("章");
}

QString ScaffoldBeatMerge::seedSummary() const {
    QStringList parts;
    for (const ScaffoldBeat &beat : beats) {
        const QString summary = TextRules::trim(beat.summary);
        if (!summary.isEmpty()) parts.append(summary);
    }
    // Blank summaries were skipped above, so without any text the seed names just the chapter
    // range, and a merge without beats gives an empty text.
    if (parts.isEmpty()) {
        if (beats.isEmpty()) return {};
        return QStringLiteral("第") + chapterRange(beats.first().chapterNumber, beats.last().chapterNumber) +
               QStringLiteral("章的合并小节奏");
    }
    const QString joined = parts.join(QLatin1Char(' '));
    if (joined.size() <= maxSeedSummaryLength) return joined;
    // The limit applies to the joined text; the ellipsis is added after the cut.
    return TextRules::cutUtf16(joined, maxSeedSummaryLength) + QStringLiteral("…");
}

QList<ScaffoldBeatMerge> planScaffoldBeatMerges(const QList<ScaffoldBeat> &beats,
                                                const QHash<int, ChapterArcSignal> &signalsByChapter) {
    QList<ScaffoldBeat> sorted = beats;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ScaffoldBeat &a, const ScaffoldBeat &b) { return a.chapterNumber < b.chapterNumber; });

    QList<QList<ScaffoldBeat>> runs;
    for (const ScaffoldBeat &beat : sorted) {
        // Chapters 1, 2, 3, 5, 6 give the runs 1-3 and 5-6. A repeated chapter also starts a new
        // run, since it is not its predecessor plus one. A new run gets its beat right away, so
        // the inner last() never meets an empty list.
        if (runs.isEmpty() || beat.chapterNumber != runs.last().last().chapterNumber + 1) runs.append(QList<ScaffoldBeat>());
        runs.last().append(beat);
    }

    QList<ScaffoldBeatMerge> merges;
    for (const QList<ScaffoldBeat> &run : runs) {
        QList<ChapterArcSignal> signalList;
        for (const ScaffoldBeat &beat : run) {
            const auto stored = signalsByChapter.constFind(beat.chapterNumber);
            // A stored signal takes precedence over the neutral one, which is built from the beat
            // itself.
            signalList.append(stored != signalsByChapter.cend() ? *stored : neutralSignal(beat));
        }
        for (const SegmentedArc &arc : ArcSegmentationPolicy::segment(signalList)) {
            // Only a closed arc carries reasons; the run's open tail stays one beat per chapter.
            if (arc.reasons.isEmpty() || arc.chapters.size() < 2) continue;
            const int first = arc.chapters.first().endChapter;
            const int last = arc.chapters.last().endChapter;
            ScaffoldBeatMerge merge;
            for (const ScaffoldBeat &beat : run) {
                // The arc holds signals, not beats, so its beats are found again by chapter
                // number, with both ends included.
                if (beat.chapterNumber >= first && beat.chapterNumber <= last) merge.beats.append(beat);
            }
            // Stored signals bring their own endChapter, so the range may match fewer beats than
            // the arc has chapters; a single beat is nothing to merge.
            if (merge.beats.size() < 2) continue;
            merge.reasons = arc.reasons;
            merge.reasons.append(QStringLiteral("按本章节奏信号封弧（第") + chapterRange(first, last) +
                                 QStringLiteral("章，共 ") + QString::number(arc.chapters.size()) +
                                 QStringLiteral(" 章）"));
            merges.append(std::move(merge));
        }
    }
    return merges;
}

} // namespace inkvale

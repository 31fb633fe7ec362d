/*
 * Recomputes sibling ranges after an outline move or after one beat's range is edited. One method
 * lays a whole sequence out again from a starting chapter; the other changes one beat and lets its
 * direct neighbours give or take the difference. Both only return ranges, so the stored ones stay
 * untouched even when an edit is refused halfway.
 */
#include "features/story/domain/rhythm_chapter_range_policy.h"
#include "features/story/domain/story_refusal.h"

#include "shared/domain/app_exception.h"

#include <algorithm>

namespace inkvale {

QList<RhythmChapterNumberRange> RhythmChapterRangePolicy::laySiblingsInSequence(
    qint64 firstChapter, const QList<RhythmChapterNumberRange> &ranges) {
    QList<RhythmChapterNumberRange> laid;
    laid.reserve(ranges.size());
    qint64 next = firstChapter;
    for (const RhythmChapterNumberRange &range : ranges) {
        // From chapter 4, the ranges [10, 12], empty and [1, 2] become [4, 6], [7, 7] and [8, 9].
        // Only the spans count; the old positions are ignored.
        const qint64 span = std::max<qint64>(1, range.chapterCount());
        laid << RhythmChapterNumberRange{next, next + span - 1};
        next += span;
    }
    return laid;
}

RhythmChapterRangePlan RhythmChapterRangePolicy::absorbSiblings(qint64 newEnd, const RhythmChapterNumberRange &parentRange,
                                                                const QList<RhythmBeatSlot> &siblings, qint64 newStart,
                                                                const QString &targetId) {
    QList<RhythmBeatSlot> sorted = siblings;
    // Neighbours are found by position, so the list must be in outline order first; equal orders
    // keep the order they came in.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const RhythmBeatSlot &a, const RhythmBeatSlot &b) { return a.order < b.order; });
    const auto target = std::find_if(sorted.cbegin(), sorted.cend(),
                                     [&targetId](const RhythmBeatSlot &slot) { return slot.id == targetId; });
    RhythmChapterRangePlan plan;
    // An unknown id gives an empty plan, which looks the same as an edit that changes nothing.
    if (target == sorted.cend()) return plan;
    const qsizetype index = target - sorted.cbegin();
    const qint64 start = std::max(newStart, parentRange.startChapter);
    // The end is never below the start: in a parent [1, 10], a request for 4 to 12 becomes [4, 10]
    // and one for 6 to 3 becomes [6, 6].
    const qint64 end = std::max(std::min(newEnd, parentRange.endChapter), start);

    // A neighbour squeezed to nothing would leave the beats overlapping or reversed.
    const auto refuseEmpty = [](const RhythmChapterNumberRange &range) {
        if (range.isEmpty()) throw StoryRefusal(StoryRefusal::neighbourNeedsAChapter);
    };
    if (index > 0) {
        const RhythmBeatSlot &previous = sorted[index - 1];
        // The previous beat keeps its start and ends just before the target, whether that shrinks
        // it or closes a gap. With [1, 5], a new start of 3 leaves [1, 2], while a new start of 1
        // would leave [1, 0] and is refused.
        if (start != previous.range.endChapter + 1) {
            const RhythmChapterNumberRange range{previous.range.startChapter, start - 1};
            refuseEmpty(range);
            plan.rangeUpdates << RhythmBeatRangeUpdate{previous.id, range};
        }
    }
    if (start != target->range.startChapter || end != target->range.endChapter) {
        plan.rangeUpdates << RhythmBeatRangeUpdate{target->id, {start, end}};
    }
    if (index + 1 < sorted.size()) {
        const RhythmBeatSlot &next = sorted[index + 1];
        // The mirror case keeps the next beat's end: with [6, 9], a new end of 7 leaves [8, 9],
        // and 9 would leave nothing. Beats further away are not looked at.
        if (next.range.startChapter != end + 1) {
            const RhythmChapterNumberRange range{end + 1, next.range.endChapter};
            refuseEmpty(range);
            plan.rangeUpdates << RhythmBeatRangeUpdate{next.id, range};
        }
    }
    return plan;
}

} // namespace inkvale

/*
 * Works out which stored ranges must change when a chapter is appended or inserted, and returns
 * them as a list of writes without applying any. Beats, stage and book are each computed from
 * their own range, not from their updated children. The caller must therefore pass the ranges as
 * they stood before the chapter was added, since an insert worked out twice would move them twice.
 */
#include "features/story/domain/rhythm_chapter_range_policy.h"

namespace inkvale {

// The range is stretched even across a gap: [3, 5] extended to 9 becomes [3, 9], while extending
// it to 4 changes nothing.
RhythmChapterNumberRange RhythmChapterNumberRange::extendEnd(qint64 n) const {
    if (isEmpty()) return {n, n};
    if (endChapter >= n) return *this;
    return {startChapter, n};
}

RhythmChapterNumberRange RhythmChapterNumberRange::shift() const { return {startChapter + 1, endChapter + 1}; }

// The order of the tests matters. For [5, 7], inserting at 5 gives [6, 8], at 6 gives [5, 8], and
// at 8 leaves it alone. The empty test comes first, or the default range 1 to 0 would drift to 2
// to 1 on an insert at 1.
RhythmChapterNumberRange RhythmChapterNumberRange::afterInsert(qint64 n) const {
    if (isEmpty()) return *this;
    if (startChapter >= n) return shift();
    if (endChapter >= n) return {startChapter, endChapter + 1};
    return *this;
}

namespace {

// Leaving out equal ranges means an empty plan says that nothing needs writing.
void addIfChanged(RhythmChapterRangePlan &plan, const QString &blockId, const RhythmChapterNumberRange &before,
                  const RhythmChapterNumberRange &after) {
    if (after != before) plan.rangeUpdates << RhythmBeatRangeUpdate{blockId, after};
}

} // namespace

RhythmChapterRangePlan RhythmChapterRangePolicy::extendForAppend(const std::optional<RhythmRangeOwner> &book,
                                                                 const RhythmBeatSlot &lastBeat,
                                                                 const std::optional<RhythmRangeOwner> &stage,
                                                                 qint64 chapterNumber) {
    RhythmChapterRangePlan plan;
    addIfChanged(plan, lastBeat.id, lastBeat.range, lastBeat.range.extendEnd(chapterNumber));
    if (stage) addIfChanged(plan, stage->blockId, stage->range, stage->range.extendEnd(chapterNumber));
    if (book) addIfChanged(plan, book->blockId, book->range, book->range.extendEnd(chapterNumber));
    return plan;
}

RhythmChapterRangePlan RhythmChapterRangePolicy::shiftForInsert(const QList<RhythmBeatSlot> &beats,
                                                                const std::optional<RhythmRangeOwner> &book,
                                                                const std::optional<RhythmRangeOwner> &lastStage,
                                                                qint64 chapterNumber) {
    RhythmChapterRangePlan plan;
    for (const RhythmBeatSlot &beat : beats) {
        addIfChanged(plan, beat.id, beat.range, beat.range.afterInsert(chapterNumber));
    }
    if (lastStage) addIfChanged(plan, lastStage->blockId, lastStage->range, lastStage->range.afterInsert(chapterNumber));
    if (book) addIfChanged(plan, book->blockId, book->range, book->range.afterInsert(chapterNumber));
    return plan;
}

} // namespace inkvale

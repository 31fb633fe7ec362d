#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace inkvale {

// A working chapter range of the rhythm tree in storage numbers, inclusive; empty when the
// end lies below the start.
struct RhythmChapterNumberRange {
    qint64 startChapter = 1;
    qint64 endChapter = 0;

    bool isEmpty() const { return endChapter < startChapter; }
    qint64 chapterCount() const { return isEmpty() ? 0 : endChapter - startChapter + 1; }
    // An empty range becomes [n, n]; one that already reaches n stays; else it ends at n.
    RhythmChapterNumberRange extendEnd(qint64 n) const;
    RhythmChapterNumberRange shift() const;
    // What a chapter inserted with number n does to the range: a range from n on moves up,
    // one that holds n grows by one, one before n and an empty one stay.
    RhythmChapterNumberRange afterInsert(qint64 n) const;

    bool operator==(const RhythmChapterNumberRange &) const = default;
};

// One beat as the range policy sees it.
struct RhythmBeatSlot {
    QString id;
    qint64 order = 0;
    RhythmChapterNumberRange range;

    bool operator==(const RhythmBeatSlot &) const = default;
};

struct RhythmBeatRangeUpdate {
    QString blockId;
    RhythmChapterNumberRange range;

    bool operator==(const RhythmBeatRangeUpdate &) const = default;
};

// Range writes in the order they are applied.
struct RhythmChapterRangePlan {
    QList<RhythmBeatRangeUpdate> rangeUpdates;

    bool operator==(const RhythmChapterRangePlan &) const = default;
};

// A block id with its stored range, for the parents a plan may move along.
struct RhythmRangeOwner {
    QString blockId;
    RhythmChapterNumberRange range;
};

// The pure range arithmetic of keeping the tree in step with added chapters. Updates come
// in the order beat(s), stage, book, and only for ranges that change.
class RhythmChapterRangePolicy {
public:
    static RhythmChapterRangePlan extendForAppend(const std::optional<RhythmRangeOwner> &book,
                                                  const RhythmBeatSlot &lastBeat,
                                                  const std::optional<RhythmRangeOwner> &stage, qint64 chapterNumber);
    static RhythmChapterRangePlan shiftForInsert(const QList<RhythmBeatSlot> &beats,
                                                 const std::optional<RhythmRangeOwner> &book,
                                                 const std::optional<RhythmRangeOwner> &lastStage,
                                                 qint64 chapterNumber);

    // ---- Moving siblings and fitting one beat's range (rhythm_chapter_range_reorder.cpp)
    // One chapter of the work as the policy sees it: "chapter" is a body chapter; its number
    // is its sort order + 1.
    struct RhythmChapterSlot {
        QString chapterId;
        QString kind;
        qint64 number = 0;

        bool operator==(const RhythmChapterSlot &) const = default;
    };
    // The ranges of siblings in their new sequence, laid end to end from `firstChapter`, each
    // keeping its span (one chapter when its range is empty). No chapter changes its number: a
    // move rearranges the outline around the chapters the author has written.
    static QList<RhythmChapterNumberRange> laySiblingsInSequence(qint64 firstChapter,
                                                                 const QList<RhythmChapterNumberRange> &ranges);
    // The target's new range, clamped into the parent, with its previous and next siblings
    // meeting it; only changed ranges are listed. Refused with a StateError when a sibling
    // would keep fewer than one chapter.
    static RhythmChapterRangePlan absorbSiblings(qint64 newEnd, const RhythmChapterNumberRange &parentRange,
                                                 const QList<RhythmBeatSlot> &siblings, qint64 newStart,
                                                 const QString &targetId);
};

} // namespace inkvale

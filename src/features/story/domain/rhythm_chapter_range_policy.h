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
    // The beat's chapters; only the workspace's redistribution fills them.
    QStringList chapters;

    bool operator==(const RhythmBeatSlot &) const = default;
};

struct RhythmBeatRangeUpdate {
    QString blockId;
    RhythmChapterNumberRange range;

    bool operator==(const RhythmBeatRangeUpdate &) const = default;
};

struct RhythmChapterNumberUpdate {
    QString chapterId;
    qint64 number = 0;

    bool operator==(const RhythmChapterNumberUpdate &) const = default;
};

// Range writes in the order they are applied, and chapter renumberings (the sibling reorder
// only).
struct RhythmChapterRangePlan {
    QList<RhythmBeatRangeUpdate> rangeUpdates;
    QList<RhythmChapterNumberUpdate> chapterUpdates;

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

    // ---- Moving beats with their chapters and fitting one beat's range
    // (rhythm_chapter_range_reorder.cpp)
    // One chapter of the work as the policy sees it: "chapter" is a body chapter; its number
    // is its sort order + 1.
    struct RhythmChapterSlot {
        QString chapterId;
        QString kind;
        qint64 number = 0;

        bool operator==(const RhythmChapterSlot &) const = default;
    };
    // Each body chapter goes to the beat of smallest order whose range holds it (the earlier
    // one on equal orders); other chapters and those in no range go nowhere.
    static QList<RhythmBeatSlot> assignChapters(const QList<RhythmBeatSlot> &beats,
                                                const QList<RhythmChapterSlot> &chapters);
    // New consecutive numbers for the beats in their new sequence: each beat's chapters (or,
    // without chapters, its span) take the next numbers of the pool; a beat the pool cannot
    // serve keeps its range. One range update per beat.
    static RhythmChapterRangePlan redistribute(const QHash<QString, qint64> &chapterNumbers,
                                               const std::optional<RhythmChapterNumberRange> &parentRange,
                                               const QList<RhythmBeatSlot> &beats);
    // The target's new range, clamped into the parent, with its previous and next siblings
    // meeting it; only changed ranges are listed. Refused with a StateError when a sibling
    // would keep fewer than one chapter.
    static RhythmChapterRangePlan absorbSiblings(qint64 newEnd, const RhythmChapterNumberRange &parentRange,
                                                 const QList<RhythmBeatSlot> &siblings, qint64 newStart,
                                                 const QString &targetId);
};

} // namespace inkvale

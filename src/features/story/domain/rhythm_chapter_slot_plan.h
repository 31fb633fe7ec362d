#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace inkvale {

// A chapter as slot planning sees it. `number` is the storage number, sort order + 1.
struct RhythmChapterSnapshot {
    QString id;
    qint64 number = 0;
    qint64 sortOrder = 0;
    QString title;
    QString summary;
    qint64 revision = 0;
    QString contentHash;
    qint64 updatedAt = 0;
    // "chapter", "preface" or "appendix".
    QString kind;

    bool isAppendix() const { return kind == QLatin1String("appendix"); }
    bool operator==(const RhythmChapterSnapshot &) const = default;
};

// Inclusive chapter numbers.
struct RhythmChapterRange {
    qint64 startChapter = 1;
    qint64 endChapter = 1;

    bool operator==(const RhythmChapterRange &) const = default;
};

enum class RhythmChapterSlotStatus { missing, existingEmptySummary, existingWithSummary };
QString enumText(RhythmChapterSlotStatus status);

struct RhythmChapterSlot {
    qint64 number = 0;
    RhythmChapterSlotStatus status = RhythmChapterSlotStatus::missing;
    std::optional<RhythmChapterSnapshot> chapter;

    bool operator==(const RhythmChapterSlot &) const = default;
};

// Why generation may not run; `none` when it may.
enum class RhythmChapterSlotBlock {
    none,
    invalidRange,
    outsideParent,
    overlapsSibling,
    middleGap,
    gapBeforeAppendPoint,
    allComplete,
    noTargets,
};
QString enumText(RhythmChapterSlotBlock block);

// At most this many slots are generated in one run.
inline constexpr int rhythmChapterGenerationMaxCount = 5;
// A beat spanning more chapters than this is treated as a damaged range: laying it out
// would cost a slot per number.
inline constexpr qint64 rhythmChapterSlotPlanMaxSpan = 100000;

// The beat's range laid out as one slot per chapter number. (`chapterSlots`: `slots` is a
// keyword of Qt's.)
struct RhythmChapterSlotPlan {
    QList<RhythmChapterSlot> chapterSlots;
    RhythmChapterSlotBlock block = RhythmChapterSlotBlock::none;
    int withSummaryCount = 0;
    int emptySummaryCount = 0;
    int missingCount = 0;
    // How many missing slots may be created.
    int appendableCount = 0;
    // "第3-7章"; none for the plans refused before the layout.
    std::optional<QString> rangeLabel;

    // Every slot not yet summarised, by number; none unless the plan is unblocked.
    QList<RhythmChapterSlot> generatableSlots() const;
    int maxGenerateCount() const;
    bool canGenerate() const;

    bool operator==(const RhythmChapterSlotPlan &) const = default;
};

// The number a new body chapter would get: the first appendix's (body chapters go before
// it), else one past the last chapter, else 1. `sortedByNumber` ascending.
qint64 _resolveNextAppendableChapterNumber(const QList<RhythmChapterSnapshot> &sortedByNumber);

// The plan of the beat `beatStart`-`beatEnd` under the parent's range, beside the sibling
// beats' ranges, over the snapshots of the whole work.
RhythmChapterSlotPlan buildRhythmChapterSlotPlan(const QList<RhythmChapterSnapshot> &chapters, qint64 beatStart,
                                                 qint64 beatEnd, const RhythmChapterRange &parent,
                                                 const QList<RhythmChapterRange> &siblings);

} // namespace inkvale

#pragma once

#include "features/story/domain/chapter_arc_segmentation.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

// A minor beat of a stage, as the stage-split planner sees it.
struct StageBeatRef {
    QString blockId;
    QString nodeId;
    int startChapter = 0;
    int endChapter = 0;
    QString title;
    // The boundary score of the arc signal of the beat's end chapter; 0 without a signal.
    double boundaryScore = 0;
    QStringList boundaryReasons;

    bool operator==(const StageBeatRef &) const = default;
};

struct StageSplitPlan {
    QList<StageBeatRef> keepBeats;
    QList<StageBeatRef> movingBeats;
    // "第<a>-<b>章", the chapters of the moving beats.
    QString title;
    QStringList reasons;

    QStringList movingNodeIds() const;
    QStringList movingBlockIds() const;

    bool operator==(const StageSplitPlan &) const = default;
};

// Where to split a stage of 4 or more beats in two, each part keeping at least 2 beats: after
// the beat with the highest boundary score (the first on ties; a score that is not a number
// never wins). A cut below 0.7 is taken only when the stage holds 8 or more beats. Nothing
// when there is no such cut.
std::optional<StageSplitPlan> planAutoStageSplit(const QList<StageBeatRef> &beats);

// An automatic one-chapter minor beat left by chapter-by-chapter generation.
struct ScaffoldBeat {
    QString blockId;
    QString nodeId;
    QString sourceChapterId;
    int chapterNumber = 0;
    QString title;
    QString summary;

    bool operator==(const ScaffoldBeat &) const = default;
};

// Scaffold beats of consecutive chapters to fold into one plot segment.
struct ScaffoldBeatMerge {
    static constexpr qsizetype maxSeedSummaryLength = 600;

    // Ascending consecutive chapter numbers, at least 2.
    QList<ScaffoldBeat> beats;
    QStringList reasons;

    // "第<n>章" for one chapter number, else "第<first>-<last>章".
    QString title() const;
    // The beats' non-blank summaries, trimmed and joined with a space; past 600 UTF-16 units
    // the first 600 (never half a surrogate pair) and "…". "第<first>-<last>章的合并小节奏"
    // when every summary is blank.
    QString seedSummary() const;

    bool operator==(const ScaffoldBeatMerge &) const = default;
};

// Runs of consecutive chapters, each segmented by the arc policy at its standard settings
// (a chapter without a stored signal takes part through a neutral one); every closed arc of
// 2 or more beats becomes a merge. The open tail of each run is never merged.
QList<ScaffoldBeatMerge> planScaffoldBeatMerges(const QList<ScaffoldBeat> &beats,
                                                const QHash<int, ChapterArcSignal> &signalsByChapter);

// What one consolidation pass did.
struct RhythmConsolidationResult {
    // Created and left for review.
    qint64 proposedCount = 0;
    // Created and applied at once.
    qint64 appliedCount = 0;
    // The ids of the suggestions left for review.
    QStringList suggestionIds;
    QStringList notes;

    bool operator==(const RhythmConsolidationResult &) const = default;
};

} // namespace inkvale

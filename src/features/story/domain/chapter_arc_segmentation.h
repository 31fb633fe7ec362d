#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

// The arc signals the chapter analysis recorded for one chapter.
struct ChapterArcSignal {
    QString chapterId;
    // The chapter's number, counted from 1.
    int endChapter = 0;
    QString title;
    // The narrative function ("setup", "escalation", "turn", "bridge", "climax", "resolution").
    QString function;
    bool goalAdvanced = false;
    bool goalResolved = false;
    bool locationShift = false;
    bool timeShift = false;
    bool povShift = false;
    bool relationshipTurn = false;
    bool powerChange = false;
    bool mysteryPaidOff = false;
    bool tensionReset = false;

    bool operator==(const ChapterArcSignal &) const = default;
};

struct SegmentedArc {
    QList<ChapterArcSignal> chapters;
    // The strength of the boundary that closed the arc, 0 to 1.
    double score = 0;
    // Why the boundary closed it; empty for the arc closed by the end of the input.
    QStringList reasons;

    bool operator==(const SegmentedArc &) const = default;
};

struct ArcBoundaryScore {
    QStringList reasons;
    double score = 0;
};

// Cuts consecutive chapters into story arcs where the boundary after a chapter is strong
// enough, where the book's navigation confirms a boundary, or at the arc's maximum length.
class ArcSegmentationPolicy {
public:
    static constexpr int minArcChapters = 3;
    static constexpr int strongBoundaryMinChapters = 6;
    static constexpr int maxArcChapters = 12;
    static constexpr double strongBoundaryScore = 0.65;

    // The weights are summed in a fixed order: the thresholds are compared with exactly
    // that double sum.
    static ArcBoundaryScore scoreBoundary(const ChapterArcSignal &signal);

    // `narrativeBoundaries` holds chapter numbers after which the navigation sees a plot
    // boundary; an override raises the maximum arc length but never lowers it.
    static QList<SegmentedArc> segment(const QList<ChapterArcSignal> &chapters, const QSet<int> &narrativeBoundaries = {},
                                       std::optional<int> maxChaptersOverride = std::nullopt);
};

} // namespace inkvale

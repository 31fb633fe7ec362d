#pragma once

#include "features/ai/domain/ai_number.h"
#include "features/story/domain/rhythm_node_detail_status.h"
#include "shared/data/json_support.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

// Stored by name.
enum class RhythmNodeAnalysisLevel { book, stage, beat };

QString memberName(RhythmNodeAnalysisLevel level);

// Stored by name. `blocked`: a chapter being analysed, or a chapter number without a chapter.
enum class RhythmNodeAnalysisChildStatus { ready, stale, missing, planned, blocked };

QString memberName(RhythmNodeAnalysisChildStatus status);

struct RhythmNodeAnalysisChild {
    // A chapter id or a node id.
    QString id;
    // "第<n>章 <title>", "第<n>章（缺失）" or the node title.
    QString title;
    RhythmNodeAnalysisChildStatus status = RhythmNodeAnalysisChildStatus::missing;
    // The display number of a chapter child; nothing for a node child.
    std::optional<qint64> chapterNumber;

    bool operator==(const RhythmNodeAnalysisChild &) const = default;
};

struct RhythmNodeAnalysisNodeState {
    RhythmNodeDetailStatus status = RhythmNodeDetailStatus::missing;
    // The node's summary was written by the author.
    bool isManual = false;

    bool isFresh() const { return status == RhythmNodeDetailStatus::derivedFresh; }

    bool operator==(const RhythmNodeAnalysisNodeState &) const = default;
};

// Whether and how one outline node can be summarised; stored with the run.
struct RhythmNodeAnalysisPreflight {
    QString workId;
    // Empty when the work has no rhythm tree.
    QString graphId;
    QString nodeId;
    // The block carrying the node's summary; empty when none.
    QString blockId;
    // `book` for a blocked preflight without a node.
    RhythmNodeAnalysisLevel level = RhythmNodeAnalysisLevel::book;
    QString title;
    // `blocked` for a blocked preflight.
    RhythmNodeDetailStatusView targetStatus;
    QList<RhythmNodeAnalysisChild> children;
    QStringList hardBlocks;
    QStringList warnings;
    bool canRunDirectly = false;
    bool canRunDirectlyAfterManualOverride = false;
    bool canCompleteDescendants = false;
    bool targetIsManual = false;
    qint64 estimatedCalls = 0;
    // To 2 decimals; nothing when no call is estimated or no cost per call is known.
    std::optional<AiNumber> estimatedCost;
    // The descendants that would be summarised first.
    QStringList completePlanTitles;

    qint64 countChildren(RhythmNodeAnalysisChildStatus status) const;
    Json toJson() const;

    bool operator==(const RhythmNodeAnalysisPreflight &) const = default;
};

struct RhythmNodeAnalysisProgress {
    RhythmNodeAnalysisLevel level = RhythmNodeAnalysisLevel::book;
    // From 1, in the run's node list.
    qint64 index = 1;
    qint64 total = 0;
    QString title;
    QString message;
    qint64 modelCalls = 0;
    AiNumber cost;

    bool operator==(const RhythmNodeAnalysisProgress &) const = default;
};

struct RhythmNodeAnalysisOutcome {
    QString runId;
    // The target's summary after the run; empty when it has none.
    QString summary;
    qint64 written = 0;
    qint64 skipped = 0;
    qint64 failed = 0;
    qint64 modelCalls = 0;
    AiNumber cost;
    // The preflight's warnings, then the run's notes.
    QStringList notes;
    // "<node title>：<error>" per failed node.
    QStringList failures;
    bool targetWritten = false;
    bool cancelled = false;

    bool operator==(const RhythmNodeAnalysisOutcome &) const = default;
};

} // namespace inkvale

#pragma once

#include "features/story/domain/summary_ai_prompt.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace inkvale {

// One summary of the rhythm tree and the summary it feeds: a graph node id for book, stage
// and beat nodes, a chapter id for chapters.
struct SummaryDependencyNode {
    QString id;
    std::optional<QString> parentId;

    bool operator==(const SummaryDependencyNode &) const = default;
};

// Which summaries a changed one touches.
struct SummaryImpactPlan {
    // From the source's parent up to its root, nearest first.
    QStringList ancestorIds;
    // Every descendant of the source, depth first, each before its own children.
    QStringList descendantIds;

    bool operator==(const SummaryImpactPlan &) const = default;
};

// The member's name is sent to the AI as the sync direction. `keepLevel` crosses no level:
// it selects nothing.
enum class SummaryPropagationIntent { keepLevel, summarizeUpward, reviseDownward };
QString enumText(SummaryPropagationIntent intent);

enum class SummarySyncDirection { none, fromChapterToRhythm, fromRhythmToChapter };
QString enumText(SummarySyncDirection direction);
SummarySyncDirection summarySyncDirectionOf(SummaryPropagationIntent intent);

struct SummaryPropagationPlan {
    QStringList targetIds;

    bool operator==(const SummaryPropagationPlan &) const = default;
};

struct SummarySyncRequest {
    SummaryImpactPlan plan;
    SummaryPropagationIntent intent = SummaryPropagationIntent::keepLevel;

    bool operator==(const SummarySyncRequest &) const = default;
};

struct SummarySyncBatch {
    SummaryPropagationIntent intent = SummaryPropagationIntent::keepLevel;
    QStringList targetIds;

    bool operator==(const SummarySyncBatch &) const = default;
};

// A summary as it was read: a chapter's, or a rhythm node's by its block id.
struct SummaryTargetSnapshot {
    QString id;
    // As stored, not trimmed.
    QString summary;
    qint64 revision = 0;
    bool isChapter = false;

    bool operator==(const SummaryTargetSnapshot &) const = default;
};

enum class SummaryChangeOrigin { ai };

struct SummaryChangeProposal {
    QString targetId;
    qint64 baseRevision = 0;
    // Trimmed.
    QString summary;
    SummaryChangeOrigin origin = SummaryChangeOrigin::ai;
    SummarySyncDirection direction = SummarySyncDirection::none;
    bool authorApproved = false;
    // A change across levels is written only once the author approved it.
    bool requiresApproval = true;
    // The target's stored summary when the change was prepared, not trimmed.
    QString previousSummary;

    bool operator==(const SummaryChangeProposal &) const = default;
};

enum class SummaryProposalState { ready, needsReview, unchanged };
QString enumText(SummaryProposalState state);

struct SummaryPreparedChange {
    SummaryChangeProposal proposal;
    SummaryProposalState state = SummaryProposalState::needsReview;

    bool operator==(const SummaryPreparedChange &) const = default;
};

struct SummaryBatchResult {
    // Targets the batch wrote itself: a sync batch writes none.
    QStringList appliedTargetIds;
    QStringList unchangedTargetIds;
    QList<SummaryPreparedChange> pendingChanges;
    // Target id to the failure's text.
    QMap<QString, QString> errorsByTarget;

    bool operator==(const SummaryBatchResult &) const = default;
};

// The new text of one target, and the reading of a target by its id.
using SummaryGenerate = std::function<QCoro::Task<QString>(SummaryTargetSnapshot target)>;
using SummaryTargetRead = std::function<QCoro::Task<SummaryTargetSnapshot>(QString targetId)>;

// Fails with a StateError on a duplicate id, a source outside the nodes, a parent that is
// not among them, or a cycle.
SummaryImpactPlan planSummaryImpact(const QString &sourceId, const QList<SummaryDependencyNode> &nodes);
SummaryPropagationPlan planSummaryPropagation(const SummaryImpactPlan &plan, SummaryPropagationIntent intent);
SummarySyncBatch prepareSummarySync(const SummarySyncRequest &request);

// Upward only the nearest ancestor is handled, downward every descendant, one after the
// other. A failing target is noted and the batch goes on. Nothing is written: every change
// waits for the author.
QCoro::Task<SummaryBatchResult> executeSummaryBatch(SummarySyncBatch batch, SummaryGenerate generate,
                                                    SummaryTargetRead read);

// How a target's failure is told: a state error as "Bad state: <message>", anything else by
// its text.
QString summaryFailureText(std::exception_ptr error);

// The request for a new version of the target's summary. Refuses a blank source text.
SummaryAiPrompt buildSummaryGenerationPrompt(const QString &intentName, const QString &sourceText,
                                             const SummaryTargetSnapshot &target);

// Refuses a blank new text ("AI 未生成有效概要").
SummaryPreparedChange prepareSummaryChange(SummarySyncDirection direction, const QString &newSummary,
                                           const SummaryTargetSnapshot &target, bool authorApproved = false);

} // namespace inkvale

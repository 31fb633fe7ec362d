#pragma once

#include "features/ai/data/ai_access.h"
#include "features/ai/domain/rhythm_node_analysis.h"
#include "features/story/domain/rhythm_tree_outline.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QWidget;

namespace inkvale {

class StoryRepository;

// Empty once the launcher is gone: nobody is left to reload.
struct RhythmNodeSummaryFlowResult {
    // The node's new summary, when the run wrote it and the author kept it.
    std::optional<QString> summary;
    // Something was written or undone: the opener reloads.
    bool changed = false;
};

// Has the AI summarize one outline node from the summaries below it: a preview of what the
// summary is built from, the run under a progress dialog that cancels between nodes, the
// result with an undo of the whole run. A run whose launcher goes stops before its next node.
QCoro::Task<RhythmNodeSummaryFlowResult> showRhythmNodeSummaryFlow(QWidget *context, AiAccess access,
                                                                   AiBillingCallback onBillingSettled,
                                                                   std::shared_ptr<StoryRepository> repository,
                                                                   QString workId, RhythmTreeOutlineNode node);

// The author's choice on the preview sheet.
struct NodeSummaryPreflightDecision {
    bool completeDescendants = false;
    bool allowManualOverwrite = false;
};

QCoro::Task<std::optional<NodeSummaryPreflightDecision>> _showRhythmNodePreflightSheet(QWidget *context,
                                                                                       RhythmNodeAnalysisPreflight preflight);
// 0 reads "0"; any other cost two decimals.
QString _formatCost(double cost);

} // namespace inkvale

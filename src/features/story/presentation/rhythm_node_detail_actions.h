#pragma once

#include "data/database/story_blocks_table.h"
#include "features/story/domain/rhythm_node_detail_status.h"
#include "features/story/domain/rhythm_tree_outline.h"
#include "shared/data/json_support.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace inkvale {

class RhythmTreeWorkspace;

// The AI runs a host offers on outline nodes; each one absent while AI is off.
struct RhythmNodeAiRunners {
    // The node's new summary, or none when the run wrote nothing.
    std::function<QCoro::Task<std::optional<QString>>(RhythmTreeOutlineNode)> summarizeNode;
    std::function<QCoro::Task<>(RhythmTreeOutlineNode)> generateChildren;
    // True when chapters were applied.
    std::function<QCoro::Task<bool>(RhythmTreeOutlineNode beat, RhythmTreeOutlineNode stage)> generateChapters;
};

// What the reader may offer on one node, fixed when it opens.
struct RhythmNodeDetailActions {
    RhythmNodeDetailStatusView status;
    bool canGenerate = false;
    bool canSummarize = false;
    std::optional<QString> generateDisabledReason;
    std::optional<QString> summarizeDisabledReason;
    std::function<QCoro::Task<>()> onGenerateChildren;
    std::function<QCoro::Task<bool>()> onGenerateChapters;
    std::function<QCoro::Task<std::optional<QString>>()> onSummarize;
};

// The workspace's rules and look-ups behind the reader.
struct RhythmNodeDetailRules {
    static bool _canSummarize(const RhythmTreeOutlineNode &node);
    static std::optional<QString> _summarizeDisabledReason(const RhythmTreeOutlineNode &node);
    static bool _canGenerateChildren(const RhythmTreeOutlineNode &node);
    static std::optional<QString> _generateDisabledReason(const RhythmTreeOutlineNode &node);

    // Blank, non-JSON, too deeply nested or non-object text reads as an empty object.
    static Json _decodeNodePayload(const std::optional<QString> &text);
    static const StoryBlock *_blockForNode(const QList<StoryBlock> &blocks, const RhythmTreeOutlineNode &node);
    // Never derivedStale: no freshness check runs here.
    static RhythmNodeDetailStatusView _resolveNodeDetailStatus(const QList<StoryBlock> &blocks,
                                                               const RhythmTreeOutlineNode &node);

    // The record for a node other than the placeholder; `parent` is the beat's stage.
    static RhythmNodeDetailActions build(const RhythmTreeOutlineNode &node, const RhythmTreeOutlineNode &parent,
                                         const RhythmNodeAiRunners &runners, RhythmNodeDetailStatusView status);
};

// Opens the reader of a workspace node: selects it, stores the outline state and waits until
// the reader closes. `withAi` false drops the AI runs whatever the workspace holds.
QCoro::Task<> openRhythmNodeReader(RhythmTreeWorkspace *workspace, RhythmTreeOutlineNode node, bool withAi = true);

} // namespace inkvale

/*
 * Decides which AI runs an outline node may offer and opens the node's reader with them.
 * openRhythmNodeReader selects the node in the workspace, gathers its path, parent, status and
 * callbacks into one inputs value, and then waits for the sheet. RhythmNodeDetailRules::build
 * pairs an offered run with a permission flag and a reason text; these come from separate
 * functions that test the same conditions and have to be changed together. The callbacks hold
 * copies of nodes and functions, so they do not depend on the workspace staying as it was.
 */
#include "features/story/presentation/rhythm_node_detail_actions.h"

#include "app/shell/app_sheet.h"
#include "features/story/presentation/rhythm_node_reader_sheet.h"
#include "features/story/presentation/rhythm_tree_workspace.h"
#include "l10n/localization_runtime.h"
#include "shared/data/json_support.h"
#include "shared/domain/text_rules.h"

#include <QPointer>

namespace inkvale {

namespace {

bool isBeat(const RhythmTreeOutlineNode &node) { return node.level == RhythmTreeOutlineLevel::beat; }

} // namespace

// A beat can be summarized without children; any other level needs some to draw on.
bool RhythmNodeDetailRules::_canSummarize(const RhythmTreeOutlineNode &node) {
    if (node.isPlaceholder()) return false;
    return isBeat(node) || node.hasChildren();
}

// Empty exactly when _canSummarize is true for the same node.
std::optional<QString> RhythmNodeDetailRules::_summarizeDisabledReason(const RhythmTreeOutlineNode &node) {
    if (node.isPlaceholder()) return appText(QStringLiteral("rhythmTree.detail.summarizeUnavailable"));
    if (!isBeat(node) && !node.hasChildren()) return appText(QStringLiteral("rhythmTree.detail.summarizeNeedsChildren"));
    return std::nullopt;
}

// A beat may generate again although it already has chapters; other levels may only while they
// have no children. Both need a summary to start from.
bool RhythmNodeDetailRules::_canGenerateChildren(const RhythmTreeOutlineNode &node) {
    if (node.isPlaceholder() || TextRules::isBlank(node.summary)) return false;
    return isBeat(node) || !node.hasChildren();
}

// Empty exactly when _canGenerateChildren is true. The first failing test wins, so a placeholder
// with a blank summary reports that generation is unavailable, not that a summary is needed.
std::optional<QString> RhythmNodeDetailRules::_generateDisabledReason(const RhythmTreeOutlineNode &node) {
    if (node.isPlaceholder()) return appText(QStringLiteral("rhythmTree.detail.generateUnavailable"));
    if (TextRules::isBlank(node.summary)) return appText(QStringLiteral("rhythmTree.detail.generateNeedsSummary"));
    if (!isBeat(node) && node.hasChildren()) {
        return appText(QStringLiteral("rhythmTree.detail.generateNeedsEmptyChildren"));
    }
    return std::nullopt;
}

// The result is an object in all cases, so callers can look up keys without testing the type
// first.
Json RhythmNodeDetailRules::_decodeNodePayload(const std::optional<QString> &text) {
    if (!text || TextRules::isBlank(*text)) return Json::object();
    const std::optional<Json> value = json::tryParse(*text);
    return value && value->is_object() ? *value : Json::object();
}

// The pointer leads into `blocks` and is valid only while that list lives unchanged. It is null
// when the node has no block id or no block matches.
const StoryBlock *RhythmNodeDetailRules::_blockForNode(const QList<StoryBlock> &blocks,
                                                       const RhythmTreeOutlineNode &node) {
    if (!node.blockId) return nullptr;
    for (const StoryBlock &block : blocks) {
        if (block.id == *node.blockId) return &block;
    }
    return nullptr;
}

RhythmNodeDetailStatusView RhythmNodeDetailRules::_resolveNodeDetailStatus(const QList<StoryBlock> &blocks,
                                                                           const RhythmTreeOutlineNode &node) {
    const StoryBlock *block = _blockForNode(blocks, node);
    const Json payload = _decodeNodePayload(block ? std::optional<QString>(block->payloadJson) : std::nullopt);
    // No block gives no source type, which stays distinct from a block whose source type is empty.
    const std::optional<QString> sourceType = block ? std::optional<QString>(block->sourceType) : std::nullopt;
    return resolveRhythmNodeDetailStatus(node, sourceType, json::readOptionalString(payload, "summaryFingerprint"),
                                         json::readOptionalString(payload, "summaryOrigin"));
}

RhythmNodeDetailActions RhythmNodeDetailRules::build(const RhythmTreeOutlineNode &node,
                                                     const RhythmTreeOutlineNode &parent,
                                                     const RhythmNodeAiRunners &runners,
                                                     RhythmNodeDetailStatusView status) {
    RhythmNodeDetailActions actions;
    actions.status = status;
    const bool beat = isBeat(node);
    // Only the runner that fits the level counts: chapters for a beat, children for the rest. At
    // most one of the two generate callbacks is therefore set.
    const bool hasGenerate = beat ? bool(runners.generateChapters) : bool(runners.generateChildren);
    if (hasGenerate) {
        actions.canGenerate = _canGenerateChildren(node);
        actions.generateDisabledReason = _generateDisabledReason(node);
    }
    if (runners.summarizeNode) {
        actions.canSummarize = _canSummarize(node);
        actions.summarizeDisabledReason = _summarizeDisabledReason(node);
        // The closure owns copies of the runner and of the node as it is now. After the node's
        // text changes, build has to run again, or the run would receive the old summary.
        const auto run = runners.summarizeNode;
        actions.onSummarize = [run, node]() { return run(node); };
    }
    if (!beat && runners.generateChildren) {
        const auto run = runners.generateChildren;
        actions.onGenerateChildren = [run, node]() { return run(node); };
    }
    if (beat && runners.generateChapters) {
        const auto run = runners.generateChapters;
        actions.onGenerateChapters = [run, node, parent]() { return run(node, parent); };
    }
    return actions;
}

// The node is taken by value so that it lives in the coroutine frame. The workspace is read only
// before the wait for the sheet, since it may be gone afterwards.
QCoro::Task<> openRhythmNodeReader(RhythmTreeWorkspace *workspace, RhythmTreeOutlineNode node, bool withAi) {
    if (!workspace) co_return;
    const RhythmTreeWorkspaceParams &params = workspace->params();
    // A placeholder can be selected too, but the host is not told about it. Storing the outline
    // state comes last, when the new selection is already set.
    workspace->selectedId()->setValue(node.id());
    if (!node.isPlaceholder() && params.onNodeSelected) params.onNodeSelected(node.node);
    workspace->_persistOutlineState();

    const RhythmTreeOutline &outline = workspace->outline();
    RhythmNodeReaderInputs inputs;
    inputs.node = node;
    inputs.path = outline.pathTo(node.id());
    // The parent is the last entry but one: for book, stage, beat that is index 1, the stage. A
    // shorter path falls back to the root.
    inputs.parent = inputs.path.size() >= 2 ? inputs.path.at(inputs.path.size() - 2) : outline.root;
    inputs.canEdit = !node.isPlaceholder();
    // For a placeholder `actions` stays empty, which makes the reader leave out its status strip
    // and AI buttons.
    if (!node.isPlaceholder()) {
        RhythmNodeAiRunners runners;
        // Without AI the runners stay empty, yet build still runs, so the reader can show the
        // status.
        if (withAi) {
            runners.summarizeNode = params.onSummarizeNode;
            runners.generateChildren = params.onGenerateChildren;
            runners.generateChapters = params.onGenerateChapters;
        }
        const QList<StoryBlock> blocks = params.blocks ? *params.blocks : QList<StoryBlock>();
        inputs.actions = RhythmNodeDetailRules::build(node, inputs.parent, runners,
                                                      RhythmNodeDetailRules::_resolveNodeDetailStatus(blocks, node));
        const RhythmTreeOutlineNode parent = inputs.parent;
        // Lets the reader rebuild its actions after a change. It passes in the node and status it
        // holds, so the blocks are not read again.
        inputs.actionsFor = [runners, parent](const RhythmTreeOutlineNode &current, RhythmNodeDetailStatusView status) {
            return RhythmNodeDetailRules::build(current, parent, runners, status);
        };
    }
    // The workspace may be rebuilt or gone by the time the author saves: bind its current actions.
    const StoryGraphNode graphNode = node.node;
    // This is bound for a placeholder as well; canEdit is what keeps editing from it.
    if (const auto save = params.onSaveNode) {
        inputs.onSaveEdit = [save, graphNode](QString title, QString summary, QString content) {
            return save(graphNode, std::move(title), std::move(summary), std::move(content));
        };
    }
    if (const auto change = params.onChangeBeatRange) {
        inputs.onSubmitRange = [change, graphNode](qint64 start, qint64 end) { return change(graphNode, start, end); };
    }
    QWidget *context = workspace;
    co_await showRhythmNodeReaderSheet(context, std::move(inputs));
}

} // namespace inkvale

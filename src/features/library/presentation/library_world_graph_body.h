#pragma once

#include "app/platform/ui_task.h"
#include "data/database/story_graph_nodes_table.h"
#include "features/library/presentation/library_graph_detail_body.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class DesignFactionGraphView;
class DesignPowerGraphView;
class StoryRepository;
class WorldSettingsWorkspace;
class WorldWorkspaceController;
struct WorldEntryRegionOption;

// The world, power and faction graphs' part of the design-graph body: their views and the world
// controller, and their entries, stages, regions and factions added, edited, reordered and
// deleted through the body's sheets.
class LibraryWorldGraphBody : public QObject {
    Q_OBJECT
public:
    explicit LibraryWorldGraphBody(LibraryGraphDetailBody &body);
    ~LibraryWorldGraphBody() override;

    // Made on first use; the world workspace attaches to it.
    WorldWorkspaceController *worldController();
    DesignPowerGraphView *powerView() const { return _powerView; }
    DesignFactionGraphView *factionView() const { return _factionView; }
    void _buildWorldCanvas();
    void _buildPowerCanvas();
    void _buildFactionCanvas();
    // The power and faction views mark the body's selection.
    void announceSelection(const std::optional<QString> &selectedNodeId);

    QCoro::Task<qint64> _nextGraphSortOrder();
    UiTask<> _addWorldRule(WorldEntryCategory category = WorldEntryCategory::rule,
                           std::optional<StoryGraphNode> parent = std::nullopt);
    QCoro::Task<QList<WorldEntryRegionOption>> _worldRegionOptions();
    static WorldEntryCategory _worldEntryCategory(const StoryGraphNode &node);
    UiTask<> _editWorldEntry(StoryGraphNode node);
    UiTask<> _editWorldFaction(StoryGraphNode node);
    UiTask<> _deleteWorldRule(StoryGraphNode node);
    UiTask<> _reorderWorldEntry(StoryGraphNode node, int index);
    UiTask<> _addPowerStage();
    UiTask<> _openPowerStageSheet(StoryGraphNode node);
    // Asks, then removes the node the way `remove` does, clears its selection and says so.
    using GraphNodeRemoval = std::function<QCoro::Task<>(std::shared_ptr<StoryRepository>, QString nodeId)>;
    UiTask<> _confirmAndRemoveNode(QString titleKey, StoryGraphNode node, GraphNodeRemoval remove);
    UiTask<> _deletePowerStage(StoryGraphNode node);
    UiTask<> _addFactionRegion();
    UiTask<> _addFactionNode();
    static std::optional<StoryGraphNode> _findFactionParentRegion(const StoryGraphBundle &bundle,
                                                                  const QString &factionNodeId);
    UiTask<> _addFactionToRegion(StoryGraphNode region);
    UiTask<> _editFactionRegion(StoryGraphNode region);
    UiTask<> _editFactionFaction(StoryGraphNode faction);
    UiTask<> _deleteFactionRegion(StoryGraphNode region);
    UiTask<> _deleteFactionNode(StoryGraphNode faction);
    // The editors of world entries, regions, factions and power stages.
    UiTask<> _editWorldGraphNode(StoryGraphNode node);

private:
    QCoro::Task<bool> _confirmDeletion(QString title, QString body, QString confirmText);
    void _clearSelectionOf(const QString &nodeId);

    LibraryGraphDetailBody &_body;
    QPointer<WorldWorkspaceController> _worldController;
    QPointer<WorldSettingsWorkspace> _worldWorkspace;
    QPointer<DesignPowerGraphView> _powerView;
    QPointer<DesignFactionGraphView> _factionView;
};

} // namespace inkvale

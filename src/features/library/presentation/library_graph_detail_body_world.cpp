#include "features/library/presentation/library_graph_detail_body.h"

#include "features/library/presentation/world_settings_workspace.h"

namespace inkvale {

bool LibraryGraphDetailBody::isWorldGraph() const { return graphKind() == QLatin1String("world"); }

WorldWorkspaceController *LibraryGraphDetailBody::worldController() {
    if (!_worldController) _worldController = new WorldWorkspaceController(this);
    return _worldController;
}

WorldSettingsWorkspace *LibraryGraphDetailBody::worldWorkspace() const { return _worldWorkspace; }

QCoro::Task<> LibraryGraphDetailBody::showWorldDisplaySettings() {
    worldController()->showDisplaySettings();
    co_return;
}

void LibraryGraphDetailBody::_buildWorldCanvas() {
    const QPointer<LibraryGraphDetailBody> self(this);
    WorldSettingsWorkspaceParams p;
    p.nodes = _bundle->nodes;
    p.edges = _bundle->edges;
    p.controller = worldController();
    p.readOnly = _readOnly;
    p.onSelectNode = [self](const StoryGraphNode &node) {
        if (self) self->_setSelectedNodeId(node.id);
    };
    // Adding, editing, deleting and reordering entries are bound with the world operations; until
    // then the toolbar offers none of them.
    if (_worldWorkspace && _shown == Shown::world) {
        _worldWorkspace->setParams(std::move(p));
        return;
    }
    _worldWorkspace = new WorldSettingsWorkspace(std::move(p));
    _showContent(Shown::world, _wrapInBoundary(_worldWorkspace));
}

} // namespace inkvale

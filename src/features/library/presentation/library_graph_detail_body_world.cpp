/*
 * Feeds the world workspace with the current bundle and turns its callbacks into detached, guarded
 * operations on this widget, with one controller shared by the canvas and the display settings.
 */
#include "features/library/presentation/library_graph_detail_body.h"

#include "app/platform/app_tasks.h"
#include "features/library/presentation/world_settings_workspace.h"

namespace inkvale {

namespace {
const QString worldWorkspaceTaskSource = QStringLiteral("graph-body-world-map");
} // namespace

// Created on first use and parented to this widget, which deletes it through Qt ownership.
WorldWorkspaceController *LibraryGraphDetailBody::worldController() {
    if (!_worldController) _worldController = new WorldWorkspaceController(this);
    return _worldController;
}

QCoro::Task<> LibraryGraphDetailBody::showWorldDisplaySettings() {
    worldController()->showDisplaySettings();
    co_return;
}

// Requires a loaded bundle, which is dereferenced without a check.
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
    // A read-only work binds none of these, so its toolbar offers nothing that writes.
    if (!_readOnly) {
        p.onEditNode = [self](const StoryGraphNode &node) {
            // Nobody awaits a detached task, so _runGuarded reports its errors to the user.
            if (self) detachTask(self, self->_runGuarded(self->_editSelectedNode(node)), worldWorkspaceTaskSource);
        };
        p.onDeleteNode = [self](const StoryGraphNode &node) {
            if (self) detachTask(self, self->_runGuarded(self->_deleteWorldRule(node)), worldWorkspaceTaskSource);
        };
        p.onAddEntry = [self](WorldEntryCategory category, const std::optional<StoryGraphNode> &parent) {
            if (self) detachTask(self, self->_runGuarded(self->_addWorldRule(category, parent)), worldWorkspaceTaskSource);
        };
        p.onReorderEntry = [self](const StoryGraphNode &node, int index) {
            if (self) detachTask(self, self->_runGuarded(self->_reorderWorldEntry(node, index)), worldWorkspaceTaskSource);
        };
    }
    // While the world is on show the existing workspace only gets new parameters, which keeps the
    // widget and its state; otherwise a new one is built and shown.
    if (_worldWorkspace && _shown == Shown::world) {
        _worldWorkspace->setParams(std::move(p));
        return;
    }
    _worldWorkspace = new WorldSettingsWorkspace(std::move(p));
    _showContent(Shown::world, _wrapInBoundary(_worldWorkspace));
}

} // namespace inkvale

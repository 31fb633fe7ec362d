/*
 * Runs the relationship graph of the detail body: it fills the workspace with the loaded bundle
 * and carries out the adds, edits, deletes and reorders asked for there. Workspace callbacks store
 * the selected node id first, and several operations then find their target through that selection
 * instead of an argument. A change goes to the repository, and on success the graph is read again
 * through _refreshGraphFutures. A new lane lasts only if its editor is saved, so that path keeps
 * its own hold on the repository and can finish after the widget is gone.
 */
#include "features/library/presentation/library_graph_detail_body.h"

#include "app/platform/app_tasks.h"
#include "features/story/data/story_repository.h"
#include "features/story/graph/story_graph_canvas.h"
#include "features/story/presentation/bond_relationship_workspace.h"
#include "features/story/presentation/rhythm_tree_workspace.h"
#include "features/story/domain/story_character_profile.h"
#include "features/story/presentation/bond_relationship_workspace.h"
#include "features/story/presentation/tree_view_preferences_store.h"
#include "features/story/presentation/tree_workspace.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QDebug>

#include <algorithm>

namespace inkvale {

namespace {
const QString bondTaskSource = QStringLiteral("graph-body-bond");
} // namespace

// Reads `*_bundle` without a check, so the bundle must be loaded before this is called.
void LibraryGraphDetailBody::_buildBondCanvas() {
    // The workspace keeps these callbacks, so they hold a guarded pointer that turns null with the
    // body, not a bare `this`.
    const QPointer<LibraryGraphDetailBody> self(this);
    BondRelationshipWorkspaceParams p;
    p.bundle = *_bundle;
    // Until the work row is read, the graph's own title stands in and the summary stays at its
    // default.
    p.workTitle = _workRow ? _workRow->title : _bundle->graph.title;
    if (_workRow) p.workSummary = _workRow->summary;
    p.controller = _bondController;
    p.readOnly = _readOnly;
    static const auto preferences = std::make_shared<const BondRelationshipViewPreferencesStore>();
    // A workspace that already exists keeps its store across rebuilds; the shared static one
    // serves only the first build.
    p.preferencesStore = _bondWorkspace ? _bondWorkspace->params().preferencesStore : preferences;
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    // Captures the repository instead of the body, so a profile can still load when the body is
    // gone.
    p.loadCharacterProfile = [repository](QString blockId) { return repository->getCharacterProfile(blockId); };
    p.onNodeSelected = [self](const BondOutlineNode &node) {
        if (self) self->_setSelectedNodeId(node.id);
    };
    // Read-only graphs leave these callbacks empty, while selecting and profile loading stay. The
    // operations behind them test _readOnly again, because the page can call them directly.
    if (!_readOnly) {
        p.onAddRelationship = [self] {
            // Detached without the body as owner, unlike the tasks below: this one must outlive
            // the body to take back a lane nobody saved.
            if (self) detachTask(self->_addBondCharacterColumnOnly(), bondTaskSource);
        };
        p.onAddEvent = [self](const BondOutlineNode &node) {
            if (!self) return;
            // Must come before the call below, which finds its lane from the selection and takes
            // no node.
            self->_setSelectedNodeId(node.id);
            detachTask(self, self->_addBondEventForSelection(), bondTaskSource);
        };
        p.onEditNode = [self](const BondOutlineNode &node) {
            if (!self) return;
            self->_setSelectedNodeId(node.id);
            // The protagonist standing in for a missing node has nothing to edit.
            if (node.graphNode) detachTask(self, self->_editSelectedNode(*node.graphNode), bondTaskSource);
        };
        p.onDeleteNode = [self](const BondOutlineNode &node) {
            if (!self) return;
            self->_setSelectedNodeId(node.id);
            detachTask(self, self->_deleteSelectedBondNode(), bondTaskSource);
        };
        p.onReorderRelationship = [self](const BondOutlineNode &node, int index) {
            if (!self) return;
            self->_setSelectedNodeId(node.id);
            detachTask(self, self->_reorderBondRelationship(node.id, index), bondTaskSource);
        };
    }
    // A workspace already on screen gets new params in place. One is built anew when none exists
    // or when other content is shown.
    if (_bondWorkspace && _shown == Shown::bond) {
        _bondWorkspace->setParams(std::move(p));
        return;
    }
    _bondWorkspace = new BondRelationshipWorkspace(std::move(p));
    _showContent(Shown::bond, _wrapInBoundary(_bondWorkspace));
}

// Collects the character blocks already in the graph, which the picker then excludes. Lanes whose
// payload is no object or has no string id add nothing, and without a bundle the set is empty.
QSet<QString> LibraryGraphDetailBody::_bondSelectedCharacterBlockIds() const {
    QSet<QString> ids;
    if (!_bundle) return ids;
    QList<StoryGraphNode> protagonists;
    for (const StoryGraphNode &node : _bundle->nodes) {
        const std::optional<Json> payload = json::tryParse(node.payloadJson);
        if (node.nodeType == QLatin1String("bond_character")) {
            if (payload && payload->is_object() && payload->contains("characterBlockId") &&
                (*payload)["characterBlockId"].is_string()) {
                ids.insert(json::readString(*payload, "characterBlockId"));
            }
        } else if (node.nodeType == QLatin1String("bond_protagonist")) {
            protagonists << node;
        }
    }
    // With protagonists at sort orders 2 and 0, the one at 0 comes first and only its character
    // counts. The stable sort lets equal orders keep their place in the bundle.
    std::stable_sort(protagonists.begin(), protagonists.end(),
                     [](const StoryGraphNode &a, const StoryGraphNode &b) { return a.sortOrder < b.sortOrder; });
    if (!protagonists.isEmpty()) {
        const std::optional<Json> payload = json::tryParse(protagonists.first().payloadJson);
        const QString id = payload && payload->is_object() ? json::readString(*payload, "characterBlockId") : QString();
        if (!TextRules::isBlank(id)) ids.insert(id);
    }
    return ids;
}

// Picks a character, stores its lane, then opens the lane's editor, which removes the lane again
// if it isn't saved. As the coroutine can outlive the body, `self` is tested after the waits
// before any member is used.
QCoro::Task<> LibraryGraphDetailBody::_addBondCharacterColumnOnly(bool limitHeight) {
    if (_readOnly) co_return;
    const QPointer<LibraryGraphDetailBody> self(this);
    // Copied into the coroutine, so the callable stays alive while the picker is open even if the
    // member is replaced or the body goes.
    const auto pick = characterPicker;
    const QSet<QString> excluded = _bondSelectedCharacterBlockIds();
    const std::optional<QStringList> chosen = co_await pick(this, excluded, limitHeight);
    if (!self || !chosen || chosen->isEmpty()) co_return;
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    // One lane per run: if A and B are ticked, only A is added.
    const QString characterId = chosen->first();
    const QString graphId = _params.graphId;
    const QString workId = _params.workId;
    std::optional<StoryGraphNode> lane;
    try {
        const QString origin = QStringLiteral("manual");
        lane = co_await repository->addBondCharacterColumn(characterId, graphId, workId, origin);
    } catch (const StateError &error) {
        if (self) self->_showStateError(error);
        co_return;
    }
    // Closed before the lane's editor could open: nobody will save it, so take it back.
    if (self) {
        self->_setSelectedNodeId(lane->id);
        try {
            co_await self->_refreshGraphFutures();
        } catch (const OwnerGone &) {
            // The body went during the refresh: the lane is taken back below.
        }
    }
    if (!self) {
        co_await repository->deleteBondCharacterColumn(lane->id);
        co_return;
    }
    co_await self->_openBondRelationshipEdit(*lane, true);
}

// Adds an event when a lane is selected and a new lane otherwise. A selected event also leads to
// the character picker here, unlike in _addBondEventForSelection.
UiTask<> LibraryGraphDetailBody::_addBondNode() {
    if (_readOnly || !_bundle) co_return;
    const std::optional<StoryGraphNode> selected = _findSelectedNode();
    if (!selected || selected->nodeType != QLatin1String("bond_character")) {
        co_await _addBondCharacterColumnOnly(false);
        co_return;
    }
    co_await _addBondEventToLane(selected->id);
}

// A selected lane takes the event itself; a selected event passes it to its own lane. With an
// event whose characterGraphNodeId is "lane-7", the new one goes to lane-7. A protagonist yields
// no lane, so the hint shows.
UiTask<> LibraryGraphDetailBody::_addBondEventForSelection() {
    if (_readOnly || !_bundle) co_return;
    const std::optional<StoryGraphNode> selected = _findSelectedNode();
    if (!selected) {
        _showSelectNodeHint();
        co_return;
    }
    QString laneId;
    if (selected->nodeType == QLatin1String("bond_character")) {
        laneId = selected->id;
    } else if (selected->nodeType == QLatin1String("bond_event")) {
        const std::optional<Json> payload = json::tryParse(selected->payloadJson);
        if (payload && payload->is_object()) laneId = json::readString(*payload, "characterGraphNodeId");
    }
    if (laneId.isEmpty()) {
        _showSelectNodeHint();
        co_return;
    }
    co_await _addBondEventToLane(laneId);
}

// Relies on its callers for the read-only check. The event is stored before its inspector opens
// and, unlike a new lane, stays when the inspector closes without saving.
UiTask<> LibraryGraphDetailBody::_addBondEventToLane(QString laneId) {
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    const QString graphId = _params.graphId;
    const QString workId = _params.workId;
    std::optional<StoryGraphNode> event;
    try {
        const QString origin = QStringLiteral("manual");
        const QString title = appText(MessageKeys::bondNewEventTitle);
        event = co_await repository->addBondEventNode(laneId, graphId, workId, origin, title);
    } catch (const StateError &error) {
        _showStateError(error);
        co_return;
    }
    _setSelectedNodeId(event->id);
    co_await _refreshGraphFutures();
    co_await _openBondEventInspector(*event);
}

UiTask<> LibraryGraphDetailBody::_openBondEventInspector(StoryGraphNode event) {
    if (_readOnly) co_return;
    const QPointer<LibraryGraphDetailBody> self(this);
    const std::function<void()> onSaved = [self] {
        if (self) detachTask(self, self->_refreshGraphFutures(), bondTaskSource);
    };
    const auto open = eventInspector;
    co_await open(this, std::move(event), onSaved);
}

// A save refreshes the graph. Otherwise the lane is left alone, unless deleteWhenCancelled marks
// it as newly added and it is deleted.
QCoro::Task<> LibraryGraphDetailBody::_openBondRelationshipEdit(StoryGraphNode lane, bool deleteWhenCancelled) {
    if (_readOnly) co_return;
    const QPointer<LibraryGraphDetailBody> self(this);
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    const auto open = relationshipEditor;
    // Copied first, because `lane` is moved into the editor and its id is needed afterwards for
    // the deletion.
    const QString laneId = lane.id;
    const bool saved = co_await open(this, std::move(lane));
    if (saved) {
        if (self) {
            try {
                co_await self->_refreshGraphFutures();
            } catch (const OwnerGone &) {
                // Saved; the body went during the refresh.
            }
        }
        co_return;
    }
    if (!deleteWhenCancelled) co_return;
    // Taken back even when the body closed meanwhile: nobody saved the new lane.
    co_await repository->deleteBondCharacterColumn(laneId);
    if (!self) co_return;
    try {
        co_await self->_refreshGraphFutures();
    } catch (const OwnerGone &) {
        // Taken back; the body went during the refresh.
    }
}

UiTask<> LibraryGraphDetailBody::_deleteSelectedBondNode() {
    if (_readOnly) co_return;
    if (!isBondGraph() || !_selectedNodeId || !_bundle) {
        _showSelectNodeHint();
        co_return;
    }
    const std::optional<StoryGraphNode> node = _findSelectedNode();
    // The protagonist can't be deleted, and an id no longer in the bundle has no node; both end
    // without a message.
    if (!node || node->nodeType == QLatin1String("bond_protagonist")) co_return;
    const bool lane = node->nodeType == QLatin1String("bond_character");
    SharedConfirmSheet sheet;
    // The same two titles in every language.
    sheet.title = appText(lane ? QStringLiteral("bondPageDeleteLane") : QStringLiteral("bondPageDeleteEvent"));
    sheet.body = appText(QStringLiteral("designGraphDeleteDialogBody"), {{QStringLiteral("title"), node->label}});
    sheet.cancelText = appText(QStringLiteral("cancel"));
    sheet.confirmText = appText(QStringLiteral("designGraphDeleteConfirm"));
    sheet.objectPrefix = QStringLiteral("bond-delete-node");
    sheet.confirmName = QStringLiteral("delete");
    sheet.cancelIsDefault = true;
    const auto ask = confirm;
    const bool yes = co_await ask(this, std::move(sheet));
    if (!yes) co_return;
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    // Lanes and events have separate repository calls, so the node type read before the question
    // decides which one runs. Errors aren't caught here and reach whoever awaits the task.
    if (lane) co_await repository->deleteBondCharacterColumn(node->id);
    else co_await repository->deleteGraphNode(node->id);
    // The selection may have moved while the question was open; it is cleared only if it still
    // names the deleted node.
    if (_selectedNodeId == node->id) _setSelectedNodeId(std::nullopt);
    _showMessage(appText(QStringLiteral("designGraphDeletedSnackBar"), {{QStringLiteral("title"), node->label}}));
    co_await _refreshGraphFutures();
}

// The index goes to the repository unchecked. If that refuses with a StateError, its message is
// shown and the refresh is skipped, since nothing new needs reading.
UiTask<> LibraryGraphDetailBody::_reorderBondRelationship(QString laneId, int index) {
    if (_readOnly) co_return;
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    try {
        co_await repository->reorderBondRelation(laneId, index);
    } catch (const StateError &error) {
        _showMessage(error.message());
        co_return;
    }
    co_await _refreshGraphFutures();
}

} // namespace inkvale

/*
 * Connects the relationship graph to the design-graph body: it turns the body's bundle and
 * selection into workspace parameters and toolbar flags, and carries out the edits asked for. A
 * node callback first moves the body's selection to that node, then starts a coroutine that writes
 * through the repository and has the body read its graph again. The bundle, the selection, the
 * read-only flag and the dialogs stay in the body, so several edits depend on the selection being
 * set before they start. Work that may outlive the body holds its own repository pointer and
 * checks a guarded pointer after waiting.
 */
#include "features/library/presentation/library_bond_graph_body.h"

#include "app/platform/app_tasks.h"
#include "features/story/data/story_repository.h"
#include "features/story/graph/story_graph_canvas.h"
#include "features/story/presentation/bond_relationship_workspace.h"
#include "features/story/domain/story_character_profile.h"
#include "features/story/presentation/tree_view_preferences_store.h"
#include "features/story/presentation/tree_workspace.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QDebug>

#include <algorithm>

namespace inkvale {

// The body is held by reference, so it must outlive this object. The controller is made once and
// handed to each workspace that build() creates, so replacing the workspace does not replace the
// controller.
LibraryBondGraphBody::LibraryBondGraphBody(LibraryGraphDetailBody &body)
    : _body(body), _controller(new BondRelationshipWorkspaceController(&body)) {}

LibraryBondGraphBody::~LibraryBondGraphBody() = default;

// The flags follow the order in which BondToolbarState declares them. The protagonist turns on the
// first and third, a lane or an event turns on all four, and any other case, including no
// selection, gives the default state.
BondToolbarState LibraryBondGraphBody::toolbarState() const {
    if (!_body.isBondGraph()) return {};
    const std::optional<StoryGraphNode> node = _body._findSelectedNode();
    if (!node) return {};
    if (node->nodeType == QLatin1String("bond_protagonist")) return {true, false, true, false};
    if (node->nodeType == QLatin1String("bond_character") || node->nodeType == QLatin1String("bond_event")) {
        return {true, true, true, true};
    }
    return {};
}

// Announces changes only: going from a lane to one of its events gives the same four flags, so
// nothing is sent. The new state is stored before the callback runs, so a callback that leads back
// here finds both states equal and stops.
void LibraryBondGraphBody::selectionChanged() {
    const BondToolbarState state = toolbarState();
    if (state == _lastToolbarState) return;
    _lastToolbarState = state;
    if (_body._params.onBondToolbarStateChanged) _body._params.onBondToolbarStateChanged(state);
}

// The bundle must be loaded before this is called, because it is dereferenced straight away. The
// work row may be missing; the graph's own title then stands in and the summary stays unset.
void LibraryBondGraphBody::build() {
    // The callbacks below are kept by the workspace and may run later than this call, so they
    // capture guarded pointers and do nothing once the body or this object has gone.
    const QPointer<LibraryGraphDetailBody> body(&_body);
    const QPointer<LibraryBondGraphBody> self(this);
    const std::optional<StoryGraphBundle> &bundle = _body._bundle;
    const std::optional<StoryWork> &work = _body._workRow;
    BondRelationshipWorkspaceParams p;
    p.bundle = *bundle;
    p.workTitle = work ? work->title : bundle->graph.title;
    if (work) p.workSummary = work->summary;
    p.controller = _controller;
    p.readOnly = _body._readOnly;
    // One store shared by all bodies of the process. A workspace that already exists keeps the
    // store it was given, so a rebuild does not change it underway.
    static const auto preferences = std::make_shared<const BondRelationshipViewPreferencesStore>();
    p.preferencesStore = _workspace ? _workspace->params().preferencesStore : preferences;
    const std::shared_ptr<StoryRepository> repository = _body._params.repository;
    // Captures the repository itself and not the body, so a profile can still be read without
    // asking whether the body is there.
    p.loadCharacterProfile = [repository](QString blockId) { return repository->getCharacterProfile(blockId); };
    p.onNodeSelected = [body](const BondOutlineNode &node) {
        if (body) body->_setSelectedNodeId(node.id);
    };
    // In read-only mode the editing callbacks stay unset. The coroutines test the flag again,
    // since they can also be called directly.
    if (!_body._readOnly) {
        // Detached without an owner, unlike the calls below: this flow has to go on after the body
        // closes so that it can take an unsaved lane back.
        p.onAddRelationship = [self] {
            if (self) detachTask(self->addCharacterColumnOnly(), QStringLiteral("graph-body-bond"));
        };
        // The selection moves first because addEventForSelection() works out the lane from the
        // selected node, not from an argument.
        p.onAddEvent = [self, body](const BondOutlineNode &node) {
            if (!self || !body) return;
            body->_setSelectedNodeId(node.id);
            detachTask(self, self->addEventForSelection(), QStringLiteral("graph-body-bond"));
        };
        p.onEditNode = [body](const BondOutlineNode &node) {
            if (!body) return;
            body->_setSelectedNodeId(node.id);
            // The protagonist standing in for a missing node has nothing to edit.
            if (node.graphNode) detachTask(body, body->_editSelectedNode(*node.graphNode), QStringLiteral("graph-body-bond"));
        };
        // deleteSelected() likewise takes its target from the selection, so the node has to be
        // selected before the task starts.
        p.onDeleteNode = [self, body](const BondOutlineNode &node) {
            if (!self || !body) return;
            body->_setSelectedNodeId(node.id);
            detachTask(self, self->deleteSelected(), QStringLiteral("graph-body-bond"));
        };
        p.onReorderRelationship = [self, body](const BondOutlineNode &node, int index) {
            if (!self || !body) return;
            body->_setSelectedNodeId(node.id);
            detachTask(self, self->reorderRelationship(node.id, index), QStringLiteral("graph-body-bond"));
        };
    }
    // Both tests are needed: the workspace may still exist while the body shows other content.
    // When it is the content on screen it only gets new parameters, and no new widget is built.
    if (_workspace && _body._shown == LibraryGraphDetailBody::Shown::bond) {
        _workspace->setParams(std::move(p));
        return;
    }
    _workspace = new BondRelationshipWorkspace(std::move(p));
    _body._showContent(LibraryGraphDetailBody::Shown::bond, _body._wrapInBoundary(_workspace));
}

// Gives the picker the characters it must leave out. Every lane counts, but of the protagonist
// nodes only the one with the lowest sort order does; without a bundle the set is empty.
QSet<QString> LibraryBondGraphBody::selectedCharacterBlockIds() const {
    QSet<QString> ids;
    const std::optional<StoryGraphBundle> &bundle = _body._bundle;
    if (!bundle) return ids;
    QList<StoryGraphNode> protagonists;
    for (const StoryGraphNode &node : bundle->nodes) {
        const std::optional<Json> payload = json::tryParse(node.payloadJson);
        if (node.nodeType == QLatin1String("bond_character")) {
            // The payload is stored text, so it may fail to parse, may not be an object or may
            // hold another type under this key. Such a lane is passed over and the rest are still
            // read.
            if (payload && payload->is_object() && payload->contains("characterBlockId") &&
                (*payload)["characterBlockId"].is_string()) {
                ids.insert(json::readString(*payload, "characterBlockId"));
            }
        } else if (node.nodeType == QLatin1String("bond_protagonist")) {
            protagonists << node;
        }
    }
    // Stable, so equal sort orders keep the bundle's order: with orders 2, 1, 1 the first of the
    // two nodes holding 1 is taken.
    std::stable_sort(protagonists.begin(), protagonists.end(),
                     [](const StoryGraphNode &a, const StoryGraphNode &b) { return a.sortOrder < b.sortOrder; });
    if (!protagonists.isEmpty()) {
        const std::optional<Json> payload = json::tryParse(protagonists.first().payloadJson);
        const QString id = payload && payload->is_object() ? json::readString(*payload, "characterBlockId") : QString();
        if (!TextRules::isBlank(id)) ids.insert(id);
    }
    return ids;
}

// A plain task, not an owner-bound one: it keeps running when the body goes, and so has to test
// the guarded pointer after each wait before touching members.
QCoro::Task<> LibraryBondGraphBody::addCharacterColumnOnly(bool limitHeight) {
    if (_body._readOnly) co_return;
    const QPointer<LibraryBondGraphBody> self(this);
    // The picker is copied into the coroutine, so the callable being awaited lives as long as the
    // wait, even if the body is destroyed meanwhile.
    const auto pick = _body.characterPicker;
    const QSet<QString> excluded = selectedCharacterBlockIds();
    const std::optional<QStringList> chosen = co_await pick(&_body, excluded, limitHeight);
    // Nothing has been written so far, so a closed body, a dismissed picker or an empty choice can
    // simply end here.
    if (!self || !chosen || chosen->isEmpty()) co_return;
    const std::shared_ptr<StoryRepository> repository = _body._params.repository;
    // Only the first picked character gets a lane; further ones in the list are ignored.
    const QString characterId = chosen->first();
    const QString graphId = _body._params.graphId;
    const QString workId = _body._params.workId;
    std::optional<StoryGraphNode> lane;
    try {
        const QString origin = QStringLiteral("manual");
        lane = co_await repository->addBondCharacterColumn(characterId, graphId, workId, origin);
    } catch (const StateError &error) {
        if (self) self->_body._showStateError(error);
        co_return;
    }
    // Closed before the lane's editor could open: nobody will save it, so take it back.
    if (self) {
        self->_body._setSelectedNodeId(lane->id);
        try {
            co_await self->_body._refreshGraphFutures();
        } catch (const OwnerGone &) {
            // The body went during the refresh: the lane is taken back below.
        }
    }
    // Tested afresh and not as an else branch, because the body may have gone before the block
    // above or during its refresh. In both cases the stored lane would be left without an editor.
    if (!self) {
        co_await repository->deleteBondCharacterColumn(lane->id);
        co_return;
    }
    // The true makes a cancelled editor delete the lane that was just stored.
    co_await self->openRelationshipEdit(*lane, true);
}

// The selection decides what is added: a selected lane gets an event, while a protagonist, an
// event or no selection leads to a new lane, picked without the height limit.
UiTask<> LibraryBondGraphBody::addNode() {
    if (_body._readOnly || !_body._bundle) co_return;
    const std::optional<StoryGraphNode> selected = _body._findSelectedNode();
    if (!selected || selected->nodeType != QLatin1String("bond_character")) {
        co_await addCharacterColumnOnly(false);
        co_return;
    }
    co_await _addEventToLane(selected->id);
}

// Finds the lane from the selection: a lane stands for itself, an event names its lane in its
// payload under characterGraphNodeId. If neither gives an id, the hint is shown and nothing is
// written.
UiTask<> LibraryBondGraphBody::addEventForSelection() {
    if (_body._readOnly || !_body._bundle) co_return;
    const std::optional<StoryGraphNode> selected = _body._findSelectedNode();
    if (!selected) {
        _body._showSelectNodeHint();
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
        _body._showSelectNodeHint();
        co_return;
    }
    co_await _addEventToLane(laneId);
}

// The event is stored with a default title before its inspector opens. Unlike a new lane it stays
// when the inspector is closed without saving, as nothing here deletes it again.
UiTask<> LibraryBondGraphBody::_addEventToLane(QString laneId) {
    const std::shared_ptr<StoryRepository> repository = _body._params.repository;
    const QString graphId = _body._params.graphId;
    const QString workId = _body._params.workId;
    std::optional<StoryGraphNode> event;
    try {
        const QString origin = QStringLiteral("manual");
        const QString title = appText(MessageKeys::bondNewEventTitle);
        event = co_await repository->addBondEventNode(laneId, graphId, workId, origin, title);
    } catch (const StateError &error) {
        _body._showStateError(error);
        co_return;
    }
    _body._setSelectedNodeId(event->id);
    UiTask<> refreshing = _body._refreshGraphFutures();
    co_await std::move(refreshing);
    co_await openEventInspector(*event);
}

UiTask<> LibraryBondGraphBody::openEventInspector(StoryGraphNode event) {
    if (_body._readOnly) co_return;
    const QPointer<LibraryGraphDetailBody> body(&_body);
    // Runs when the inspector reports a save, which may be after the body has closed; the guarded
    // pointer then turns it into nothing.
    const std::function<void()> onSaved = [body] {
        if (body) detachTask(body, body->_refreshGraphFutures(), QStringLiteral("graph-body-bond"));
    };
    const auto open = _body.eventInspector;
    co_await open(&_body, std::move(event), onSaved);
}

QCoro::Task<> LibraryBondGraphBody::openRelationshipEdit(StoryGraphNode lane, bool deleteWhenCancelled) {
    if (_body._readOnly) co_return;
    const QPointer<LibraryBondGraphBody> self(this);
    const std::shared_ptr<StoryRepository> repository = _body._params.repository;
    const auto open = _body.relationshipEditor;
    // The id is copied first because the lane is moved into the editor on the next line, while the
    // deletion further down still needs it.
    const QString laneId = lane.id;
    const bool saved = co_await open(&_body, std::move(lane));
    if (saved) {
        if (self) {
            try {
                co_await self->_body._refreshGraphFutures();
            } catch (const OwnerGone &) {
                // Saved; the body went during the refresh.
            }
        }
        co_return;
    }
    // An existing lane whose editor is cancelled stays as it was; only a lane made for this editor
    // goes on to the deletion.
    if (!deleteWhenCancelled) co_return;
    // Taken back even when the body closed meanwhile: nobody saved the new lane.
    co_await repository->deleteBondCharacterColumn(laneId);
    if (!self) co_return;
    try {
        co_await self->_body._refreshGraphFutures();
    } catch (const OwnerGone &) {
        // Taken back; the body went during the refresh.
    }
}

UiTask<> LibraryBondGraphBody::deleteSelected() {
    if (_body._readOnly) co_return;
    if (!_body.isBondGraph() || !_body._selectedNodeId || !_body._bundle) {
        _body._showSelectNodeHint();
        co_return;
    }
    // A copy of the node, taken before the question is asked. What gets deleted is the node named
    // in the dialog, even if the selection moves while the dialog is open.
    const std::optional<StoryGraphNode> node = _body._findSelectedNode();
    // The protagonist cannot be deleted, and the request ends without a message.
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
    const auto ask = _body.confirm;
    const bool yes = co_await ask(&_body, std::move(sheet));
    if (!yes) co_return;
    const std::shared_ptr<StoryRepository> repository = _body._params.repository;
    // A lane goes through its own repository call, while an event is deleted as a single graph
    // node.
    if (lane) co_await repository->deleteBondCharacterColumn(node->id);
    else co_await repository->deleteGraphNode(node->id);
    // Cleared only if it still points to the deleted node, so another node selected during the
    // wait stays selected.
    if (_body._selectedNodeId == node->id) _body._setSelectedNodeId(std::nullopt);
    _body._showMessage(appText(QStringLiteral("designGraphDeletedSnackBar"), {{QStringLiteral("title"), node->label}}));
    UiTask<> refreshing = _body._refreshGraphFutures();
    co_await std::move(refreshing);
}

// A refused move shows the error's own message and skips the refresh, since the stored order has
// not been changed by it.
UiTask<> LibraryBondGraphBody::reorderRelationship(QString laneId, int index) {
    if (_body._readOnly) co_return;
    const std::shared_ptr<StoryRepository> repository = _body._params.repository;
    try {
        co_await repository->reorderBondRelation(laneId, index);
    } catch (const StateError &error) {
        _body._showMessage(error.message());
        co_return;
    }
    UiTask<> refreshing = _body._refreshGraphFutures();
    co_await std::move(refreshing);
}

} // namespace inkvale

/*
 * Puts the bond graph workspace into a widget for tests and answers its callbacks with repository
 * calls and sheets. A callback that changes data starts a detached coroutine, which writes through
 * the repository, and _refreshAfter() then reads the graph again and gives the workspace new
 * parameters. Names of ended actions are collected by _finish(), so there is a trace of coroutines
 * that no caller awaits. The host may be destroyed while a coroutine is suspended, so the
 * coroutines hold a QPointer to it and check that before they touch the host again.
 */
#include "bond_graph_page_host.h"

#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "features/story/graph/bond_event_inspector_sheet.h"
#include "features/story/graph/character_multi_picker_sheet.h"
#include "features/story/presentation/bond_relationship_inspector_sheet.h"
#include "l10n/localization_runtime.h"
#include "shared/data/json_support.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QVBoxLayout>

#include "test_support.h"

namespace inkvale::test {

namespace {

const QString hostSource = QStringLiteral("bond-graph-page-host");

// Text that does not parse and JSON that is not an object both become an empty object, so callers
// can look up keys without checking first.
Json hostPayloadOf(const StoryGraphNode &node) {
    std::optional<Json> parsed = json::tryParse(node.payloadJson);
    return parsed && parsed->is_object() ? std::move(*parsed) : Json::object();
}

// A missing key and a value that is not a string both read as an empty string, so a number under
// the key counts as not set.
QString hostPayloadText(const Json &payload, const char *key) {
    const auto found = payload.find(key);
    return found != payload.end() && found->is_string() ? json::toQString(found->get<std::string>()) : QString();
}

} // namespace

BondGraphPageHost::BondGraphPageHost(std::shared_ptr<StoryRepository> repository, StoryWork work, QString graphId,
                                     std::shared_ptr<const BondRelationshipViewPreferencesStore> store, bool readOnly,
                                     QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _work(std::move(work)), _graphId(std::move(graphId)),
      _store(std::move(store)), _readOnly(readOnly) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Blocks until the graph is read, because the workspace takes its parameters in its
    // constructor.
    StoryGraphBundle bundle = blockingWait(_repository->getGraphBundle(_graphId));
    _workspace = new BondRelationshipWorkspace(_params(std::move(bundle)), this);
    column->addWidget(_workspace);
}

// Also replaces _bundle, so that _characterBlockIdsInGraph() later looks at the same nodes that
// the workspace was given.
BondRelationshipWorkspaceParams BondGraphPageHost::_params(StoryGraphBundle bundle) {
    _bundle = std::move(bundle);
    BondRelationshipWorkspaceParams p;
    p.bundle = _bundle;
    p.workTitle = _work.title;
    p.workSummary = _work.summary;
    p.controller = &_controller;
    p.preferencesStore = _store;
    p.readOnly = _readOnly;
    // The callbacks hold this pointer and not a bare this, so a call that comes after the host is
    // gone does nothing.
    const QPointer<BondGraphPageHost> self(this);
    p.onNodeSelected = [self](const BondOutlineNode &node) {
        if (self) self->_selectedNodeId = node.id;
    };
    p.onAddRelationship = [self] {
        if (self) detachTask(self->_addRelationship(), hostSource);
    };
    p.onAddEvent = [self](const BondOutlineNode &node) {
        if (self) detachTask(self->_addEvent(node), hostSource);
    };
    p.onEditNode = [self](const BondOutlineNode &node) {
        if (self) detachTask(self->_editNode(node), hostSource);
    };
    p.onDeleteNode = [self](const BondOutlineNode &node) {
        if (self) detachTask(self->_deleteNode(node), hostSource);
    };
    p.onReorderRelationship = [self](const BondOutlineNode &node, int index) {
        if (self) detachTask(self->_reorderRelationship(node, index), hostSource);
    };
    // Loading a profile needs the repository alone, so the callback shares ownership of it and
    // does not depend on the host.
    const std::shared_ptr<StoryRepository> repository = _repository;
    p.loadCharacterProfile = [repository](QString blockId) -> QCoro::Task<std::optional<StoryCharacterProfile>> {
        co_return co_await repository->getCharacterProfile(blockId);
    };
    return p;
}

// Waits until the workspace has its new parameters, for callers that are not coroutines.
void BondGraphPageHost::refresh() { blockingWait(_refreshAfter()); }

QCoro::Task<> BondGraphPageHost::_refreshAfter() {
    const QPointer<BondGraphPageHost> self(this);
    StoryGraphBundle bundle = co_await _repository->getGraphBundle(_graphId);
    // The host is checked first, since _workspace can be read only while the host exists.
    if (!self || !self->_workspace) co_return;
    self->_workspace->setParams(self->_params(std::move(bundle)));
}

void BondGraphPageHost::_finish(const QString &name) {
    _finished << name;
}

// Gives the characters that the picker must leave out: those of the lanes and that of one
// protagonist. With several protagonists the lowest sort order wins, and the first in the list on
// a tie: of the orders 2, 0, 0 the second node is taken.
QSet<QString> BondGraphPageHost::_characterBlockIdsInGraph() const {
    QSet<QString> ids;
    std::optional<StoryGraphNode> protagonist;
    for (const StoryGraphNode &node : _bundle.nodes) {
        if (node.nodeType == QLatin1String("bond_character")) {
            const Json payload = hostPayloadOf(node);
            if (const auto found = payload.find("characterBlockId"); found != payload.end() && found->is_string()) {
                ids.insert(json::toQString(found->get<std::string>()));
            }
        } else if (node.nodeType == QLatin1String("bond_protagonist") &&
                   (!protagonist || node.sortOrder < protagonist->sortOrder)) {
            protagonist = node;
        }
    }
    if (protagonist) {
        // A protagonist's id is trimmed and dropped if blank, while the ids of lanes go in as they
        // are stored.
        const QString id = TextRules::trim(hostPayloadText(hostPayloadOf(*protagonist), "characterBlockId"));
        if (!id.isEmpty()) ids.insert(id);
    }
    return ids;
}

// Picks a character, adds its lane, and opens the relationship sheet on the new lane. The lane is
// already stored by then, so giving up in that sheet has to delete it again.
QCoro::Task<> BondGraphPageHost::_addRelationship() {
    const QPointer<BondGraphPageHost> self(this);
    AppSheetConfig config;
    config.showHeader = false;
    config.contentKey = QStringLiteral("character-multi-picker-surface");
    // One fraction serves as both upper and lower limit, so the sheet keeps its height whatever
    // its content needs.
    const double fraction = appSheetContentHeightFraction(this);
    config.maxHeightFraction = fraction;
    config.minHeightFraction = fraction;
    const std::shared_ptr<StoryRepository> repository = _repository;
    const QString workId = _work.id;
    // Worked out before the sheet opens and copied into the builder, which therefore does not
    // reach back into the host.
    const QSet<QString> excluded = _characterBlockIdsInGraph();
    AppSheet::Builder builder = [repository, workId, excluded](AppSheetFrame &) -> QWidget * {
        return new CharacterMultiPickerSheet(repository, workId, {}, StoryCharacterReferenceScope::core, excluded, 1, {});
    };
    QCoro::Task<std::optional<QVariant>> shown = AppSheet::show(this, std::move(config), std::move(builder));
    const std::optional<QVariant> picked = co_await std::move(shown);
    if (!self) co_return;
    // A dismissed sheet and an empty choice both become an empty list, and the action is still
    // recorded as ended.
    const QStringList chosen = picked ? picked->toStringList() : QStringList();
    if (chosen.isEmpty()) {
        self->_finish(QStringLiteral("addRelationship"));
        co_return;
    }
    std::optional<StoryGraphNode> lane;
    const QString characterBlockId = chosen.first();
    const QString graphId = self->_graphId;
    // When the repository refuses, lane stays empty and its message is shown, or a general one if
    // it is empty. The code then skips to the last step.
    try {
        lane = co_await repository->addBondCharacterColumn(characterBlockId, graphId, workId);
    } catch (const StateError &error) {
        if (self) AppSnackBar::show(self, error.message().isEmpty() ? appText(QStringLiteral("communityRetryTitle")) : error.message());
    }
    if (!self) co_return;
    if (lane) {
        self->_selectedNodeId = lane->id;
        // The refresh comes before the sheet, so the workspace already has the new lane while its
        // relationship is edited.
        co_await self->_refreshAfter();
        if (!self) co_return;
        const StoryGraphNode added = *lane;
        co_await self->_editRelationship(added, true);
        if (!self) co_return;
    }
    self->_finish(QStringLiteral("addRelationship"));
}

// From a relationship the event goes into that lane, and from an event into the lane named in its
// payload. A protagonist, or an event without that id, leaves laneId empty and gets a message.
QCoro::Task<> BondGraphPageHost::_addEvent(BondOutlineNode node) {
    const QPointer<BondGraphPageHost> self(this);
    QString laneId;
    if (node.level == BondOutlineLevel::relationship) laneId = node.id;
    else if (node.level == BondOutlineLevel::event && node.graphNode) {
        laneId = TextRules::trim(hostPayloadText(hostPayloadOf(*node.graphNode), "characterGraphNodeId"));
    }
    if (laneId.isEmpty()) {
        AppSnackBar::show(this, appText(QStringLiteral("designGraphSelectNodeFirst")));
        _finish(QStringLiteral("addEvent"));
        co_return;
    }
    const std::shared_ptr<StoryRepository> repository = _repository;
    const QString graphId = _graphId;
    const QString workId = _work.id;
    // The event is stored before its sheet opens, and this method does not delete it if the sheet
    // is closed without saving, unlike a new relationship.
    const StoryGraphNode event = co_await repository->addBondEventNode(laneId, graphId, workId);
    if (!self) co_return;
    self->_selectedNodeId = event.id;
    co_await self->_refreshAfter();
    if (!self) co_return;
    // Refreshes on the save itself, without waiting for the sheet to close.
    const std::function<void()> onSaved = [self] {
        if (self) detachTask(self->_refreshAfter(), hostSource);
    };
    QWidget *context = self.data();
    co_await showBondEventInspectorSheet(context, repository, event, onSaved);
    if (!self) co_return;
    self->_finish(QStringLiteral("addEvent"));
}

QCoro::Task<> BondGraphPageHost::_editNode(BondOutlineNode node) {
    const QPointer<BondGraphPageHost> self(this);
    _selectedNodeId = node.id;
    // A protagonist drawn without a stored node has nothing to edit.
    if (!node.graphNode) co_return;
    // Copied, so the sheet works on the node as it was when the edit began.
    const StoryGraphNode stored = *node.graphNode;
    if (node.level == BondOutlineLevel::relationship) {
        co_await _editRelationship(stored, false);
    } else if (node.level == BondOutlineLevel::event) {
        const std::function<void()> onSaved = [self] {
            if (self) detachTask(self->_refreshAfter(), hostSource);
        };
        const std::shared_ptr<StoryRepository> repository = _repository;
        co_await showBondEventInspectorSheet(this, repository, stored, onSaved);
    }
    // Reached for a stored protagonist too, which opens no sheet but is recorded as an edit.
    if (self) self->_finish(QStringLiteral("edit"));
}

QCoro::Task<> BondGraphPageHost::_editRelationship(StoryGraphNode lane, bool deleteWhenCancelled) {
    const QPointer<BondGraphPageHost> self(this);
    const Json payload = hostPayloadOf(lane);
    const std::shared_ptr<StoryRepository> repository = _repository;
    const QString currentState = hostPayloadText(payload, "currentState");
    const QString summary = hostPayloadText(payload, "relationshipSummary");
    const QString type = hostPayloadText(payload, "relationshipType");
    const QString laneId = lane.id;
    const std::optional<bool> saved =
        co_await showBondRelationshipInspectorSheet(this, currentState, summary, type, laneId, repository);
    if (!self) co_return;
    // An empty optional does not equal true, so a sheet closed without an answer is treated like
    // one that answered false.
    if (saved == true) {
        co_await self->_refreshAfter();
        co_return;
    }
    // True for a lane that was just added, which is then removed again. An existing lane stays as
    // it was.
    if (!deleteWhenCancelled) co_return;
    co_await repository->deleteBondCharacterColumn(laneId);
    if (self) co_await self->_refreshAfter();
}

QCoro::Task<> BondGraphPageHost::_deleteNode(BondOutlineNode node) {
    const QPointer<BondGraphPageHost> self(this);
    _selectedNodeId = node.id;
    // Evaluated from left to right, so confirmDelete is asked only about nodes that can be
    // deleted. A refusal is recorded as delete as well, so that name alone does not prove that
    // something was removed.
    if (!node.graphNode || node.level == BondOutlineLevel::protagonist || !confirmDelete(node)) {
        _finish(QStringLiteral("delete"));
        co_return;
    }
    const std::shared_ptr<StoryRepository> repository = _repository;
    const QString nodeId = node.id;
    // A relationship is deleted as a column, and an event as a single node.
    if (node.level == BondOutlineLevel::relationship) co_await repository->deleteBondCharacterColumn(nodeId);
    else co_await repository->deleteGraphNode(nodeId);
    if (!self) co_return;
    // The selection may have moved while the delete was running, so it is cleared only if it still
    // points at the deleted node.
    if (self->_selectedNodeId == node.id) self->_selectedNodeId.reset();
    co_await self->_refreshAfter();
    if (!self) co_return;
    // The node was passed by value and lives in the coroutine's frame, so its label can still be
    // read after the row is gone and the bundle has been replaced.
    AppSnackBar::show(self, appText(QStringLiteral("designGraphDeletedSnackBar"),
                                    {{QStringLiteral("title"), node.graphNode->label}}));
    self->_finish(QStringLiteral("delete"));
}

QCoro::Task<> BondGraphPageHost::_reorderRelationship(BondOutlineNode node, int targetIndex) {
    const QPointer<BondGraphPageHost> self(this);
    _selectedNodeId = node.id;
    const std::shared_ptr<StoryRepository> repository = _repository;
    const QString laneId = node.id;
    const qint64 index = targetIndex;
    // A refusal shows the message and records the action without a refresh, since the workspace
    // still has the order from before.
    try {
        co_await repository->reorderBondRelation(laneId, index);
    } catch (const StateError &error) {
        if (self) {
            AppSnackBar::show(self, error.message());
            self->_finish(QStringLiteral("reorder"));
        }
        co_return;
    }
    if (!self) co_return;
    co_await self->_refreshAfter();
    if (self) self->_finish(QStringLiteral("reorder"));
}

} // namespace inkvale::test

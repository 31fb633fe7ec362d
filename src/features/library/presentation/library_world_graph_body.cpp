/*
 * Builds the world, power and faction canvases for a LibraryGraphDetailBody and runs the add,
 * edit, delete and reorder flows started from them. The bundle, selection, read-only flag,
 * repository and sheet openers all live in the body; this class holds a reference to it plus the
 * view and controller pointers. A canvas callback starts a coroutine through the body's
 * _runGuarded and detachTask; the coroutine asks the user through a form, sheet or confirmation,
 * writes to the repository, then has the body reload through _refreshGraphFutures. Flows that can
 * write stop early when the body is read-only, either in their own first line or in the helper
 * they delegate to.
 */
#include "features/library/presentation/library_world_graph_body.h"

#include "features/library/presentation/world_settings_workspace.h"

#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "features/library/presentation/design_faction_graph_view.h"
#include "features/library/presentation/design_power_graph_view.h"
#include "features/library/presentation/world_entry_form_sheet.h"
#include "features/story/data/story_repository.h"
#include "features/story/graph/faction_create_sheet.h"
#include "features/story/graph/faction_inspector_sheet.h"
#include "features/story/graph/power_stage_inspector_sheet.h"
#include "features/story/graph/story_graph_sheet_support.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QDebug>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

constexpr QLatin1StringView worldTaskSource("graph-body-world");

// The inspectors have no header of their own: the sheet's names them and holds the close control.
AppSheetConfig inspectorSheetConfig(const QString &contentKey, const QString &titleKey) {
    AppSheetConfig config;
    config.title = appText(titleKey);
    config.maxWidth = 600;
    config.showDragHandle = false;
    config.contentKey = contentKey;
    return config;
}
// Compared with nodeType to pick out world entries. Regions and factions of a world graph share
// this one type and differ only by the category in their payload.
constexpr QLatin1StringView worldRuleType("world_rule");
// Such an edge runs from the region to the faction it holds, so a faction's region is found by
// matching toNodeId and reading fromNodeId.
constexpr QLatin1StringView containsEdge("contains");
// The opaque colour #5B8FF9 of entries the author adds.
constexpr qint64 userWorldEntryColor = 4284190713;

// A missing or non-string sourceType reads as "system", which _deleteWorldRule refuses to delete.
// An entry of unknown origin is therefore kept rather than removed.
QString sourceTypeOf(const Json &payload) {
    const auto it = payload.find("sourceType");
    if (it == payload.end() || !it->is_string()) return QStringLiteral("system");
    return json::toQString(it->get<std::string>());
}

} // namespace

// Only a reference is kept, and almost every method goes through it, so the body has to outlive
// this object.
LibraryWorldGraphBody::LibraryWorldGraphBody(LibraryGraphDetailBody &body) : _body(body) {}

LibraryWorldGraphBody::~LibraryWorldGraphBody() = default;

// Pushes a selection change into the existing power and faction views without rebuilding their
// params. An empty optional clears the selection. The world workspace is not told here.
void LibraryWorldGraphBody::announceSelection(const std::optional<QString> &selectedNodeId) {
    if (_powerView) _powerView->setSelectedNodeId(selectedNodeId);
    if (_factionView) _factionView->setSelectedNodeId(selectedNodeId);
}

// Created on first use and then reused, so a workspace that is rebuilt later receives the same
// controller as the one before it.
WorldWorkspaceController *LibraryWorldGraphBody::worldController() {
    if (!_worldController) _worldController = new WorldWorkspaceController(&_body);
    return _worldController;
}

// Needs a loaded bundle, because _bundle is dereferenced unchecked. Callbacks hold a QPointer to
// the body rather than this object, so one that fires after the body is gone does nothing.
void LibraryWorldGraphBody::_buildWorldCanvas() {
    const QPointer<LibraryGraphDetailBody> self(&_body);
    WorldSettingsWorkspaceParams p;
    p.nodes = _body._bundle->nodes;
    p.edges = _body._bundle->edges;
    p.controller = worldController();
    p.readOnly = _body._readOnly;
    p.onSelectNode = [self](const StoryGraphNode &node) {
        if (self) self->_setSelectedNodeId(node.id);
    };
    // A read-only work binds none of these, so its toolbar offers nothing that writes.
    if (!_body._readOnly) {
        p.onEditNode = [self](const StoryGraphNode &node) {
            if (self) detachTask(self, self->_runGuarded(self->_editSelectedNode(node)), QStringLiteral("graph-body-world-map"));
        };
        // The callback's node is a reference, while _deleteWorldRule takes its node by value. The
        // coroutine thus owns a copy that stays valid after the callback returns and the task
        // suspends. The add and reorder callbacks below depend on the same thing.
        p.onDeleteNode = [self](const StoryGraphNode &node) {
            if (self) detachTask(self, self->_runGuarded(self->world()._deleteWorldRule(node)), QStringLiteral("graph-body-world-map"));
        };
        p.onAddEntry = [self](WorldEntryCategory category, const std::optional<StoryGraphNode> &parent) {
            if (self) detachTask(self, self->_runGuarded(self->world()._addWorldRule(category, parent)), QStringLiteral("graph-body-world-map"));
        };
        p.onReorderEntry = [self](const StoryGraphNode &node, int index) {
            if (self) detachTask(self, self->_runGuarded(self->world()._reorderWorldEntry(node, index)), QStringLiteral("graph-body-world-map"));
        };
    }
    // An existing workspace is updated in place only while the world canvas is the content on
    // show. If another canvas has replaced it, the pointer alone is not enough and a new workspace
    // is built and shown.
    if (_worldWorkspace && _body._shown == LibraryGraphDetailBody::Shown::world) {
        _worldWorkspace->setParams(std::move(p));
        return;
    }
    _worldWorkspace = new WorldSettingsWorkspace(std::move(p));
    _body._showContent(LibraryGraphDetailBody::Shown::world, _body._wrapInBoundary(_worldWorkspace));
}


// ---------------------------------------------------------------- shared steps

QCoro::Task<qint64> LibraryWorldGraphBody::_nextGraphSortOrder() {
    // Prefers the bundle the body already holds and asks the repository only when there is none.
    // The result is one above the largest sortOrder of all nodes, whatever their type: orders 3, 7
    // and 5 give 8, and a graph without nodes gives 1.
    std::optional<StoryGraphBundle> bundle = _body._bundle;
    if (!bundle) {
        const std::shared_ptr<StoryRepository> repository = _body._params.repository;
        const QString graphId = _body._params.graphId;
        bundle = co_await repository->getGraphBundle(graphId);
    }
    qint64 largest = 0;
    for (const StoryGraphNode &node : bundle->nodes) largest = std::max(largest, node.sortOrder);
    co_return largest + 1;
}

// Compares before clearing because the user may have selected another node while the deletion was
// awaited; that newer selection must survive.
void LibraryWorldGraphBody::_clearSelectionOf(const QString &nodeId) {
    if (_body._selectedNodeId == nodeId) _body._setSelectedNodeId(std::nullopt);
}

// Shared by the deletion flows, which write only after this returns true. Cancel is the default
// choice, so confirming takes a deliberate step.
QCoro::Task<bool> LibraryWorldGraphBody::_confirmDeletion(QString title, QString body, QString confirmText) {
    SharedConfirmSheet sheet;
    sheet.title = std::move(title);
    sheet.body = std::move(body);
    sheet.confirmText = std::move(confirmText);
    sheet.cancelText = appText(QStringLiteral("cancel"));
    sheet.objectPrefix = QStringLiteral("graph-delete");
    sheet.confirmName = QStringLiteral("delete");
    sheet.cancelIsDefault = true;
    // Copies the callable into the coroutine frame, which keeps it alive for the whole await even
    // if the body's own member is replaced meanwhile.
    const auto ask = _body.confirm;
    const bool answer = co_await ask(&_body, std::move(sheet));
    co_return answer;
}

// ---------------------------------------------------------------- canvases

void LibraryWorldGraphBody::_buildPowerCanvas() {
    // Follows the same pattern as the world canvas: bundle required, callbacks guarded by
    // QPointer, view reused only while it is the content on show. Unlike that canvas, it passes
    // the whole bundle and the current selection, so a rebuilt view starts with the right node
    // selected.
    const QPointer<LibraryGraphDetailBody> self(&_body);
    DesignPowerGraphViewParams p;
    p.bundle = *_body._bundle;
    p.selectedNodeId = _body._selectedNodeId;
    p.onSelectNode = [self](const StoryGraphNode &node) {
        if (self) self->_setSelectedNodeId(node.id);
    };
    // In read-only mode the edit and delete callbacks stay unset, leaving selection as the one
    // action bound.
    if (!_body._readOnly) {
        p.onEditNode = [self](const StoryGraphNode &node) {
            if (self) detachTask(self, self->_runGuarded(self->_editSelectedNode(node)), worldTaskSource);
        };
        p.onDeleteNode = [self](const StoryGraphNode &node) {
            if (self) detachTask(self, self->_runGuarded(self->world()._deletePowerStage(node)), worldTaskSource);
        };
    }
    if (_powerView && _body._shown == LibraryGraphDetailBody::Shown::power) {
        _powerView->setParams(std::move(p));
        return;
    }
    _powerView = new DesignPowerGraphView(std::move(p));
    _body._showContent(LibraryGraphDetailBody::Shown::power, _body._wrapInBoundary(_powerView));
}

// Same build-or-update scheme as the power canvas, with additional callbacks for regions. It also
// needs the body's bundle to be loaded.
void LibraryWorldGraphBody::_buildFactionCanvas() {
    const QPointer<LibraryGraphDetailBody> self(&_body);
    DesignFactionGraphViewParams p;
    p.bundle = *_body._bundle;
    p.selectedNodeId = _body._selectedNodeId;
    p.onSelectNode = [self](const StoryGraphNode &node) {
        if (self) self->_setSelectedNodeId(node.id);
    };
    if (!_body._readOnly) {
        // Turns a member function of this class into a guarded node callback. The owner is looked
        // up through self->world() at call time, after the QPointer check, so no pointer to this
        // object is stored in the view.
        const auto run = [self](auto operation) {
            return [self, operation](const StoryGraphNode &node) {
                if (self) detachTask(self, self->_runGuarded((self->world().*operation)(node)), worldTaskSource);
            };
        };
        // Written out by hand because _editSelectedNode belongs to the body, whereas run accepts
        // only member functions of this class.
        p.onEditNode = [self](const StoryGraphNode &node) {
            if (self) detachTask(self, self->_runGuarded(self->_editSelectedNode(node)), worldTaskSource);
        };
        p.onDeleteNode = run(&LibraryWorldGraphBody::_deleteFactionNode);
        p.onEditRegion = run(&LibraryWorldGraphBody::_editFactionRegion);
        p.onDeleteRegion = run(&LibraryWorldGraphBody::_deleteFactionRegion);
        p.onAddFaction = run(&LibraryWorldGraphBody::_addFactionToRegion);
    }
    if (_factionView && _body._shown == LibraryGraphDetailBody::Shown::faction) {
        _factionView->setParams(std::move(p));
        return;
    }
    _factionView = new DesignFactionGraphView(std::move(p));
    _body._showContent(LibraryGraphDetailBody::Shown::faction, _body._wrapInBoundary(_factionView));
}


// ---------------------------------------------------------------- world entries

WorldEntryCategory LibraryWorldGraphBody::_worldEntryCategory(const StoryGraphNode &node) {
    // An absent category is passed on as a JSON null, so fromPayload decides the fallback in one
    // place for missing and stored values alike.
    const Json payload = LibraryGraphDetailBody::_decodePayload(node.payloadJson);
    const auto it = payload.find("category");
    return WorldEntryCategory::fromPayload(it == payload.end() ? Json(nullptr) : *it);
}

// Collects the world entries whose category is region, in bundle order, as choices for a new
// faction's region. The list is empty when the graph has no regions yet.
QCoro::Task<QList<WorldEntryRegionOption>> LibraryWorldGraphBody::_worldRegionOptions() {
    std::optional<StoryGraphBundle> bundle = _body._bundle;
    if (!bundle) {
        const std::shared_ptr<StoryRepository> repository = _body._params.repository;
        const QString graphId = _body._params.graphId;
        bundle = co_await repository->getGraphBundle(graphId);
    }
    QList<WorldEntryRegionOption> options;
    for (const StoryGraphNode &node : bundle->nodes) {
        if (node.nodeType == worldRuleType && _worldEntryCategory(node) == WorldEntryCategory::region) {
            options << WorldEntryRegionOption{node.id, node.label};
        }
    }
    co_return options;
}

// Creates one entry from the form's result. Nothing is written if the form is dismissed. A parent
// matters only for a faction, where it preselects the region; for other categories it is ignored.
UiTask<> LibraryWorldGraphBody::_addWorldRule(WorldEntryCategory category, std::optional<StoryGraphNode> parent) {
    if (_body._readOnly) co_return;
    const bool faction = category == WorldEntryCategory::faction;
    WorldEntryFormParams form;
    form.category = category;
    form.isCreate = true;
    if (faction) {
        form.regionOptions = co_await _worldRegionOptions();
        if (parent) form.initialRegionId = parent->id;
    }
    const auto open = _body.worldEntryForm;
    const std::optional<WorldEntryFormResult> result = co_await open(&_body, std::move(form));
    if (!result) co_return;

    Json payload = Json::object();
    payload["category"] = json::toStd(category.name());
    payload["enabled"] = true;
    payload["content"] = json::toStd(result->content);
    payload["summary"] = json::toStd(result->content);
    payload["sourceType"] = "user";
    payload["color"] = userWorldEntryColor;
    // The form's extra fields go in last and win over the defaults above. If extraPayload carries
    // a "color", for example, it replaces userWorldEntryColor. _editWorldEntry uses the opposite
    // order for content and summary.
    for (auto it = result->extraPayload.begin(); it != result->extraPayload.end(); ++it) payload[it.key()] = it.value();

    // Computed after the form closes, so the order reflects the bundle held at that moment and not
    // the one from when the form was opened.
    const qint64 sortOrder = co_await _nextGraphSortOrder();
    const std::shared_ptr<StoryRepository> repository = _body._params.repository;
    const QString workId = _body._params.workId;
    const QString graphId = _body._params.graphId;
    // A region is forwarded for factions only; for any other category the id is dropped even if
    // the form returned one.
    const std::optional<QString> regionId = faction ? result->regionId : std::nullopt;
    const QString name = result->name;
    const QString content = result->content;
    const StoryGraphNode node =
        co_await repository->addWorldEntry(workId, graphId, name, content, payload, sortOrder, regionId);
    // Selects the new node by the id the repository returned, before the refresh, so that the
    // reload already runs with it as the selection.
    _body._setSelectedNodeId(node.id);
    co_await _body._refreshGraphFutures();
    _body._showMessage(appText(QStringLiteral("worldRuleAdded")));
}

// Edits a world entry that is not a faction; _editWorldGraphNode sends factions to
// _editWorldFaction. The decoded payload serves twice: to prefill the form and as the base of the
// saved payload.
UiTask<> LibraryWorldGraphBody::_editWorldEntry(StoryGraphNode node) {
    if (_body._readOnly) co_return;
    const std::shared_ptr<StoryRepository> repository = _body._params.repository;
    const Json payload = _body._decodePayload(node.payloadJson);
    std::optional<StoryBlock> block;
    if (node.blockId) {
        const QString blockId = *node.blockId;
        block = co_await repository->getBlock(blockId);
    }
    // The starting text is the first non-blank one of payload content, payload summary and the
    // linked block's summary. With content "  " and summary "Old law", the form opens with "Old
    // law". The block is consulted last and may be absent, since blockId is optional.
    QString content = json::readString(payload, "content");
    if (TextRules::isBlank(content)) content = json::readString(payload, "summary");
    if (TextRules::isBlank(content) && block) content = block->summary;
    WorldEntryFormParams form;
    form.category = _worldEntryCategory(node);
    form.isCreate = false;
    form.initialLabel = node.label;
    form.initialContent = TextRules::trim(content);
    form.initialPayload = payload;
    const auto open = _body.worldEntryForm;
    const std::optional<WorldEntryFormResult> result = co_await open(&_body, std::move(form));
    if (!result) co_return;
    // Starts from the stored payload so keys the form knows nothing about, such as sourceType, are
    // kept. Losing sourceType would make the entry read as "system" and block its deletion.
    Json updated = payload;
    for (auto it = result->extraPayload.begin(); it != result->extraPayload.end(); ++it) updated[it.key()] = it.value();
    // Written after the extra fields, so the form's text wins over any content or summary among
    // them. Both keys get the same text, which keeps the summary fallback above in step with the
    // content.
    updated["content"] = json::toStd(result->content);
    updated["summary"] = json::toStd(result->content);
    updated.erase("ruleType");
    const QString nodeId = node.id;
    const QString title = result->name;
    const QString text = result->content;
    co_await repository->updateWorldEntry(nodeId, title, text, updated);
    _body._showMessage(appText(QStringLiteral("worldRuleSaved")));
    co_await _body._refreshGraphFutures();
}

// Opens the inspector for a faction that is a world entry. Regions and edges come from a fresh
// repository read instead of the body's bundle, so the region choices match what is stored when
// the sheet is opened.
UiTask<> LibraryWorldGraphBody::_editWorldFaction(StoryGraphNode node) {
    if (_body._readOnly) co_return;
    const QPointer<LibraryGraphDetailBody> self(&_body);
    const std::shared_ptr<StoryRepository> repository = _body._params.repository;
    const QString graphId = _body._params.graphId;
    const StoryGraphBundle bundle = co_await repository->getGraphBundle(graphId);
    FactionInspectorSheetParams p;
    p.repository = repository;
    p.node = node;
    p.workId = _body._params.workId;
    for (const StoryGraphNode &candidate : bundle.nodes) {
        if (candidate.nodeType == worldRuleType && _worldEntryCategory(candidate) == WorldEntryCategory::region) {
            p.regions << FactionRegionOption{candidate.id, candidate.label};
        }
    }
    // Finds the faction's current region. The first matching edge wins and later ones are ignored;
    // with no match regionNodeId keeps its default.
    for (const StoryGraphEdge &edge : bundle.edges) {
        if (edge.edgeType == containsEdge && edge.toNodeId == node.id) {
            p.regionNodeId = edge.fromNodeId;
            break;
        }
    }
    const QString nodeId = node.id;
    // Captures the repository and ids by value and not the body, so the region change can be
    // written without reaching back into the canvas.
    p.onRegionChanged = [repository, nodeId, graphId](std::optional<QString> regionId) -> QCoro::Task<> {
        co_await repository->setWorldFactionRegion(nodeId, graphId, regionId);
    };
    p.onSaved = [self] {
        if (self) detachTask(self, self->_refreshGraphFutures(), worldTaskSource);
    };
    AppSheetConfig config;
    config.title = node.label;
    config.maxWidth = 560;
    const double fraction = appSheetContentHeightFraction(&_body);
    // Minimum and maximum use the same fraction, which leaves the sheet no range to grow or shrink
    // in as its content changes.
    config.maxHeightFraction = fraction;
    config.minHeightFraction = fraction;
    config.contentKey = QStringLiteral("world-faction-inspector-sheet");
    config.headerSpacing = 12;
    // The builder owns a copy of the params, because it is handed away to the sheet opener and
    // must not refer to locals of this coroutine.
    AppSheet::Builder builder = [p](AppSheetFrame &) -> QWidget * { return new FactionInspectorSheet(p); };
    const auto show = _body.graphSheet;
    co_await show(&_body, std::move(config), std::move(builder));
}

// Deletes an entry only if its payload says "user" or "ai". Any other source, including a missing
// one, gets a message and no confirmation. Once confirmed, the order is delete, clear the
// selection, refresh, so the reload does not run with the deleted node still selected.
UiTask<> LibraryWorldGraphBody::_deleteWorldRule(StoryGraphNode node) {
    if (_body._readOnly) co_return;
    const QString source = sourceTypeOf(_body._decodePayload(node.payloadJson));
    if (source != QLatin1String("user") && source != QLatin1String("ai")) {
        _body._showMessage(appText(QStringLiteral("worldRuleDeleteSystemDisabled")));
        co_return;
    }
    const QString title = appText(QStringLiteral("worldRuleDeleteConfirm"));
    const QString confirmText = appText(QStringLiteral("designGraphDeleteConfirm"));
    const bool yes = co_await _confirmDeletion(title, QString(), confirmText);
    if (!yes) co_return;
    const std::shared_ptr<StoryRepository> repository = _body._params.repository;
    const QString nodeId = node.id;
    co_await repository->deleteGraphNode(nodeId);
    _clearSelectionOf(nodeId);
    co_await _body._refreshGraphFutures();
    _body._showMessage(appText(QStringLiteral("worldRuleDeleted")));
}

UiTask<> LibraryWorldGraphBody::_reorderWorldEntry(StoryGraphNode node, int index) {
    if (_body._readOnly) co_return;
    const std::shared_ptr<StoryRepository> repository = _body._params.repository;
    const QString nodeId = node.id;
    // A StateError from the move is shown to the user and ends the flow without a refresh, as the
    // reorder did not go through. Other exceptions pass on to the _runGuarded wrapper that started
    // this task.
    try {
        co_await repository->moveWorldEntryToIndex(nodeId, index);
    } catch (const StateError &error) {
        _body._showStateError(error);
        co_return;
    }
    co_await _body._refreshGraphFutures();
}

// ---------------------------------------------------------------- power stages

UiTask<> LibraryWorldGraphBody::_addPowerStage() {
    // Writes a new stage with derived defaults first and opens its inspector afterwards. The stage
    // therefore already exists when the sheet appears, and dismissing the sheet does not undo it.
    if (_body._readOnly) co_return;
    const qint64 n = co_await _nextGraphSortOrder();
    const std::shared_ptr<StoryRepository> repository = _body._params.repository;
    const QString graphId = _body._params.graphId;
    const QString workId = _body._params.workId;
    const StoryGraphBundle bundle = co_await repository->getGraphBundle(graphId);
    qint64 largest = 0;
    for (const StoryGraphNode &node : bundle.nodes) {
        const Json payload = _body._decodePayload(node.payloadJson);
        // Considers any node with a numeric powerValue, whatever its type. Nodes with a missing or
        // non-numeric value are skipped and do not count as zero.
        const auto power = payload.find("powerValue");
        if (power == payload.end() || !power->is_number()) continue;
        largest = std::max(largest, StoryGraphSheetSupport::truncatedNumber(*power, 0, 1000));
    }
    // Places the new stage 8 above the strongest one, held within 1 to 100. With no values yet it
    // gets 8, after 40 it gets 48, and after 95 the sum 103 is cut to 100, so stages near the top
    // can share a value.
    const qint64 value = std::clamp<qint64>(largest + 8, 1, 100);
    // A new stage is named in the language the author reads.
    const QString title = appText(MessageKeys::libraryNewPowerStageTitle, {{QStringLiteral("number"), QString::number(n + 1)}});
    Json payload = Json::object();
    payload["powerValue"] = value;
    payload["characterCount"] = 0;
    payload["characterNames"] = Json::array();
    payload["sourceType"] = "manual";
    const StoryGraphNode node = co_await repository->addPowerStage(workId, graphId, title, payload, n);
    _body._setSelectedNodeId(node.id);
    co_await _body._refreshGraphFutures();
    // Opened after the refresh, so the canvas behind the sheet has been reloaded with the new
    // stage.
    co_await _openPowerStageSheet(node);
}

// Reached both from editing a stage and from _addPowerStage. Saving triggers a detached refresh,
// guarded because the body may be gone by the time the sheet reports back.
UiTask<> LibraryWorldGraphBody::_openPowerStageSheet(StoryGraphNode node) {
    if (_body._readOnly) co_return;
    const QPointer<LibraryGraphDetailBody> self(&_body);
    PowerStageInspectorSheetParams p;
    p.repository = _body._params.repository;
    p.node = std::move(node);
    p.workId = _body._params.workId;
    p.onSaved = [self] {
        if (self) detachTask(self, self->_refreshGraphFutures(), worldTaskSource);
    };
    AppSheetConfig config = inspectorSheetConfig(QStringLiteral("power-stage-inspector-sheet"), QStringLiteral("powerStageInspectorTitle"));
    AppSheet::Builder builder = [p](AppSheetFrame &) -> QWidget * { return new PowerStageInspectorSheet(p); };
    const auto show = _body.graphSheet;
    co_await show(&_body, std::move(config), std::move(builder));
}

// Common deletion path for power stages, faction regions and factions; the callers differ only in
// titleKey and in the remove step. The read-only check here covers all three, since they have none
// of their own. The node is held by value, so its label is still available for the closing message
// after the stored node is gone.
UiTask<> LibraryWorldGraphBody::_confirmAndRemoveNode(QString titleKey, StoryGraphNode node,
                                                           GraphNodeRemoval remove) {
    if (_body._readOnly) co_return;
    const QString title = appText(titleKey);
    const QString body = appText(QStringLiteral("designGraphDeleteDialogBody"), {{QStringLiteral("title"), node.label}});
    // The title doubles as the confirm button's text.
    const bool yes = co_await _confirmDeletion(title, body, title);
    if (!yes) co_return;
    const std::shared_ptr<StoryRepository> repository = _body._params.repository;
    const QString nodeId = node.id;
    co_await remove(repository, nodeId);
    _clearSelectionOf(nodeId);
    co_await _body._refreshGraphFutures();
    _body._showMessage(appText(QStringLiteral("designGraphDeletedSnackBar"), {{QStringLiteral("title"), node.label}}));
}

UiTask<> LibraryWorldGraphBody::_deletePowerStage(StoryGraphNode node) {
    // The repository takes the stage off its characters in the same transaction.
    const GraphNodeRemoval remove = [](std::shared_ptr<StoryRepository> repository, QString nodeId) -> QCoro::Task<> {
        co_await repository->deleteGraphNode(nodeId);
    };
    const QString titleKey = QStringLiteral("libraryDeletePowerStageTitle");
    co_await _confirmAndRemoveNode(titleKey, node, remove);
}

// ---------------------------------------------------------------- faction graphs

std::optional<StoryGraphNode> LibraryWorldGraphBody::_findFactionParentRegion(const StoryGraphBundle &bundle,
                                                                              const QString &factionNodeId) {
    // Indexes nodes by id so each edge's source is one lookup. The pointers refer into the bundle
    // and are used only during this call; the result is returned as a copy.
    QHash<QString, const StoryGraphNode *> byId;
    for (const StoryGraphNode &node : bundle.nodes) byId.insert(node.id, &node);
    for (const StoryGraphEdge &edge : bundle.edges) {
        // An edge counts only if its source is present in the bundle and is a faction_region;
        // otherwise the search goes on. For edges A to F and R to F, where only R is a region, the
        // result is R.
        if (edge.edgeType != containsEdge || edge.toNodeId != factionNodeId) continue;
        const StoryGraphNode *source = byId.value(edge.fromNodeId);
        if (source && source->nodeType == QLatin1String("faction_region")) return *source;
    }
    return std::nullopt;
}

// Opens the create sheet for a region. It is also where _addFactionNode ends up when it can find
// no region to put a faction in.
UiTask<> LibraryWorldGraphBody::_addFactionRegion() {
    if (_body._readOnly) co_return;
    const QPointer<LibraryGraphDetailBody> self(&_body);
    FactionCreateSheetParams p;
    p.repository = _body._params.repository;
    p.graphId = _body._params.graphId;
    p.workId = _body._params.workId;
    p.type = FactionCreateType::region;
    p.onSaved = [self] {
        if (self) detachTask(self, self->_refreshGraphFutures(), worldTaskSource);
    };
    AppSheetConfig config;
    config.title = FactionCreateSheet::titleFor(p);
    config.maxWidth = 560;
    config.contentKey = QStringLiteral("faction-create-sheet");
    AppSheet::Builder builder = [p](AppSheetFrame &) -> QWidget * { return new FactionCreateSheet(p); };
    const auto show = _body.graphSheet;
    co_await show(&_body, std::move(config), std::move(builder));
}

// Derives the target region from the selection: a selected region is used directly, and a selected
// faction leads to its own region, so the new one becomes its sibling. With no selection, another
// node type or a faction without a region, the user is asked to create a region instead.
UiTask<> LibraryWorldGraphBody::_addFactionNode() {
    if (_body._readOnly) co_return;
    std::optional<StoryGraphBundle> bundle = _body._bundle;
    if (!bundle) {
        const std::shared_ptr<StoryRepository> repository = _body._params.repository;
        const QString graphId = _body._params.graphId;
        bundle = co_await repository->getGraphBundle(graphId);
    }
    std::optional<StoryGraphNode> parent;
    if (const std::optional<StoryGraphNode> selected = _body._findSelectedNode()) {
        if (selected->nodeType == QLatin1String("faction_region")) {
            parent = selected;
        } else if (selected->nodeType == QLatin1String("faction_faction")) {
            parent = _findFactionParentRegion(*bundle, selected->id);
        }
    }
    if (!parent) {
        co_await _addFactionRegion();
        co_return;
    }
    co_await _addFactionToRegion(*parent);
}

// The graph id is taken from the region itself, so the faction is created in the graph that holds
// its region.
UiTask<> LibraryWorldGraphBody::_addFactionToRegion(StoryGraphNode region) {
    if (_body._readOnly) co_return;
    const QPointer<LibraryGraphDetailBody> self(&_body);
    FactionCreateSheetParams p;
    p.repository = _body._params.repository;
    p.graphId = region.graphId;
    p.workId = _body._params.workId;
    p.type = FactionCreateType::faction;
    p.regionNodeId = region.id;
    p.onSaved = [self] {
        if (self) detachTask(self, self->_refreshGraphFutures(), worldTaskSource);
    };
    AppSheetConfig config;
    config.title = FactionCreateSheet::titleFor(p);
    config.maxWidth = 560;
    config.contentKey = QStringLiteral("faction-create-sheet");
    AppSheet::Builder builder = [p](AppSheetFrame &) -> QWidget * { return new FactionCreateSheet(p); };
    const auto show = _body.graphSheet;
    co_await show(&_body, std::move(config), std::move(builder));
}

// Reuses the create sheet for editing by prefilling it and supplying its own title, submit label
// and onSubmit, which writes to the existing node.
UiTask<> LibraryWorldGraphBody::_editFactionRegion(StoryGraphNode region) {
    if (_body._readOnly) co_return;
    const QPointer<LibraryGraphDetailBody> self(&_body);
    const std::shared_ptr<StoryRepository> repository = _body._params.repository;
    const Json payload = _body._decodePayload(region.payloadJson);
    FactionCreateSheetParams p;
    p.repository = repository;
    p.graphId = region.graphId;
    p.workId = _body._params.workId;
    p.type = FactionCreateType::region;
    p.initialName = region.label;
    // For a region the payload's "title" holds the description, while the name is the node's
    // label. onSubmit writes the description back to the same key, so the two must stay matched.
    p.initialDescription = TextRules::trim(json::readString(payload, "title"));
    p.title = appText(QStringLiteral("libraryEditRegionAction"));
    p.submitLabel = appText(QStringLiteral("save"));
    const QString nodeId = region.id;
    p.onSubmit = [repository, nodeId, payload](QString name, QString description) -> QCoro::Task<> {
        // Works on a copy of the payload captured when the sheet opened, so keys other than title
        // and summary are written back as they were then.
        Json updated = payload;
        updated["title"] = json::toStd(description);
        updated["summary"] = json::toStd(description);
        // Node and block change together or not at all.
        co_await repository->saveFactionDetails(nodeId, name, description, updated);
    };
    p.onSaved = [self] {
        if (self) detachTask(self, self->_refreshGraphFutures(), worldTaskSource);
    };
    AppSheetConfig config;
    config.title = FactionCreateSheet::titleFor(p);
    config.maxWidth = 560;
    config.contentKey = QStringLiteral("faction-create-sheet");
    AppSheet::Builder builder = [p](AppSheetFrame &) -> QWidget * { return new FactionCreateSheet(p); };
    const auto show = _body.graphSheet;
    co_await show(&_body, std::move(config), std::move(builder));
}

// Inspector for a node of type faction_faction. It passes no region list or region callback,
// unlike _editWorldFaction, which handles factions stored as world entries.
UiTask<> LibraryWorldGraphBody::_editFactionFaction(StoryGraphNode faction) {
    if (_body._readOnly) co_return;
    const QPointer<LibraryGraphDetailBody> self(&_body);
    FactionInspectorSheetParams p;
    p.repository = _body._params.repository;
    p.node = std::move(faction);
    p.workId = _body._params.workId;
    p.onSaved = [self] {
        if (self) detachTask(self, self->_refreshGraphFutures(), worldTaskSource);
    };
    AppSheetConfig config = inspectorSheetConfig(QStringLiteral("faction-inspector-sheet"), QStringLiteral("factionInspectorTitle"));
    AppSheet::Builder builder = [p](AppSheetFrame &) -> QWidget * { return new FactionInspectorSheet(p); };
    const auto show = _body.graphSheet;
    co_await show(&_body, std::move(config), std::move(builder));
}

// Supplies the region-specific repository call; the read-only check, confirmation, selection and
// refresh come from _confirmAndRemoveNode.
UiTask<> LibraryWorldGraphBody::_deleteFactionRegion(StoryGraphNode region) {
    const GraphNodeRemoval remove = [](std::shared_ptr<StoryRepository> repository, QString nodeId) -> QCoro::Task<> {
        co_await repository->deleteFactionRegion(nodeId);
    };
    const QString titleKey = QStringLiteral("libraryDeleteRegionTitle");
    co_await _confirmAndRemoveNode(titleKey, region, remove);
}

// Same as the region variant, but through deleteFactionFaction, so the two kinds keep separate
// removal rules in the repository.
UiTask<> LibraryWorldGraphBody::_deleteFactionNode(StoryGraphNode faction) {
    const GraphNodeRemoval remove = [](std::shared_ptr<StoryRepository> repository, QString nodeId) -> QCoro::Task<> {
        co_await repository->deleteFactionFaction(nodeId);
    };
    const QString titleKey = QStringLiteral("libraryDeleteFactionTitle");
    co_await _confirmAndRemoveNode(titleKey, faction, remove);
}

// ---------------------------------------------------------------- edit dispatch

UiTask<> LibraryWorldGraphBody::_editWorldGraphNode(StoryGraphNode node) {
    // Chooses the editor by node type, and for world entries also by category, since factions
    // there need the inspector and not the form. A type that matches no branch is ignored
    // silently. The type is copied and the category read before node is moved into the chosen
    // coroutine.
    const QString type = node.nodeType;
    if (type == worldRuleType) {
        if (_worldEntryCategory(node) == WorldEntryCategory::faction) {
            co_await _editWorldFaction(std::move(node));
        } else {
            co_await _editWorldEntry(std::move(node));
        }
    } else if (type == QLatin1String("faction_region")) {
        co_await _editFactionRegion(std::move(node));
    } else if (type == QLatin1String("faction_faction")) {
        co_await _editFactionFaction(std::move(node));
    } else if (type == QLatin1String("power_stage")) {
        co_await _openPowerStageSheet(std::move(node));
    }
}

} // namespace inkvale

/*
 * Carries out the changes to world entries, power stages and faction graphs, and builds the power
 * and faction canvases that start many of them. A typical operation stops on a read-only work,
 * opens a form or sheet, writes through the repository and then refreshes the graph. Sheets that
 * save by themselves report back through onSaved, which starts the refresh as a detached task.
 * Canvas callbacks run under _runGuarded, so a failed write ends as a message to the user. The
 * forms and sheets are opened through members that _installWorldSheets fills with their usual
 * functions.
 */
#include "features/library/presentation/library_graph_detail_body.h"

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

const QString worldTaskSource = QStringLiteral("graph-body-world");

// The inspectors have no header of their own: the sheet's names them and holds the close control.
AppSheetConfig inspectorSheetConfig(const QString &contentKey, const QString &titleKey) {
    AppSheetConfig config;
    config.title = appText(titleKey);
    config.maxWidth = 600;
    config.showDragHandle = false;
    config.contentKey = contentKey;
    return config;
}
const QString worldRuleType = QStringLiteral("world_rule");
// Edges of this type run from the region to the faction it holds, so a faction's region is found
// at the edge's from end.
const QString containsEdge = QStringLiteral("contains");
// The opaque colour #5B8FF9 of entries the author adds.
constexpr qint64 userWorldEntryColor = 4284190713;

// A missing or non-string sourceType counts as "system", which _deleteWorldRule refuses to delete.
// An entry of unknown origin is thereby kept.
QString sourceTypeOf(const Json &payload) {
    const auto it = payload.find("sourceType");
    if (it == payload.end() || !it->is_string()) return QStringLiteral("system");
    return json::toQString(it->get<std::string>());
}

} // namespace

// ---------------------------------------------------------------- shared steps

UiTask<> LibraryGraphDetailBody::_runGuarded(UiTask<> operation) {
    // Awaits the operation and turns its exceptions into messages. A StateError carries a reason
    // that can be shown; anything else is logged in detail and shown only as a general retry text.
    // Nothing is passed on, so the caller cannot tell success from failure.
    try {
        co_await std::move(operation);
    } catch (const StateError &error) {
        qWarning().noquote() << "[graph] change refused:" << error.message();
        _showStateError(error);
    } catch (...) {
        qWarning().noquote() << "[graph] change failed:" << describeException(std::current_exception());
        _showMessage(appText(QStringLiteral("communityRetryTitle")));
    }
}

QCoro::Task<qint64> LibraryGraphDetailBody::_nextGraphSortOrder() {
    // Uses the bundle already on show and loads one only if there is none yet.
    std::optional<StoryGraphBundle> bundle = _bundle;
    if (!bundle) {
        const std::shared_ptr<StoryRepository> repository = _params.repository;
        const QString graphId = _params.graphId;
        bundle = co_await repository->getGraphBundle(graphId);
    }
    // Starting from 0 makes the first node of an empty graph get 1; with sort orders 1 and 4 the
    // next is 5. Gaps are not filled.
    qint64 largest = 0;
    for (const StoryGraphNode &node : bundle->nodes) largest = std::max(largest, node.sortOrder);
    co_return largest + 1;
}

void LibraryGraphDetailBody::_clearSelectionOf(const QString &nodeId) {
    // Only the removed node's own selection is dropped; deleting some other node leaves the user's
    // selection in place.
    if (_selectedNodeId == nodeId) _setSelectedNodeId(std::nullopt);
}

QCoro::Task<bool> LibraryGraphDetailBody::_confirmDeletion(QString title, QString body, QString confirmText) {
    SharedConfirmSheet sheet;
    sheet.title = std::move(title);
    sheet.body = std::move(body);
    sheet.confirmText = std::move(confirmText);
    sheet.cancelText = appText(QStringLiteral("cancel"));
    sheet.objectPrefix = QStringLiteral("graph-delete");
    sheet.confirmName = QStringLiteral("delete");
    // Cancel is the default choice, so a hasty confirmation does not delete.
    sheet.cancelIsDefault = true;
    // The callable is copied into the frame, as the member could be replaced while the question is
    // open.
    const auto ask = confirm;
    const bool answer = co_await ask(this, std::move(sheet));
    co_return answer;
}

void LibraryGraphDetailBody::_installWorldSheets() {
    worldEntryForm = showWorldEntryFormSheet;
    graphSheet = StoryGraphSheetSupport::showSheet;
}

// ---------------------------------------------------------------- canvases

void LibraryGraphDetailBody::_buildPowerCanvas() {
    // Callbacks outlive this call inside the view, so they test a guarded pointer before touching
    // the widget. The bundle must be loaded before a canvas is built, since it is dereferenced
    // directly.
    const QPointer<LibraryGraphDetailBody> self(this);
    DesignPowerGraphViewParams p;
    p.bundle = *_bundle;
    p.selectedNodeId = _selectedNodeId;
    p.onSelectNode = [self](const StoryGraphNode &node) {
        if (self) self->_setSelectedNodeId(node.id);
    };
    // On a read-only work the edit and delete callbacks stay unset; selecting still works.
    if (!_readOnly) {
        p.onEditNode = [self](const StoryGraphNode &node) {
            if (self) detachTask(self, self->_runGuarded(self->_editSelectedNode(node)), worldTaskSource);
        };
        p.onDeleteNode = [self](const StoryGraphNode &node) {
            if (self) detachTask(self, self->_runGuarded(self->_deletePowerStage(node)), worldTaskSource);
        };
    }
    // Both conditions matter: the view must exist and power must be the content on show. Otherwise
    // a new view is made and put in place of the current content.
    if (_powerView && _shown == Shown::power) {
        _powerView->setParams(std::move(p));
        return;
    }
    _powerView = new DesignPowerGraphView(std::move(p));
    _showContent(Shown::power, _wrapInBoundary(_powerView));
}

void LibraryGraphDetailBody::_buildFactionCanvas() {
    const QPointer<LibraryGraphDetailBody> self(this);
    DesignFactionGraphViewParams p;
    p.bundle = *_bundle;
    p.selectedNodeId = _selectedNodeId;
    p.onSelectNode = [self](const StoryGraphNode &node) {
        if (self) self->_setSelectedNodeId(node.id);
    };
    if (!_readOnly) {
        // Builds one handler per member function, so the five actions share the same null check,
        // guard and task source. An operation passed here must be callable with a single node.
        const auto run = [self](auto operation) {
            return [self, operation](const StoryGraphNode &node) {
                // The raw pointer is taken because QPointer has no operator for calling through a
                // pointer to member.
                if (self) detachTask(self, self->_runGuarded((self.data()->*operation)(node)), worldTaskSource);
            };
        };
        p.onEditNode = run(&LibraryGraphDetailBody::_editSelectedNode);
        p.onDeleteNode = run(&LibraryGraphDetailBody::_deleteFactionNode);
        p.onEditRegion = run(&LibraryGraphDetailBody::_editFactionRegion);
        p.onDeleteRegion = run(&LibraryGraphDetailBody::_deleteFactionRegion);
        p.onAddFaction = run(&LibraryGraphDetailBody::_addFactionToRegion);
    }
    // An update in place hands over the new bundle and selection without replacing the view.
    if (_factionView && _shown == Shown::faction) {
        _factionView->setParams(std::move(p));
        return;
    }
    _factionView = new DesignFactionGraphView(std::move(p));
    _showContent(Shown::faction, _wrapInBoundary(_factionView));
}

DesignPowerGraphView *LibraryGraphDetailBody::powerView() const { return _powerView; }
DesignFactionGraphView *LibraryGraphDetailBody::factionView() const { return _factionView; }

// ---------------------------------------------------------------- world entries

WorldEntryCategory LibraryGraphDetailBody::_worldEntryCategory(const StoryGraphNode &node) {
    const Json payload = _decodePayload(node.payloadJson);
    const auto it = payload.find("category");
    // An absent category is passed on as JSON null, so fromPayload alone decides what such an
    // entry counts as.
    return WorldEntryCategory::fromPayload(it == payload.end() ? Json(nullptr) : *it);
}

QCoro::Task<QList<WorldEntryRegionOption>> LibraryGraphDetailBody::_worldRegionOptions() {
    std::optional<StoryGraphBundle> bundle = _bundle;
    if (!bundle) {
        const std::shared_ptr<StoryRepository> repository = _params.repository;
        const QString graphId = _params.graphId;
        bundle = co_await repository->getGraphBundle(graphId);
    }
    QList<WorldEntryRegionOption> options;
    for (const StoryGraphNode &node : bundle->nodes) {
        // The node type is tested first, so payloads of other node types are not decoded.
        if (node.nodeType == worldRuleType && _worldEntryCategory(node) == WorldEntryCategory::region) {
            options << WorldEntryRegionOption{node.id, node.label};
        }
    }
    co_return options;
}

UiTask<> LibraryGraphDetailBody::_addWorldRule(WorldEntryCategory category, std::optional<StoryGraphNode> parent) {
    if (_readOnly) co_return;
    const bool faction = category == WorldEntryCategory::faction;
    WorldEntryFormParams form;
    form.category = category;
    form.isCreate = true;
    // Only factions can belong to a region, so the region list is gathered for them alone. A
    // parent given with another category has no effect.
    if (faction) {
        form.regionOptions = co_await _worldRegionOptions();
        if (parent) form.initialRegionId = parent->id;
    }
    const auto open = worldEntryForm;
    const std::optional<WorldEntryFormResult> result = co_await open(this, std::move(form));
    // Cancelling the form ends the operation before a sort order is worked out or anything is
    // written.
    if (!result) co_return;

    Json payload = Json::object();
    payload["category"] = json::toStd(category.name());
    payload["enabled"] = true;
    payload["content"] = json::toStd(result->content);
    // The same text goes under both keys; _editWorldEntry reads the content first and falls back
    // to the summary.
    payload["summary"] = json::toStd(result->content);
    payload["sourceType"] = "user";
    // The value 4284190713 is above the signed 32-bit limit of 2147483647, which is why the
    // constant is a qint64.
    payload["color"] = userWorldEntryColor;
    // The form's extra fields are applied last and so replace any default above that has the same
    // key.
    for (auto it = result->extraPayload.begin(); it != result->extraPayload.end(); ++it) payload[it.key()] = it.value();

    // Asked for after the form has closed, so nodes that appeared in the bundle meanwhile are
    // counted.
    const qint64 sortOrder = co_await _nextGraphSortOrder();
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    const QString workId = _params.workId;
    const QString graphId = _params.graphId;
    const std::optional<QString> regionId = faction ? result->regionId : std::nullopt;
    const QString name = result->name;
    const QString content = result->content;
    const StoryGraphNode node =
        co_await repository->addWorldEntry(workId, graphId, name, content, payload, sortOrder, regionId);
    // Selected before the refresh, so the refreshed graph comes up with the new entry selected.
    _setSelectedNodeId(node.id);
    co_await _refreshGraphFutures();
    _showMessage(appText(QStringLiteral("worldRuleAdded")));
}

UiTask<> LibraryGraphDetailBody::_editWorldEntry(StoryGraphNode node) {
    if (_readOnly) co_return;
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    // This payload is the base for the save as well, so it reflects the node as it was when the
    // edit began.
    const Json payload = _decodePayload(node.payloadJson);
    std::optional<StoryBlock> block;
    if (node.blockId) {
        const QString blockId = *node.blockId;
        block = co_await repository->getBlock(blockId);
    }
    // The starting text is the first that is not blank among the payload's content, its summary
    // and the block's summary. With content "  " and summary "Old port", the form opens with "Old
    // port".
    QString content = json::readString(payload, "content");
    if (TextRules::isBlank(content)) content = json::readString(payload, "summary");
    if (TextRules::isBlank(content) && block) content = block->summary;
    WorldEntryFormParams form;
    form.category = _worldEntryCategory(node);
    form.isCreate = false;
    form.initialLabel = node.label;
    form.initialContent = TextRules::trim(content);
    form.initialPayload = payload;
    const auto open = worldEntryForm;
    const std::optional<WorldEntryFormResult> result = co_await open(this, std::move(form));
    if (!result) co_return;
    // Starting from the old payload keeps the keys that the form does not deal with.
    Json updated = payload;
    for (auto it = result->extraPayload.begin(); it != result->extraPayload.end(); ++it) updated[it.key()] = it.value();
    // Written after the extra fields, so the form's content wins if they hold the same keys. This
    // is the reverse of the order used when adding an entry.
    updated["content"] = json::toStd(result->content);
    updated["summary"] = json::toStd(result->content);
    // The ruleType key is dropped on each save through this form, even when the extra fields bring
    // it.
    updated.erase("ruleType");
    const QString nodeId = node.id;
    const QString title = result->name;
    const QString text = result->content;
    co_await repository->updateWorldEntry(nodeId, title, text, updated);
    _showMessage(appText(QStringLiteral("worldRuleSaved")));
    co_await _refreshGraphFutures();
}

UiTask<> LibraryGraphDetailBody::_editWorldFaction(StoryGraphNode node) {
    if (_readOnly) co_return;
    const QPointer<LibraryGraphDetailBody> self(this);
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    const QString graphId = _params.graphId;
    // Loaded anew instead of taken from the shown bundle, so the region choices and the current
    // region come from stored data.
    const StoryGraphBundle bundle = co_await repository->getGraphBundle(graphId);
    FactionInspectorSheetParams p;
    p.repository = repository;
    p.node = node;
    p.workId = _params.workId;
    // The regions offered are world entries of the region category; the faction_region nodes of a
    // faction graph are a different node type.
    for (const StoryGraphNode &candidate : bundle.nodes) {
        if (candidate.nodeType == worldRuleType && _worldEntryCategory(candidate) == WorldEntryCategory::region) {
            p.regions << FactionRegionOption{candidate.id, candidate.label};
        }
    }
    for (const StoryGraphEdge &edge : bundle.edges) {
        // The first matching edge settles the current region. With no such edge the region id is
        // left as it was by default.
        if (edge.edgeType == containsEdge && edge.toNodeId == node.id) {
            p.regionNodeId = edge.fromNodeId;
            break;
        }
    }
    const QString nodeId = node.id;
    // Changing the region is a write of its own, apart from the sheet's save. It captures the
    // repository and ids rather than the widget, so it does not depend on this view still being
    // there.
    p.onRegionChanged = [repository, nodeId, graphId](std::optional<QString> regionId) -> QCoro::Task<> {
        co_await repository->setWorldFactionRegion(nodeId, graphId, regionId);
    };
    p.onSaved = [self] {
        if (self) detachTask(self, self->_refreshGraphFutures(), worldTaskSource);
    };
    AppSheetConfig config;
    config.title = node.label;
    config.maxWidth = 560;
    // The same fraction as lower and upper bound fixes the sheet's height, so it does not jump as
    // its content changes.
    const double fraction = appSheetContentHeightFraction(this);
    config.maxHeightFraction = fraction;
    config.minHeightFraction = fraction;
    config.contentKey = QStringLiteral("world-faction-inspector-sheet");
    config.headerSpacing = 12;
    // The builder holds its own copy of the parameters, since the sheet's widget is made later by
    // whoever calls it.
    AppSheet::Builder builder = [p](AppSheetFrame &) -> QWidget * { return new FactionInspectorSheet(p); };
    const auto show = graphSheet;
    co_await show(this, std::move(config), std::move(builder));
}

UiTask<> LibraryGraphDetailBody::_deleteWorldRule(StoryGraphNode node) {
    if (_readOnly) co_return;
    const QString source = sourceTypeOf(_decodePayload(node.payloadJson));
    // Only entries marked "user" or "ai" may be deleted. Others get an explanation and no question
    // is asked.
    if (source != QLatin1String("user") && source != QLatin1String("ai")) {
        _showMessage(appText(QStringLiteral("worldRuleDeleteSystemDisabled")));
        co_return;
    }
    const QString title = appText(QStringLiteral("worldRuleDeleteConfirm"));
    const QString confirmText = appText(QStringLiteral("designGraphDeleteConfirm"));
    const bool yes = co_await _confirmDeletion(title, QString(), confirmText);
    if (!yes) co_return;
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    const QString nodeId = node.id;
    // The order counts here: delete first, then drop the selection, then refresh. A failed delete
    // throws past the later steps, so the selection stays and no success message appears.
    co_await repository->deleteGraphNode(nodeId);
    _clearSelectionOf(nodeId);
    co_await _refreshGraphFutures();
    _showMessage(appText(QStringLiteral("worldRuleDeleted")));
}

UiTask<> LibraryGraphDetailBody::_reorderWorldEntry(StoryGraphNode node, int index) {
    if (_readOnly) co_return;
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    const QString nodeId = node.id;
    try {
        // A refused move is shown here and ends without a refresh. Other exceptions go on to the
        // caller, which for the world canvas is _runGuarded.
        co_await repository->moveWorldEntryToIndex(nodeId, index);
    } catch (const StateError &error) {
        _showStateError(error);
        co_return;
    }
    co_await _refreshGraphFutures();
}

// ---------------------------------------------------------------- power stages

UiTask<> LibraryGraphDetailBody::_addPowerStage() {
    if (_readOnly) co_return;
    // Used as the sort order and, plus one, as the number in the title: with a highest sort order
    // of 2, n is 3 and the title says 4. It counts nodes of every type in the graph.
    const qint64 n = co_await _nextGraphSortOrder();
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    const QString graphId = _params.graphId;
    const QString workId = _params.workId;
    // Read from the repository so that the suggested power value rests on the stored stages, not
    // on what happens to be shown.
    const StoryGraphBundle bundle = co_await repository->getGraphBundle(graphId);
    qint64 largest = 0;
    for (const StoryGraphNode &node : bundle.nodes) {
        const Json payload = _decodePayload(node.payloadJson);
        const auto power = payload.find("powerValue");
        // Nodes without a numeric powerValue are passed over and do not affect the suggestion.
        if (power == payload.end() || !power->is_number()) continue;
        largest = std::max(largest, StoryGraphSheetSupport::truncatedNumber(*power, 0, 1000));
    }
    // The new stage goes 8 above the strongest one and is held within 1 to 100. With no stage yet
    // it gets 8, after 40 it gets 48, and after 95 the sum 103 is cut to 100.
    const qint64 value = std::clamp<qint64>(largest + 8, 1, 100);
    // A new stage is named in the language the author reads.
    const QString title = appText(MessageKeys::libraryNewPowerStageTitle, {{QStringLiteral("number"), QString::number(n + 1)}});
    Json payload = Json::object();
    payload["powerValue"] = value;
    // A new stage starts with no characters, so the count and the name list have to agree at zero
    // and empty.
    payload["characterCount"] = 0;
    payload["characterNames"] = Json::array();
    payload["sourceType"] = "manual";
    const StoryGraphNode node = co_await repository->addPowerStage(workId, graphId, title, payload, n);
    _setSelectedNodeId(node.id);
    co_await _refreshGraphFutures();
    // The inspector opens only after the stage is stored and the graph refreshed. Closing it
    // without saving therefore leaves the new stage in the graph.
    co_await _openPowerStageSheet(node);
}

UiTask<> LibraryGraphDetailBody::_openPowerStageSheet(StoryGraphNode node) {
    if (_readOnly) co_return;
    const QPointer<LibraryGraphDetailBody> self(this);
    PowerStageInspectorSheetParams p;
    p.repository = _params.repository;
    // The node is moved into the parameters and must not be read from the argument afterwards.
    p.node = std::move(node);
    p.workId = _params.workId;
    // Saving can happen while the sheet is still open, and this widget may be gone by then, hence
    // the guarded pointer and the detached refresh.
    p.onSaved = [self] {
        if (self) detachTask(self, self->_refreshGraphFutures(), worldTaskSource);
    };
    AppSheetConfig config = inspectorSheetConfig(QStringLiteral("power-stage-inspector-sheet"), QStringLiteral("powerStageInspectorTitle"));
    AppSheet::Builder builder = [p](AppSheetFrame &) -> QWidget * { return new PowerStageInspectorSheet(p); };
    const auto show = graphSheet;
    co_await show(this, std::move(config), std::move(builder));
}

UiTask<> LibraryGraphDetailBody::_confirmAndRemoveNode(QString titleKey, StoryGraphNode node,
                                                           GraphNodeRemoval remove) {
    // Shared path for deletions that differ only in the repository call, which comes in as a
    // callable. The read-only check here covers the delete methods that pass through without one
    // of their own.
    if (_readOnly) co_return;
    const QString title = appText(titleKey);
    const QString body = appText(QStringLiteral("designGraphDeleteDialogBody"), {{QStringLiteral("title"), node.label}});
    // The title text doubles as the label of the confirm button.
    const bool yes = co_await _confirmDeletion(title, body, title);
    if (!yes) co_return;
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    const QString nodeId = node.id;
    // The callable is a by-value parameter and so stays alive in this frame until the removal has
    // finished.
    co_await remove(repository, nodeId);
    _clearSelectionOf(nodeId);
    co_await _refreshGraphFutures();
    // The label comes from the node copy held here, as the stored node no longer exists at this
    // point.
    _showMessage(appText(QStringLiteral("designGraphDeletedSnackBar"), {{QStringLiteral("title"), node.label}}));
}

UiTask<> LibraryGraphDetailBody::_deletePowerStage(StoryGraphNode node) {
    // The repository takes the stage off its characters in the same transaction.
    const GraphNodeRemoval remove = [](std::shared_ptr<StoryRepository> repository, QString nodeId) -> QCoro::Task<> {
        co_await repository->deleteGraphNode(nodeId);
    };
    const QString titleKey = QStringLiteral("libraryDeletePowerStageTitle");
    co_await _confirmAndRemoveNode(titleKey, node, remove);
}

// ---------------------------------------------------------------- faction graphs

std::optional<StoryGraphNode> LibraryGraphDetailBody::_findFactionParentRegion(const StoryGraphBundle &bundle,
                                                                              const QString &factionNodeId) {
    // The index points into the bundle's own list, so it is valid only while that list is
    // unchanged, which the const reference upholds within this call.
    QHash<QString, const StoryGraphNode *> byId;
    for (const StoryGraphNode &node : bundle.nodes) byId.insert(node.id, &node);
    for (const StoryGraphEdge &edge : bundle.edges) {
        // An edge of another type, or one leading to another node, says nothing about this
        // faction's region.
        if (edge.edgeType != containsEdge || edge.toNodeId != factionNodeId) continue;
        const StoryGraphNode *source = byId.value(edge.fromNodeId);
        // The source must exist in the bundle and be a region; otherwise the search goes on with
        // the next edge. The node is returned as a copy, so it does not depend on the bundle
        // afterwards.
        if (source && source->nodeType == QLatin1String("faction_region")) return *source;
    }
    return std::nullopt;
}

UiTask<> LibraryGraphDetailBody::_addFactionRegion() {
    if (_readOnly) co_return;
    const QPointer<LibraryGraphDetailBody> self(this);
    FactionCreateSheetParams p;
    p.repository = _params.repository;
    p.graphId = _params.graphId;
    p.workId = _params.workId;
    // No region id is set for this type, in contrast to adding a faction, which names the region
    // it goes into.
    p.type = FactionCreateType::region;
    p.onSaved = [self] {
        if (self) detachTask(self, self->_refreshGraphFutures(), worldTaskSource);
    };
    AppSheetConfig config;
    config.title = FactionCreateSheet::titleFor(p);
    config.maxWidth = 560;
    config.contentKey = QStringLiteral("faction-create-sheet");
    AppSheet::Builder builder = [p](AppSheetFrame &) -> QWidget * { return new FactionCreateSheet(p); };
    const auto show = graphSheet;
    co_await show(this, std::move(config), std::move(builder));
}

UiTask<> LibraryGraphDetailBody::_addFactionNode() {
    if (_readOnly) co_return;
    std::optional<StoryGraphBundle> bundle = _bundle;
    if (!bundle) {
        const std::shared_ptr<StoryRepository> repository = _params.repository;
        const QString graphId = _params.graphId;
        bundle = co_await repository->getGraphBundle(graphId);
    }
    std::optional<StoryGraphNode> parent;
    // The selection decides where the faction goes. A selected region takes it directly, and a
    // selected faction lends its own region, so the new one becomes its neighbour.
    if (const std::optional<StoryGraphNode> selected = _findSelectedNode()) {
        if (selected->nodeType == QLatin1String("faction_region")) {
            parent = selected;
        } else if (selected->nodeType == QLatin1String("faction_faction")) {
            parent = _findFactionParentRegion(*bundle, selected->id);
        }
    }
    // With no region to be found, the sheet for creating a region opens instead and the operation
    // ends there. The user adds the faction in a second step.
    if (!parent) {
        co_await _addFactionRegion();
        co_return;
    }
    co_await _addFactionToRegion(*parent);
}

UiTask<> LibraryGraphDetailBody::_addFactionToRegion(StoryGraphNode region) {
    if (_readOnly) co_return;
    const QPointer<LibraryGraphDetailBody> self(this);
    FactionCreateSheetParams p;
    p.repository = _params.repository;
    // The graph id comes from the region itself, so the faction lands in the same graph as its
    // region.
    p.graphId = region.graphId;
    p.workId = _params.workId;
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
    const auto show = graphSheet;
    co_await show(this, std::move(config), std::move(builder));
}

UiTask<> LibraryGraphDetailBody::_editFactionRegion(StoryGraphNode region) {
    if (_readOnly) co_return;
    const QPointer<LibraryGraphDetailBody> self(this);
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    // Decoded when the sheet opens; the submit closure below builds on this copy and not on a
    // later state of the node.
    const Json payload = _decodePayload(region.payloadJson);
    FactionCreateSheetParams p;
    p.repository = repository;
    p.graphId = region.graphId;
    p.workId = _params.workId;
    p.type = FactionCreateType::region;
    p.initialName = region.label;
    // For a region the payload's "title" key holds the description, while the name is the node's
    // label.
    p.initialDescription = TextRules::trim(json::readString(payload, "title"));
    // Title and submit label turn the create sheet into an edit sheet. They are set before
    // titleFor is asked for the header.
    p.title = appText(QStringLiteral("libraryEditRegionAction"));
    p.submitLabel = appText(QStringLiteral("save"));
    const QString nodeId = region.id;
    // With this callback set, submitting updates the existing region through its node id.
    p.onSubmit = [repository, nodeId, payload](QString name, QString description) -> QCoro::Task<> {
        // Only title and summary are replaced, both with the description; the payload's other keys
        // are carried over.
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
    const auto show = graphSheet;
    co_await show(this, std::move(config), std::move(builder));
}

UiTask<> LibraryGraphDetailBody::_editFactionFaction(StoryGraphNode faction) {
    if (_readOnly) co_return;
    const QPointer<LibraryGraphDetailBody> self(this);
    FactionInspectorSheetParams p;
    p.repository = _params.repository;
    // The same inspector serves world factions, but here it gets no region list and no region
    // callback, so this path hands it nothing for moving a faction to another region.
    p.node = std::move(faction);
    p.workId = _params.workId;
    p.onSaved = [self] {
        if (self) detachTask(self, self->_refreshGraphFutures(), worldTaskSource);
    };
    AppSheetConfig config = inspectorSheetConfig(QStringLiteral("faction-inspector-sheet"), QStringLiteral("factionInspectorTitle"));
    AppSheet::Builder builder = [p](AppSheetFrame &) -> QWidget * { return new FactionInspectorSheet(p); };
    const auto show = graphSheet;
    co_await show(this, std::move(config), std::move(builder));
}

UiTask<> LibraryGraphDetailBody::_deleteFactionRegion(StoryGraphNode region) {
    const GraphNodeRemoval remove = [](std::shared_ptr<StoryRepository> repository, QString nodeId) -> QCoro::Task<> {
        // Regions have a removal call of their own instead of deleteGraphNode, as do factions
        // below. The confirmation and the steps after it are the shared ones.
        co_await repository->deleteFactionRegion(nodeId);
    };
    const QString titleKey = QStringLiteral("libraryDeleteRegionTitle");
    co_await _confirmAndRemoveNode(titleKey, region, remove);
}

UiTask<> LibraryGraphDetailBody::_deleteFactionNode(StoryGraphNode faction) {
    const GraphNodeRemoval remove = [](std::shared_ptr<StoryRepository> repository, QString nodeId) -> QCoro::Task<> {
        // The parameters are taken by value, so the coroutine's frame owns the repository pointer
        // and the id while it waits.
        co_await repository->deleteFactionFaction(nodeId);
    };
    const QString titleKey = QStringLiteral("libraryDeleteFactionTitle");
    co_await _confirmAndRemoveNode(titleKey, faction, remove);
}

// ---------------------------------------------------------------- edit dispatch

UiTask<> LibraryGraphDetailBody::_editWorldGraphNode(StoryGraphNode node) {
    // Chooses the editor by node type, and for world entries also by category, since factions need
    // the inspector with region choices. A type not listed here ends without doing anything. The
    // read-only check is left to the method that is called.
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

/*
 * Shows one story graph and routes edits on it to the code for its kind. Two independent reads
 * feed it, one for the graph's description and its work, one for the bundle of nodes; each ends in
 * _rebuild, which picks loading, not found, placeholder, the generic canvas or a kind's own view
 * from what has arrived. Rhythm, bond and world graphs are handled by three helper objects that
 * many methods here simply forward to. Reads carry a generation number so that a late answer for
 * an earlier graph is dropped. Edits stop at once when the work is read-only.
 */
#include "features/library/presentation/library_graph_detail_body.h"

#include "app/platform/app_tasks.h"
#include "app/shell/app_snack_bar.h"
#include "features/library/presentation/design_faction_graph_view.h"
#include "features/library/presentation/design_power_graph_view.h"
#include "features/library/presentation/library_bond_graph_body.h"
#include "features/library/presentation/library_world_graph_body.h"
#include "features/library/presentation/world_entry_form_sheet.h"
#include "features/library/presentation/world_settings_workspace.h"
#include "features/story/graph/story_graph_sheet_support.h"
#include "features/library/presentation/library_graph_kind_body.h"
#include "features/library/presentation/library_graph_page_chrome.h"
#include "features/library/presentation/library_rhythm_graph_body.h"
#include "features/library/presentation/library_summary_sync_sheets.h"
#include "features/library/presentation/library_labels.h"
#include "features/library/presentation/library_widgets.h"
#include "features/story/data/story_repository.h"
#include "features/story/graph/story_graph_canvas.h"
#include "features/story/presentation/bond_relationship_workspace.h"
#include "features/story/presentation/rhythm_tree_workspace.h"
#include "features/story/presentation/story_design_graph_catalogue.h"
#include "features/story/presentation/tree_view_preferences_store.h"
#include "features/story/presentation/tree_workspace.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QDebug>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

namespace {

constexpr QLatin1StringView bodyTaskSource("graph-body");

// Returned without a parent; _showContent puts it into the layout, which takes it over. A progress
// range of 0 to 0 makes Qt draw a busy bar with no percentage.
QWidget *loadingIndicator() {
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("graph-body-loading"));
    auto *column = new QVBoxLayout(box);
    column->addStretch(1);
    auto *bar = new QProgressBar(box);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumWidth(160);
    bar->setAccessibleName(QStringLiteral("Loading"));
    column->addWidget(bar, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

bool isOneOf(const QString &kind, std::initializer_list<const char *> kinds) {
    return std::any_of(kinds.begin(), kinds.end(), [&](const char *k) { return kind == QLatin1String(k); });
}

} // namespace

// Defined through the notice key, so a work is read-only exactly when there is a notice to explain
// it.
bool libraryWorkIsReadOnly(const StoryWork &work) { return !libraryWorkReadOnlyNoticeKey(work).isEmpty(); }

// The source is tested before the status, so an archived model essay gets the model essay notice
// and not the archive one. An empty key means the work may be changed.
QString libraryWorkReadOnlyNoticeKey(const StoryWork &work) {
    if (work.sourceType == QLatin1String("model_essay")) return QStringLiteral("libraryDesignReadonlyModelEssay");
    if (work.status == QLatin1String("archived")) return QStringLiteral("libraryDesignReadonlyArchived");
    if (work.status == QLatin1String("trash")) return QStringLiteral("libraryDesignReadonlyTrash");
    return {};
}

// The three helpers receive this object while it is still being constructed. The sheet hooks are
// installed before the first _rebuild and before either read starts, so they are in place by the
// time content can ask for them.
LibraryGraphDetailBody::LibraryGraphDetailBody(LibraryGraphDetailBodyParams params, QWidget *parent)
    : QWidget(parent), _params(std::move(params)), _rhythm(std::make_unique<LibraryRhythmGraphBody>(*this)),
      _bond(std::make_unique<LibraryBondGraphBody>(*this)), _world(std::make_unique<LibraryWorldGraphBody>(*this)),
      _layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("graph-detail-body"));
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    _installDefaultSheets();
    _installWorldSheets();
    _installRhythmSheets();
    _rebuild();
    // The two reads may finish in either order. Each calls _rebuild, whose checks cope with one
    // half still missing.
    detachTask(this, _readBundle(), bodyTaskSource);
    detachTask(this, _loadGraphMeta(), bodyTaskSource);
}

// Defined here, where the helper classes are complete; their unique_ptr members could not be
// destroyed with forward declarations alone.
LibraryGraphDetailBody::~LibraryGraphDetailBody() = default;

// New callbacks or flags for the same graph and repository are just stored, without reading again.
// Otherwise the outline snapshot is cleared first, because _rebuild would accept the previous
// graph's snapshot as ready.
void LibraryGraphDetailBody::setParams(LibraryGraphDetailBodyParams params) {
    const bool same = params.graphId == _params.graphId && params.repository == _params.repository;
    _params = std::move(params);
    if (same) return;
    _rhythm->resetSnapshot();
    detachTask(this, _readBundle(), bodyTaskSource);
    detachTask(this, _loadGraphMeta(), bodyTaskSource);
}

RhythmTreeWorkspace *LibraryGraphDetailBody::rhythmWorkspace() const { return _rhythm->workspace(); }
RhythmTreeWorkspaceController *LibraryGraphDetailBody::rhythmController() const { return _rhythm->controller(); }
const std::optional<RhythmTreeDetailSnapshot> &LibraryGraphDetailBody::rhythmSnapshot() const { return _rhythm->snapshot(); }
RhythmTreeToolbarState LibraryGraphDetailBody::rhythmToolbarState() const { return _rhythm->toolbarState(); }
void LibraryGraphDetailBody::openRhythmMinorPlanner(const QString &nodeId) { _rhythm->openMinorPlanner(nodeId); }
void LibraryGraphDetailBody::clearRhythmMinorPlanner() { _rhythm->clearMinorPlanner(); }
std::optional<RhythmTreeMinorBeatSelection> LibraryGraphDetailBody::selectedRhythmMinorBeat() const {
    return _rhythm->selectedMinorBeat();
}
UiTask<> LibraryGraphDetailBody::_createRhythmNode(StoryGraphNode node, bool asChild, bool compact) {
    return _rhythm->createNode(std::move(node), asChild, compact);
}
UiTask<> LibraryGraphDetailBody::_editRhythmNode(StoryGraphNode node, bool compact) {
    return _rhythm->editNode(std::move(node), compact);
}
UiTask<> LibraryGraphDetailBody::_confirmDeleteRhythmNode(StoryGraphNode node) {
    return _rhythm->confirmDeleteNode(std::move(node));
}
UiTask<> LibraryGraphDetailBody::_reorderRhythmNode(StoryGraphNode node, int index) {
    return _rhythm->reorderNode(std::move(node), index);
}
QCoro::Task<std::optional<QString>> LibraryGraphDetailBody::_changeBeatRange(StoryGraphNode node, qint64 start,
                                                                             qint64 end) {
    return _rhythm->changeBeatRange(std::move(node), start, end);
}
UiTask<> LibraryGraphDetailBody::_showSummaryImpact(QString sourceId) { return _rhythm->showSummaryImpact(std::move(sourceId)); }
UiTask<> LibraryGraphDetailBody::_confirmAndSyncSummary(QString sourceId, SummaryPropagationIntent intent) {
    return _rhythm->confirmAndSyncSummary(std::move(sourceId), intent);
}
UiTask<> LibraryGraphDetailBody::showSummarySyncResult(SummaryBatchResult result) {
    return _rhythm->showSummarySyncResult(std::move(result));
}
QCoro::Task<QHash<QString, QString>> LibraryGraphDetailBody::_summaryTargetNames() { return _rhythm->summaryTargetNames(); }
BondRelationshipWorkspace *LibraryGraphDetailBody::bondWorkspace() const { return _bond->workspace(); }
BondRelationshipWorkspaceController *LibraryGraphDetailBody::bondController() const { return _bond->controller(); }
StoryGraphCanvas *LibraryGraphDetailBody::freeCanvas() const { return _freeCanvas; }

// Empty until the description has loaded, and also when the graph was not found, so the kind tests
// below are false in both cases.
QString LibraryGraphDetailBody::graphKind() const { return _graphMeta ? _graphMeta->kind : QString(); }
bool LibraryGraphDetailBody::isBondGraph() const { return graphKind() == QLatin1String("bond"); }
bool LibraryGraphDetailBody::isRhythmTreeGraph() const { return graphKind() == QLatin1String("rhythm_tree"); }

// ---------------------------------------------------------------- loading

UiTask<> LibraryGraphDetailBody::_loadGraphMeta() {
    // Each call takes the next number and compares it after every await. If call 1 is still
    // waiting when call 2 starts, the member is 2, and call 1 returns without touching any state.
    const int generation = ++_metaGeneration;
    // Copied before the first await, since setParams can replace the parameters while this
    // coroutine is suspended.
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    const QString workId = _params.workId;
    const QString graphId = _params.graphId;
    std::optional<StoryGraph> meta;
    std::optional<StoryWork> work;
    try {
        const QList<StoryGraph> graphs = co_await repository->listGraphs(workId);
        for (const StoryGraph &graph : graphs) {
            if (graph.id == graphId) {
                meta = graph;
                break;
            }
        }
    } catch (...) {
        // A failed listing goes on like a graph that is not listed: no description, no work, and
        // therefore the not-found state and read-only.
        qWarning().noquote() << "[graph] graphs not listed:" << describeException(std::current_exception());
    }
    if (_metaGeneration != generation) co_return;
    if (meta) {
        try {
            work = co_await repository->getWorkOrThrow(workId);
        } catch (...) {
            qWarning().noquote() << "[graph] work not read:" << describeException(std::current_exception());
        }
        // The second await needs its own check, as another load may have begun while the work was
        // being read.
        if (_metaGeneration != generation) co_return;
    }
    _metaLoaded = true;
    _graphMeta = meta;
    _workRow = work;
    // A work that cannot be read is treated as one that must not be written.
    _readOnly = !work || libraryWorkIsReadOnly(*work);
    _rebuild();
    emit refreshed();
    const QString title = meta ? meta->title : QString();
    const QString kind = meta ? meta->kind : QString();
    // The callbacks come after the state is stored and the view rebuilt, so a listener that asks
    // this object sees the new graph. Both receive an empty string when no graph was found.
    if (_params.onTitleChanged) _params.onTitleChanged(title);
    if (_params.onActiveGraphKindChanged) _params.onActiveGraphKindChanged(kind);
}

// Same generation scheme as _loadGraphMeta, with a counter of its own, so the two reads never
// cancel each other.
UiTask<> LibraryGraphDetailBody::_readBundle() {
    const int generation = ++_bundleGeneration;
    // Lets _rebuild tell a bundle still on its way from one that could not be read: the first
    // shows loading, the second not found. An overtaken read returns before clearing it, leaving
    // that to the newest.
    _bundlePending = true;
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    const QString graphId = _params.graphId;
    const QString workId = _params.workId;
    std::optional<StoryGraphBundle> read;
    try {
        StoryGraphBundle bundle = co_await repository->getGraphBundle(graphId);
        // A graph of another work is not this page's to show.
        if (bundle.graph.workId == workId) read = std::move(bundle);
    } catch (...) {
        qWarning().noquote() << "[graph] bundle not read:" << describeException(std::current_exception());
    }
    if (_bundleGeneration != generation) co_return;
    _bundlePending = false;
    // A refresh that fails leaves the bundle from the last good read in place, so the graph on
    // screen does not vanish.
    if (read) _bundle = std::move(read);
    _rebuild();
    emit refreshed();
}

UiTask<> LibraryGraphDetailBody::_refreshGraphFutures() {
    // Taken before the await, since a description load may change the kind while the bundle is
    // being read.
    const bool rhythm = isRhythmTreeGraph();
    co_await _readBundle();
    if (!rhythm) co_return;
    co_await _rhythm->readSnapshot();
}

void LibraryGraphDetailBody::refreshRhythmData() { detachTask(this, _refreshGraphFutures(), bodyTaskSource); }

// ---------------------------------------------------------------- build

void LibraryGraphDetailBody::_rebuild() {
    if (!_metaLoaded) {
        // The content is tested as well as the state, because on the first call the state may
        // already say loading while no widget exists yet.
        if (_shown != Shown::loading || !_content) _showContent(Shown::loading, loadingIndicator());
        return;
    }
    const auto notFound = [this] {
        auto *empty = new LibraryEmptyState(
            appText(QStringLiteral("designGraphNotFound")));
        empty->setObjectName(QStringLiteral("graph-body-not-found"));
        _showContent(Shown::notFound, empty);
    };
    if (!_graphMeta) {
        if (_shown != Shown::notFound) notFound();
        return;
    }
    const QString kind = _graphMeta->kind;
    const LibraryGraphKindBody *kindBody = _kindBody();
    // A kind with a body of its own shows its view; any other kind the registry holds a view
    // for gets the generic canvas, with or without a descriptor: the catalogue has descriptors
    // only for kinds with views of their own, so requiring one would leave no kind for the canvas.
    const std::shared_ptr<const StoryGraphViewContribution> view =
        _params.registry ? _params.registry->contributionFor(kind) : nullptr;
    // A contribution counts only if it supplies a layout; a kind with neither its own body nor
    // such a view gets the placeholder, and its bundle is not waited for.
    if (!kindBody && !(view && view->layout)) {
        if (_shown != Shown::placeholder) {
            _showContent(Shown::placeholder, new GraphDetailPlaceholder(findStoryDesignGraphDescriptor(kind), kind));
        }
        return;
    }
    if (!_bundle) {
        if (_bundlePending) {
            if (_shown != Shown::loading) _showContent(Shown::loading, loadingIndicator());
        } else if (_shown != Shown::notFound) {
            notFound();
        }
        return;
    }
    if (!kindBody) {
        _buildFreeCanvas();
        return;
    }
    if (kindBody->needsOutlineSnapshot() && !_rhythm->snapshot()) {
        // The started flag keeps rebuilds that happen during the read from launching another. The
        // read is tied to the rhythm helper, whose snapshot it fills; a later rebuild passes this
        // point once the snapshot exists.
        if (!_rhythm->snapshotStarted()) detachTask(_rhythm.get(), _rhythm->readSnapshot(), bodyTaskSource);
        if (_shown != Shown::loading) _showContent(Shown::loading, loadingIndicator());
        return;
    }
    kindBody->build(*this);
}

// The registry from the parameters is asked first, so it can override the library's own, which
// serves as the fallback. Null means no body for the kind, or a kind not yet known.
const LibraryGraphKindBody *LibraryGraphDetailBody::_kindBody() const {
    const QString kind = graphKind();
    if (kind.isEmpty()) return nullptr;
    if (const LibraryGraphKindBody *own = libraryGraphKindBody(_params.registry.get(), kind)) return own;
    return libraryGraphKindBody(libraryGraphViewRegistry().get(), kind);
}

// Swaps the single content widget. The old one is hidden at once but deleted later through the
// event loop, because the swap may have been set off by a signal from inside it. Passing the
// current widget again does not delete it.
void LibraryGraphDetailBody::_showContent(Shown shown, QWidget *content) {
    if (_content && _content != content) {
        _content->hide();
        _content->deleteLater();
    }
    _shown = shown;
    _content = content;
    _layout->addWidget(content, 1);
    content->show();
}

// The canvas becomes a child of the boundary, so it goes when _showContent disposes of the
// boundary as the old content.
QWidget *LibraryGraphDetailBody::_wrapInBoundary(QWidget *canvas) {
    auto *boundary = new QWidget;
    boundary->setObjectName(QStringLiteral("graph-canvas-boundary"));
    auto *column = new QVBoxLayout(boundary);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(canvas);
    _canvasBoundary = boundary;
    return boundary;
}

void LibraryGraphDetailBody::_buildFreeCanvas() {
    const StoryGraphBundle bundle = *_bundle;
    // A canvas still on screen takes the new bundle in place. One that gave way to another state
    // has been handed over for deletion, so the state is checked along with the pointer.
    if (_freeCanvas && _shown == Shown::freeCanvas) {
        _freeCanvas->setBundle(bundle);
        _freeCanvas->setReadOnly(_readOnly);
        return;
    }
    const QPointer<LibraryGraphDetailBody> self(this);
    // The gate let this kind through for its contribution.
    std::shared_ptr<const StoryGraphViewContribution> contribution =
        _params.registry ? _params.registry->contributionFor(bundle.graph.kind) : nullptr;
    StoryGraphCanvas::NodeMoved moved = [self](StoryGraphNode node, StoryGraphNodeFrame frame) -> QCoro::Task<> {
        // With the page gone the caller still needs a task to await, so it gets one that finishes
        // at once. The inner lambda captures nothing, which matters: a coroutine lambda's captures
        // die with the temporary closure, not with the task.
        if (!self) return []() -> QCoro::Task<> { co_return; }();
        return untilOwnerGone(self->_persistNodeFrame(std::move(node), frame));
    };
    StoryGraphCanvas::NodeSelected selected = [self](const StoryGraphNode &node) {
        if (self) self->_setSelectedNodeId(node.id);
    };
    _freeCanvas = new StoryGraphCanvas(bundle, contribution, std::move(moved), std::move(selected), _readOnly);
    _freeCanvas->setObjectName(QStringLiteral("graph-free-canvas"));
    _showContent(Shown::freeCanvas, _wrapInBoundary(_freeCanvas));
}

// ---------------------------------------------------------------- selection and toolbars

std::optional<StoryGraphNode> LibraryGraphDetailBody::_findSelectedNode() const {
    if (!_selectedNodeId || !_bundle) return std::nullopt;
    for (const StoryGraphNode &node : _bundle->nodes) {
        if (node.id == *_selectedNodeId) return node;
    }
    return std::nullopt;
}

BondToolbarState LibraryGraphDetailBody::bondToolbarState() const { return _bond->toolbarState(); }

void LibraryGraphDetailBody::_setSelectedNodeId(const std::optional<QString> &id) {
    // Setting the same id again stops here, which spares listeners a repeat and breaks a loop if
    // one of them sets the selection back.
    if (id == _selectedNodeId) return;
    _selectedNodeId = id;
    // A kind with its own body decides what a new selection means for its view; for the generic
    // canvas it is announced directly.
    if (const LibraryGraphKindBody *kindBody = _kindBody()) kindBody->selectionChanged(*this);
    else _announceSelection();
}

void LibraryGraphDetailBody::_announceSelection() {
    _world->announceSelection(_selectedNodeId);
    if (_params.onSelectionChanged) _params.onSelectionChanged();
}

// ---------------------------------------------------------------- dispatch

UiTask<> LibraryGraphDetailBody::_runGuarded(UiTask<> operation) {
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

void LibraryGraphDetailBody::_installRhythmSheets() {
    const QPointer<LibraryGraphDetailBody> self(this);
    rhythmCreateSheet = showRhythmNodeCreateSheet;
    // Adapts the hook to the sheet's signature: the caller passes the whole block, while the sheet
    // takes only its title and summary.
    rhythmEditSheet = [](QWidget *context, StoryBlock block, std::optional<RhythmRangeConfig> range,
                         std::optional<qint64> start, std::optional<qint64> end) {
        return showRhythmNodeEditSheet(context, block.title, block.summary, range, start, end);
    };
    summaryImpactSheet = showSummaryImpactSheet;
    // The parameters are read when the sheet opens, not when the hook is installed, so it refers
    // to the graph shown at that moment.
    summaryResultsSheet = [self](QWidget *context, SummaryBatchResult result,
                                 QHash<QString, QString> names) -> QCoro::Task<> {
        if (!self) return []() -> QCoro::Task<> { co_return; }();
        SummarySyncResultsOptions options;
        options.names = std::move(names);
        const LibraryGraphDetailBodyParams &p = self->_params;
        return showSummarySyncResultsSheet(context, p.graphId, p.offerAncestorReview, p.repository, std::move(result),
                                           p.workId, std::move(options));
    };
}

void LibraryGraphDetailBody::_installWorldSheets() {
    worldEntryForm = showWorldEntryFormSheet;
    graphSheet = StoryGraphSheetSupport::showSheet;
}

WorldWorkspaceController *LibraryGraphDetailBody::worldController() { return _world->worldController(); }

// Opens the settings straight away and completes; the task form only lets callers await it like
// the other sheets.
QCoro::Task<> LibraryGraphDetailBody::showWorldDisplaySettings() {
    _world->worldController()->showDisplaySettings();
    co_return;
}

DesignPowerGraphView *LibraryGraphDetailBody::powerView() const { return _world->powerView(); }
DesignFactionGraphView *LibraryGraphDetailBody::factionView() const { return _world->factionView(); }
// These private methods only pass on to the world helper. Nodes are taken by value and moved
// along, so the operation does not depend on an object the caller may drop while it is suspended.
UiTask<> LibraryGraphDetailBody::_addWorldRule(WorldEntryCategory category, std::optional<StoryGraphNode> parent) {
    return _world->_addWorldRule(category, std::move(parent));
}
UiTask<> LibraryGraphDetailBody::_deleteWorldRule(StoryGraphNode node) { return _world->_deleteWorldRule(std::move(node)); }
UiTask<> LibraryGraphDetailBody::_reorderWorldEntry(StoryGraphNode node, int index) {
    return _world->_reorderWorldEntry(std::move(node), index);
}
UiTask<> LibraryGraphDetailBody::_addPowerStage() { return _world->_addPowerStage(); }
UiTask<> LibraryGraphDetailBody::_deletePowerStage(StoryGraphNode node) { return _world->_deletePowerStage(std::move(node)); }
UiTask<> LibraryGraphDetailBody::_editFactionRegion(StoryGraphNode region) {
    return _world->_editFactionRegion(std::move(region));
}
UiTask<> LibraryGraphDetailBody::_deleteFactionRegion(StoryGraphNode region) {
    return _world->_deleteFactionRegion(std::move(region));
}


UiTask<> LibraryGraphDetailBody::_addBondNode() { return _bond->addNode(); }
QCoro::Task<> LibraryGraphDetailBody::_addBondCharacterColumnOnly(bool limitHeight) {
    return _bond->addCharacterColumnOnly(limitHeight);
}
UiTask<> LibraryGraphDetailBody::_addBondEventForSelection() { return _bond->addEventForSelection(); }
UiTask<> LibraryGraphDetailBody::_reorderBondRelationship(QString laneId, int index) {
    return _bond->reorderRelationship(std::move(laneId), index);
}

// Kinds without a body of their own fall back to the generic dialog. There, adding a child does
// the same as adding a node, since no parent is recorded.
UiTask<> LibraryGraphDetailBody::addNode() {
    if (_readOnly) co_return;
    const LibraryGraphKindBody *kindBody = _kindBody();
    if (kindBody) co_await kindBody->addNode(*this);
    else co_await _genericAdd();
}

UiTask<> LibraryGraphDetailBody::addChildNode() {
    if (_readOnly) co_return;
    const LibraryGraphKindBody *kindBody = _kindBody();
    if (kindBody) co_await kindBody->addChildNode(*this);
    else co_await _genericAdd();
}

UiTask<> LibraryGraphDetailBody::editSelectedNode() {
    if (_readOnly) co_return;
    // No selection gives a hint to the user, whereas a selected id that is no longer in the bundle
    // ends quietly below.
    if (!_selectedNodeId || !_bundle) {
        _showSelectNodeHint();
        co_return;
    }
    const std::optional<StoryGraphNode> node = _findSelectedNode();
    if (!node) co_return;
    const LibraryGraphKindBody *kindBody = _kindBody();
    if (kindBody) co_await kindBody->editNode(*this, *node);
    else co_await _editSelectedNode(*node);
}

UiTask<> LibraryGraphDetailBody::deleteSelectedNode() {
    if (_readOnly) co_return;
    // Only a kind with its own body can delete; on the generic canvas this does nothing.
    if (const LibraryGraphKindBody *kindBody = _kindBody()) co_await kindBody->deleteSelected(*this);
}

UiTask<> LibraryGraphDetailBody::_genericAdd() {
    const auto ask = askNewNodeTitle;
    const std::optional<QString> title = co_await ask(this);
    // Cancelling the dialog and entering only blanks both end here without a change.
    if (!title || TextRules::isBlank(*title)) co_return;
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    const QString graphId = _params.graphId;
    const QString workId = _params.workId;
    const QList<StoryGraph> graphs = co_await repository->listGraphs(workId);
    const bool exists = std::any_of(graphs.begin(), graphs.end(), [&](const StoryGraph &g) { return g.id == graphId; });
    // The graph went away meanwhile: there is nothing to add to.
    if (!exists) co_return;
    // Reads the bundle afresh instead of using the one on screen, which may miss nodes added
    // since, so that the new position follows the latest ones.
    const StoryGraphBundle bundle = co_await repository->getGraphBundle(graphId);
    qint64 largest = 0;
    // Nodes at 1, 2 and 5 put the new one at 6, leaving the gap alone. An empty graph starts at 1.
    for (const StoryGraphNode &node : bundle.nodes) largest = std::max(largest, node.sortOrder);
    StoryGraphNodeDraft draft;
    draft.graphId = graphId;
    draft.nodeType = QStringLiteral("manual");
    draft.label = TextRules::trim(*title);
    draft.payload = Json{{"source", "manual"}};
    draft.sortOrder = largest + 1;
    co_await repository->createGraphNode(std::move(draft));
    co_await _refreshGraphFutures();
}

// Picks the editor by the node's own type, not by the graph's kind. Bond and world types go to
// their helpers; any other type opens the general inspector, which changes the label and the
// summary.
UiTask<> LibraryGraphDetailBody::_editSelectedNode(StoryGraphNode node) {
    if (_readOnly) co_return;
    if (node.nodeType == QLatin1String("bond_character")) {
        co_await _bond->openRelationshipEdit(std::move(node));
        co_return;
    }
    if (node.nodeType == QLatin1String("bond_event")) {
        co_await _bond->openEventInspector(std::move(node));
        co_return;
    }
    if (isOneOf(node.nodeType, {"world_rule", "faction_region", "faction_faction", "power_stage"})) {
        co_await _runGuarded(_world->_editWorldGraphNode(std::move(node)));
        co_return;
    }
    const auto inspect = nodeInspector;
    const std::optional<GraphNodeInspectorResult> result = co_await inspect(this, node);
    if (!result) co_return;
    Json payload = _decodePayload(node.payloadJson);
    // Replaces this one key and keeps the rest: {"source":"manual","summary":"a"} edited to "b"
    // becomes {"source":"manual","summary":"b"}. Building a new object would lose what other code
    // stored there.
    payload["summary"] = json::toStd(result->summary);
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    const std::optional<QString> label = result->label;
    const std::optional<Json> newPayload = payload;
    co_await repository->updateGraphNode(node.id, label, newPayload);
    _showMessage(appText(QStringLiteral("designGraphInspectorSavedSnackBar"), {{QStringLiteral("label"), result->label}}));
    co_await _refreshGraphFutures();
}

UiTask<> LibraryGraphDetailBody::_persistNodeFrame(StoryGraphNode node, StoryGraphNodeFrame frame) {
    if (_readOnly) co_return;
    Json payload = _decodePayload(node.payloadJson);
    // Only the "layout" entry is replaced, so the summary and other payload entries survive a
    // move. The label is passed as an empty optional because dragging does not rename the node.
    payload["layout"] = Json{{"x", frame.left}, {"y", frame.top}, {"width", frame.width}, {"height", frame.height}};
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    const std::optional<QString> sameLabel;
    const std::optional<Json> newPayload = payload;
    co_await repository->updateGraphNode(node.id, sameLabel, newPayload);
    _showMessage(appText(QStringLiteral("rhythmNodeMovedSnackBar")));
}

// A payload that is not an object, such as a list or a bare number, becomes an empty object, so
// callers can set keys on the result without checking its type.
Json LibraryGraphDetailBody::_decodePayload(const QString &payloadJson) {
    const Json value = json::parse(payloadJson);
    if (!value.is_object()) return Json::object();
    return value;
}

// ---------------------------------------------------------------- messages

void LibraryGraphDetailBody::_showMessage(const QString &text) { AppSnackBar::show(this, text); }

void LibraryGraphDetailBody::_showSelectNodeHint() { _showMessage(appText(QStringLiteral("designGraphSelectNodeFirst"))); }

void LibraryGraphDetailBody::_showStateError(const StateError &error) {
    // A refusal with a blank message would show an empty bar, so the general retry text stands in
    // for it.
    _showMessage(TextRules::isBlank(error.message()) ? appText(QStringLiteral("communityRetryTitle")) : error.message());
}

} // namespace inkvale

/*
 * Runs the rhythm tree inside a graph detail body: it reads bundle, blocks and work into one
 * snapshot, fills the tree workspace from it and carries out what the workspace's callbacks ask
 * for. Creating, editing, moving, deleting and saving a node go through runMutation, which applies
 * the change, reads the bundle again, moves the selection and refreshes the body; a new chapter
 * range for a beat goes to the repository directly. The selection, the bundle and the read-only
 * flag live in the shared body, while the snapshot and the planner beat live here. A snapshot must
 * have been read before build() runs. An edit that alters a summary leads on to the impact
 * preview, and from there, if the reader chooses it, to a confirmed sync.
 */
#include "features/library/presentation/library_rhythm_graph_body.h"

#include "app/platform/app_tasks.h"
#include "app/shell/app_snack_bar.h"
#include "features/story/domain/chapter_title_formatter.h"
#include "features/library/presentation/library_summary_sync_sheets.h"
#include "features/story/application/rhythm_tree_mutation_service.h"
#include "features/story/data/story_repository.h"
#include "features/story/domain/chapter_numbering.h"
#include "features/story/graph/story_graph_canvas.h"
#include "features/story/presentation/rhythm_node_detail_actions.h"
#include "features/story/presentation/rhythm_tree_workspace.h"
#include "features/story/presentation/rhythm_workspace_texts.h"
#include "features/story/presentation/tree_view_preferences_store.h"
#include "features/story/presentation/tree_workspace.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

// Labels handed to detachTask with the work it starts: this one for the summary sync begun from
// the impact preview, the next for work begun from workspace callbacks.
constexpr QLatin1StringView rhythmOpsTaskSource("graph-body-rhythm-ops");
constexpr QLatin1StringView rhythmTaskSource("graph-body-rhythm");
// These three are compared with block kinds, and the book kind also with a node's type in
// editNode, where a node may have no block to ask.
constexpr QLatin1StringView rhythmBodyBookKind("rhythm_book");
constexpr QLatin1StringView rhythmBodyMajorKind("rhythm_major");
constexpr QLatin1StringView rhythmBodyMinorKind("rhythm_minor");

// Reads a chapter number from loosely typed JSON. A missing key, a string such as "7", a
// non-finite number or one beyond 1e12 in size gives nullopt; fractions are cut toward zero, so
// 3.9 becomes 3. The size check comes before the cast because casting a double that qint64 cannot
// hold is undefined.
std::optional<qint64> payloadChapter(const Json &payload, const char *key) {
    const auto found = payload.find(key);
    if (found == payload.end() || !found->is_number()) return std::nullopt;
    const double value = found->get<double>();
    if (!std::isfinite(value) || std::abs(value) > 1e12) return std::nullopt;
    return static_cast<qint64>(std::trunc(value));
}

// Works without a running localization too: the fallback locale then stands in.
QString currentLanguageCode() {
    const LocalizationRuntime *runtime = LocalizationRuntime::current();
    return runtime ? runtime->currentLocale() : LocalizationRuntime::fallbackLocale;
}


// A run the reader offered while AI was on refuses once it has been switched off.
QCoro::Task<> ensureAiStillOn(std::function<QCoro::Task<bool>()> aiEnabled) {
    // Without a switch function there is nothing to ask and the run goes ahead. A switch that
    // reads off ends in a StateError, which passes through the calling wrapper before its run has
    // started.
    if (!aiEnabled) co_return;
    const bool on = co_await aiEnabled();
    if (!on) throw StateError(appText(QStringLiteral("libraryGraphAiOff")));
}

// The arguments come by value so that the coroutine frame owns them across both awaits, and the
// body comes as a QPointer because it may be destroyed while the run is under way. The summary is
// returned even then; just the refresh is skipped.
QCoro::Task<std::optional<QString>> summarizeThrough(QPointer<LibraryGraphDetailBody> body,
                                                     std::function<QCoro::Task<bool>()> aiEnabled,
                                                     std::function<QCoro::Task<std::optional<QString>>(RhythmTreeOutlineNode)> run,
                                                     RhythmTreeOutlineNode node) {
    co_await ensureAiStillOn(aiEnabled);
    const std::optional<QString> summary = co_await run(node);
    // No summary means nothing to reload, so the refresh is left out.
    if (summary && body) body->refreshRhythmData();
    co_return summary;
}

// Same guard and lifetime rules as summarizeThrough. The run returns no value, so a normal return
// counts as done and refreshes the body, while an exception skips the refresh and reaches the
// caller.
QCoro::Task<> generateChildrenThrough(QPointer<LibraryGraphDetailBody> body,
                                      std::function<QCoro::Task<bool>()> aiEnabled,
                                      std::function<QCoro::Task<>(RhythmTreeOutlineNode)> run,
                                      RhythmTreeOutlineNode node) {
    co_await ensureAiStillOn(aiEnabled);
    co_await run(node);
    if (body) body->refreshRhythmData();
}

// Takes two nodes, the beat and its stage, in the order the runner expects them. A run that
// reports false leaves the body unrefreshed and hands the false on.
QCoro::Task<bool> generateChaptersThrough(
    QPointer<LibraryGraphDetailBody> body, std::function<QCoro::Task<bool>()> aiEnabled,
    std::function<QCoro::Task<bool>(RhythmTreeOutlineNode, RhythmTreeOutlineNode)> run, RhythmTreeOutlineNode beat,
    RhythmTreeOutlineNode stage) {
    co_await ensureAiStillOn(aiEnabled);
    const bool applied = co_await run(beat, stage);
    if (applied && body) body->refreshRhythmData();
    co_return applied;
}

} // namespace

// One controller is made per instance and given to the workspace on each build, so it stays the
// same when the workspace widget is replaced.
LibraryRhythmGraphBody::LibraryRhythmGraphBody(LibraryGraphDetailBody &body)
    : _body(body), _controller(new RhythmTreeWorkspaceController(&body)) {}

LibraryRhythmGraphBody::~LibraryRhythmGraphBody() = default;

// Raising the generation is what cancels a read still in flight: when it resumes, its own number
// no longer matches and it leaves without storing its result. Clearing the snapshot alone would
// let that read put old data back.
void LibraryRhythmGraphBody::resetSnapshot() {
    _snapshot.reset();
    ++_snapshotGeneration;
    _snapshotStarted = false;
}

// Repository and ids are copied before the first await, so the three reads no longer go through
// the body. They run one after another, and a failure in one fails the whole snapshot instead of
// yielding a half-filled one.
QCoro::Task<RhythmTreeDetailSnapshot> LibraryRhythmGraphBody::_loadSnapshot() {
    const std::shared_ptr<StoryRepository> repository = _body._params.repository;
    const QString graphId = _body._params.graphId;
    const QString workId = _body._params.workId;
    RhythmTreeDetailSnapshot snapshot;
    snapshot.bundle = co_await repository->getGraphBundle(graphId);
    snapshot.blocks = co_await repository->listGraphBlocks(graphId);
    snapshot.work = co_await repository->getWorkOrThrow(workId);
    co_return snapshot;
}

// The latest call wins. If read 5 is still waiting when read 6 starts, read 5 finds the generation
// at 6 on its return and leaves without touching the snapshot or rebuilding.
UiTask<> LibraryRhythmGraphBody::readSnapshot() {
    const int generation = ++_snapshotGeneration;
    _snapshotStarted = true;
    std::optional<RhythmTreeDetailSnapshot> read;
    try {
        read = co_await _loadSnapshot();
    } catch (...) {
        // A failed read is logged and goes on below with `read` empty: the earlier snapshot, if
        // there is one, stays, and the body is still rebuilt and told that the refresh is over.
        qWarning().noquote() << "[graph] outline not read:" << describeException(std::current_exception());
    }
    if (_snapshotGeneration != generation) co_return;
    if (read) {
        // Snapshot and body bundle are replaced together, so that node lookups in the body and the
        // blocks read here come from the same load.
        _snapshot = read;
        _body._bundle = read->bundle;
    }
    _body._rebuild();
    emit _body.refreshed();
}

// The flags are positional, so their order must follow the struct's fields. The last one is on for
// book and major, the two kinds under which createTargetKind finds a child kind, and off for
// minor. No selection, an unlisted node type or a graph that is not a rhythm tree gives the
// default state.
RhythmTreeToolbarState LibraryRhythmGraphBody::toolbarState() const {
    if (!_body.isRhythmTreeGraph()) return {};
    const std::optional<StoryGraphNode> node = _body._findSelectedNode();
    if (!node) return {};
    if (node->nodeType == QLatin1String("rhythm_book")) return {true, false, false, true};
    if (node->nodeType == QLatin1String("rhythm_major")) return {true, true, true, true};
    if (node->nodeType == QLatin1String("rhythm_minor")) return {true, true, true, false};
    return {};
}

// Calls out just when the state differs from the last one reported. The new state is stored before
// the callback runs, so a callback that leads back here with the same state stops at the
// comparison.
void LibraryRhythmGraphBody::_notifyToolbarStateChanged() {
    const RhythmTreeToolbarState state = toolbarState();
    if (state == _lastToolbarState) return;
    _lastToolbarState = state;
    if (_body._params.onRhythmToolbarStateChanged) _body._params.onRhythmToolbarStateChanged(state);
}

// The planner beat is dropped when the selection becomes empty, but moving the selection to
// another node leaves it open. The planner is told first, the toolbar after it.
void LibraryRhythmGraphBody::selectionChanged() {
    if (!_body._selectedNodeId && _minorPlannerNodeId) {
        _minorPlannerNodeId.reset();
        _notifyMinorPlannerChanged();
    }
    _notifyToolbarStateChanged();
}

// The node is looked up at the moment of the call; with nothing selected the reader gets a hint
// and no sheet opens.
UiTask<> LibraryRhythmGraphBody::addChildOfSelection() {
    const std::optional<StoryGraphNode> node = _body._findSelectedNode();
    if (!node) {
        _body._showSelectNodeHint();
        co_return;
    }
    co_await createNode(*node, true);
}

UiTask<> LibraryRhythmGraphBody::deleteSelected() {
    const std::optional<StoryGraphNode> node = _body._findSelectedNode();
    if (!node) {
        _body._showSelectNodeHint();
        co_return;
    }
    co_await confirmDeleteNode(*node);
}

// Made on first use and then reused. It is shared because the mutation lambdas each hold it, which
// keeps it alive for a change that is still running when this object goes.
std::shared_ptr<RhythmTreeMutationService> LibraryRhythmGraphBody::_mutations() {
    if (!_mutationService) _mutationService = std::make_shared<RhythmTreeMutationService>(_body._params.repository);
    return _mutationService;
}

// Turns the current snapshot into workspace parameters, then either updates the workspace on show
// or puts up a new one. Callbacks that need this object hold it through a QPointer, since the
// workspace may call them after it has gone.
void LibraryRhythmGraphBody::build() {
    const QPointer<LibraryRhythmGraphBody> self(this);
    // Dereferenced without a test: the caller must make sure that a snapshot is present.
    const RhythmTreeDetailSnapshot &snapshot = *_snapshot;
    RhythmTreeWorkspaceParams p;
    p.controller = _controller;
    // The workspace gets its own constant copies of bundle and blocks, so a later read that
    // replaces the snapshot does not change them under it; the new data arrives with the next
    // build.
    p.bundle = std::make_shared<const StoryGraphBundle>(snapshot.bundle);
    p.blocks = std::make_shared<const QList<StoryBlock>>(snapshot.blocks);
    p.work = snapshot.work;
    p.repository = _body._params.repository;
    // One preferences store serves the bodies of the whole process. A workspace that already
    // exists passes on the store it holds, so an update does not swap it.
    static const auto preferences = std::make_shared<const RhythmTreeViewPreferencesStore>();
    p.preferencesStore = _workspace ? _workspace->params().preferencesStore : preferences;
    p.readOnly = _body._readOnly;
    const std::shared_ptr<StoryRepository> repository = _body._params.repository;
    const QString workId = _body._params.workId;
    // Captures the repository and the work id instead of this object, so the loader needs no
    // liveness check.
    p.loadChapters = [repository, workId]() { return repository->listChapters(workId); };
    p.onNodeSelected = [self](const StoryGraphNode &node) {
        if (self) self->_body._setSelectedNodeId(node.id);
    };
    p.onOpenChapter = _body._params.onOpenChapter;
    // On a read-only body the editing, planner and AI callbacks stay unset, while selecting nodes
    // and opening chapters remain. The methods that create, edit, move, delete and save test the
    // flag again for themselves.
    if (!_body._readOnly) {
        p.onAddChild = [self](const StoryGraphNode &node) {
            // The last argument asks for the compact sheet, for which createNode works out no
            // chapter range.
            if (self) detachTask(self, self->createNode(node, true, true), rhythmTaskSource);
        };
        p.onAddSibling = [self](const StoryGraphNode &node) {
            if (self) detachTask(self, self->createNode(node, false, true), rhythmTaskSource);
        };
        p.onEditNode = [self](const StoryGraphNode &node) {
            if (self) detachTask(self, self->editNode(node, true), rhythmTaskSource);
        };
        p.onDeleteNode = [self](const StoryGraphNode &node) {
            if (self) detachTask(self, self->confirmDeleteNode(node), rhythmTaskSource);
        };
        p.onReorderNode = [self](const StoryGraphNode &node, int index) {
            if (self) detachTask(self, self->reorderNode(node, index), rhythmTaskSource);
        };
        p.onOpenChapterPlanner = [self](const StoryGraphNode &node) {
            if (!self) return;
            // The node is selected before the planner opens on it, because selectionChanged closes
            // the planner while nothing is selected.
            self->_body._setSelectedNodeId(node.id);
            self->openMinorPlanner(node.id);
        };
        // Plain lambdas handing out tasks: a coroutine lambda's captures die with the action.
        p.onSaveNode = [self](StoryGraphNode node, QString title, QString summary, QString content) {
            return _saveNodeThrough(self, std::move(node), std::move(title), std::move(summary),
                                          std::move(content));
        };
        p.onChangeBeatRange = [self](StoryGraphNode node, qint64 start, qint64 end) {
            return _changeBeatRangeThrough(self, std::move(node), start, end);
        };
        _bindNodeReader(p);
        p.onAnalyzeBook = _body._params.onAnalyzeBook;
    }
    // Keeping the widget spares it being rebuilt on each refresh. This path returns early, so the
    // reader opener and the confirm hook set below are assigned once per workspace and have to
    // stay valid through later updates, hence their QPointer.
    if (_workspace && _body._shown == LibraryGraphDetailBody::Shown::rhythm) {
        _workspace->setParams(std::move(p));
        return;
    }
    _workspace = new RhythmTreeWorkspace(std::move(p));
    _workspace->nodeReaderOpener = [self](const RhythmTreeOutlineNode &node) {
        if (self) detachTask(self, self->_openNodeReader(node), rhythmTaskSource);
    };
    _workspace->confirm = [self](QWidget *context, SharedConfirmSheet sheet) -> QCoro::Task<bool> {
        // Once this object is gone the question is answered with no, so the caller still gets a
        // task it can await. The inner lambda captures nothing, so its task does not depend on the
        // temporary.
        if (!self) return []() -> QCoro::Task<bool> { co_return false; }();
        return self->_body.confirm(context, std::move(sheet));
    };
    _body._showContent(LibraryGraphDetailBody::Shown::rhythm, _body._wrapInBoundary(_workspace));
}

// The node is taken by value because the sheet may stay open long after the caller's copy has
// gone. Selecting it first shows which node the question is about.
UiTask<> LibraryRhythmGraphBody::confirmDeleteNode(StoryGraphNode node) {
    if (_body._readOnly) co_return;
    _body._setSelectedNodeId(node.id);
    SharedConfirmSheet sheet;
    sheet.title = appText(QStringLiteral("designGraphDeleteConfirm"));
    sheet.body = rhythmWorkspaceText(&_body, QStringLiteral("rhythmTree.toolbar.deleteConfirm"));
    sheet.cancelText = appText(QStringLiteral("cancel"));
    sheet.confirmText = appText(QStringLiteral("designGraphDeleteConfirm"));
    sheet.objectPrefix = QStringLiteral("rhythm-delete-node");
    sheet.confirmName = QStringLiteral("delete");
    // Cancel is the default here, unlike in the move sheet, which leaves this setting alone.
    sheet.cancelIsDefault = true;
    // The function is copied into the coroutine frame, so the callable stays alive during the
    // await even if the body's member is replaced meanwhile.
    const auto ask = _body.confirm;
    const bool yes = co_await ask(&_body, std::move(sheet));
    if (!yes) co_return;
    const std::shared_ptr<RhythmTreeMutationService> mutations = _mutations();
    const QString nodeId = node.id;
    // Returns no node, which makes runMutation clear the selection after the deletion. This lambda
    // is a coroutine that reads its captures after being started; that holds because runMutation
    // keeps its own copy of the function in its frame until the task has finished.
    const auto mutation = [mutations, nodeId]() -> QCoro::Task<std::optional<StoryGraphNode>> {
        co_await mutations->deleteNode(nodeId);
        co_return std::nullopt;
    };
    co_await runMutation(mutation);
}

// Asks before moving, then passes the index on unchanged; range checks are left to the mutation
// service. The node that the service returns becomes the selection.
UiTask<> LibraryRhythmGraphBody::reorderNode(StoryGraphNode node, int index) {
    if (_body._readOnly) co_return;
    _body._setSelectedNodeId(node.id);
    SharedConfirmSheet sheet;
    sheet.title = appText(QString(MessageKeys::rhythmTree_mobile_moveConfirmTitle));
    sheet.body = appText(QString(MessageKeys::rhythmTree_mobile_moveConfirmBody));
    sheet.cancelText = appText(QStringLiteral("cancel"));
    sheet.confirmText = appText(QString(MessageKeys::rhythmTree_mobile_moveConfirm));
    sheet.objectPrefix = QStringLiteral("rhythm-move-node");
    sheet.confirmName = QStringLiteral("move");
    const auto ask = _body.confirm;
    const bool yes = co_await ask(&_body, std::move(sheet));
    if (!yes) co_return;
    const std::shared_ptr<RhythmTreeMutationService> mutations = _mutations();
    const QString nodeId = node.id;
    const auto mutation = [mutations, nodeId, index]() -> QCoro::Task<std::optional<StoryGraphNode>> {
        co_return co_await mutations->moveSiblingToIndex(nodeId, index);
    };
    co_await runMutation(mutation);
}

// Saves without a question and without chapter bounds. The result is runMutation's: false when the
// change was refused with a StateError, which has then been shown already. A read-only body also
// gives false, with no message.
UiTask<bool> LibraryRhythmGraphBody::saveNode(StoryGraphNode node, QString title, QString summary,
                                              QString content) {
    if (_body._readOnly) co_return false;
    _body._setSelectedNodeId(node.id);
    const std::shared_ptr<RhythmTreeMutationService> mutations = _mutations();
    const QString nodeId = node.id;
    const auto mutation = [mutations, nodeId, title, summary,
                           content]() -> QCoro::Task<std::optional<StoryGraphNode>> {
        co_return co_await mutations->updateNode(nodeId, title, summary, content);
    };
    const bool saved = co_await runMutation(mutation);
    co_return saved;
}

// Entry point for the workspace's save callback. It holds the body weakly and by value, so it can
// be started after the body has gone; that case, and the body going during the save, both read as
// not saved. Other exceptions pass on to the editor.
QCoro::Task<bool> LibraryRhythmGraphBody::_saveNodeThrough(QPointer<LibraryRhythmGraphBody> self,
                                                          StoryGraphNode node, QString title, QString summary,
                                                          QString content) {
    if (!self) co_return false;
    bool saved = false;
    try {
        saved = co_await self->saveNode(std::move(node), std::move(title), std::move(summary), std::move(content));
    } catch (const OwnerGone &) {
        // The body went meanwhile: the editor that asked went with it.
    }
    co_return saved;
}

// The answer is the error text to show, and nullopt means the range was stored. A body that has
// gone therefore has to give a text, or the caller would take it for success.
QCoro::Task<std::optional<QString>> LibraryRhythmGraphBody::_changeBeatRangeThrough(
    QPointer<LibraryRhythmGraphBody> self, StoryGraphNode node, qint64 start, qint64 end) {
    if (!self) co_return appText(QStringLiteral("rhythmTree.range.pageClosed"));
    std::optional<QString> error = co_await self->changeBeatRange(std::move(node), start, end);
    co_return error;
}

QCoro::Task<std::optional<QString>> LibraryRhythmGraphBody::changeBeatRange(StoryGraphNode node, qint64 start,
                                                                              qint64 end) {
    // The range belongs to the block, not to the node, so a node without a block has nothing to
    // change.
    if (!node.blockId || node.blockId->isEmpty()) co_return appText(QStringLiteral("rhythmTree.range.noBlock"));
    const QPointer<LibraryRhythmGraphBody> self(this);
    const std::shared_ptr<StoryRepository> repository = _body._params.repository;
    const QString blockId = *node.blockId;
    const std::optional<StoryBlock> block = co_await repository->getBlock(blockId);
    if (!block) co_return appText(QStringLiteral("rhythmTree.refusal.nodeMissing"));
    // Tested after the await, since the body may have been closed or turned read-only while the
    // block was read. The `!self` test has to come first: the right-hand side reads a member.
    if (!self || self->_body._readOnly) co_return appText(QStringLiteral("rhythmTree.range.pageClosed"));
    try {
        co_await repository->rebalanceRhythmBeatChapterRange(blockId, start, end);
    } catch (const StateError &error) {
        // A refusal's own message is shown unless it is blank, because an empty text would tell
        // the author nothing. Exceptions other than StateError are not turned into text and reach
        // the caller.
        co_return TextRules::isBlank(error.message()) ? appText(QStringLiteral("rhythmTree.range.unavailable")) : error.message();
    }
    // The range is stored: a page closed meanwhile has nothing left to refresh, and the
    // author must not be told the save failed.
    if (self) self->_body.refreshRhythmData();
    co_return std::nullopt;
}

// ---------------------------------------------------------------- planner beat

void LibraryRhythmGraphBody::openMinorPlanner(const QString &nodeId) {
    // Opening the beat that is already open sends no second notice.
    if (_minorPlannerNodeId == nodeId) return;
    _minorPlannerNodeId = nodeId;
    _notifyMinorPlannerChanged();
}

void LibraryRhythmGraphBody::clearMinorPlanner() {
    // Does nothing when no planner beat is set, so repeated calls notify once.
    if (!_minorPlannerNodeId) return;
    _minorPlannerNodeId.reset();
    _notifyMinorPlannerChanged();
}

void LibraryRhythmGraphBody::_notifyMinorPlannerChanged() {
    // Sends the selection as it can be resolved now; nullopt tells the listener that there is no
    // beat to plan.
    if (_body._params.onRhythmMinorPlannerChanged) _body._params.onRhythmMinorPlannerChanged(selectedMinorBeat());
}

// Resolved anew from the snapshot on each call, by way of node id, block id and block kind. A
// planner id whose node or block is not in the snapshot, or whose block is not a minor beat, gives
// nullopt, although the id itself stays stored.
std::optional<RhythmTreeMinorBeatSelection> LibraryRhythmGraphBody::selectedMinorBeat() const {
    if (!_body.isRhythmTreeGraph() || !_snapshot || !_minorPlannerNodeId) return std::nullopt;
    const RhythmTreeDetailSnapshot &snapshot = *_snapshot;
    const StoryGraphNode *node = nullptr;
    for (const StoryGraphNode &candidate : snapshot.bundle.nodes) {
        if (candidate.id == *_minorPlannerNodeId) node = &candidate;
    }
    if (!node || !node->blockId) return std::nullopt;
    const StoryBlock *block = nullptr;
    for (const StoryBlock &candidate : snapshot.blocks) {
        if (candidate.id == *node->blockId) block = &candidate;
    }
    if (!block || block->kind != QLatin1String("rhythm_minor")) return std::nullopt;
    const std::optional<Json> payload = json::tryParse(block->payloadJson);
    // A payload that does not parse or is not an object counts as empty, so the beat is still
    // returned, with the default range.
    const Json object = payload && payload->is_object() ? *payload : Json::object();
    const auto readChapter = [&](const char *key) -> std::optional<qint64> {
        if (!object.contains(key) || !object[key].is_number()) return std::nullopt;
        return static_cast<qint64>(object[key].get<double>());
    };
    RhythmTreeMinorBeatSelection selection;
    selection.workId = snapshot.work.id;
    selection.nodeId = node->id;
    selection.blockId = block->id;
    selection.title = block->title;
    selection.summary = block->summary;
    // A missing start reads as 1 and a missing end as the start. Both ends are included in the
    // count: 5 to 8 gives 8 - 5 + 1 = 4, a lone start of 5 gives 5 to 5 and a count of 1, and an
    // empty payload gives 1 to 1.
    selection.startChapter = readChapter("startChapter").value_or(1);
    selection.endChapter = readChapter("endChapter").value_or(selection.startChapter);
    selection.chapterCount = selection.endChapter - selection.startChapter + 1;
    return selection;
}

// ---------------------------------------------------------------- the runner

UiTask<bool> LibraryRhythmGraphBody::runMutation(
    std::function<QCoro::Task<std::optional<StoryGraphNode>>()> mutation) {
    // The common path for node changes. The caller passes a task factory whose node, if it returns
    // one, is to be selected afterwards. A StateError is shown to the reader and gives false;
    // other exceptions go on to the caller.
    const std::shared_ptr<StoryRepository> repository = _body._params.repository;
    const QString graphId = _body._params.graphId;
    std::optional<StoryGraphNode> result;
    std::optional<StoryGraphBundle> bundle;
    try {
        result = co_await mutation();
        bundle = co_await repository->getGraphBundle(graphId);
    } catch (const StateError &error) {
        qWarning().noquote() << "[rhythm] change refused:" << error.message();
        _body._showStateError(error);
        co_return false;
    }
    // The new bundle goes in before the selection, so that a node just created can be found in it
    // when the selection moves there. Until this point a refusal has left bundle and selection as
    // they were.
    _body._bundle = std::move(bundle);
    std::optional<QString> selected;
    if (result) selected = result->id;
    // A result without a node passes an empty optional on purpose: after a deletion nothing is
    // selected.
    _body._setSelectedNodeId(selected);
    // Awaited before true is returned, because createNode goes on to look for its new node in the
    // workspace.
    co_await _body._refreshGraphFutures();
    co_return true;
}

// ---------------------------------------------------------------- create

QString LibraryRhythmGraphBody::createTargetKind(bool asChild) const {
    // A sibling has the kind of the selected block itself; a child is one level down, book to
    // major and major to minor. The empty string means that no kind is known: nothing selected, a
    // node without a block, no snapshot, or a child under a minor beat.
    const std::optional<StoryGraphNode> node = _body._findSelectedNode();
    if (!node || !node->blockId || !_snapshot) return {};
    const StoryBlock *block = nullptr;
    for (const StoryBlock &candidate : _snapshot->blocks) {
        if (candidate.id == *node->blockId) block = &candidate;
    }
    if (!block) return {};
    if (!asChild) return block->kind;
    if (block->kind == rhythmBodyBookKind) return rhythmBodyMajorKind;
    if (block->kind == rhythmBodyMajorKind) return rhythmBodyMinorKind;
    return {};
}

std::optional<RhythmRangeConfig> LibraryRhythmGraphBody::buildCreateRangeConfig(bool asChild,
                                                                                const QString &nodeId) const {
    // Needs the body's bundle as well as the blocks, since the new node's place in the tree counts
    // here; buildRangeConfig manages with the blocks alone.
    if (!_body._bundle || !_snapshot) return std::nullopt;
    return buildRhythmCreateRangeConfig(*_body._bundle, _snapshot->blocks, asChild, nodeId);
}

std::optional<RhythmRangeConfig> LibraryRhythmGraphBody::buildRangeConfig(const StoryBlock &block) const {
    if (!_snapshot) return std::nullopt;
    return buildRhythmRangeConfig(_snapshot->blocks, block);
}

// Opens the create sheet for a child or a sibling of `node`, stores the answer, then brings the
// workspace's own selection into line with the new node.
UiTask<> LibraryRhythmGraphBody::createNode(StoryGraphNode node, bool asChild, bool compact) {
    if (_body._readOnly) co_return;
    // createTargetKind reads the body's selection, not the `node` argument, so the node has to be
    // selected before the kind is asked for.
    _body._setSelectedNodeId(node.id);
    if (!_body._selectedNodeId) {
        _body._showSelectNodeHint();
        co_return;
    }
    const QString kind = createTargetKind(asChild);
    // The general titles are the fallback and the kind replaces them where it can. A child of the
    // book and a sibling of a major both read addAct, and a child of a major reads addBeat. A
    // sibling of the book keeps addSibling, and a child under a minor, whose kind is empty, keeps
    // addChild.
    QString titleKey = asChild ? QStringLiteral("rhythmTree.toolbar.addChild") : QStringLiteral("rhythmTree.toolbar.addSibling");
    if (kind == rhythmBodyMajorKind) titleKey = QStringLiteral("rhythmTree.toolbar.addAct");
    if (kind == rhythmBodyMinorKind) titleKey = QStringLiteral("rhythmTree.toolbar.addBeat");
    const QString title = appText(titleKey);
    std::optional<RhythmRangeConfig> range;
    if (!compact) range = buildCreateRangeConfig(asChild, node.id);
    const auto open = _body.rhythmCreateSheet;
    const std::optional<RhythmNodeSheetResult> answer = co_await open(&_body, title, range);
    // A sheet closed without an answer stores nothing; the node stays selected.
    if (!answer) co_return;

    const std::shared_ptr<RhythmTreeMutationService> mutations = _mutations();
    const QString graphId = _body._params.graphId;
    const QString nodeId = node.id;
    const RhythmNodeSheetResult fields = *answer;
    const auto mutation = [mutations, graphId, nodeId, asChild, fields]() -> QCoro::Task<std::optional<StoryGraphNode>> {
        // Held by the frame, not by the lambda's captures.
        const std::shared_ptr<RhythmTreeMutationService> service = mutations;
        const RhythmNodeSheetResult typed = fields;
        const StoryGraphNode written = co_await service->addNode(graphId, nodeId, asChild, typed.title, typed.summary,
                                                                 typed.startChapter, typed.endChapter);
        co_return written;
    };
    const bool written = co_await runMutation(mutation);
    if (!written) co_return;
    // The map and its panel keep their own selection: hand them the new node, with the node it
    // went under unfolded, so the next tap on the parent selects it instead of opening it.
    const std::optional<QString> newId = _body._selectedNodeId;
    // Fetched after the mutation, not before the sheet, because the refresh may have put a new
    // workspace in place.
    RhythmTreeWorkspace *workspace = _workspace;
    // The workspace is asked for the node first, as it may be showing data in which the new node
    // does not appear yet.
    if (!newId || !workspace || !workspace->_nodeById(*newId)) co_return;
    // Just the direct parent is unfolded, and only if it was folded. This comes before the
    // selection, so that the selected node is not hidden under it.
    if (asChild && workspace->collapsedIds().contains(nodeId)) {
        workspace->_expandNode(nodeId);
        workspace->_refreshFolding();
    }
    workspace->_selectNode(*newId);
}

// ---------------------------------------------------------------- edit

UiTask<> LibraryRhythmGraphBody::editNode(StoryGraphNode node, bool compact) {
    if (_body._readOnly) co_return;
    _body._setSelectedNodeId(node.id);
    const std::shared_ptr<StoryRepository> repository = _body._params.repository;
    const QString workId = _body._params.workId;
    StoryBlock block;
    Json payload = Json::object();
    if (!node.blockId) {
        // Only the book may be edited without a block of its own; other nodes in that state are
        // left alone without a message.
        if (node.nodeType != rhythmBodyBookKind) co_return;
        // The book before any book block exists: the work stands in, never stored.
        const StoryWork work = co_await repository->getWorkOrThrow(workId);
        payload = _body._decodePayload(node.payloadJson);
        const std::optional<QString> ownSummary = json::readOptionalString(payload, "summary");
        // A summary in the node's own payload wins over the work's. It is then written to both the
        // payload and the block, so that the sheet finds the same text in either place.
        const QString summary = ownSummary.value_or(work.summary);
        payload["summary"] = json::toStd(summary);
        block.id = node.id;
        block.workId = work.id;
        block.kind = rhythmBodyBookKind;
        block.title = work.title;
        block.summary = summary;
        block.payloadJson = json::dump(payload);
        block.sourceType = QStringLiteral("story_work");
        // A JSON array with one tagged reference: a work with the id w1 gives ["work:w1"].
        block.sourceRefJson = json::dump(Json::array({json::toStd(QStringLiteral("work:") + work.id)}));
        block.revision = work.revision;
        block.createdAt = node.createdAt;
        block.updatedAt = node.updatedAt;
    } else {
        const QString blockId = *node.blockId;
        const std::optional<StoryBlock> read = co_await repository->getBlock(blockId);
        // The block may have been deleted since the workspace was drawn; the edit then ends
        // without a sheet.
        if (!read) co_return;
        block = *read;
        payload = _body._decodePayload(block.payloadJson);
    }
    const bool book = block.kind == rhythmBodyBookKind;
    std::optional<RhythmRangeConfig> range;
    // The book takes no chapter range, and the compact sheet gets none either. The stored bounds
    // below are passed separately, so the sheet receives them even when `range` is empty.
    if (!compact && !book) range = buildRangeConfig(block);
    const std::optional<qint64> storedStart = payloadChapter(payload, "startChapter");
    const std::optional<qint64> storedEnd = payloadChapter(payload, "endChapter");
    const auto open = _body.rhythmEditSheet;
    const std::optional<RhythmNodeSheetResult> answer = co_await open(&_body, block, range, storedStart, storedEnd);
    if (!answer) co_return;

    const std::shared_ptr<RhythmTreeMutationService> mutations = _mutations();
    const QString nodeId = node.id;
    const RhythmNodeSheetResult fields = *answer;
    const auto mutation = [mutations, nodeId, fields, book]() -> QCoro::Task<std::optional<StoryGraphNode>> {
        const std::optional<QString> keepContent;
        std::optional<qint64> start;
        std::optional<qint64> end;
        // For the book the bounds stay empty whatever the sheet returned, so a book edit cannot
        // send a chapter range to the service.
        if (!book) {
            start = fields.startChapter;
            end = fields.endChapter;
        }
        const StoryGraphNode written =
            co_await mutations->updateNode(nodeId, fields.title, fields.summary, keepContent, start, end);
        co_return written;
    };
    const bool saved = co_await runMutation(mutation);
    if (!saved) co_return;
    // Compared with the summary read before the sheet opened, and trimmed on both sides, so a
    // change of outer spaces alone does not count. An edit of just the title or the range ends
    // here as well.
    if (TextRules::trim(fields.summary) == TextRules::trim(block.summary)) co_return;
    co_await showSummaryImpact(nodeId);
}

// ---------------------------------------------------------------- summaries across levels

QCoro::Task<QHash<QString, QString>> LibraryRhythmGraphBody::summaryTargetNames() {
    // Builds one lookup from id to display name for the impact and result sheets, with node, block
    // and chapter ids side by side in the same map.
    QHash<QString, QString> names;
    if (_body._bundle) {
        // A sync names its beats by node or by block; both read as the beat's label.
        for (const StoryGraphNode &node : _body._bundle->nodes) {
            names.insert(node.id, TextRules::trim(node.label));
            if (node.blockId) names.insert(*node.blockId, TextRules::trim(node.label));
        }
    }
    const std::shared_ptr<StoryRepository> repository = _body._params.repository;
    const QString workId = _body._params.workId;
    QList<StoryChapter> chapters;
    // Chapter names are an extra: if they cannot be read, the failure is logged, the list stays
    // empty and the beats keep their names.
    try {
        chapters = co_await repository->listChapters(workId);
    } catch (...) {
        qWarning().noquote() << "[rhythm] chapter names not read:" << describeException(std::current_exception());
    }
    // The numbering is worked out from the full chapter list with order and kind, so the rows must
    // be complete before a single number can be asked for.
    QList<ChapterNumberingRow> rows;
    rows.reserve(chapters.size());
    for (const StoryChapter &chapter : std::as_const(chapters)) {
        rows.append({chapter.id, int(chapter.sortOrder), chapter.kind});
    }
    const ChapterNumbering numbering = ChapterNumbering::fromRows(rows);
    const QString language = currentLanguageCode();
    for (const StoryChapter &chapter : std::as_const(chapters)) {
        // Zero stands for a chapter that has no display number; it then gets no number label.
        const int number = numbering.displayNumberOfId(chapter.id).value_or(0);
        const QString label =
            number > 0 ? chapterNumberLabel(number, language, ChapterNumberStyle::chapterArabic) : QString();
        const QString title = TextRules::trim(chapter.title);
        // Number label and title are joined by a dot when both exist: chapter 3 titled Dawn reads
        // as its label, then " · ", then Dawn. With one of them missing the other stands alone,
        // and with neither the name is an empty string.
        QString name = label;
        if (!title.isEmpty()) name = label.isEmpty() ? title : label + QStringLiteral(" · ") + title;
        names.insert(chapter.id, name);
    }
    co_return names;
}

// Shows what a changed summary touches above and below it, and starts a sync if the reader picks a
// direction. A failure on the way is kept, then logged and shown as a message after the try block.
UiTask<> LibraryRhythmGraphBody::showSummaryImpact(QString sourceId) {
    const std::shared_ptr<StoryRepository> repository = _body._params.repository;
    const QString graphId = _body._params.graphId;
    const QString workId = _body._params.workId;
    std::exception_ptr failure;
    try {
        const SummaryImpactPlan plan = co_await repository->previewRhythmSummaryImpact(sourceId, graphId, workId);
        const QHash<QString, QString> names = co_await summaryTargetNames();
        // Tells the sheet whether a sync runner is present; without one the plan can still be
        // looked at.
        const bool canSync = bool(_body._params.runSummarySync);
        const auto sheet = _body.summaryImpactSheet;
        // An empty intent means that the sheet was left without choosing a direction, and nothing
        // is started.
        const std::optional<SummaryPropagationIntent> intent = co_await sheet(&_body, plan, names, canSync);
        // The sync goes on after this preview has completed.
        if (intent) detachTask(&_body, confirmAndSyncSummary(sourceId, *intent), rhythmOpsTaskSource);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    qWarning().noquote() << "[rhythm] impact not planned:" << describeException(failure);
    _body._showMessage(appText(QStringLiteral("rhythmTree.summaryImpact.failed"),
                               {{QStringLiteral("error"), summaryFlowErrorText(failure)}}));
}

// Asks for consent with the number of requests, runs the sync, shows its results and refreshes the
// body. Without a runner it returns before reading a plan.
UiTask<> LibraryRhythmGraphBody::confirmAndSyncSummary(QString sourceId, SummaryPropagationIntent intent) {
    if (!_body._params.runSummarySync) co_return;
    const std::shared_ptr<StoryRepository> repository = _body._params.repository;
    const QString graphId = _body._params.graphId;
    const QString workId = _body._params.workId;
    std::exception_ptr failure;
    try {
        // Each target is one billed request: the count comes from the plan before asking.
        const SummaryImpactPlan plan = co_await repository->previewRhythmSummaryImpact(sourceId, graphId, workId);
        // Upward takes at most one request however many ancestors there are: 3 ancestors give 1,
        // none gives 0. The other direction takes one for each descendant, so 5 descendants give
        // 5.
        const qsizetype calls = intent == SummaryPropagationIntent::summarizeUpward
                                    ? std::min<qsizetype>(1, plan.ancestorIds.size())
                                    : plan.descendantIds.size();
        SharedConfirmSheet sheet;
        sheet.title = appText(QStringLiteral("rhythmTree.summarySync.title"));
        sheet.body = appText(QStringLiteral("rhythmTree.summarySync.confirmBody")) + QStringLiteral("\n\n") +
                     appText(QStringLiteral("rhythmTree.summarySync.callCount"),
                             {{QStringLiteral("count"), QString::number(calls)}});
        sheet.cancelText = appText(QStringLiteral("cancel"));
        sheet.confirmText = appText(QStringLiteral("rhythmTree.summarySync.start"));
        sheet.objectPrefix = QStringLiteral("summary-sync-confirm");
        sheet.confirmName = QStringLiteral("start");
        const auto ask = _body.confirm;
        const bool yes = co_await ask(&_body, std::move(sheet));
        if (!yes) co_return;
        // Read again after the sheet, since the parameters may have changed while it was open. The
        // local copy also keeps the callable alive during the run.
        const auto runner = _body._params.runSummarySync;
        if (!runner) co_return;
        const SummaryBatchResult result = co_await runner(sourceId, intent);
        // The results are awaited before the refresh, so the body is reloaded after the sheet's
        // task has finished.
        co_await showSummarySyncResult(result);
        co_await _body._refreshGraphFutures();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    qWarning().noquote() << "[rhythm] summaries not synced:" << describeException(failure);
    _body._showMessage(appText(QStringLiteral("rhythmTree.summarySync.failed"),
                               {{QStringLiteral("error"), summaryFlowErrorText(failure)}}));
}

UiTask<> LibraryRhythmGraphBody::showSummarySyncResult(SummaryBatchResult result) {
    const QHash<QString, QString> names = co_await summaryTargetNames();
    const auto sheet = _body.summaryResultsSheet;
    // Moved into a local of this frame, which lives until the awaited sheet has finished.
    const SummaryBatchResult shown = std::move(result);
    co_await sheet(&_body, shown, names);
}

void LibraryRhythmGraphBody::_bindNodeReader(RhythmTreeWorkspaceParams &params) {
    // Plain lambdas handing out tasks: a coroutine lambda's captures die with the action.
    const QPointer<LibraryGraphDetailBody> body(&_body);
    // The callbacks hold copies of the switch and of their runner plus a weak pointer to the body,
    // so they do not need this object. Runners changed in the body's parameters take effect with
    // the next build.
    const auto aiEnabled = _body._params.aiEnabled;
    // A callback is set only if its runner exists; otherwise the parameter keeps its empty
    // default.
    if (const auto run = _body._params.runRhythmNodeSummary) {
        params.onSummarizeNode = [body, aiEnabled, run](RhythmTreeOutlineNode node) {
            return summarizeThrough(body, aiEnabled, run, std::move(node));
        };
    }
    if (const auto run = _body._params.runRhythmGenerateChildren) {
        params.onGenerateChildren = [body, aiEnabled, run](RhythmTreeOutlineNode node) {
            return generateChildrenThrough(body, aiEnabled, run, std::move(node));
        };
    }
    if (const auto run = _body._params.runRhythmGenerateChapters) {
        params.onGenerateChapters = [body, aiEnabled, run](RhythmTreeOutlineNode beat, RhythmTreeOutlineNode stage) {
            return generateChaptersThrough(body, aiEnabled, run, std::move(beat), std::move(stage));
        };
    }
}

// Finds out whether AI is on, then opens the reader over the workspace. A body without a switch
// counts as on, while a switch that fails to answer counts as off, so the reader still opens.
UiTask<> LibraryRhythmGraphBody::_openNodeReader(RhythmTreeOutlineNode node) {
    const QPointer<RhythmTreeWorkspace> workspace(_workspace);
    bool aiOn = true;
    if (const auto aiEnabled = _body._params.aiEnabled) {
        try {
            aiOn = co_await aiEnabled();
        } catch (...) {
            qWarning().noquote() << "[rhythm] AI switch not readable:" << describeException(std::current_exception());
            aiOn = false;
        }
    }
    // The workspace may have been destroyed during the await above. The QPointer taken before it
    // refers to the workspace the tap came from, so a replacement does not get the reader by
    // mistake.
    if (!workspace) co_return;
    RhythmTreeWorkspace *target = workspace.data();
    QCoro::Task<> reader = openRhythmNodeReader(target, std::move(node), aiOn);
    co_await std::move(reader);
}

} // namespace inkvale

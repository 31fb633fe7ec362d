/*
 * Shows a rhythm tree graph in its workspace and carries out the edits asked for there. The
 * workspace gets copies of the snapshot and callbacks that hold the body through a guarded
 * pointer; user actions become detached tasks on the body. Delete and move ask for confirmation
 * first, then run through the shared mutation path, as node saves do without asking. Beat range
 * changes go straight to the repository and then refresh the data. The planner beat is kept as a
 * node id and looked up in the current snapshot whenever it is needed.
 */
#include "features/library/presentation/library_graph_detail_body.h"

#include "app/platform/app_tasks.h"
#include "features/story/application/rhythm_tree_mutation_service.h"
#include "features/story/data/story_repository.h"
#include "features/story/graph/story_graph_canvas.h"
#include "features/story/presentation/bond_relationship_workspace.h"
#include "features/story/presentation/rhythm_tree_workspace.h"
#include "features/story/presentation/rhythm_workspace_texts.h"
#include "features/story/presentation/tree_view_preferences_store.h"
#include "features/story/presentation/tree_workspace.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QDebug>

namespace inkvale {

namespace {
const QString rhythmTaskSource = QStringLiteral("graph-body-rhythm");
} // namespace

void LibraryGraphDetailBody::_buildRhythmCanvas() {
    // Needs a loaded snapshot: _rhythmSnapshot is dereferenced without a test. Called again, it
    // updates the workspace on show instead of making a new one.
    const QPointer<LibraryGraphDetailBody> self(this);
    const RhythmTreeDetailSnapshot &snapshot = *_rhythmSnapshot;
    RhythmTreeWorkspaceParams p;
    p.controller = _rhythmController;
    // Bundle and blocks are copied into shared constant objects, so the workspace keeps a
    // consistent pair even after the body's snapshot has been replaced.
    p.bundle = std::make_shared<const StoryGraphBundle>(snapshot.bundle);
    p.blocks = std::make_shared<const QList<StoryBlock>>(snapshot.blocks);
    p.work = snapshot.work;
    p.repository = _params.repository;
    static const auto preferences = std::make_shared<const RhythmTreeViewPreferencesStore>();
    // An existing workspace keeps the store it already has; a new one gets the static store, which
    // bodies share for the life of the process.
    p.preferencesStore = _rhythmWorkspace ? _rhythmWorkspace->params().preferencesStore : preferences;
    p.readOnly = _readOnly;
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    const QString workId = _params.workId;
    // Captures the repository and work id instead of the body, so loading chapters does not depend
    // on the page still being there.
    p.loadChapters = [repository, workId]() { return repository->listChapters(workId); };
    p.onNodeSelected = [self](const StoryGraphNode &node) {
        if (self) self->_setSelectedNodeId(node.id);
    };
    p.onOpenChapter = _params.onOpenChapter;
    // In read-only mode these callbacks stay unset. The mutating methods below test _readOnly as
    // well, because the mode can change after the callbacks were handed out.
    if (!_readOnly) {
        p.onAddChild = [self](const StoryGraphNode &node) {
            if (self) detachTask(self, self->_createRhythmNode(node, true, true), rhythmTaskSource);
        };
        p.onAddSibling = [self](const StoryGraphNode &node) {
            if (self) detachTask(self, self->_createRhythmNode(node, false, true), rhythmTaskSource);
        };
        p.onEditNode = [self](const StoryGraphNode &node) {
            if (self) detachTask(self, self->_editRhythmNode(node, true), rhythmTaskSource);
        };
        p.onDeleteNode = [self](const StoryGraphNode &node) {
            if (self) detachTask(self, self->_confirmDeleteRhythmNode(node), rhythmTaskSource);
        };
        p.onReorderNode = [self](const StoryGraphNode &node, int index) {
            if (self) detachTask(self, self->_reorderRhythmNode(node, index), rhythmTaskSource);
        };
        p.onOpenChapterPlanner = [self](const StoryGraphNode &node) {
            if (!self) return;
            // The node is selected before the planner opens, so the planner's listener runs when
            // the selection already matches.
            self->_setSelectedNodeId(node.id);
            self->openRhythmMinorPlanner(node.id);
        };
        // Plain lambdas handing out tasks: a coroutine lambda's captures die with the action.
        p.onSaveNode = [self](StoryGraphNode node, QString title, QString summary, QString content) {
            return _saveRhythmNodeThrough(self, std::move(node), std::move(title), std::move(summary),
                                          std::move(content));
        };
        p.onChangeBeatRange = [self](StoryGraphNode node, qint64 start, qint64 end) {
            return _changeBeatRangeThrough(self, std::move(node), start, end);
        };
        _bindRhythmNodeReader(p);
        p.onAnalyzeBook = _params.onAnalyzeBook;
    }
    // Reusing the widget spares rebuilding it on every refresh. Both tests matter: a pointer alone
    // does not show that the rhythm workspace is the content on show.
    if (_rhythmWorkspace && _shown == Shown::rhythm) {
        _rhythmWorkspace->setParams(std::move(p));
        return;
    }
    _rhythmWorkspace = new RhythmTreeWorkspace(std::move(p));
    // Set once, when the workspace is created. The lambda goes through self, so it needs no
    // renewal when the parameters change.
    _rhythmWorkspace->nodeReaderOpener = [self](const RhythmTreeOutlineNode &node) {
        if (self) detachTask(self, self->_openRhythmNodeReader(node), rhythmTaskSource);
    };
    // Forwards to whatever the body's confirm callable is at the time of asking. A body that has
    // gone answers no, so nothing is carried out without consent.
    _rhythmWorkspace->confirm = [self](QWidget *context, SharedConfirmSheet sheet) -> QCoro::Task<bool> {
        if (!self) return []() -> QCoro::Task<bool> { co_return false; }();
        return self->confirm(context, std::move(sheet));
    };
    _showContent(Shown::rhythm, _wrapInBoundary(_rhythmWorkspace));
}

UiTask<> LibraryGraphDetailBody::_confirmDeleteRhythmNode(StoryGraphNode node) {
    if (_readOnly) co_return;
    _setSelectedNodeId(node.id);
    SharedConfirmSheet sheet;
    sheet.title = appText(QStringLiteral("designGraphDeleteConfirm"));
    sheet.body = rhythmWorkspaceText(this, QStringLiteral("rhythmTree.toolbar.deleteConfirm"));
    sheet.cancelText = appText(QStringLiteral("cancel"));
    sheet.confirmText = appText(QStringLiteral("designGraphDeleteConfirm"));
    sheet.objectPrefix = QStringLiteral("rhythm-delete-node");
    sheet.confirmName = QStringLiteral("delete");
    // Makes cancel the default choice, so a stray Enter does not delete. The move sheet below
    // leaves this unset.
    sheet.cancelIsDefault = true;
    // Works on a copy, so replacing the member while the sheet is open cannot destroy the callable
    // that is running.
    const auto ask = confirm;
    const bool yes = co_await ask(this, std::move(sheet));
    if (!yes) co_return;
    const std::shared_ptr<RhythmTreeMutationService> mutations = _mutations();
    const QString nodeId = node.id;
    // A coroutine lambda with captures is sound here because the closure is a local of this
    // coroutine and stays in its frame until the awaited mutation has ended. Passing a temporary
    // that dies earlier would leave the captures dangling.
    const auto mutation = [mutations, nodeId]() -> QCoro::Task<std::optional<StoryGraphNode>> {
        co_await mutations->deleteNode(nodeId);
        // A deleted node leaves nothing to hand on, so the result is empty; move and save return
        // what the service gives them.
        co_return std::nullopt;
    };
    co_await _runRhythmMutation(mutation);
}

// Follows the same steps as delete: mode check, selection, question, mutation. The target index is
// passed on unchanged, so its range is for the mutation service to judge.
UiTask<> LibraryGraphDetailBody::_reorderRhythmNode(StoryGraphNode node, int index) {
    if (_readOnly) co_return;
    _setSelectedNodeId(node.id);
    SharedConfirmSheet sheet;
    sheet.title = appText(QString(MessageKeys::rhythmTree_mobile_moveConfirmTitle));
    sheet.body = appText(QString(MessageKeys::rhythmTree_mobile_moveConfirmBody));
    sheet.cancelText = appText(QStringLiteral("cancel"));
    sheet.confirmText = appText(QString(MessageKeys::rhythmTree_mobile_moveConfirm));
    sheet.objectPrefix = QStringLiteral("rhythm-move-node");
    sheet.confirmName = QStringLiteral("move");
    const auto ask = confirm;
    const bool yes = co_await ask(this, std::move(sheet));
    if (!yes) co_return;
    const std::shared_ptr<RhythmTreeMutationService> mutations = _mutations();
    const QString nodeId = node.id;
    const auto mutation = [mutations, nodeId, index]() -> QCoro::Task<std::optional<StoryGraphNode>> {
        co_return co_await mutations->moveSiblingToIndex(nodeId, index);
    };
    co_await _runRhythmMutation(mutation);
}

// Saves without asking, as the user has already confirmed in the editor by saving. The result is
// false in read-only mode, otherwise whatever the mutation path reports.
UiTask<bool> LibraryGraphDetailBody::_saveRhythmNode(StoryGraphNode node, QString title, QString summary,
                                                     QString content) {
    if (_readOnly) co_return false;
    _setSelectedNodeId(node.id);
    const std::shared_ptr<RhythmTreeMutationService> mutations = _mutations();
    const QString nodeId = node.id;
    const auto mutation = [mutations, nodeId, title, summary,
                           content]() -> QCoro::Task<std::optional<StoryGraphNode>> {
        co_return co_await mutations->updateNode(nodeId, title, summary, content);
    };
    const bool saved = co_await _runRhythmMutation(mutation);
    co_return saved;
}

// Static and given a guarded pointer, so the workspace can hold the returned task without relying
// on the body. A body that is gone beforehand or goes during the save yields false; other
// exceptions reach the caller.
QCoro::Task<bool> LibraryGraphDetailBody::_saveRhythmNodeThrough(QPointer<LibraryGraphDetailBody> body,
                                                                 StoryGraphNode node, QString title, QString summary,
                                                                 QString content) {
    if (!body) co_return false;
    bool saved = false;
    try {
        saved = co_await body->_saveRhythmNode(std::move(node), std::move(title), std::move(summary), std::move(content));
    } catch (const OwnerGone &) {
        // The body went meanwhile: the editor that asked went with it.
    }
    co_return saved;
}

QCoro::Task<std::optional<QString>> LibraryGraphDetailBody::_changeBeatRangeThrough(
    QPointer<LibraryGraphDetailBody> body, StoryGraphNode node, qint64 start, qint64 end) {
    // The answer is an error text, so a closed page must return one here: nullopt would be read as
    // a successful change.
    if (!body) co_return appText(QStringLiteral("rhythmTree.range.pageClosed"));
    std::optional<QString> error = co_await body->_changeBeatRange(std::move(node), start, end);
    co_return error;
}

// Returns nullopt on success and a text to show otherwise. The block is fetched first, so a node
// without a block and a block that no longer exists get their own messages before anything is
// written.
QCoro::Task<std::optional<QString>> LibraryGraphDetailBody::_changeBeatRange(StoryGraphNode node, qint64 start,
                                                                             qint64 end) {
    if (!node.blockId || node.blockId->isEmpty()) co_return appText(QStringLiteral("rhythmTree.range.noBlock"));
    const QPointer<LibraryGraphDetailBody> self(this);
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    const QString blockId = *node.blockId;
    const std::optional<StoryBlock> block = co_await repository->getBlock(blockId);
    if (!block) co_return appText(QStringLiteral("rhythmTree.refusal.nodeMissing"));
    // Tested after the wait, since the page may have closed or turned read-only while the block
    // was being fetched. This is the last point at which the change can still be called off.
    if (!self || self->_readOnly) co_return appText(QStringLiteral("rhythmTree.range.pageClosed"));
    try {
        co_await repository->rebalanceRhythmBeatChapterRange(blockId, start, end);
    } catch (const StateError &error) {
        // A StateError is a refusal with a reason for the user, with a general text in place of a
        // blank one. Other exception types are not caught and reach the caller.
        co_return TextRules::isBlank(error.message()) ? appText(QStringLiteral("rhythmTree.range.unavailable")) : error.message();
    }
    // The range is stored: a page closed meanwhile has nothing left to refresh, and the
    // author must not be told the save failed.
    if (self) self->refreshRhythmData();
    co_return std::nullopt;
}

// ---------------------------------------------------------------- planner beat

void LibraryGraphDetailBody::openRhythmMinorPlanner(const QString &nodeId) {
    // Opening the beat that is already open does not notify again, which spares the listener a
    // needless rebuild.
    if (_rhythmMinorPlannerNodeId == nodeId) return;
    _rhythmMinorPlannerNodeId = nodeId;
    _notifyRhythmMinorPlannerChanged();
}

void LibraryGraphDetailBody::clearRhythmMinorPlanner() {
    // Clearing twice notifies once.
    if (!_rhythmMinorPlannerNodeId) return;
    _rhythmMinorPlannerNodeId.reset();
    _notifyRhythmMinorPlannerChanged();
}

void LibraryGraphDetailBody::_notifyRhythmMinorPlannerChanged() {
    // The listener gets the looked-up beat, not the id. It receives nullopt both when the planner
    // was cleared and when the id does not lead to a minor beat.
    if (_params.onRhythmMinorPlannerChanged) _params.onRhythmMinorPlannerChanged(selectedRhythmMinorBeat());
}

std::optional<RhythmTreeMinorBeatSelection> LibraryGraphDetailBody::selectedRhythmMinorBeat() const {
    // Goes from the stored node id to the node, then to its block, and gives nullopt as soon as a
    // link is missing. Nothing is cached, so after a refresh the result reflects the new snapshot.
    // The id itself stays stored even when the lookup fails.
    if (!isRhythmTreeGraph() || !_rhythmSnapshot || !_rhythmMinorPlannerNodeId) return std::nullopt;
    const RhythmTreeDetailSnapshot &snapshot = *_rhythmSnapshot;
    const StoryGraphNode *node = nullptr;
    for (const StoryGraphNode &candidate : snapshot.bundle.nodes) {
        if (candidate.id == *_rhythmMinorPlannerNodeId) node = &candidate;
    }
    if (!node || !node->blockId) return std::nullopt;
    const StoryBlock *block = nullptr;
    for (const StoryBlock &candidate : snapshot.blocks) {
        if (candidate.id == *node->blockId) block = &candidate;
    }
    // Nodes of other kinds can be opened by id too, but they have no minor beat to plan.
    if (!block || block->kind != QLatin1String("rhythm_minor")) return std::nullopt;
    const std::optional<Json> payload = json::tryParse(block->payloadJson);
    // Unreadable JSON, or JSON that is not an object, is treated as an empty object, so the beat
    // is still returned with default chapters.
    const Json object = payload && payload->is_object() ? *payload : Json::object();
    const auto readChapter = [&](const char *key) -> std::optional<qint64> {
        if (!object.contains(key) || !object[key].is_number()) return std::nullopt;
        // Reading through double accepts both 3 and 3.0; a fraction is cut off, so 3.7 becomes 3.
        return static_cast<qint64>(object[key].get<double>());
    };
    RhythmTreeMinorBeatSelection selection;
    selection.workId = snapshot.work.id;
    selection.nodeId = node->id;
    selection.blockId = block->id;
    selection.title = block->title;
    selection.summary = block->summary;
    // Defaults build on each other: without a start it is chapter 1, and without an end the beat
    // covers its start alone. A payload with just startChapter 5 gives 5 to 5, one chapter.
    selection.startChapter = readChapter("startChapter").value_or(1);
    selection.endChapter = readChapter("endChapter").value_or(selection.startChapter);
    // Both ends are included, hence the added one: chapters 5 to 9 make five.
    selection.chapterCount = selection.endChapter - selection.startChapter + 1;
    return selection;
}

} // namespace inkvale

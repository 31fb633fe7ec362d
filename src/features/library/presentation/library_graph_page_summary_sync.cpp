/*
 * Lets the graph body summarize along the rhythm tree and offers to check the levels above a
 * changed node. The hooks are written into a copy of the body's parameters and applied in one go.
 * An offer first previews the impact, shows a persistent bar only if there are ancestors, and
 * leads through a confirmation sheet to the same summary run that the body can start directly.
 * Each later step checks its conditions again, because the page, the body or the AI switch may
 * have changed while the user was deciding.
 */
#include "features/library/presentation/library_graph_page.h"

#include "app/platform/app_tasks.h"
#include "app/shell/app_snack_bar.h"
#include "data/database/app_database.h"
#include "features/ai/presentation/ai_sheet_services.h"
#include "features/library/presentation/library_labels.h"
#include "features/library/presentation/library_summary_sync_runner.h"
#include "features/library/presentation/library_summary_sync_sheets.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"

#include <QDebug>

namespace inkvale {

namespace {
constexpr QLatin1StringView syncTaskSource{"graph-page-summary"};
} // namespace

// Works on a copy and applies it once at the end, so the body never sees a half-updated set of
// hooks. Call it again when `_aiEnabled` or the repository changes, since both decide which
// runners are installed.
void LibraryGraphPage::_applySummarySyncHooks() {
    const QPointer<LibraryGraphPage> self(this);
    LibraryGraphDetailBodyParams params = _body->params();
    // Reset first, as the copied parameters may still hold a runner from when AI was on.
    params.runSummarySync = nullptr;
    if (_aiEnabled) {
        params.runSummarySync = [self](QString sourceId, SummaryPropagationIntent intent) -> QCoro::Task<SummaryBatchResult> {
            if (!self) throw StateError(appText(QStringLiteral("rhythmTree.range.pageClosed")));
            return self->_runSummarySync(std::move(sourceId), intent);
        };
    }
    // Installed even while AI is off: previewing the impact does not use AI, and the confirmation
    // step tests the switch before anything is run.
    params.offerAncestorReview = [self](QString targetId) -> QCoro::Task<> {
        if (!self) return []() -> QCoro::Task<> { co_return; }();
        return untilOwnerGone(self->_offerChapterAncestorReview(std::move(targetId)));
    };
    _applyRhythmAiRunners(params);
    _body->setParams(std::move(params));
}

// As this is a coroutine, both refusals below reach the caller when the task is awaited. The
// parameters and the source id live in its frame, so they stay valid for the whole run.
QCoro::Task<SummaryBatchResult> LibraryGraphPage::_runSummarySync(QString sourceId, SummaryPropagationIntent intent) {
    _requireAi();
    if (!_repository) throw StateError(appText(QStringLiteral("libraryGraphSummaryServiceMissing")));
    const QPointer<LibraryGraphPage> self(this);
    const std::shared_ptr<StoryWorkspaceRepository> repository = _repository;
    SummarySyncRunnerParams params;
    params.repository = repository->sharedStoryRepository();
    // Shares ownership with the repository while pointing at its database, so the database cannot
    // go away during the run.
    params.database = std::shared_ptr<AppDatabase>(repository, &repository->database());
    params.graphId = _graphId;
    params.workId = _workId;
    params.aiEnabled = _aiEnabled;
    if (_hooks.aiServices) params.access = _hooks.aiServices().access;
    params.onBilling = [self](const AiBillingResult &result) {
        if (self) self->_onBilling(result);
    };
    const SummaryBatchResult result = co_await runRhythmSummarySync(params, sourceId, intent);
    co_return result;
}

UiTask<> LibraryGraphPage::_offerChapterAncestorReview(QString targetId) {
    if (!_repository) co_return;
    const std::shared_ptr<StoryRepository> repository = _repository->sharedStoryRepository();
    // Copied before the first await so that both queries below use the same graph and work,
    // whatever happens to the page in between.
    const QString graphId = _graphId;
    const QString workId = _workId;
    // A reviewed beat comes back by its block id; the outline plans by node id.
    const StoryGraphBundle bundle = co_await repository->getGraphBundle(graphId);
    // Suppose the target is "b7" and the node "n3" has that block id: the plan then starts from
    // "n3". An id that matches no block is taken to be a node id already and is kept; if several
    // nodes share the block, the last one wins.
    QString sourceId = targetId;
    for (const StoryGraphNode &node : bundle.nodes) {
        if (node.blockId == targetId) sourceId = node.id;
    }
    const SummaryImpactPlan plan = co_await repository->previewRhythmSummaryImpact(sourceId, graphId, workId);
    // A node with nothing above it ends here without bothering the user.
    if (plan.ancestorIds.isEmpty()) co_return;
    const QPointer<LibraryGraphPage> self(this);
    AppSnackBar::showPersistent(this, appText(QStringLiteral("rhythmTree.drawer.parentCheckHint")),
                                appText(QStringLiteral("rhythmTree.drawer.parentCheckAction")), [self, sourceId] {
                                    // The bar stays until it is dealt with, so the action may be
                                    // pressed after the page has closed. The resolved node id is
                                    // captured, which saves the lookup from being repeated.
                                    if (self) detachTask(self, self->_confirmChapterAncestorReview(sourceId), syncTaskSource);
                                }, this);
}

UiTask<> LibraryGraphPage::_confirmChapterAncestorReview(QString targetId) {
    // The switch is tested again here because it may have been turned off while the bar was
    // showing.
    if (!_aiEnabled) co_return;
    SharedConfirmSheet sheet;
    sheet.title = appText(QStringLiteral("rhythmTree.drawer.parentCheckTitle"));
    sheet.body = appText(QStringLiteral("rhythmTree.drawer.parentCheckBilling")) + QStringLiteral("\n\n") +
                 appText(QStringLiteral("rhythmTree.summarySync.callCount"), {{QStringLiteral("count"), QStringLiteral("1")}});
    sheet.cancelText = appText(QStringLiteral("cancel"));
    sheet.confirmText = appText(QStringLiteral("rhythmTree.drawer.parentCheckStart"));
    sheet.objectPrefix = QStringLiteral("summary-parent-check");
    sheet.confirmName = QStringLiteral("start");
    // The body's confirm callback is copied before it is called, so it survives the wait for an
    // answer even if the body is deleted meanwhile.
    const auto ask = _body->confirm;
    const bool yes = co_await ask(this, std::move(sheet));
    if (!yes) co_return;
    std::exception_ptr failure;
    try {
        const SummaryBatchResult result = co_await _runSummarySync(targetId, SummaryPropagationIntent::summarizeUpward);
        // Read after the run, not before: the body may have gone while the summaries were made,
        // and then there is nowhere to show the result.
        const QPointer<LibraryGraphDetailBody> body = _body;
        if (body) co_await body->showSummarySyncResult(result);
    } catch (const OwnerGone &) {
        // The body went with its results; nothing failed.
    } catch (...) {
        failure = std::current_exception();
    }
    // Success and a vanished body both end here; the log entry and the bar below are for real
    // failures only.
    if (!failure) co_return;
    qWarning().noquote() << "[rhythm] level above not checked:" << describeException(failure);
    AppSnackBar::show(this, appText(QStringLiteral("rhythmTree.drawer.parentCheckFailed"),
                                    {{QStringLiteral("error"), summaryFlowErrorText(failure)}}));
}

} // namespace inkvale

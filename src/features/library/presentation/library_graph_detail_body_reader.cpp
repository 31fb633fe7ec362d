/*
 * Connects the rhythm node reader to the AI actions supplied in the body's parameters, and opens
 * that reader. Each action is wrapped so that it checks the AI switch again when it runs, then
 * performs the supplied work, then refreshes the rhythm data if the body still exists. The
 * wrappers are free coroutines that take everything by value, so a run that outlasts the page can
 * still finish and return its result.
 */
#include "features/library/presentation/library_graph_detail_body.h"

#include "features/story/presentation/rhythm_node_detail_actions.h"
#include "features/story/presentation/rhythm_tree_workspace.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/app_exception.h"

#include <QDebug>

namespace inkvale {

namespace {

// A run the reader offered while AI was on refuses once it has been switched off.
QCoro::Task<> ensureAiStillOn(std::function<QCoro::Task<bool>()> aiEnabled) {
    // A body without a switch callback has no restriction, so the run goes ahead.
    if (!aiEnabled) co_return;
    const bool on = co_await aiEnabled();
    if (!on) throw StateError(appText(QStringLiteral("libraryGraphAiOff")));
}

// A missing summary means nothing to refresh. If the body went during the run, just the refresh is
// skipped and the caller still gets the summary.
QCoro::Task<std::optional<QString>> summarizeThrough(QPointer<LibraryGraphDetailBody> body,
                                                     std::function<QCoro::Task<bool>()> aiEnabled,
                                                     std::function<QCoro::Task<std::optional<QString>>(RhythmTreeOutlineNode)> run,
                                                     RhythmTreeOutlineNode node) {
    co_await ensureAiStillOn(aiEnabled);
    const std::optional<QString> summary = co_await run(node);
    if (summary && body) body->refreshRhythmData();
    co_return summary;
}

QCoro::Task<> generateChildrenThrough(QPointer<LibraryGraphDetailBody> body,
                                      std::function<QCoro::Task<bool>()> aiEnabled,
                                      std::function<QCoro::Task<>(RhythmTreeOutlineNode)> run,
                                      RhythmTreeOutlineNode node) {
    co_await ensureAiStillOn(aiEnabled);
    // There is no result to test here: any run that ends without throwing is followed by a
    // refresh.
    co_await run(node);
    if (body) body->refreshRhythmData();
}

QCoro::Task<bool> generateChaptersThrough(
    QPointer<LibraryGraphDetailBody> body, std::function<QCoro::Task<bool>()> aiEnabled,
    std::function<QCoro::Task<bool>(RhythmTreeOutlineNode, RhythmTreeOutlineNode)> run, RhythmTreeOutlineNode beat,
    RhythmTreeOutlineNode stage) {
    co_await ensureAiStillOn(aiEnabled);
    const bool applied = co_await run(beat, stage);
    // A run that reports false changed nothing to show, so the tree is left as it is.
    if (applied && body) body->refreshRhythmData();
    co_return applied;
}

} // namespace

void LibraryGraphDetailBody::_bindRhythmNodeReader(RhythmTreeWorkspaceParams &params) {
    // Plain lambdas handing out tasks: a coroutine lambda's captures die with the action.
    const QPointer<LibraryGraphDetailBody> self(this);
    const auto aiEnabled = _params.aiEnabled;
    // A callback is set just when the body was given a matching runner; otherwise the workspace's
    // own stays as it was.
    if (const auto run = _params.runRhythmNodeSummary) {
        params.onSummarizeNode = [self, aiEnabled, run](RhythmTreeOutlineNode node) {
            return summarizeThrough(self, aiEnabled, run, std::move(node));
        };
    }
    if (const auto run = _params.runRhythmGenerateChildren) {
        params.onGenerateChildren = [self, aiEnabled, run](RhythmTreeOutlineNode node) {
            return generateChildrenThrough(self, aiEnabled, run, std::move(node));
        };
    }
    if (const auto run = _params.runRhythmGenerateChapters) {
        params.onGenerateChapters = [self, aiEnabled, run](RhythmTreeOutlineNode beat, RhythmTreeOutlineNode stage) {
            return generateChaptersThrough(self, aiEnabled, run, std::move(beat), std::move(stage));
        };
    }
}

UiTask<> LibraryGraphDetailBody::_openRhythmNodeReader(RhythmTreeOutlineNode node) {
    const QPointer<RhythmTreeWorkspace> workspace(_rhythmWorkspace);
    bool aiOn = true;
    if (const auto aiEnabled = _params.aiEnabled) {
        try {
            aiOn = co_await aiEnabled();
        } catch (...) {
            qWarning().noquote() << "[rhythm] AI switch not readable:" << describeException(std::current_exception());
            // A switch that cannot be read counts as off, while one that was never supplied counts
            // as on.
            aiOn = false;
        }
    }
    // The workspace may have been destroyed during the wait for the switch, so the guarded pointer
    // is tested before its raw pointer is taken.
    if (!workspace) co_return;
    RhythmTreeWorkspace *target = workspace.data();
    QCoro::Task<> reader = openRhythmNodeReader(target, std::move(node), aiOn);
    co_await std::move(reader);
}

} // namespace inkvale

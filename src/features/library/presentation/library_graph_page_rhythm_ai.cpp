/*
 * Connects the rhythm tree's AI actions in the graph body to the flows that carry them out. One
 * method fills the body's parameters with runners, each of which checks that the page still exists
 * and then calls the matching coroutine here. Those coroutines collect access, billing callback,
 * repository and work id in the same way and await a flow shown over the page. The AI switch is
 * used twice: the cached flag decides whether runners are installed, and a fresh read is offered
 * for the moment of the press.
 */
#include "features/library/presentation/library_graph_page.h"

#include "data/database/app_database.h"
#include "features/ai/data/ai_access.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/presentation/ai_sheet_services.h"
#include "features/ai/presentation/rhythm_chapter_generation_flow.h"
#include "features/ai/presentation/rhythm_node_summary_flow.h"
#include "features/ai/presentation/rhythm_outline_generation_flow.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/app_exception.h"

namespace inkvale {

// Changes only the AI entries of `params`; the caller has to hand the result to the body itself.
void LibraryGraphPage::_applyRhythmAiRunners(LibraryGraphDetailBodyParams &params) {
    const QPointer<LibraryGraphPage> self(this);
    // Read at each press: the reader refuses a run once AI was switched off meanwhile.
    params.aiEnabled = [self]() -> QCoro::Task<bool> {
        // This lambda is not a coroutine, so it must return a task even for the plain answer
        // "false". The inner coroutine has no captures, which leaves nothing to dangle when the
        // temporary lambda is gone.
        if (!self) return []() -> QCoro::Task<bool> { co_return false; }();
        return self->_readAiSwitch();
    };
    // Cleared before the check below because the parameters may be a copy of those in use: with AI
    // switched off, runners from an earlier call would otherwise stay installed.
    params.runRhythmNodeSummary = nullptr;
    params.runRhythmGenerateChildren = nullptr;
    params.runRhythmGenerateChapters = nullptr;
    if (!_aiEnabled || !_repository) return;
    // Plain lambdas handing out tasks: a coroutine lambda's captures die with the action.
    params.runRhythmNodeSummary = [self](RhythmTreeOutlineNode node) -> QCoro::Task<std::optional<QString>> {
        // Thrown straight from the call, before any task exists, so the caller must be ready for
        // an exception here as well as while awaiting.
        if (!self) throw StateError(appText(QStringLiteral("rhythmTree.range.pageClosed")));
        return _whileOpen(self->_runRhythmNodeSummary(std::move(node)));
    };
    params.runRhythmGenerateChildren = [self](RhythmTreeOutlineNode node) -> QCoro::Task<> {
        if (!self) throw StateError(appText(QStringLiteral("rhythmTree.range.pageClosed")));
        return self->_runRhythmGenerateChildren(std::move(node));
    };
    params.runRhythmGenerateChapters = [self](RhythmTreeOutlineNode beat, RhythmTreeOutlineNode parent) -> QCoro::Task<bool> {
        if (!self) throw StateError(appText(QStringLiteral("rhythmTree.range.pageClosed")));
        return self->_runRhythmGenerateChapters(std::move(beat), std::move(parent));
    };
}

// Asks in order: the hook if one is set, then "off" if there is no repository, then the stored
// setting. The hook's answer is final; the store is not consulted after it.
QCoro::Task<bool> LibraryGraphPage::_readAiSwitch() {
    if (_hooks.aiEnabled) {
        // Copied into the coroutine's frame so the callable stays alive while its task is awaited,
        // even if the hooks are replaced meanwhile.
        const auto ask = _hooks.aiEnabled;
        const bool on = co_await ask();
        co_return on;
    }
    if (!_repository) co_return false;
    // The store reads the same database the repository holds, and keeps it alive while it reads.
    const std::shared_ptr<StoryWorkspaceRepository> repository = _repository;
    const std::shared_ptr<AiPromptConfigStore> store =
        AiAccess::settings(std::shared_ptr<AppDatabase>(repository, &repository->database()));
    const bool on = co_await store->loadAiEnabled();
    co_return on;
}

// Needs a non-null `_repository`; the runners that lead here are installed only when there is one.
// The services hook is called anew for each run, so access is not cached between runs, and without
// the hook a default one is used.
LibraryGraphPage::RhythmFlowInputs LibraryGraphPage::_rhythmFlowInputs() {
    const QPointer<LibraryGraphPage> self(this);
    RhythmFlowInputs in;
    in.access = _hooks.aiServices ? _hooks.aiServices().access : AiAccess();
    in.billing = [self](const AiBillingResult &result) {
        if (self) self->_onBilling(result);
    };
    in.repository = _repository->sharedStoryRepository();
    in.workId = _workId;
    return in;
}

void LibraryGraphPage::_failClosed() { throw StateError(appText(QStringLiteral("rhythmTree.range.pageClosed"))); }

// The node is taken by value and the inputs are a local, so both live in the coroutine's frame for
// as long as the flow shown over the page may need them.
UiTask<std::optional<QString>> LibraryGraphPage::_runRhythmNodeSummary(RhythmTreeOutlineNode node) {
    const RhythmFlowInputs in = _rhythmFlowInputs();
    QWidget *context = this;
    const RhythmNodeSummaryFlowResult result =
        co_await showRhythmNodeSummaryFlow(context, in.access, in.billing, in.repository, in.workId, node);
    // The body reloads when a summary comes back; an undo or a cancelled run changed data too.
    if (result.changed && !result.summary) _body->refreshRhythmData();
    co_return result.summary;
}

QCoro::Task<> LibraryGraphPage::_runRhythmGenerateChildren(RhythmTreeOutlineNode node) {
    const RhythmFlowInputs in = _rhythmFlowInputs();
    QWidget *context = this;
    co_await showRhythmOutlineGenerationFlow(context, in.access, in.billing, in.repository, in.workId, node);
}

// The flow's answer goes back to the caller unchanged; unlike the summary run, this one does not
// refresh the body itself.
QCoro::Task<bool> LibraryGraphPage::_runRhythmGenerateChapters(RhythmTreeOutlineNode beat, RhythmTreeOutlineNode parent) {
    const RhythmFlowInputs in = _rhythmFlowInputs();
    QWidget *context = this;
    const bool written =
        co_await showRhythmChapterGenerationFlow(context, in.access, in.billing, in.repository, in.workId, beat, parent);
    co_return written;
}

} // namespace inkvale

/*
 * Keeps the chapter planner drawer of the graph page in step with the selected minor beat, and
 * runs the AI request behind it. The sync either removes the drawer, updates it in place or builds
 * it, depending on whether a beat is selected and a drawer exists. Generation flows from the
 * drawer through a callback into a coroutine that opens AI access, relays the prompt and returns
 * the text. Callbacks hold a guarded pointer to the page, since the drawer or a pending request
 * can call back after the page has gone.
 */
#include "features/library/presentation/library_graph_page.h"

#include "data/database/app_database.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/data/backend_ai_service.h"
#include "features/ai/data/summary_ai_relay.h"
#include "features/ai/presentation/ai_sheet_services.h"
#include "features/library/presentation/rhythm_tree_chapter_planner_drawer.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/app_exception.h"

#include <QFrame>
#include <QVBoxLayout>

namespace inkvale {

// The slot gets its layout here, without margins, so that a drawer can later be added through
// layout() and fill it edge to edge.
QWidget *libraryGraphPlannerSlot(QWidget *parent) {
    auto *slot = new QFrame(parent);
    slot->setObjectName(QStringLiteral("graph-planner-drawer"));
    slot->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(slot);
    column->setContentsMargins(0, 0, 0, 0);
    return slot;
}

RhythmTreeChapterPlannerDrawer *LibraryGraphPage::chapterPlanner() const { return _planner.data(); }

// Can be called repeatedly: it compares the wanted state with the drawer that exists. `generate`
// stays an empty function while AI is off, and passing that on takes generation away from a drawer
// that is already open.
void LibraryGraphPage::_syncPlannerDrawer() {
    const QPointer<LibraryGraphPage> self(this);
    std::function<QCoro::Task<QString>(SummaryAiPrompt)> generate;
    if (_aiEnabled) {
        generate = [self](SummaryAiPrompt prompt) -> QCoro::Task<QString> {
            // `self` is a capture and lives in the function object, not in the coroutine's frame.
            // It is therefore read only before the first co_await; afterwards the coroutine uses
            // just its own locals.
            if (!self) throw StateError(appText(QStringLiteral("libraryGraphAiOff")));
            QCoro::Task<QString> generating = _whileOpen(self->_generateChapterOutlines(std::move(prompt)));
            const QString text = co_await std::move(generating);
            co_return text;
        };
    }
    if (!_rhythmMinorBeat) {
        // Removing the planner clears its state; its running flows stop at their next step.
        if (_planner) _planner->deleteLater();
        // Deletion waits for the event loop, but the pointer is cleared at once, so
        // chapterPlanner() reports no drawer and a sync before the deletion builds a new one.
        _planner = nullptr;
        return;
    }
    if (_planner) {
        // An open drawer is kept and only told what changed, rather than being rebuilt for each
        // new beat.
        _planner->setSelection(*_rhythmMinorBeat);
        _planner->setGenerateText(generate);
        _planner->setReadOnly(_isReadOnly);
        return;
    }
    RhythmTreeChapterPlannerParams params;
    params.repository = _repository ? _repository->sharedStoryRepository() : nullptr;
    params.selection = *_rhythmMinorBeat;
    params.onClose = [self] {
        // Closing goes through the body, which holds the selection, instead of deleting the drawer
        // from inside its own callback.
        if (self) self->_body->clearRhythmMinorPlanner();
    };
    params.onOpenChapter = [self](const QString &chapterId) {
        if (self) self->_openChapter(chapterId);
    };
    params.generateText = generate;
    if (_hooks.offerChapterAncestorReview) {
        const auto offer = _hooks.offerChapterAncestorReview;
        params.offerAncestorReview = [self, offer](QString chapterId) -> QCoro::Task<> {
            if (self) co_await offer(self, chapterId);
        };
    } else {
        params.offerAncestorReview = [self](QString chapterId) -> QCoro::Task<> {
            if (self) co_await untilOwnerGone(self->_offerChapterAncestorReview(std::move(chapterId)));
        };
    }
    params.openAnalysisPanel = _hooks.openAnalysisPanel;
    params.readOnly = _isReadOnly;
    // Without a story repository no drawer is built; `_planner` stays null, so the next sync tries
    // again.
    if (!params.repository) return;
    _planner = new RhythmTreeChapterPlannerDrawer(std::move(params), _drawer);
    _drawer->layout()->addWidget(_planner);
}

// Throws when AI is off or no repository is set, before any access is opened. The local shared
// pointer keeps the repository alive across the awaits, even if the page lets go of its own.
UiTask<QString> LibraryGraphPage::_generateChapterOutlines(SummaryAiPrompt prompt) {
    _requireAi();
    const QPointer<LibraryGraphPage> self(this);
    const std::shared_ptr<StoryWorkspaceRepository> repository = _repository;
    if (!repository) throw StateError(QStringLiteral("no repository"));
    const AiSheetServices services = _hooks.aiServices ? _hooks.aiServices() : AiSheetServices();
    const AiBillingCallback billing = [self](const AiBillingResult &result) {
        if (self) self->_onBilling(result);
    };
    // The switch was checked above; without an address or a sign-in the request fails as the
    // client fails it, and the planner shows that failure.
    AiAccessRequest request;
    // An aliasing pointer: it points at the database but shares ownership with the repository, so
    // the request keeps the repository alive as well.
    request.database = std::shared_ptr<AppDatabase>(repository, &repository->database());
    request.onBillingSettled = billing;
    request = request.unchecked();
    const AiAccess access = services.access;
    const AiAccessGrant grant = co_await access.open(std::move(request));
    // A client of its own: disposing it can never cut another caller's request short.
    const std::shared_ptr<BackendAiService> service = grant.service;
    // Locals are destroyed in reverse order: the relay goes first, then this guard, then the
    // service reference. Declaring the guard before the relay keeps the relay from outliving the
    // disposal.
    const AiServiceDisposal disposal(service);
    SummaryAiRelay relay(*service);
    std::exception_ptr failure;
    QString text;
    try {
        text = co_await relay.generate(prompt);
    } catch (...) {
        failure = std::current_exception();
    }
    // Rethrowing the stored pointer passes on the original exception with its type intact.
    if (failure) std::rethrow_exception(failure);
    co_return text;
}

} // namespace inkvale

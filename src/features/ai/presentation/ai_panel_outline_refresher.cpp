/*
 * Follows up on an applied chapter analysis: it tries to consolidate the work's outline, then runs
 * the summary step for the changed chapter and reports progress and outcome as messages.
 * onChapterAnalysisApplied admits one refresh per chapter and hands over to _refresh, which takes
 * a hint from _consolidate, opens AI access, runs the summaries and words the result. The
 * coroutines work on a State held by shared_ptr, so a running refresh does not depend on the
 * refresher object. The message sink is held weakly: if it is gone before the summary run, the
 * refresh ends there; later, only the messages stop.
 */
#include "features/ai/presentation/ai_panel_outline_refresher.h"

#include "features/ai/data/bootstrap_ladder_followup.h"
#include "features/ai/data/rhythm_consolidation_service.h"
#include "features/ai/data/whole_book_analysis_repository.h"
#include "features/story/data/story_repository.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

// Everything a running refresh touches lives here, so it may outlive the sheet.
struct AiPanelOutlineRefresher::State {
    std::shared_ptr<StoryRepository> repository;
    AiAccess access;
    AiBillingCallback onBillingSettled;
    std::weak_ptr<AiPanelOutlineMessages> messages;
    AiPanelOutlineServices services;
    // IDs of chapters with a refresh under way. An ID goes in before the first suspension and
    // comes out on success and on failure.
    QSet<QString> refreshing;

    // Hides what is on screen and shows `text`; nothing once the sheet is gone.
    void replaceMessage(const QString &text, std::chrono::milliseconds duration = std::chrono::milliseconds(4000)) {
        // The locked pointer keeps the sink alive across both calls below.
        const std::shared_ptr<AiPanelOutlineMessages> sink = messages.lock();
        if (!sink) return;
        sink->hideCurrent();
        sink->show(text, duration);
    }
};

AiPanelOutlineRefresher::AiPanelOutlineRefresher(std::shared_ptr<StoryRepository> repository,
                                                 AiAccess access, AiBillingCallback onBillingSettled,
                                                 std::weak_ptr<AiPanelOutlineMessages> messages,
                                                 AiPanelOutlineServices services)
    : _state(std::make_shared<State>()) {
    _state->repository = std::move(repository);
    _state->access = std::move(access);
    _state->onBillingSettled = std::move(onBillingSettled);
    _state->messages = std::move(messages);
    _state->services = std::move(services);
    // Defaults go in only when both steps are missing. A caller that supplies just one, as a test
    // may, keeps exactly that one, and the other stays empty, which is why _consolidate tests each
    // before calling it.
    if (!_state->services.proposeBeatMerges && !_state->services.proposeStageSplit) {
        const std::shared_ptr<StoryRepository> repository = _state->repository;
        // This lambda is a coroutine, so its capture lives in the closure and not in the coroutine
        // frame. The closure is stored in State, which _consolidate holds for as long as it awaits
        // the call.
        _state->services.proposeBeatMerges = [repository](QString workId) -> QCoro::Task<RhythmConsolidationResult> {
            RhythmConsolidationService consolidation(repository);
            co_return co_await consolidation.proposeBeatMerges(workId);
        };
        _state->services.proposeStageSplit = [repository](QString workId) -> QCoro::Task<RhythmConsolidationResult> {
            RhythmConsolidationService consolidation(repository);
            co_return co_await consolidation.proposeStageSplit(workId);
        };
    }
    // Decided apart from the consolidation steps, so a caller can replace one half and keep the
    // real other half.
    if (!_state->services.runForChangedChapter) {
        const std::shared_ptr<StoryRepository> repository = _state->repository;
        _state->services.runForChangedChapter = [repository](QString chapterId, QString workId,
                                                             std::shared_ptr<BackendAiService> service)
            -> QCoro::Task<SummaryLadderOutcome> {
            auto runs = std::make_shared<WholeBookAnalysisRepository>(repository->sharedDatabase(), repository->clock());
            // The follow-up object is a local of this coroutine, so it lives until the awaited run
            // has ended; returning the inner task without awaiting it would destroy the object too
            // early.
            BootstrapLadderFollowup followup(repository, runs, service);
            co_return co_await followup.runForChangedChapter(chapterId, workId);
        };
    }
}

bool AiPanelOutlineRefresher::isRefreshing(const QString &chapterId) const {
    return _state->refreshing.contains(chapterId);
}

// The parts are joined with no separator of their own. With 2 merged and 1 pending the hint holds
// both texts in that order; with 0 and 0 it is empty.
QString AiPanelOutlineRefresher::consolidationHint(qint64 merged, qint64 pending) {
    QString hint;
    if (merged > 0) hint = appText(QStringLiteral("i18nAiPanelMerged"), {{QStringLiteral("count"), QString::number(merged)}});
    if (pending > 0) {
        hint += appText(QStringLiteral("i18nAiPanelMergePending"), {{QStringLiteral("count"), QString::number(pending)}});
    }
    return hint;
}

// The order of the checks is the priority: a blocked or failed node outranks a missing outline,
// which outranks the counts. With 3 summaries written and 1 node failed, the message is the
// partial failure, without count or hint.
QString AiPanelOutlineRefresher::outcomeMessage(const SummaryLadderOutcome &outcome, const QString &hint) {
    if (outcome.nodesBlocked > 0 || outcome.nodesFailed > 0) return appText(QStringLiteral("i18nAiPanelPartialFailed"));
    for (const QString &note : outcome.notes) {
        if (note.contains(noOutlineNote())) return appText(QStringLiteral("i18nAiPanelNoOutline"));
    }
    // For example, 2 beat summaries, 1 stage summary and a book value of 1 give a count of 4. A
    // sum of 0 selects the "no update" text, which still carries the hint.
    const qint64 written = outcome.beatSummariesWritten + outcome.stageSummariesWritten + outcome.bookSummaryWritten;
    if (written == 0) return appText(QStringLiteral("i18nAiPanelNoUpdate"), {{QStringLiteral("hint"), hint}});
    return appText(QStringLiteral("i18nAiPanelUpdated"),
                   {{QStringLiteral("count"), QString::number(written)}, {QStringLiteral("hint"), hint}});
}

QCoro::Task<> AiPanelOutlineRefresher::onChapterAnalysisApplied(QString workId, QString chapterId) {
    // The local copy keeps State alive in this coroutine's frame; nothing after the first await
    // reads a member of the refresher.
    const std::shared_ptr<State> state = _state;
    // No suspension lies between this test and the insert, so a second notice that arrives during
    // the awaits below finds the ID in place.
    if (state->refreshing.contains(chapterId)) co_return;
    state->refreshing.insert(chapterId);
    // The exception is set aside so that the ID is removed on both paths before the caller sees
    // the failure. Left in the set, the ID would turn away later refreshes of the chapter.
    std::exception_ptr failure;
    try {
        co_await _refresh(state, workId, chapterId);
    } catch (...) {
        failure = std::current_exception();
    }
    state->refreshing.remove(chapterId);
    if (failure) std::rethrow_exception(failure);
}

// The hint of automatic and pending outline changes; any failure leaves it empty.
QCoro::Task<QString> AiPanelOutlineRefresher::_consolidate(std::shared_ptr<State> state, QString workId) {
    if (!state->services.proposeBeatMerges) co_return QString();
    qint64 merged = 0;
    qint64 pending = 0;
    try {
        const RhythmConsolidationResult merges = co_await state->services.proposeBeatMerges(workId);
        merged += merges.appliedCount;
        pending += merges.proposedCount;
        // The split is tried only when the merge step left nothing pending; merges already applied
        // do not prevent it. For example, merges with 2 applied and 0 proposed, then a split with
        // 0 applied and 1 proposed, give a hint of 2 merged and 1 pending.
        if (merges.proposedCount == 0 && state->services.proposeStageSplit) {
            const RhythmConsolidationResult stageSplit = co_await state->services.proposeStageSplit(workId);
            merged += stageSplit.appliedCount;
            pending += stageSplit.proposedCount;
        }
    } catch (...) {
        // A split that throws also discards the merge counts gathered before it. The refresh goes
        // on to the summaries with an empty hint.
        co_return QString();
    }
    co_return consolidationHint(merged, pending);
}

QCoro::Task<> AiPanelOutlineRefresher::_refresh(std::shared_ptr<State> state, QString workId, QString chapterId) {
    // Runs before access is opened, so the hint is ready for the "no backend" message too, and
    // consolidation is attempted even when no backend is configured.
    const QString hint = co_await _consolidate(state, workId);
    // The panel checked the switch; the sign-in counts at each request of the ladder.
    AiAccessRequest request = AiAccessRequest::forStory(state->repository, state->onBillingSettled);
    request.checkEnabled = false;
    request.checkSignedIn = false;
    request.readQualityTier = false;
    const AiAccess access = state->access;
    const AiAccessGrant grant = co_await access.open(std::move(request));
    const std::shared_ptr<BackendAiService> service = grant.service;
    // Declared ahead of the early returns, so the disposal object is in scope for each exit below,
    // including the rethrow.
    const AiServiceDisposal disposal(service);
    // With the sheet gone the summary run is not begun. Once it has begun it continues without a
    // sheet, because replaceMessage then does nothing.
    if (state->messages.expired()) co_return;
    if (grant.refusal == AiAccessRefusal::backendNotConfigured) {
        state->replaceMessage(appText(QStringLiteral("i18nAiPanelNoBackend"), {{QStringLiteral("hint"), hint}}));
        co_return;
    }
    // A grant without a service, for a reason other than the missing backend handled above, ends
    // the refresh without a message.
    if (!state->services.runForChangedChapter || !service) co_return;
    // Shown for up to 120 seconds instead of the default 4, since the run may take long; the
    // outcome or failure message replaces it sooner.
    state->replaceMessage(appText(QStringLiteral("i18nAiPanelSummarizing")), summarizingDuration);
    std::exception_ptr failure;
    try {
        const SummaryLadderOutcome outcome = co_await state->services.runForChangedChapter(chapterId, workId, service);
        state->replaceMessage(outcomeMessage(outcome, hint));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        state->replaceMessage(appText(QStringLiteral("i18nAiPanelRetryFailed")));
        // Rethrown after the message is out; onChapterAnalysisApplied then frees the chapter and
        // passes the failure to its own caller.
        std::rethrow_exception(failure);
    }
}

} // namespace inkvale

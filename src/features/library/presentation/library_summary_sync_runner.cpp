/*
 * Runs one summary synchronisation for a source id as a coroutine and returns its batch result. It
 * first checks its preconditions, then loads the gateway address from the database, builds a
 * client for this run and hands a relay over it to the sync service. A failure is held back until
 * the client has been disposed, then thrown on to the caller.
 */
#include "features/library/presentation/library_summary_sync_runner.h"
#include "features/story/domain/story_refusal.h"

#include "data/database/app_database.h"
#include "features/ai/application/rhythm_summary_sync_service.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/data/summary_ai_relay.h"
#include "features/story/data/story_repository.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/app_exception.h"

namespace inkvale {

QCoro::Task<SummaryBatchResult> runRhythmSummarySync(SummarySyncRunnerParams params, QString sourceId,
                                                     SummaryPropagationIntent intent) {
    // The checks go from the cheapest up: the AI switch, then the two dependencies, and only then
    // the database read. Each throws its own exception type, so a caller can tell them apart.
    if (!params.aiEnabled) throw StateError(appText(QStringLiteral("libraryGraphAiOff")));
    if (!params.repository || !params.database) throw StoryRefusal(StoryRefusal::summaryServiceUnavailable);
    AiPromptConfigStore store(params.database);
    const QString baseUrl = co_await store.loadBackendUrl();
    // Without a gateway every target would fail one by one; the run fails once instead.
    if (baseUrl.isEmpty()) {
        throw AppException(QStringLiteral("backend_not_configured"), QStringLiteral("No AI server is configured."));
    }
    const auto service = std::make_shared<BackendAiService>(baseUrl, params.accessTokenReader, params.onBilling);
    // Called before the synchronisation starts, so the receiver has the client even when the run
    // fails later.
    if (params.onServiceBuilt) params.onServiceBuilt(service);
    // The relay is built on a reference to the client. The client is declared first and therefore
    // outlives it.
    SummaryAiRelay relay(*service);
    std::exception_ptr failure;
    SummaryBatchResult result;
    try {
        RhythmSummarySyncService sync(params.repository);
        result = co_await sync.synchronize(sourceId, params.graphId, intent, relay, params.workId);
    } catch (...) {
        // Kept rather than rethrown here, so that dispose() below runs on success and on failure
        // alike.
        failure = std::current_exception();
    }
    service->dispose();
    if (failure) std::rethrow_exception(failure);
    co_return result;
}

} // namespace inkvale

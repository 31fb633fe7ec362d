#include "features/library/presentation/library_summary_sync_runner.h"
#include "features/story/domain/story_refusal.h"

#include "data/database/app_database.h"
#include "features/ai/application/rhythm_summary_sync_service.h"
#include "features/ai/data/summary_ai_relay.h"
#include "features/story/data/story_repository.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/app_exception.h"

namespace inkvale {

QCoro::Task<SummaryBatchResult> runRhythmSummarySync(SummarySyncRunnerParams params, QString sourceId,
                                                     SummaryPropagationIntent intent) {
    if (!params.aiEnabled) throw StateError(appText(QStringLiteral("libraryGraphAiOff")));
    if (!params.repository || !params.database) throw StoryRefusal(StoryRefusal::summaryServiceUnavailable);
    AiAccessRequest request;
    request.database = params.database;
    request.clock = params.repository->clock();
    request.onBillingSettled = params.onBilling;
    request.checkEnabled = false;
    request.checkSignedIn = false;
    request.readQualityTier = false;
    const AiAccess access = params.access;
    const AiAccessGrant grant = co_await access.open(std::move(request));
    // Without a gateway every target would fail one by one; the run fails once instead.
    if (grant.refusal == AiAccessRefusal::backendNotConfigured) {
        throw AppException(AiAccessRefusal::backendNotConfigured, QStringLiteral("No AI server is configured."));
    }
    const std::shared_ptr<BackendAiService> service = grant.service;
    if (params.onServiceBuilt) params.onServiceBuilt(service);
    SummaryAiRelay relay(*service);
    std::exception_ptr failure;
    SummaryBatchResult result;
    try {
        RhythmSummarySyncService sync(params.repository);
        result = co_await sync.synchronize(sourceId, params.graphId, intent, relay, params.workId);
    } catch (...) {
        failure = std::current_exception();
    }
    service->dispose();
    if (failure) std::rethrow_exception(failure);
    co_return result;
}

} // namespace inkvale

/*
 * Turns a panel request into the arguments of the panel sheet and hands back the sheet's result,
 * with the services fetched anew for each request. The opener at the end runs the same path for a
 * chapter analysis and drops the result; a static helper can gather the services from the
 * registry.
 */
#include "features/ai/presentation/ai_panel_sheet_launcher.h"

#include "app/modular/app_service_registry.h"
#include "features/ai/data/ai_access.h"
#include "features/ai/data/ai_billing_settlement_notifier.h"
#include "features/ai/presentation/chapter_analysis_review_sheet.h"

namespace inkvale {

AiPanelSheetLauncher::AiPanelSheetLauncher(std::function<AiPanelServices()> services) : _services(std::move(services)) {}

QCoro::Task<std::optional<QString>> AiPanelSheetLauncher::showAiPanel(AiPanelRequest request) {
    AiPanelOptions options;
    options.inputTargets = request.inputTargets;
    options.onInputScopeChanged = request.onInputScopeChanged;
    options.selectedText = request.selectedText;
    options.selectionLocalContext = request.selectionLocalContext;
    if (_services) options.services = _services();
    QWidget *context = request.context.data();
    if (!context || !request.storyRepository) co_return std::nullopt;
    // The namespace is spelled out because the member of the same name would otherwise hide the
    // free function.
    co_return co_await inkvale::showAiPanel(request.chapterId, context, request.storyRepository, request.type,
                                            request.workId, std::move(options));
}

AiPanelServices AiPanelSheetLauncher::servicesFrom(AppServiceRegistry &registry) {
    AiPanelServices services;
    services.access = AiAccess::of(registry);
    // The notifier is optional: unless it is registered, the pointer stays null and get() is not
    // called.
    if (registry.contains<AiBillingSettlementNotifier>()) {
        services.billingNotifier = registry.get<AiBillingSettlementNotifier>().get();
    }
    services.showChapterAnalysisReviewDialog = showChapterAnalysisReviewDialog;
    return services;
}

std::function<QCoro::Task<>(QWidget *context, QString chapterId, QString workId)>
aiChapterAnalysisPanelOpener(std::shared_ptr<AiPanelLauncher> launcher, std::shared_ptr<StoryRepository> repository) {
    // The returned function is then empty, so a caller has to test it before calling.
    if (!launcher || !repository) return {};
    return [launcher, repository](QWidget *context, QString chapterId, QString workId) -> QCoro::Task<> {
        AiPanelRequest request;
        request.chapterId = std::move(chapterId);
        request.context = context;
        request.storyRepository = repository;
        request.type = AiFunctionType::analyzeChapter;
        request.workId = std::move(workId);
        co_await launcher->showAiPanel(std::move(request));
    };
}

} // namespace inkvale

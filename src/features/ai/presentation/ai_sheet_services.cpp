#include "features/ai/presentation/ai_sheet_services.h"

#include "features/ai/data/ai_exceptions.h"
#include "features/ai/presentation/ai_panel_sheet_launcher.h"
#include "features/ai/presentation/ai_sheet_widgets.h"

namespace inkvale {

AiSheetServices AiSheetServices::fromRegistry(AppServiceRegistry &registry) {
    const AiPanelServices panel = AiPanelSheetLauncher::servicesFrom(registry);
    AiSheetServices services;
    services.access = panel.access;
    services.billingNotifier = panel.billingNotifier;
    return services;
}

AiBillingCallback aiSheetBillingCallback(QPointer<AiBillingSettlementNotifier> notifier, QPointer<QWidget> sheet,
                                         std::function<bool()> isOpen) {
    return [notifier, sheet, isOpen](const AiBillingResult &result) {
        if (notifier) notifier->settle(result);
        if (sheet && isOpen && isOpen()) showAiBillingSettlementFeedback(sheet, result);
    };
}

QString aiSheetFailureCode(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const AiGatewayException &gateway) {
        return gateway.code();
    } catch (const AiInsufficientPointsException &) {
        return AiInsufficientPointsException::codeValue;
    } catch (const AiAuthRequiredException &) {
        return AiClientCodes::unauthorized;
    } catch (const AppException &other) {
        // An address the client may not use names the setting, as a missing one does.
        if (other.code() == QLatin1String("backend_not_configured")) return other.code();
    } catch (...) {
    }
    return QStringLiteral("ai_request_failed");
}

} // namespace inkvale

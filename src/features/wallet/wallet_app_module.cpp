#include "features/wallet/wallet_app_module.h"

#include "app/modular/app_service_registry.h"
#include "app/navigation/app_route_stand_in_page.h"
#include "features/ai/data/ai_billing_settlement_notifier.h"
#include "features/user/application/user_session_controller.h"
#include "features/user/domain/user_auth_feature_config.h"
#include "features/wallet/data/inkvale_wallet_repository.h"
#include "features/wallet/presentation/credit_ledger_page.h"
#include "features/wallet/presentation/wallet_page.h"

namespace inkvale {

AppManifest WalletAppModule::manifest() const {
    return {QStringLiteral("wallet"), QStringLiteral("Wallet"), QStringLiteral("/wallet"),
            QStringLiteral("Points balance and credit wallet.")};
}

QCoro::Task<> WalletAppModule::registerServices(AppServiceRegistry &registry) {
    // Without the account side (a reduced set of modules) there is no back end to ask.
    if (registry.contains<UserAuthFeatureConfig>()) {
        registry.registerSingleton<WalletRepository>(
            std::make_shared<InkvaleWalletRepository>(registry.get<UserAuthFeatureConfig>()));
    }
    co_return;
}

QList<AppRouteSpec> WalletAppModule::buildRoutes(AppServiceRegistry &registry) {
    QList<AppRouteSpec> routes;
    if (registry.contains<WalletRepository>()) {
        routes << AppRouteSpec{QStringLiteral("wallet-home"), QStringLiteral("/wallet"),
                               [](QWidget *, AppServiceRegistry &services, const AppRouterState &) -> QWidget * {
                                   WalletPageInputs inputs;
                                   inputs.repository = services.get<WalletRepository>();
                                   if (services.contains<UserSessionController>()) inputs.session = services.get<UserSessionController>();
                                   if (services.contains<AiBillingSettlementNotifier>()) inputs.billing = services.get<AiBillingSettlementNotifier>();
                                   return new WalletPage(std::move(inputs));
                               }};
        routes << AppRouteSpec{QStringLiteral("wallet-ledger"), QStringLiteral("/wallet/ledger"),
                               [](QWidget *, AppServiceRegistry &services, const AppRouterState &) -> QWidget * {
                                   CreditLedgerPageInputs inputs;
                                   inputs.repository = services.get<WalletRepository>();
                                   if (services.contains<UserSessionController>()) inputs.session = services.get<UserSessionController>();
                                   if (services.contains<AiBillingSettlementNotifier>()) inputs.billing = services.get<AiBillingSettlementNotifier>();
                                   return new CreditLedgerPage(std::move(inputs));
                               }};
    } else {
        routes << AppRouteStandInPage::route(QStringLiteral("wallet-home"), QStringLiteral("/wallet"));
    }
    routes << AppRouteStandInPage::route(QStringLiteral("cash-wallet-home"), QStringLiteral("/cash-wallet"));
    return routes;
}

} // namespace inkvale

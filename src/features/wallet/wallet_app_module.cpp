#include "features/wallet/wallet_app_module.h"

#include "app/modular/app_service_registry.h"
#include "app/navigation/app_route_stand_in_page.h"
#include "features/user/domain/user_auth_feature_config.h"
#include "features/wallet/data/inkvale_wallet_repository.h"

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

QList<AppRouteSpec> WalletAppModule::buildRoutes(AppServiceRegistry &) {
    QList<AppRouteSpec> routes;
    routes << AppRouteStandInPage::route(QStringLiteral("wallet-home"), QStringLiteral("/wallet"));
    routes << AppRouteStandInPage::route(QStringLiteral("cash-wallet-home"), QStringLiteral("/cash-wallet"));
    return routes;
}

} // namespace inkvale

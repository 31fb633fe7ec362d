#include "features/wallet/wallet_app_module.h"

#include "app/navigation/app_route_stand_in_page.h"

namespace inkvale {

AppManifest WalletAppModule::manifest() const {
    return {QStringLiteral("wallet"), QStringLiteral("Wallet"), QStringLiteral("/wallet"),
            QStringLiteral("Points balance and credit wallet.")};
}

QList<AppRouteSpec> WalletAppModule::buildRoutes(AppServiceRegistry &) {
    QList<AppRouteSpec> routes;
    routes << AppRouteStandInPage::route(QStringLiteral("wallet-home"), QStringLiteral("/wallet"));
    routes << AppRouteStandInPage::route(QStringLiteral("cash-wallet-home"), QStringLiteral("/cash-wallet"));
    return routes;
}

} // namespace inkvale

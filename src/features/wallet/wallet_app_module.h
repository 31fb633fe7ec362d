#pragma once

#include "app/modular/app_module.h"

namespace inkvale {

// The credit wallet and the cash earnings: their repositories, the three pages on the Mine
// tab, the settings section and the guard that keeps both wallets for signed-in accounts and
// the cash wallet for eligible ones.
class WalletAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    // The message route resolver, then `WalletRepository` and `CashRepository` over the
    // account configuration, which must be registered.
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override;
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &registry) override;
    QList<AppSettingsContribution> buildSettingsContributions(AppServiceRegistry &registry) override;
    QList<std::shared_ptr<AppRouteGuard>> buildRouteGuards() override;
    int shellBranch() const override { return 4; }
    QList<AppServiceNeed> requiredServices() const override;
};

} // namespace inkvale

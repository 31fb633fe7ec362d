#pragma once

#include "app/modular/app_module.h"

namespace inkvale {

class WalletAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    // The wallet repository over the account configuration, as `WalletRepository`.
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override;
    // Pages still to come show the stand-in at their final addresses.
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &registry) override;
    int shellBranch() const override { return 4; }
};

} // namespace inkvale

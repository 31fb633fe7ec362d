#pragma once

#include "app/modular/app_module.h"

namespace inkvale {

class WalletAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    // Pages still to come show the stand-in at their final addresses.
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &registry) override;
    int shellBranch() const override { return 4; }
};

} // namespace inkvale

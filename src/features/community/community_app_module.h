#pragma once

#include "app/modular/app_module.h"

namespace inkvale {

class CommunityAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    // Creates the one authenticated back-end client the community side and later modules share.
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override;
    // Pages still to come show the stand-in at their final addresses.
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &registry) override;
    int shellBranch() const override { return 1; }
};

} // namespace inkvale

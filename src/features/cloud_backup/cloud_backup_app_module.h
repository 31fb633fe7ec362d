#pragma once

#include "app/modular/app_module.h"

namespace inkvale {

class CloudBackupAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    // Pages still to come show the stand-in at their final addresses.
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &registry) override;
    int shellBranch() const override { return 4; }

    // Where local works exist: the cellular choice, the backup state store and the one editor
    // registry of the application; with an account module also the backup engine (remote
    // repository, coordinator, runtime), each disposed in reverse order.
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override;
};

} // namespace inkvale

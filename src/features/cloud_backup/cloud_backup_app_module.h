#pragma once

#include "app/modular/app_module.h"

namespace inkvale {

class CloudBackupAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    // Pages still to come show the stand-in at their final addresses.
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &registry) override;
    int shellBranch() const override { return 4; }

    // Where local works exist: the one editor registry of the application, whose disposer
    // closes its change events, and the backup state store over the settings table.
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override;
};

} // namespace inkvale

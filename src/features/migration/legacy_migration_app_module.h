#pragma once

#include "app/modular/app_module.h"

namespace inkvale {

class LegacyMigrationAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    int shellBranch() const override { return 4; }
    // Nothing yet on any desktop: on Linux and the web there is nothing to move, and the
    // Windows and macOS migration flows come with their own factories.
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override;
    // The migration center's address (a linked old account leads there), while a session is
    // registered; no other migration page and no settings entry until the center exists.
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &registry) override;
};

} // namespace inkvale

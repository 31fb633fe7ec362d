#pragma once

#include "app/modular/app_module.h"

#include <memory>

namespace inkvale {

class LegacyMigrationAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    int shellBranch() const override { return 4; }
    // No flow yet on any desktop: on Linux and the web there is nothing to move, and the
    // Windows and macOS migration flows come with their own factories. A replace of an
    // import that a crash interrupted is settled here.
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override;
    // The migration center's address (a linked old account leads there), while a session is
    // registered; no other migration page and no settings entry until the center exists.
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &registry) override;
};

} // namespace inkvale

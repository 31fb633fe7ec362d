#pragma once

#include "app/modular/app_module.h"

namespace inkvale {

class UserAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    int shellBranch() const override { return 4; }
    // The user's pages; until they come, the profile's stand-in.
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &registry) override;
};

} // namespace inkvale

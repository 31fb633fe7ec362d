#pragma once

#include "app/modular/app_module.h"

namespace inkvale {

// The reading hub and its search; they stand in until the store pages exist.
class ReadingAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    int shellBranch() const override { return 0; }
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &registry) override;
};

} // namespace inkvale

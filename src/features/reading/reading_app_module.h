#pragma once

#include "app/modular/app_module.h"

namespace inkvale {

// The reading hub over the online store, and its search (a stand-in until the community
// search page exists). Without a store the hub stands in too.
class ReadingAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    int shellBranch() const override { return 0; }
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override;
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &registry) override;
};

} // namespace inkvale

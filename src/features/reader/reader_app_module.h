#pragma once

#include "app/modular/app_module.h"

namespace inkvale {

// Registers the reader's stored state over the application database; without a database
// (no local works) the reader keeps no state and nothing is registered.
class ReaderAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    int shellBranch() const override { return 2; }
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override;
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &registry) override;
};

} // namespace inkvale

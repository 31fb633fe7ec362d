#pragma once

#include "app/modular/app_module.h"

#include <memory>

namespace inkvale {

class CheckinRepository;

class StatsAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    int shellBranch() const override { return 2; }
    // Registers the check-in streak cache over the check-in repository, when there is one.
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override;
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &registry) override;

    // The check-in service statistics figures ask: the shared cache when registered, else the
    // plain repository, else none.
    static std::shared_ptr<CheckinRepository> checkinFor(const AppServiceRegistry &registry);
};

} // namespace inkvale

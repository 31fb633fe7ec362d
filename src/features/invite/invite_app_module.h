#pragma once

#include "app/modular/app_module.h"


namespace inkvale {

// The invitation side: the invite repository over the account configuration, the invite
// session over the account session, the binder of pending personal invites, the invite
// routes and their guard.
class InviteAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    int shellBranch() const override { return 4; }
    QList<AppServiceNeed> requiredServices() const override;

    QCoro::Task<> registerServices(AppServiceRegistry &registry) override;
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &registry) override;
    QList<AppSettingsContribution> buildSettingsContributions(AppServiceRegistry &registry) override;
    QList<std::shared_ptr<AppRouteGuard>> buildRouteGuards() override;
};

} // namespace inkvale

#pragma once

#include "app/modular/app_module.h"

namespace inkvale {

// The message centre: the repository over the shared back-end client, the route composites,
// the unread counter and the message routes.
class MessageAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override;
    // Pages still to come show the stand-in at their final addresses.
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &registry) override;
    QList<AppSettingsContribution> buildSettingsContributions(AppServiceRegistry &registry) override;
    int shellBranch() const override { return 4; }
};

} // namespace inkvale

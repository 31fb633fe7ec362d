#pragma once

#include "app/modular/app_module.h"

namespace inkvale {

struct MessageScreenServices;

// What the message pages take from the registry.
MessageScreenServices messageScreenServicesOf(AppServiceRegistry &registry);

// The message centre: the repository over the shared back-end client, the route composites,
// the unread counter and the message routes.
class MessageAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override;
    // The centre, and the conversation's stand-in until its page comes.
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &registry) override;
    QList<AppSettingsContribution> buildSettingsContributions(AppServiceRegistry &registry) override;
    int shellBranch() const override { return 4; }
    QList<AppServiceNeed> requiredServices() const override;
};

} // namespace inkvale

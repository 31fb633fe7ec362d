#pragma once

#include "app/modular/app_module.h"

namespace inkvale {

class CallForWorksAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    // One calls repository under both its interfaces, and the administration repository, over
    // the shared back-end client. They hold nothing to release.
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override;
    // The calls screens; the parameter path of a call comes last, after every fixed path.
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &registry) override;
    // The publisher organization's entry in the account security page, while its repository is there.
    QList<AccountSecurityContributionItem> buildAccountSecurityContributions(AppServiceRegistry &registry) override;
    int shellBranch() const override { return 3; }
    QList<AppServiceNeed> requiredServices() const override;
};

} // namespace inkvale

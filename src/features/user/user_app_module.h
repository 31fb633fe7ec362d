#pragma once

#include "app/modular/app_module.h"

#include <QStringList>

#include <memory>

namespace inkvale {

class UserAuthFeatureConfig;

// The account side: back-end configuration, token storage, the session controller, the
// check-in, upload and avatar repositories, the account routes of the Mine tab and the
// guard of the account-security pages.
class UserAppModule final : public AppModule {
public:
    // The default is the build's back-end environment over this installation's addresses.
    explicit UserAppModule(std::shared_ptr<UserAuthFeatureConfig> config = nullptr);

    AppManifest manifest() const override;
    int shellBranch() const override { return 4; }
    QList<AppServiceNeed> requiredServices() const override;

    QCoro::Task<> registerServices(AppServiceRegistry &registry) override;
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &registry) override;
    QList<AppSettingsContribution> buildSettingsContributions(AppServiceRegistry &registry) override;
    QList<std::shared_ptr<AppRouteGuard>> buildRouteGuards() override;

    const std::shared_ptr<UserAuthFeatureConfig> &config() const { return _config; }

    // The pages only a signed-in account may see.
    static const QStringList &securityPaths();

private:
    std::shared_ptr<UserAuthFeatureConfig> _config;
};

} // namespace inkvale

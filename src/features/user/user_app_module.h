#pragma once

#include "app/modular/app_module.h"

#include <QStringList>

#include <memory>

class QWidget;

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
    // "/login?from=" and the whole requested address as one encoded component.
    static QString signInRedirect(const QString &requestedAddress);
    // For a page its guard let through while the session was still being restored: when the
    // restore ends signed out and the router still shows one of `paths`, the page makes way
    // for sign-in with its address to come back to.
    static void leaveWhenRestoreEndsSignedOut(QWidget *page, AppServiceRegistry &registry, QStringList paths);
    // The rule of the invite adapter: the production API base URL in the production
    // environment, else the development one; empty when that one is not configured.
    static QString apiBaseUrlOf(const UserAuthFeatureConfig &config);

private:
    std::shared_ptr<UserAuthFeatureConfig> _config;
};

} // namespace inkvale

#pragma once

#include "app/modular/app_module.h"

namespace inkvale {

class SettingsAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    int shellBranch() const override { return 4; }

    // Reuses the registered local database; when this module runs before any other that
    // opens it, opens it (seed first) and registers it with a disposer that closes it.
    QCoro::Task<> prepareServices(AppServiceRegistry &registry) override;
    // AppSettingsRepository: the settings rows of the database (replacing an earlier one);
    // SettingsFeedbackService: the back end's feedback desk, when a server configuration and a
    // session are registered and no feedback service is; SettingsUpdateService: the back
    // end's update check, when a server configuration is registered and no update service is; AppSettingsNotifier: the settings value the root
    // view seeds and every screen watches; AppUpdateNotifier: the update state of the run.
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override;
    // The settings page, alone or opened at one group, the AI settings page and the nine
    // about pages.
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &registry) override;
    // The AI settings entry among the modules.
    QList<AppSettingsContribution> buildSettingsContributions(AppServiceRegistry &registry) override;
};

} // namespace inkvale

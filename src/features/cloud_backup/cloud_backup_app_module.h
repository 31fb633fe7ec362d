#pragma once

#include "app/modular/app_module.h"

namespace inkvale {

class CloudBackupAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    // The hand-off wait page and the cloud space page, only while the backup engine is
    // registered.
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &registry) override;
    // "Cloud space" in the settings' workspace group, under the same condition.
    QList<AppSettingsContribution> buildSettingsContributions(AppServiceRegistry &registry) override;
    int shellBranch() const override { return 4; }

    // Where local works exist: the cellular choice, the backup state store and the one editor
    // registry of the application; with an account module also the backup engine (hand-off
    // repository, remote repository, coordinator, runtime), each disposed in reverse order.
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override;

    // The cloud client's inactivity limit for the programs a test starts after this (0: the
    // client's own), so a stalled server ends within a test's patience.
    static void setInactivityLimitInTests(qint64 limitMs);
};

} // namespace inkvale

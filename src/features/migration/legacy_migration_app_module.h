#pragma once

#include "app/modular/app_module.h"
#include "app/platform/platform_profile.h"

#include <functional>
#include <memory>

namespace inkvale {

class AppDatabase;
class InkvaleUserSessionController;
class LegacyAndroidMigrationProbe;
class LegacyArchiveFileMigrationCoordinator;
class LegacyCloudBackupRepository;
class LegacyIkvxCloudFileMigrationCoordinator;
class LegacyMigrationCoordinator;
class LegacyMigrationGateway;
class LegacyMigrationStatusRepository;
class UserAuthFeatureConfig;
class UserSessionController;

// What the module builds its services with; the platform factories unless a test says otherwise.
struct LegacyMigrationServiceFactories {
    std::function<std::shared_ptr<LegacyMigrationStatusRepository>(std::shared_ptr<UserAuthFeatureConfig>,
                                                                   std::shared_ptr<UserSessionController>)>
        statusRepository;
    std::function<std::shared_ptr<LegacyIkvxCloudFileMigrationCoordinator>(std::shared_ptr<AppDatabase>, const PlatformProfile &)>
        cloudFile;
    std::function<std::shared_ptr<LegacyCloudBackupRepository>(std::shared_ptr<UserAuthFeatureConfig>,
                                                               std::shared_ptr<UserSessionController>)>
        cloudBackups;
    std::function<std::shared_ptr<LegacyArchiveFileMigrationCoordinator>(std::shared_ptr<AppDatabase>, const PlatformProfile &)>
        archiveFile;
    // The phone's own gateway to the old app, and the local migration over it.
    std::function<std::shared_ptr<LegacyMigrationGateway>(const PlatformProfile &)> localGateway;
    std::function<std::shared_ptr<LegacyMigrationCoordinator>(std::shared_ptr<AppDatabase>, const PlatformProfile &,
                                                              std::shared_ptr<LegacyMigrationGateway>)>
        local;

    static LegacyMigrationServiceFactories platform();
};

class LegacyMigrationAppModule final : public AppModule {
public:
    explicit LegacyMigrationAppModule(LegacyMigrationServiceFactories factories = LegacyMigrationServiceFactories::platform());

    AppManifest manifest() const override;
    int shellBranch() const override { return 4; }
    // The file and cloud-backup flows and the link status, everywhere but the web (Linux as the
    // other desktops); on a phone also the local migration and its start-up probe. A failure
    // stops registering there and leaves the start going.
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override;
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &registry) override;
    QList<AppSettingsContribution> buildSettingsContributions(AppServiceRegistry &registry) override;

private:
    QCoro::Task<> _settleInterruptedReplaces(AppServiceRegistry &registry);
    QCoro::Task<> _registerFlows(AppServiceRegistry &registry, const PlatformProfile &platform);
    // The auto-upgrade, the saved progress and the one-step upgrade over them.
    QCoro::Task<> _registerDirectUpgrade(AppServiceRegistry &registry, std::shared_ptr<InkvaleUserSessionController> session,
                                         std::shared_ptr<LegacyMigrationGateway> gateway,
                                         std::shared_ptr<LegacyMigrationCoordinator> local,
                                         std::shared_ptr<LegacyAndroidMigrationProbe> probe);

    LegacyMigrationServiceFactories _factories;
};

} // namespace inkvale

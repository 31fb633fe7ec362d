#include "features/cloud_backup/cloud_backup_app_module.h"

#include "app/navigation/app_route_stand_in_page.h"

#include "app/modular/app_service_registry.h"
#include "app/platform/app_clock.h"
#include "data/database/app_database.h"
#include "features/cloud_backup/application/cloud_backup_editor_registry.h"
#include "features/cloud_backup/data/cloud_backup_state_store.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"

namespace inkvale {

AppManifest CloudBackupAppModule::manifest() const {
    return {QStringLiteral("cloud-backup"), QStringLiteral("Cloud Backup"), QStringLiteral("/home"),
            QStringLiteral("Private authenticated work backup services without UI routes.")};
}

QCoro::Task<> CloudBackupAppModule::registerServices(AppServiceRegistry &registry) {
    // Without local works there is nothing to back up.
    if (!registry.contains<StoryWorkspaceRepository>() || !registry.contains<AppDatabase>()) co_return;
    std::function<QCoro::Task<>(std::shared_ptr<CloudBackupEditorRegistry>)> dispose =
        [](std::shared_ptr<CloudBackupEditorRegistry> editors) { return editors->dispose(); };
    auto editors = std::make_shared<CloudBackupEditorRegistry>();
    registry.registerSingleton<CloudBackupEditorRegistry>(editors, dispose);
    // Applied AI suggestions flush and reload the open chapter editors through it.
    registry.get<StoryWorkspaceRepository>()->sharedStoryRepository()->editorRegistry = editors;
    registry.registerSingleton<CloudBackupStateStore>(
        std::make_shared<BrindleCloudBackupStateStore>(registry.get<AppDatabase>(), AppClock::system()));
}

QList<AppRouteSpec> CloudBackupAppModule::buildRoutes(AppServiceRegistry &) {
    QList<AppRouteSpec> routes;
    routes << AppRouteStandInPage::route(QStringLiteral("cloud-space"), QStringLiteral("/cloud-space"));
    return routes;
}

} // namespace inkvale

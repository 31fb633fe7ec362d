#include "features/migration/legacy_migration_app_module.h"

#include "app/modular/app_service_registry.h"
#include "app/navigation/app_route_stand_in_page.h"
#include "features/user/domain/user_session_controller.h"

namespace inkvale {

AppManifest LegacyMigrationAppModule::manifest() const {
    return {QStringLiteral("legacy-migration"), QStringLiteral("Legacy Migration"), QStringLiteral("/settings/migration/legacy-center"),
            QStringLiteral("Guided legacy migration center across supported platforms.")};
}

QCoro::Task<> LegacyMigrationAppModule::registerServices(AppServiceRegistry &) { co_return; }

QList<AppRouteSpec> LegacyMigrationAppModule::buildRoutes(AppServiceRegistry &registry) {
    if (!registry.contains<UserSessionController>()) return {};
    // The migration center comes later; linking an old account already leads to its address.
    return {AppRouteStandInPage::route(QStringLiteral("legacy-migration-center"),
                                       QStringLiteral("/settings/migration/legacy-center"))};
}

} // namespace inkvale

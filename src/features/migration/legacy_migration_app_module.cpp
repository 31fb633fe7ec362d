#include "features/migration/legacy_migration_app_module.h"

#include "app/modular/app_service_registry.h"
#include "app/navigation/app_route_stand_in_page.h"
#include "app/platform/app_clock.h"
#include "data/database/app_database.h"
#include "features/migration/application/legacy_migration_platform_factories.h"
#include "features/migration/data/legacy_import_file_store_io.h"
#include "features/migration/data/legacy_import_materializer.h"
#include "features/user/domain/user_session_controller.h"

#include <QtGlobal>

namespace inkvale {

AppManifest LegacyMigrationAppModule::manifest() const {
    return {QStringLiteral("legacy-migration"), QStringLiteral("Legacy Migration"), QStringLiteral("/settings/migration/legacy-center"),
            QStringLiteral("Guided legacy migration center across supported platforms.")};
}

QCoro::Task<> LegacyMigrationAppModule::registerServices(AppServiceRegistry &registry) {
    if (!registry.contains<AppDatabase>()) co_return;
    // A replace that a crash interrupted is finished or undone before anything else can
    // read the chapters it held aside. Without one this is a single folder listing.
    LegacyImportMaterializer local(registry.get<AppDatabase>(), createLegacyImportFileStore(), AppClock::system(),
                                   legacyLocalWorkReceiptKey());
    try {
        co_await local.settleInterruptedReplaces();
    } catch (const std::exception &error) {
        // The held files stay where they are and are tried again at the next start.
        qWarning("Interrupted legacy import replace not settled: %s", qUtf8Printable(exceptionTypeName(error)));
    }
}

QList<AppRouteSpec> LegacyMigrationAppModule::buildRoutes(AppServiceRegistry &registry) {
    if (!registry.contains<UserSessionController>()) return {};
    // The migration center comes later; linking an old account already leads to its address.
    return {AppRouteStandInPage::route(QStringLiteral("legacy-migration-center"),
                                       QStringLiteral("/settings/migration/legacy-center"))};
}

} // namespace inkvale

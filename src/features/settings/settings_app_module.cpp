#include "features/settings/settings_app_module.h"

#include "app/modular/app_service_registry.h"
#include "app/navigation/app_route_stand_in_page.h"
#include "data/database/app_database.h"
#include "data/database/database_connection.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/settings/data/database_app_settings_repository.h"

namespace inkvale {

AppManifest SettingsAppModule::manifest() const {
    return {QStringLiteral("settings"), QStringLiteral("Settings"), QStringLiteral("/settings"),
            QStringLiteral("Global app preferences and module settings.")};
}

QCoro::Task<> SettingsAppModule::prepareServices(AppServiceRegistry &registry) {
    co_await obtainRegisteredAppDatabase(registry);
}

QCoro::Task<> SettingsAppModule::registerServices(AppServiceRegistry &registry) {
    const auto database = co_await obtainRegisteredAppDatabase(registry);
    registry.registerSingleton<AppSettingsRepository>(std::make_shared<DatabaseAppSettingsRepository>(database));
    if (!registry.contains<AppSettingsNotifier>()) {
        registry.registerSingleton<AppSettingsNotifier>(std::make_shared<AppSettingsNotifier>());
    }
}

QList<AppRouteSpec> SettingsAppModule::buildRoutes(AppServiceRegistry &) {
    return {AppRouteStandInPage::route(QStringLiteral("settings"), QStringLiteral("/settings")),
            AppRouteStandInPage::route(QStringLiteral("settings-group"), QStringLiteral("/settings/group/:groupId"))};
}

} // namespace inkvale

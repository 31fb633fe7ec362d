#include "features/settings/settings_app_module.h"

#include "data/database/database_connection.h"

namespace inkvale {

AppManifest SettingsAppModule::manifest() const {
    return {QStringLiteral("settings"), QStringLiteral("Settings"), QStringLiteral("/settings"),
            QStringLiteral("Global app preferences and module settings.")};
}

QCoro::Task<> SettingsAppModule::prepareServices(AppServiceRegistry &registry) {
    co_await obtainRegisteredAppDatabase(registry);
}

} // namespace inkvale

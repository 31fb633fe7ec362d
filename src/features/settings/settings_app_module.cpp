#include "features/settings/settings_app_module.h"

namespace inkvale {

AppManifest SettingsAppModule::manifest() const {
    return {QStringLiteral("settings"), QStringLiteral("Settings"), QStringLiteral("/settings"),
            QStringLiteral("Global app preferences and module settings.")};
}

} // namespace inkvale

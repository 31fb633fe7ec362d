#include "app/desktop/desktop_app_module.h"

namespace inkvale {

AppManifest DesktopAppModule::manifest() const {
    return {QStringLiteral("desktop"), QStringLiteral("Desktop"), QStringLiteral("/desktop"),
            QStringLiteral("Desktop window adapter and hotkey registry.")};
}

} // namespace inkvale

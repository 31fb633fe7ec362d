#include "features/cover/cover_app_module.h"

namespace inkvale {

AppManifest CoverAppModule::manifest() const {
    return {QStringLiteral("cover"), QStringLiteral("Cover"), QStringLiteral("/cover-settings"),
            QStringLiteral("Legacy cover routes, settings entry and work cover flow.")};
}

} // namespace inkvale

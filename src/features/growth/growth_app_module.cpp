#include "features/growth/growth_app_module.h"

namespace inkvale {

AppManifest GrowthAppModule::manifest() const {
    return {QStringLiteral("growth"), QStringLiteral("Growth"), QStringLiteral("/growth"),
            QStringLiteral("Inkvale server-verified XP and writing level, not wallet points.")};
}

} // namespace inkvale

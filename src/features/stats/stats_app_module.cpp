#include "features/stats/stats_app_module.h"

namespace inkvale {

AppManifest StatsAppModule::manifest() const {
    return {QStringLiteral("stats"), QStringLiteral("统计"), QStringLiteral("/stats"),
            QStringLiteral("")};
}

} // namespace inkvale

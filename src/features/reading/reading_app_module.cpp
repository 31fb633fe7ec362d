#include "features/reading/reading_app_module.h"

namespace inkvale {

AppManifest ReadingAppModule::manifest() const {
    return {QStringLiteral("reading"), QStringLiteral("Reading"), QStringLiteral("/reading-home"),
            QStringLiteral("Reading hub for online community works.")};
}

} // namespace inkvale

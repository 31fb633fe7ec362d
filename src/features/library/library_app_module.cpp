#include "features/library/library_app_module.h"

namespace inkvale {

AppManifest LibraryAppModule::manifest() const {
    return {QStringLiteral("library"), QStringLiteral("Library"), QStringLiteral("/home"),
            QStringLiteral("Local works, chapters and the story model.")};
}

} // namespace inkvale

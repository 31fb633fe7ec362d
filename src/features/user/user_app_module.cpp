#include "features/user/user_app_module.h"

namespace inkvale {

AppManifest UserAppModule::manifest() const {
    return {QStringLiteral("user"), QStringLiteral("User"), QStringLiteral("/user/profile"),
            QStringLiteral("Anonymous guest mode, account login and security entry.")};
}

} // namespace inkvale

#include "features/invite/invite_app_module.h"

namespace inkvale {

AppManifest InviteAppModule::manifest() const {
    return {QStringLiteral("invite"), QStringLiteral("Invite"), QStringLiteral("/invite"),
            QStringLiteral("Invite center, invite relations and invite-share entry.")};
}

} // namespace inkvale

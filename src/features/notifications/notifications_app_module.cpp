#include "features/notifications/notifications_app_module.h"

namespace inkvale {

AppManifest NotificationsAppModule::manifest() const {
    return {QStringLiteral("notifications"), QStringLiteral("Notifications"), QStringLiteral("/dev/notifications"),
            QStringLiteral("Native local notifications with iOS remote push probes.")};
}

} // namespace inkvale

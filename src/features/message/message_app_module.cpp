#include "features/message/message_app_module.h"

namespace inkvale {

AppManifest MessageAppModule::manifest() const {
    return {QStringLiteral("message"), QStringLiteral("消息中心"), QStringLiteral("/messages"),
            QStringLiteral("消息通知与私信中心。")};
}

} // namespace inkvale

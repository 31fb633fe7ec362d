#include "features/message/message_app_module.h"

#include "app/navigation/app_route_stand_in_page.h"

namespace inkvale {

AppManifest MessageAppModule::manifest() const {
    return {QStringLiteral("message"), QStringLiteral("消息中心"), QStringLiteral("/messages"),
            QStringLiteral("消息通知与私信中心。")};
}

QList<AppRouteSpec> MessageAppModule::buildRoutes(AppServiceRegistry &) {
    QList<AppRouteSpec> routes;
    routes << AppRouteStandInPage::route(QStringLiteral("message-center"), QStringLiteral("/messages"));
    return routes;
}

} // namespace inkvale

#include "features/user/user_app_module.h"

#include "app/navigation/app_route_stand_in_page.h"

namespace inkvale {

AppManifest UserAppModule::manifest() const {
    return {QStringLiteral("user"), QStringLiteral("User"), QStringLiteral("/user/profile"),
            QStringLiteral("Anonymous guest mode, account login and security entry.")};
}

QList<AppRouteSpec> UserAppModule::buildRoutes(AppServiceRegistry &) {
    return {AppRouteStandInPage::route(QStringLiteral("user-profile"), QStringLiteral("/user/profile"))};
}

} // namespace inkvale

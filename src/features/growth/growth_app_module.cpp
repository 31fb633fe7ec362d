#include "features/growth/growth_app_module.h"

#include "app/navigation/app_route_stand_in_page.h"

namespace inkvale {

AppManifest GrowthAppModule::manifest() const {
    return {QStringLiteral("growth"), QStringLiteral("Growth"), QStringLiteral("/growth"),
            QStringLiteral("Inkvale server-verified XP and writing level, not wallet points.")};
}

QList<AppRouteSpec> GrowthAppModule::buildRoutes(AppServiceRegistry &) {
    QList<AppRouteSpec> routes;
    routes << AppRouteStandInPage::route(QStringLiteral("growth-home"), QStringLiteral("/growth"));
    return routes;
}

} // namespace inkvale

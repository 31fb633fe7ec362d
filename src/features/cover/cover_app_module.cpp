#include "features/cover/cover_app_module.h"

#include "app/navigation/app_route_stand_in_page.h"

namespace inkvale {

AppManifest CoverAppModule::manifest() const {
    return {QStringLiteral("cover"), QStringLiteral("Cover"), QStringLiteral("/cover-settings"),
            QStringLiteral("Legacy cover routes, settings entry and work cover flow.")};
}

QList<AppRouteSpec> CoverAppModule::buildRoutes(AppServiceRegistry &) {
    return {AppRouteStandInPage::route(QStringLiteral("cover-home"), QStringLiteral("/cover/:workId"))};
}

} // namespace inkvale

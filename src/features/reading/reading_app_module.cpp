#include "features/reading/reading_app_module.h"

#include "app/navigation/app_route_stand_in_page.h"

namespace inkvale {

AppManifest ReadingAppModule::manifest() const {
    return {QStringLiteral("reading"), QStringLiteral("Reading"), QStringLiteral("/reading-home"),
            QStringLiteral("Reading hub for online community works.")};
}

QList<AppRouteSpec> ReadingAppModule::buildRoutes(AppServiceRegistry &) {
    return {AppRouteStandInPage::route(QStringLiteral("reading-home"), QStringLiteral("/reading-home")),
            AppRouteStandInPage::route(QStringLiteral("reading-search"), QStringLiteral("/reading-search"))};
}

} // namespace inkvale

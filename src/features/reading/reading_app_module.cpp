#include "features/reading/reading_app_module.h"

#include "app/navigation/app_route_stand_in_page.h"
#include "features/reading/reading_home_page.h"

namespace inkvale {

AppManifest ReadingAppModule::manifest() const {
    return {QStringLiteral("reading"), QStringLiteral("Reading"), QStringLiteral("/reading-home"),
            QStringLiteral("Reading hub for online community works.")};
}

QList<AppRouteSpec> ReadingAppModule::buildRoutes(AppServiceRegistry &) {
    AppRouteSpec home{QStringLiteral("reading-home"), QStringLiteral("/reading-home"),
                      [](QWidget *context, AppServiceRegistry &registry, const AppRouterState &) {
                          return ReadingHomePage::buildForRoute(registry, context);
                      }};
    // The community search page is not in the application yet.
    return {home, AppRouteStandInPage::route(QStringLiteral("reading-search"), QStringLiteral("/reading-search"))};
}

} // namespace inkvale

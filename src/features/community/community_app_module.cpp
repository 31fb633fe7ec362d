#include "features/community/community_app_module.h"

#include "app/navigation/app_route_stand_in_page.h"

namespace inkvale {

AppManifest CommunityAppModule::manifest() const {
    return {QStringLiteral("community"), QStringLiteral("Community"), QStringLiteral("/community-home"),
            QStringLiteral("Community shell and social core entry for plumet migration.")};
}

QList<AppRouteSpec> CommunityAppModule::buildRoutes(AppServiceRegistry &) {
    QList<AppRouteSpec> routes;
    routes << AppRouteStandInPage::route(QStringLiteral("community-author-profile"), QStringLiteral("/community-author/:authorId"));
    routes << AppRouteStandInPage::route(QStringLiteral("social-submit-work"), QStringLiteral("/social/submit-work/:workId"));
    return routes;
}

} // namespace inkvale

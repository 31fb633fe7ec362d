/*
 * Supplies the route entries for running an academy, which CommunityAppModule::buildRoutes() puts
 * into its table. Creating an entry builds no page and fetches no service: its lambda captures
 * nothing and does both when called, taking the academy's id from the path where there is one. The
 * console and the two verification pages are wrapped in SafeDetailPopScope with the community home
 * address, while the pages below the console go through communityGovernancePushed().
 */
#include "features/community/community_governance_routes.h"

#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router_state.h"
#include "app/shell/app_edge_back_gesture.h"
#include "features/community/data/community_repository.h"
#include "features/community/data/moderation_repository.h"
#include "features/community/presentation/community_console_page.h"
#include "features/community/presentation/community_join_requests_page.h"
#include "features/community/presentation/community_store_operation_page.h"
#include "features/community/presentation/forum_moderation_page.h"
#include "features/forum/data/forum_repository.h"
#include "features/online_store/data/inkvale_online_store_repository.h"
#include "features/community/presentation/community_public_application_page.h"
#include "features/community/presentation/community_verification_page.h"
#include "features/community/presentation/community_verification_review_page.h"
#include "features/community/presentation/moderation_queue_page.h"
#include "shared/presentation/safe_detail_pop_scope.h"

#include <optional>

namespace inkvale {

namespace {

// The key must match the ":id" placeholder in the paths below: "/community/42/console" gives "42".
// Used on a route without that placeholder, it would return an empty string.
QString communityGovernanceId(const AppRouterState &state) { return state.pathParameters.value(QStringLiteral("id")); }

// The one place that picks the wrapper for the five pages below the console, so a change here
// reaches all of them. No address is passed, unlike with SafeDetailPopScope.
QWidget *communityGovernancePushed(QWidget *page) { return new AppEdgeBackGesture(std::nullopt, page); }

} // namespace

// CommunityMessageRouteResolver returns this name for join requests and sets the parameter "id",
// so name and placeholder must stay the same on both sides.
AppRouteSpec communityConsoleRoute() {
    return {QStringLiteral("community-console"), QStringLiteral("/community/:id/console"),
            [](QWidget *, AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
                return new SafeDetailPopScope(QStringLiteral("/community-home"),
                                              new CommunityConsolePage(communityGovernanceId(state), registry.get<CommunityRepository>()));
            }};
}

AppRouteSpec communityVerificationRoute() {
    return {QStringLiteral("community-verification"), QStringLiteral("/community/:id/verification"),
            [](QWidget *, AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
                return new SafeDetailPopScope(
                    QStringLiteral("/community-home"),
                    new CommunityVerificationPage(communityGovernanceId(state), registry.get<CommunityRepository>()));
            }};
}

// The path has no ":id", so the page is given only the repository and no academy.
AppRouteSpec communityVerificationReviewRoute() {
    return {QStringLiteral("community-verification-review"), QStringLiteral("/community-verification-review"),
            [](QWidget *, AppServiceRegistry &registry, const AppRouterState &) -> QWidget * {
                return new SafeDetailPopScope(QStringLiteral("/community-home"),
                                              new CommunityVerificationReviewPage(registry.get<CommunityRepository>()));
            }};
}

// The paths all continue "/community/:id/console/", which lets each lambda read the academy
// through communityGovernanceId().
QList<AppRouteSpec> communityConsolePushedRoutes() {
    return {
        {QStringLiteral("community-console-join-requests"), QStringLiteral("/community/:id/console/join-requests"),
         [](QWidget *, AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
             return communityGovernancePushed(
                 new CommunityJoinRequestsPage(communityGovernanceId(state), registry.get<CommunityRepository>()));
         }},
        {QStringLiteral("community-console-moderation"), QStringLiteral("/community/:id/console/moderation"),
         [](QWidget *, AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
             // The moderation repository is registered lazily, so opening this page may be what
             // first creates it.
             return communityGovernancePushed(new ModerationQueuePage(communityGovernanceId(state), registry.get<ModerationRepository>()));
         }},
        {QStringLiteral("community-console-public-application"), QStringLiteral("/community/:id/console/public-application"),
         [](QWidget *, AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
             return communityGovernancePushed(
                 new CommunityPublicApplicationPage(communityGovernanceId(state), registry.get<CommunityRepository>()));
         }},
        {QStringLiteral("community-console-forum-moderation"), QStringLiteral("/community/:id/console/forum-moderation"),
         [](QWidget *, AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
             // Uses the same registered forum repository as the community home and article pages,
             // not one of its own.
             return communityGovernancePushed(new ForumModerationPage(communityGovernanceId(state), registry.get<ForumRepository>()));
         }},
        {QStringLiteral("community-console-store-operations"), QStringLiteral("/community/:id/console/store-operations"),
         [](QWidget *, AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
             // Asks for the store by its implementation type, as the academy's detail page does. A
             // lookup through OnlineStoreRepository leads to the same object, so both kinds of
             // page work on one repository.
             return communityGovernancePushed(
                 new CommunityStoreOperationPage(communityGovernanceId(state), registry.get<InkvaleOnlineStoreRepository>()));
         }},
    };
}

} // namespace inkvale

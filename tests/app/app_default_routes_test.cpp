#include "app/modular/app_registry.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_route_stand_in_page.h"
#include "app/navigation/app_router.h"
#include "app/platform/platform_profile.h"

#include "test_support.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace inkvale;

namespace {

struct RouteRow {
    const char *name;
    QHash<QString, QString> pathParameters;
    const char *location; // what the router makes of the name and parameters
    int branch;
    const char *page;     // the page's class, alone or inside the route's wrapper
    const char *routedTo = nullptr; // where the router takes the address, when not to this route
};

// The route of that name among the modules' own, with its module's tab branch.
std::optional<std::pair<AppRouteSpec, int>> findRoute(const AppRegistry &registry, AppServiceRegistry &services,
                                                      const QString &name) {
    for (const auto &module : registry.modules()) {
        for (const AppRouteSpec &route : module->buildRoutes(services)) {
            if (route.name == name) return std::make_pair(route, module->shellBranch());
        }
    }
    return std::nullopt;
}

bool showsPage(QWidget *built, const char *page) {
    if (built->inherits(page)) return true;
    for (QWidget *child : built->findChildren<QWidget *>()) {
        if (child->inherits(page)) return true;
    }
    return false;
}

bool showsStandIn(QWidget *built) {
    return qobject_cast<AppRouteStandInPage *>(built) || built->findChild<AppRouteStandInPage *>() ||
           built->objectName() == QLatin1String("appRouteStandInPage") ||
           built->findChild<QWidget *>(QStringLiteral("appRouteStandInPage"));
}

// The default application on the desktop: every community and calls route builds its own
// page, and no tab branch is left without routes.
TEST(AppDefaultRoutesTest, EveryCommunityAndCallsRouteBuildsItsOwnPage) {
    ASSERT_TRUE(PlatformProfile::current().isDesktopPlatform());
    test::TempDataRoot root;
    std::shared_ptr<AppRuntime> runtime;
    {
        AppRegistry registry = buildDefaultAppRegistry();
        runtime = blockingWait(registry.bootstrap());
        AppServiceRegistry &services = runtime->services();
        AppRouter &router = *runtime->router();

        const QHash<QString, QString> id{{QStringLiteral("id"), QStringLiteral("c1")}};
        const QList<RouteRow> rows = {
            {"community-home", {}, "/community-home", 1, "inkvale::CommunityHomePage"},
            {"community-mine", {}, "/community-mine", 1, "inkvale::CommunityMinePage"},
            {"community-people", {}, "/community-people", 1, "inkvale::CommunityPeoplePage"},
            {"community-works", {}, "/community-works", 1, "inkvale::CommunityWorksPage"},
            {"community-follow", {}, "/community-follow", 1, "inkvale::CommunityFollowPage"},
            {"community-search", {}, "/community-search", 1, "inkvale::CommunitySearchPage"},
            {"community-history", {}, "/community-history", 1, "inkvale::CommunityHistoryPage"},
            {"community-author-follow", {}, "/community-author-follow", 1, "inkvale::CommunityAuthorFollowPage"},
            {"community-author-profile", {{QStringLiteral("authorId"), QStringLiteral("a1")}}, "/community-author/a1", 1,
             "inkvale::CommunityAuthorProfilePage"},
            {"online-work-detail", {{QStringLiteral("storeItemId"), QStringLiteral("s1")}}, "/work/s1", 1,
             "inkvale::OnlineWorkDetailPage"},
            {"community-public-cooperation", {{QStringLiteral("inviteCode"), QStringLiteral("k1")}}, "/alliance/k1", 1,
             "inkvale::CommunityPublicCooperationPage"},
            {"community-detail", id, "/community/c1", 1, "inkvale::CommunityDetailPage"},
            {"academy-master", {}, "/academy/master", 1, "inkvale::AcademyMasterPage"},
            {"community-console", id, "/community/c1/console", 1, "inkvale::CommunityConsolePage"},
            {"community-cooperation-console", id, "/community/c1/cooperation", 1, "inkvale::CommunityCooperationConsolePage"},
            {"community-forum-article", {{QStringLiteral("articleId"), QStringLiteral("f1")}}, "/community-forum-article/f1", 1,
             "inkvale::ForumArticleDetailPage"},
            {"community-add-edit", {}, "/community-add-edit", 1, "inkvale::CommunityAddEditPage"},
            {"community-verification", id, "/community/c1/verification", 1, "inkvale::CommunityVerificationPage"},
            {"community-verification-review", {}, "/community-verification-review", 1, "inkvale::CommunityVerificationReviewPage"},
            {"social-submit-work", {{QStringLiteral("workId"), QStringLiteral("w1")}}, "/social/submit-work/w1", 1,
             "inkvale::SubmitWorkPage"},
            {"social-review-community", {{QStringLiteral("communityId"), QStringLiteral("c1")}}, "/social/review-community/c1", 1,
             "inkvale::ReviewCommunityPage"},
            {"social-my-submissions", {}, "/social/my-submissions", 1, "inkvale::MySubmissionsPage"},
            // The console's own pages.
            {"community-console-join-requests", id, "/community/c1/console/join-requests", 1, "inkvale::CommunityJoinRequestsPage"},
            {"community-console-moderation", id, "/community/c1/console/moderation", 1, "inkvale::ModerationQueuePage"},
            {"community-console-public-application", id, "/community/c1/console/public-application", 1,
             "inkvale::CommunityPublicApplicationPage"},
            {"community-console-forum-moderation", id, "/community/c1/console/forum-moderation", 1, "inkvale::ForumModerationPage"},
            {"community-console-store-operations", id, "/community/c1/console/store-operations", 1,
             "inkvale::CommunityStoreOperationPage"},
            // The calls tab is disabled: its own address goes home.
            {"call-list", {}, "/calls", 3, "inkvale::CallHomePage", "library"},
            {"call-list-aggregated", {}, "/calls/aggregated", 3, "inkvale::CallListPage"},
            {"call-list-community", {}, "/calls/community", 3, "inkvale::CallListPage"},
            {"call-publish", {}, "/calls/publish", 3, "inkvale::CallPublishPage"},
            {"call-mine", {}, "/calls/mine", 3, "inkvale::CallMinePage"},
            {"call-admin-console", {}, "/calls/admin", 3, "inkvale::CallAdminConsolePage"},
            {"call-publisher-organization", {}, "/calls/publisher-organization", 3, "inkvale::PublisherOrganizationPage"},
            {"call-detail", {{QStringLiteral("callId"), QStringLiteral("x1")}}, "/calls/x1", 3, "inkvale::CallDetailPage"},
        };
        for (const RouteRow &row : rows) {
            SCOPED_TRACE(row.name);
            const QString name = QLatin1String(row.name);
            EXPECT_EQ(router.namedLocation(name, row.pathParameters), QLatin1String(row.location));
            const auto found = findRoute(registry, services, name);
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(found->second, row.branch);
            AppRouterState state;
            state.uri = state.path = state.matchedLocation = QLatin1String(row.location);
            state.fullPath = found->first.path;
            state.name = name;
            state.pathParameters = row.pathParameters;
            state.pageKey = name;
            std::unique_ptr<QWidget> page(found->first.builder(nullptr, services, state));
            ASSERT_NE(page, nullptr);
            EXPECT_FALSE(showsStandIn(page.get()));
            EXPECT_TRUE(showsPage(page.get(), row.page)) << page->metaObject()->className();
        }

        // The router takes each address to that route: no earlier pattern catches it first.
        auto window = std::make_unique<QWidget>();
        router.view()->setParent(window.get());
        window->show();
        for (const RouteRow &row : rows) {
            SCOPED_TRACE(row.name);
            router.go(QLatin1String(row.location));
            EXPECT_EQ(router.currentState().name, QLatin1String(row.routedTo ? row.routedTo : row.name));
        }
        router.view()->setParent(nullptr);
        window.reset();

        ASSERT_GT(router.branchCount(), 0);
        for (int branch = 0; branch < router.branchCount(); ++branch) {
            SCOPED_TRACE(branch);
            qsizetype routes = 0;
            for (const auto &module : registry.modules()) {
                if (module->shellBranch() == branch) routes += module->buildRoutes(services).size();
            }
            EXPECT_GT(routes, 0);
        }
    }
    blockingWait(runtime->dispose());
}

} // namespace

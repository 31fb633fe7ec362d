/*
 * Checks the default module list as a whole: which page each community and calls route builds,
 * where the router takes each address, and what the modules register at bootstrap. Tests bootstrap
 * a registry inside a temporary data root and then work on the runtime's services and router. The
 * route helpers ask the modules for their routes and call a route's builder with a hand-filled
 * AppRouterState, so a page can be checked without navigation. Built pages are destroyed before
 * the runtime is disposed, because the services they were built with belong to it.
 */
#include "app/modular/app_registry.h"
#include "app/modular/app_service_registry.h"
#include "app/modular/mine_page_builders.h"
#include "app/navigation/app_route_stand_in_page.h"
#include "app/navigation/app_router.h"
#include "app/modular/default_app_modules.h"
#include "app/platform/platform_profile.h"
#include "features/call_for_works/data/call_admin_repository.h"
#include "features/call_for_works/data/call_repository.h"
#include "features/call_for_works/data/publisher_organization_repository.h"
#include "features/call_for_works/presentation/call_list_page.h"
#include "features/call_for_works/presentation/call_publish_page.h"
#include "features/comments/data/comment_repository.h"
#include "features/community/data/academy_master_repository.h"
#include "features/community/data/community_category_repository.h"
#include "features/community/data/community_cooperation_repository.h"
#include "features/community/data/community_notice_repository.h"
#include "features/community/data/community_repository.h"
#include "features/community/data/moderation_repository.h"
#include "features/community/data/search_history_store.h"
#include "features/community/presentation/community_add_edit_page.h"
#include "features/community/presentation/community_detail_page.h"
#include "features/community/presentation/community_people_page.h"
#include "features/community/presentation/community_works_page.h"
#include "features/forum/data/forum_repository.h"
#include "features/message/domain/message_route_resolver.h"
#include "features/online_store/data/community_read_history_store.h"
#include "features/online_store/data/inkvale_online_store_repository.h"
#include "features/online_store/data/online_store_publication_package_cache.h"
#include "features/online_store/presentation/author_profile_page.h"
#include "features/online_store/presentation/community_author_follow_page.h"
#include "features/reader/presentation/reader_comment_panels.h"
#include "features/reading/reading_home_store_views.h"
#include "features/social_core/data/inkvale_social_client.h"
#include "features/submission/data/submission_repository.h"
#include "features/submission/presentation/submit_work_page.h"

#include "test_support.h"

#include <functional>

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace inkvale;

namespace {

// One expected route, used in two passes: first its builder is called directly, then the router is
// sent to its location. Only the second pass reads routedTo. call-list shows the difference: by
// name it builds CallHomePage, yet going to /calls ends at library.
struct RouteRow {
    const char *name;
    // Keyed by the parameter's name in the route, so id = c1 gives /community/c1 for
    // community-detail. Empty for an address without parameters.
    QHash<QString, QString> pathParameters;
    const char *location; // what the router makes of the name and parameters
    int branch;
    // Written with its namespace, because QObject::inherits compares against the class name in the
    // meta-object, which is qualified for a class inside a namespace.
    const char *page;     // the page's class, alone or inside the route's wrapper
    const char *routedTo = nullptr; // where the router takes the address, when not to this route
};

// The route of that name among the modules' own, with its module's tab branch.
std::optional<std::pair<AppRouteSpec, int>> findRoute(const AppRegistry &registry, AppServiceRegistry &services,
                                                      const QString &name) {
    // The modules are asked for their routes again on each call, so this needs the services but
    // not the router. If two modules used one name, the first in registry order would win.
    for (const auto &module : registry.modules()) {
        for (const AppRouteSpec &route : module->buildRoutes(services)) {
            // The pair holds a copy of the spec, so it stays usable after the list from
            // buildRoutes is gone. The branch is the module's, hence the same for all of its
            // routes.
            if (route.name == name) return std::make_pair(route, module->shellBranch());
        }
    }
    return std::nullopt;
}

// Takes the class as text, so pages whose headers are not included can be checked too. inherits
// also accepts a subclass, and findChildren searches at every depth, so it does not matter how
// many widgets wrap the page.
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
    // The rows below hold for a desktop platform, so on another one the test ends here, before
    // there is a runtime to dispose.
    ASSERT_TRUE(PlatformProfile::current().isDesktopPlatform());
    test::TempDataRoot root;
    // Declared outside the block so that the registry, the pages and the window are gone when
    // dispose() runs at the end.
    std::shared_ptr<AppRuntime> runtime;
    {
        AppRegistry registry = buildDefaultAppRegistry();
        // Services and router are both taken from the runtime, so the bootstrap has to finish
        // first. The two references below stay valid only as long as this pointer keeps the
        // runtime alive.
        runtime = blockingWait(registry.bootstrap());
        AppServiceRegistry &services = runtime->services();
        AppRouter &router = *runtime->router();

        // Shared by the routes whose parameter is called id. The others spell out their own key,
        // such as storeItemId or workId.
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
        // First pass, without navigation: the address made from the name, the owning module's
        // branch, and the widget the route's builder returns.
        for (const RouteRow &row : rows) {
            // Adds the row's name to a failure message; the assertions below would not otherwise
            // tell which route was in hand.
            SCOPED_TRACE(row.name);
            const QString name = QLatin1String(row.name);
            // Checks the way from name to address: online-work-detail with storeItemId = s1 has to
            // give /work/s1.
            EXPECT_EQ(router.namedLocation(name, row.pathParameters), QLatin1String(row.location));
            const auto found = findRoute(registry, services, name);
            // An ASSERT and not an EXPECT, because found is dereferenced right after it.
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(found->second, row.branch);
            AppRouterState state;
            // There is no query, so the three addresses are the same text with the parameters
            // filled in. fullPath below takes the path as the module declares it instead.
            state.uri = state.path = state.matchedLocation = QLatin1String(row.location);
            state.fullPath = found->first.path;
            state.name = name;
            state.pathParameters = row.pathParameters;
            state.pageKey = name;
            // The unique_ptr owns the page, so each one is destroyed at the end of its turn and no
            // page is left when the runtime is disposed.
            std::unique_ptr<QWidget> page(found->first.builder(nullptr, services, state));
            // Has to stop the test on null, since both helpers below call methods on the widget
            // without a check of their own.
            ASSERT_NE(page, nullptr);
            EXPECT_FALSE(showsStandIn(page.get()));
            // The name printed on failure is that of the outermost widget, which may be the
            // route's wrapper and not the page.
            EXPECT_TRUE(showsPage(page.get(), row.page)) << page->metaObject()->className();
        }

        // The router takes each address to that route: no earlier pattern catches it first.
        auto window = std::make_unique<QWidget>();
        // As a child of the window the view would be deleted together with it, so it is only lent
        // here and taken back after the loop.
        router.view()->setParent(window.get());
        window->show();
        for (const RouteRow &row : rows) {
            SCOPED_TRACE(row.name);
            // Second pass, from address to route. It catches what the first pass cannot:
            // /calls/mine could also be read as call-detail with the call id mine, and only real
            // routing shows that call-mine gets it.
            router.go(QLatin1String(row.location));
            // Read straight after go(), so the router has to have settled on the route by the time
            // go() returns. A null routedTo means the row's own route; for call-list the expected
            // name is library.
            EXPECT_EQ(router.currentState().name, QLatin1String(row.routedTo ? row.routedTo : row.name));
        }
        // Must come before the window is reset: a QWidget deletes its children, and the router
        // would be left with a dangling view.
        router.view()->setParent(nullptr);
        window.reset();

        // Without this, a router with no branches would skip the loop and the test would pass
        // having checked nothing.
        ASSERT_GT(router.branchCount(), 0);
        for (int branch = 0; branch < router.branchCount(); ++branch) {
            SCOPED_TRACE(branch);
            qsizetype routes = 0;
            for (const auto &module : registry.modules()) {
                // Summed over the modules, because several may share a branch. One module with a
                // single route is enough to fill it, and a module without routes does no harm
                // beside another that has some.
                if (module->shellBranch() == branch) routes += module->buildRoutes(services).size();
            }
            EXPECT_GT(routes, 0);
        }
    }
    // Runs after the block has ended, when nothing that was built from the services is left.
    blockingWait(runtime->dispose());
}

// The route's page built as the router would for that address.
std::unique_ptr<QWidget> buildRoutePage(const AppRegistry &registry, AppServiceRegistry &services, const QString &name,
                                        const QHash<QString, QString> &path, const QHash<QString, QString> &query) {
    // An unknown name gives a null page, which the caller has to check before using it.
    const auto found = findRoute(registry, services, name);
    if (!found) return nullptr;
    AppRouterState state;
    state.fullPath = found->first.path;
    state.name = state.pageKey = name;
    state.pathParameters = path;
    state.queryParameters = query;
    // The address is the path as declared, with no parameters put in; their values reach the
    // builder only through the two maps. A row can therefore leave a path parameter out and see
    // how the page copes with its absence.
    state.uri = state.path = state.matchedLocation = found->first.path;
    return std::unique_ptr<QWidget>(found->first.builder(nullptr, services, state));
}

// Typed counterpart of showsPage that also returns the page, so its inputs can be read. It gives
// the widget itself if it is a Page, else the first one found below it, else null. A null widget
// gives null: qobject_cast accepts it, and the search below is guarded.
template <typename Page>
Page *pageIn(QWidget *built) {
    if (auto *page = qobject_cast<Page *>(built)) return page;
    return built ? built->findChild<Page *>() : nullptr;
}

// One address and what the page should have read from it. The maps hold values that are already
// split and decoded, so a row tests how the route's builder reads them and not how a URL is
// parsed.
struct QueryRow {
    const char *name;
    QHash<QString, QString> path;
    QHash<QString, QString> query;
    // What the built page took from the address; false when it is not that page.
    std::function<bool(QWidget *)> took;
};

// Turns a check on a typed page into one on the bare widget, so that rows for different page
// classes fit in one list. Page has to be named at the call, as in on<CallListPage>, because it
// cannot be deduced from a lambda.
template <typename Page>
std::function<bool(QWidget *)> on(std::function<bool(const Page &)> check) {
    // Captures the check by value, since the function returned here is called long after the
    // parameter is gone.
    return [check](QWidget *built) {
        const Page *page = pageIn<Page>(built);
        return page && check(*page);
    };
}

// Lets rows be written with plain text pairs. insert replaces an earlier value, so a key given
// twice keeps the last one.
QHash<QString, QString> q(std::initializer_list<std::pair<QString, QString>> pairs) {
    QHash<QString, QString> result;
    for (const auto &[key, value] : pairs) result.insert(key, value);
    return result;
}

// Bootstraps the default modules anew for each test, so no test sees services that another has
// used or closed.
class AppDefaultCompositionTest : public ::testing::Test {
protected:
    void SetUp() override { runtime = blockingWait(registry.bootstrap()); }
    void TearDown() override {
        // runtime is still null when the bootstrap threw in SetUp, and googletest calls TearDown
        // even then.
        if (runtime) blockingWait(runtime->dispose());
    }

    // The registrations the step made, in order.
    std::vector<AppServiceRegistration> madeBy(const QString &step) const {
        // Keeps the order in which the registry lists its entries; the order checks of the tests
        // rest on that.
        std::vector<AppServiceRegistration> made;
        for (const AppServiceRegistration &entry : runtime->services().registrations()) {
            // A module's step is named after its id, as in module:community.
            if (entry.step == step) made.push_back(entry);
        }
        return made;
    }

    // The order of these three matters. Members are built from the top, so the temporary root is
    // in place before the modules are made and bootstrapped, and they are destroyed from the
    // bottom, so the root goes last.
    test::TempDataRoot root;
    AppRegistry registry = buildDefaultAppRegistry();
    std::shared_ptr<AppRuntime> runtime;
};

// Builds the entry that registering a T should leave behind. The type's name comes from the
// registry's own typeName, so the expected and the recorded text are spelled by the same function.
// The social client alone is expected with a disposer.
template <typename T>
AppServiceRegistration made(const char *step, AppServiceRegistration::Kind kind, bool withDisposer = false) {
    return {QLatin1String(step), kind, AppServiceRegistry::typeName(typeid(T)), withDisposer};
}

// The community step: two contributions, the one client with the only disposer, the package
// caches, the two stores, the repositories in their order with the store's implementation
// beside its interface (the submissions page builder of the Mine tab after its repository), the reading home's store views, and the comment panels last. The
// calls step: one call repository under two types, the administration repository and the
// Mine tab's calls home builder.
TEST_F(AppDefaultCompositionTest, CommunityAndCallsStepsRegisterInTheirOrder) {
    using Kind = AppServiceRegistration::Kind;
    constexpr const char *community = "module:community";
    const std::vector<AppServiceRegistration> expected = {
        made<MessageRouteResolver>(community, Kind::contribution),
        made<MessageActionProvider>(community, Kind::contribution),
        made<InkvaleSocialClient>(community, Kind::singleton, true),
        made<OnlineStorePublicationPackageCacheFactory>(community, Kind::singleton),
        made<CommunityReadHistoryStore>(community, Kind::singleton),
        made<SearchHistoryStore>(community, Kind::singleton),
        made<CommunityRepository>(community, Kind::singleton),
        made<CommunityCooperationRepository>(community, Kind::lazySingleton),
        made<AcademyMasterRepository>(community, Kind::lazySingleton),
        made<CommunityCategoryRepository>(community, Kind::singleton),
        made<CommunityNoticeRepository>(community, Kind::lazySingleton),
        made<ForumRepository>(community, Kind::lazySingleton),
        made<SubmissionRepository>(community, Kind::lazySingleton),
        made<MineSubmissionsPageBuilder>(community, Kind::singleton),
        made<InkvaleOnlineStoreRepository>(community, Kind::lazySingleton),
        made<OnlineStoreRepository>(community, Kind::lazySingleton),
        made<ReadingHomeStoreViews>(community, Kind::singleton),
        made<ModerationRepository>(community, Kind::lazySingleton),
        made<CommentRepository>(community, Kind::lazySingleton),
        made<ReaderCommentPanels>(community, Kind::singleton),
    };
    // Whole vectors are compared, so an extra, missing or moved registration fails as well as one
    // of the wrong kind.
    EXPECT_EQ(madeBy(QLatin1String(community)), expected);

    constexpr const char *calls = "module:call_for_works";
    const std::vector<AppServiceRegistration> callsExpected = {
        made<CallRepository>(calls, Kind::lazySingleton),
        made<PublisherOrganizationRepository>(calls, Kind::lazySingleton),
        made<CallAdminRepository>(calls, Kind::lazySingleton),
        made<MineCallsPageBuilder>(calls, Kind::singleton),
    };
    EXPECT_EQ(madeBy(QLatin1String(calls)), callsExpected);
    AppServiceRegistry &services = runtime->services();
    // dynamic_cast to void pointer gives the address of the complete object. The two interface
    // pointers have different types and may point at different parts of one object, so this is the
    // way to show that both registrations lead to the same repository.
    EXPECT_EQ(dynamic_cast<void *>(services.get<CallRepository>().get()),
              dynamic_cast<void *>(services.get<PublisherOrganizationRepository>().get()));

    // The modules after the community one take the client under its own class.
    for (const auto &module : registry.modules()) {
        const QString id = module->manifest().id;
        // Only these three are held to the need; any other module is passed over without a check.
        if (id != QLatin1String("growth") && id != QLatin1String("call_for_works") && id != QLatin1String("message")) continue;
        SCOPED_TRACE(id.toStdString());
        bool needsClient = false;
        // Compares the type_info objects and not their addresses, as one type may have more than
        // one such object. The |= keeps a hit found earlier in the list.
        for (const AppServiceNeed &need : module->requiredServices()) needsClient |= *need.type == typeid(InkvaleSocialClient);
        EXPECT_TRUE(needsClient);
    }
}

// Names in the order in which the module builds its routes. An unknown module id gives an empty
// list, which then fails against any list with names in it.
QStringList routeNamesOf(const AppRegistry &registry, AppServiceRegistry &services, const QString &moduleId) {
    QStringList names;
    for (const auto &module : registry.modules()) {
        if (module->manifest().id != moduleId) continue;
        for (const AppRouteSpec &route : module->buildRoutes(services)) names << route.name;
    }
    return names;
}

// The community routes in their order, then the console's own pages and the submission
// preview; the calls routes with
// the call id pattern after every fixed sub-path; the publisher organization's security entry.
TEST_F(AppDefaultCompositionTest, CommunityAndCallsRoutesComeInTheirOrder) {
    AppServiceRegistry &services = runtime->services();
    const QStringList community = {
        "community-home", "community-mine", "community-people", "community-works", "community-follow",
        "community-search", "community-history", "community-author-follow", "community-author-profile",
        "online-work-detail", "community-public-cooperation", "community-detail", "academy-master",
        "community-console", "community-cooperation-console", "community-forum-article", "community-add-edit",
        "community-verification", "community-verification-review", "social-submit-work", "social-review-community",
        "social-my-submissions", "community-console-join-requests", "community-console-moderation",
        "community-console-public-application", "community-console-forum-moderation",
        "community-console-store-operations", "social-submission-preview"};
    // List equality goes by position, so a route that merely changed places fails too. The place
    // counts because an earlier pattern can catch an address meant for a later route.
    EXPECT_EQ(routeNamesOf(registry, services, QStringLiteral("community")), community);
    // call-detail stands last for a reason: its id pattern fits any single segment after /calls/,
    // so placed before call-publish it would take /calls/publish for a call with the id publish.
    const QStringList calls = {"call-list",   "call-list-aggregated", "call-list-community",         "call-publish",
                               "call-mine",   "call-admin-console",   "call-publisher-organization", "call-detail"};
    EXPECT_EQ(routeNamesOf(registry, services, QStringLiteral("call_for_works")), calls);

    const auto security = services.get<AccountSecurityContributionRegistry>();
    QStringList entries;
    for (const AccountSecurityContributionItem &item : security->items) {
        // Collects every match and does not stop at the first, so an entry contributed twice would
        // give two names and fail the comparison below.
        if (item.id == QLatin1String("call.publisher-organization")) entries << item.routeName;
    }
    EXPECT_EQ(entries, QStringList{QStringLiteral("call-publisher-organization")});
}

// Each route reads its address as the table of the community and calls routes says.
TEST_F(AppDefaultCompositionTest, RoutesReadTheirQueries) {
    AppServiceRegistry &services = runtime->services();
    const QString list = QStringLiteral("list");
    // The rows set good values beside missing and nearly right ones. The view is a grid unless the
    // query says exactly list, so LIST still gives a grid. A missing path parameter arrives as an
    // empty string, while a missing optional query value stays unset.
    const QList<QueryRow> rows = {
        {"community-people", {}, q({{"view", list}}), on<CommunityPeoplePage>([](const auto &p) { return !p.isGridView(); })},
        {"community-people", {}, q({{"view", "grid"}}), on<CommunityPeoplePage>([](const auto &p) { return p.isGridView(); })},
        {"community-people", {}, {}, on<CommunityPeoplePage>([](const auto &p) { return p.isGridView(); })},
        {"community-works", {}, q({{"view", list}}), on<CommunityWorksPage>([](const auto &p) { return !p.isGridView(); })},
        {"community-works", {}, q({{"view", "LIST"}}), on<CommunityWorksPage>([](const auto &p) { return p.isGridView(); })},
        {"community-author-follow", {}, q({{"tab", "following"}, {"authorId", "a7"}}),
         on<CommunityAuthorFollowPage>([](const auto &p) { return !p.inputs().followersMode && p.inputs().authorId == "a7"; })},
        {"community-author-follow", {}, q({{"tab", "followers"}}),
         on<CommunityAuthorFollowPage>([](const auto &p) { return p.inputs().followersMode && p.inputs().authorId.isEmpty(); })},
        {"community-author-profile", q({{"authorId", "a7"}}), q({{"returnTo", "/community-home"}}),
         on<CommunityAuthorProfilePage>([](const auto &p) {
             // returnTo is optional: here it must be set and equal to the query's value, and in
             // the next row, which has no query, it must be unset.
             return p.inputs().authorId == "a7" && p.inputs().returnTo == std::optional<QString>("/community-home");
         })},
        {"community-author-profile", {}, {},
         on<CommunityAuthorProfilePage>([](const auto &p) { return p.inputs().authorId.isEmpty() && !p.inputs().returnTo; })},
        {"community-detail", q({{"id", "c1"}}), q({{"tab", "members"}, {"inviteCode", "K1"}, {"invite", "P2"}}),
         on<CommunityDetailPage>([](const auto &p) {
             // The query's inviteCode becomes inviteCode and its invite becomes inviterCode. The
             // values differ, K1 and P2, so a mix-up of the two would show.
             return p.inputs().communityId == "c1" && p.inputs().initialTab == CommunityDetailTab::members &&
                    p.inputs().inviteCode == std::optional<QString>("K1") && p.inputs().inviterCode == std::optional<QString>("P2");
         })},
        {"community-detail", q({{"id", "c1"}}), q({{"tab", "works"}}),
         on<CommunityDetailPage>([](const auto &p) { return p.inputs().initialTab == CommunityDetailTab::works; })},
        {"community-detail", q({{"id", "c1"}}), q({{"tab", "featured"}}),
         on<CommunityDetailPage>([](const auto &p) { return p.inputs().initialTab == CommunityDetailTab::featured; })},
        {"community-detail", {}, q({{"tab", "Members"}}), on<CommunityDetailPage>([](const auto &p) {
             // Three fallbacks in one row: no id gives an empty string, Members with a capital is
             // not recognised and leaves the activity tab, and the two codes stay unset instead of
             // becoming empty strings.
             return p.inputs().communityId.isEmpty() && p.inputs().initialTab == CommunityDetailTab::activity &&
                    !p.inputs().inviteCode && !p.inputs().inviterCode;
         })},
        {"community-add-edit", {}, q({{"id", "c1"}}), on<CommunityAddEditPage>([](const auto &p) { return p.isEditing(); })},
        {"community-add-edit", {}, {}, on<CommunityAddEditPage>([](const auto &p) { return !p.isEditing(); })},
        {"social-submit-work", q({{"workId", "w1"}}), q({{"communityId", "c1"}}), on<SubmitWorkPage>([](const auto &p) {
             // The two ids come from different places, workId from the path and communityId from
             // the query, and only the second may be absent.
             return p.inputs().workId == "w1" && p.inputs().communityId == std::optional<QString>("c1");
         })},
        {"social-submit-work", {}, {},
         on<SubmitWorkPage>([](const auto &p) { return p.inputs().workId.isEmpty() && !p.inputs().communityId; })},
        {"call-list-aggregated", {}, {}, on<CallListPage>([](const auto &p) { return p.source() == "aggregated"; })},
        {"call-list-community", {}, {}, on<CallListPage>([](const auto &p) { return p.source() == "platform"; })},
        {"call-publish", {}, q({{"callId", "k1"}}), on<CallPublishPage>([](const auto &p) { return p.isEditing(); })},
        {"call-publish", {}, {}, on<CallPublishPage>([](const auto &p) { return !p.isEditing(); })},
    };
    for (const QueryRow &row : rows) {
        // Several rows share a route name, so the trace adds the tab and the view. value() gives
        // an empty string for a key the row does not have.
        SCOPED_TRACE(::testing::Message() << row.name << " " << row.query.value("tab").toStdString()
                                          << row.query.value("view").toStdString());
        const std::unique_ptr<QWidget> page =
            buildRoutePage(registry, services, QLatin1String(row.name), row.path, row.query);
        ASSERT_NE(page, nullptr);
        // Also fails when the route built a page of another class, because the check then returns
        // false without being called.
        EXPECT_TRUE(row.took(page.get()));
    }
}

// Marks whether the client was still open while a module after the community one let go.
struct ClientProbe {
    // Starts false, so finding it true afterwards proves two things: the disposer ran, and the
    // client was open when it did.
    bool openAtItsDisposal = false;
};

// Takes the social client from the registry and registers a service whose disposer looks at that
// client. It goes to the end of the module list, so its registration is younger than the client's
// and should be disposed first.
class ClientProbeModule : public AppModule {
public:
    explicit ClientProbeModule(std::shared_ptr<ClientProbe> probe) : _probe(std::move(probe)) {}
    AppManifest manifest() const override { return {QStringLiteral("probe"), {}, QStringLiteral("/probe"), {}}; }
    int shellBranch() const override { return 4; }
    // Declares what registerServices below fetches with get, as the real modules that use the
    // client do.
    QList<AppServiceNeed> requiredServices() const override { return {AppServiceNeed::of<InkvaleSocialClient>()}; }
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override {
        const std::shared_ptr<InkvaleSocialClient> client = registry.get<InkvaleSocialClient>();
        // The disposer holds its own shared pointer to the client, so the object exists whenever
        // the disposer runs. What it records is whether the client was closed, not whether it was
        // still there.
        registry.registerSingleton<ClientProbe>(_probe, [client](std::shared_ptr<ClientProbe> probe) -> QCoro::Task<> {
            probe->openAtItsDisposal = !client->isClosed();
            co_return;
        });
        co_return;
    }

private:
    // Shared with the test, which reads the result after the runtime and its services have been
    // disposed.
    std::shared_ptr<ClientProbe> _probe;
};

// Disposal closes the client after every module registered later has let go, and the
// modules that need the client cannot start without the community module.
TEST(AppDefaultCompositionDisposalTest, TheClientClosesAfterTheLaterModules) {
    test::TempDataRoot root;
    auto probe = std::make_shared<ClientProbe>();
    QList<std::shared_ptr<AppModule>> modules = defaultAppModules();
    // Put behind the defaults, so the community module has registered the client by the time this
    // one asks for it.
    modules << std::make_shared<ClientProbeModule>(probe);
    AppRegistry registry(modules, QStringLiteral("library"));
    const std::shared_ptr<AppRuntime> runtime = blockingWait(registry.bootstrap());
    // Keeps the client alive past the disposal, so that isClosed() can still be asked afterwards.
    const std::shared_ptr<InkvaleSocialClient> client = runtime->services().get<InkvaleSocialClient>();
    EXPECT_FALSE(client->isClosed());
    blockingWait(runtime->dispose());
    // The two checks together place the closing: not yet when the probe was disposed, done when
    // dispose() finished.
    EXPECT_TRUE(probe->openAtItsDisposal);
    EXPECT_TRUE(client->isClosed());

    QList<std::shared_ptr<AppModule>> withoutCommunity;
    for (const auto &module : defaultAppModules()) {
        // Drops only the community module and keeps the order of the rest, so the missing client
        // is the one thing that differs from a normal start.
        if (module->manifest().id != QLatin1String("community")) withoutCommunity << module;
    }
    AppRegistry lacking(withoutCommunity, QStringLiteral("library"));
    try {
        blockingWait(lacking.bootstrap());
        // Reached only when the bootstrap succeeds, which would otherwise let the test pass
        // without any check.
        ADD_FAILURE() << "started without the community module";
    } catch (const StateError &error) {
        // The message names the step that stopped and then the cause. It is growth, a module that
        // needs the client, and not the absent community module.
        EXPECT_EQ(error.message(), QStringLiteral("Bootstrap failed at module:growth: Service not registered: InkvaleSocialClient"));
    }
}

} // namespace

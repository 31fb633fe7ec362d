/*
 * Offers the reading hub in two ways, as a route and as a builder for the Mine tab, and adds a
 * search route beside it. Both hub entries go through ReadingHomePage::buildForRoute. Services are
 * looked up when a page is requested, not while the module registers, so what is available at that
 * moment decides between a real page and a fallback.
 */
#include "features/reading/reading_app_module.h"

#include "app/modular/app_service_registry.h"
#include "app/modular/mine_page_builders.h"
#include "app/navigation/app_route_stand_in_page.h"
#include "features/community/community_app_module.h"
#include "features/community/data/community_repository.h"
#include "features/community/data/search_history_store.h"
#include "features/online_store/data/online_store_repository.h"
#include "features/reading/reading_home_page.h"

namespace inkvale {

AppManifest ReadingAppModule::manifest() const {
    return {QStringLiteral("reading"), QStringLiteral("Reading"), QStringLiteral("/reading-home"),
            QStringLiteral("Reading hub for online community works.")};
}

QCoro::Task<> ReadingAppModule::registerServices(AppServiceRegistry &registry) {
    // The Mine tab's reading entry opens the same home, once the store is in the application.
    registry.registerSingleton<MineReadingPageBuilder>(
        std::make_shared<MineReadingPageBuilder>(MineReadingPageBuilder{[](AppServiceRegistry &services) -> QWidget * {
            if (!services.contains<OnlineStoreRepository>()) return nullptr;
            return ReadingHomePage::buildForRoute(services, nullptr);
        }}));
    // Nothing is awaited here; this statement is what makes the function a coroutine, as its
    // return type requires.
    co_return;
}

QList<AppRouteSpec> ReadingAppModule::buildRoutes(AppServiceRegistry &) {
    AppRouteSpec home{QStringLiteral("reading-home"), QStringLiteral("/reading-home"),
                      [](QWidget *context, AppServiceRegistry &registry, const AppRouterState &) {
                          return ReadingHomePage::buildForRoute(registry, context);
                      }};
    // The works search; it stands in where the community side is not registered.
    AppRouteSpec search{QStringLiteral("reading-search"), QStringLiteral("/reading-search"),
                        [](QWidget *, AppServiceRegistry &registry, const AppRouterState &) -> QWidget * {
                            if (!registry.contains<SearchHistoryStore>() || !registry.contains<OnlineStoreRepository>() ||
                                !registry.contains<CommunityRepository>()) {
                                return new AppRouteStandInPage;
                            }
                            return buildCommunitySearchPage(registry, CommunityHomeTab::recommend);
                        }};
    return {home, search};
}

} // namespace inkvale

#include "features/community/community_app_module.h"

#include "app/modular/app_service_registry.h"
#include "app/navigation/app_route_stand_in_page.h"
#include "app/platform/app_preferences.h"
#include "features/online_store/data/io_online_store_publication_package_cache.h"
#include "features/social_core/data/inkvale_social_client.h"
#include "features/user/application/user_session_controller.h"
#include "features/user/data/user_token_store.h"
#include "features/user/domain/user_auth_feature_config.h"

namespace inkvale {

AppManifest CommunityAppModule::manifest() const {
    return {QStringLiteral("community"), QStringLiteral("Community"), QStringLiteral("/community-home"),
            QStringLiteral("Community shell and social core entry for plumet migration.")};
}

QCoro::Task<> CommunityAppModule::registerServices(AppServiceRegistry &registry) {
    auto client = std::make_shared<InkvaleSocialClient>(registry.get<UserAuthFeatureConfig>(),
                                                        registry.get<UserSessionController>(),
                                                        registry.get<UserTokenStore>());
    registry.registerSingleton<InkvaleSocialClient>(
        client, std::function<QCoro::Task<>(std::shared_ptr<InkvaleSocialClient>)>(
                    [](std::shared_ptr<InkvaleSocialClient> social) -> QCoro::Task<> {
                        social->close();
                        co_return;
                    }));
    // Each reader of a store work makes its own cache object; all share one folder and entries.
    const std::shared_ptr<AppPreferences> preferences = AppPreferences::of(registry);
    const std::shared_ptr<AppClock> clock = registry.contains<AppClock>() ? registry.get<AppClock>() : AppClock::system();
    registry.registerSingleton<OnlineStorePublicationPackageCacheFactory>(
        std::make_shared<OnlineStorePublicationPackageCacheFactory>(
            [preferences, clock] { return createPlatformOnlineStorePublicationPackageCache(preferences, clock); }));
    co_return;
}

QList<AppRouteSpec> CommunityAppModule::buildRoutes(AppServiceRegistry &) {
    QList<AppRouteSpec> routes;
    routes << AppRouteStandInPage::route(QStringLiteral("community-author-profile"), QStringLiteral("/community-author/:authorId"));
    routes << AppRouteStandInPage::route(QStringLiteral("social-submit-work"), QStringLiteral("/social/submit-work/:workId"));
    return routes;
}

} // namespace inkvale

/*
 * Wires growth into the app: manifest, repository, the /growth route and its guard.
 * registerServices() builds one repository over the social client and puts it both in the service
 * registry and in the process-wide slot the page's loaders read. The guard decides by the session
 * whether the route opens or redirects to sign-in, and buildHome() then makes the page and covers
 * the session restore that is still undecided at that moment.
 */
#include "features/growth/growth_app_module.h"

#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "features/growth/application/growth_providers.h"
#include "features/growth/data/inkvale_growth_repository.h"
#include "features/growth/presentation/growth_landing_page.h"
#include "features/social_core/data/inkvale_social_client.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/social_core/presentation/user_sign_in_routing.h"

namespace inkvale {

namespace {

constexpr QLatin1StringView growthPath{"/growth"};

class GrowthRouteGuard final : public AppRouteGuard {
public:
    std::optional<QString> redirect(AppServiceRegistry &registry, const QString &location, const AppRouterState &state) override {
        if (location != growthPath) return std::nullopt;
        // Asked before get(): without a session controller the visitor is treated as signed out.
        // The whole uri, not just the path, is handed to the sign-in redirect.
        if (!registry.contains<UserSessionController>()) return UserSignInRouting::signInRedirect(state.uri);
        const UserSessionState session = registry.get<UserSessionController>()->state();
        // A restore still running may open the page; it leaves for sign-in if the restore ends
        // signed out (see buildHome).
        if (session.status == UserSessionStatus::bootstrapping) return std::nullopt;
        if (!session.isAuthenticated()) return UserSignInRouting::signInRedirect(state.uri);
        return std::nullopt;
    }
};

} // namespace

AppManifest GrowthAppModule::manifest() const {
    return {QStringLiteral("growth"), QStringLiteral("Growth"), growthPath,
            QStringLiteral("Inkvale server-verified XP and writing level, not wallet points.")};
}

QList<AppServiceNeed> GrowthAppModule::requiredServices() const { return {AppServiceNeed::of<InkvaleSocialClient>()}; }

QCoro::Task<> GrowthAppModule::registerServices(AppServiceRegistry &registry) {
    const std::shared_ptr<GrowthRepository> repository = growthRepositoryFromClient(registry.get<InkvaleSocialClient>());
    registry.registerSingleton<GrowthRepository>(repository);
    installGrowthRepository(repository);
    co_return;
}

QWidget *GrowthAppModule::buildHome(AppServiceRegistry &registry) {
    // Must come before the page is made, because its constructor starts the fetches, and these
    // would fail with "GrowthRepository must be provided" while the slot is empty.
    installGrowthRepository(registry.get<GrowthRepository>());
    auto *page = new GrowthLandingPage;
    // Completes the guard's bootstrapping case: a page opened during a restore has not yet been
    // checked for a signed-in user.
    UserSignInRouting::leaveWhenRestoreEndsSignedOut(page, registry, {growthPath});
    return page;
}

QList<AppRouteSpec> GrowthAppModule::buildRoutes(AppServiceRegistry &) {
    QList<AppRouteSpec> routes;
    routes << AppRouteSpec{QStringLiteral("growth-home"), growthPath,
                           [](QWidget *, AppServiceRegistry &services, const AppRouterState &) -> QWidget * {
                               return GrowthAppModule::buildHome(services);
                           }};
    return routes;
}

QList<std::shared_ptr<AppRouteGuard>> GrowthAppModule::buildRouteGuards() { return {std::make_shared<GrowthRouteGuard>()}; }

} // namespace inkvale

/*
 * Turns a route description into a router route whose page builder gives one of three results: an
 * empty placeholder standing for a cached work page, a sign-in dialog, or an ordinary page with
 * its transition wrapper. Whether the route is modal or cached is settled once at conversion,
 * while the services and the work id are looked up at each build.
 */
#include "app/app_background.h"
#include "app/desktop/desktop_work_route_cache.h"
#include "app/modular/app_module.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_route_transitions.h"
#include "app/navigation/app_router.h"
#include "app/navigation/app_shell_tabs.h"
#include "app/platform/platform_profile.h"

namespace inkvale {

AppRouterRoute AppRouteSpec::toRouterRoute(const std::shared_ptr<AppServiceRegistry> &registry,
                                           bool withRootNavigator) const {
    const bool desktop = registry->contains<PlatformProfile>() && registry->get<PlatformProfile>()->isDesktopPlatform();
    const bool modal = withRootNavigator && AppShellTabs::desktopSignInLocations().contains(path) && desktop;
    const bool workCache =
        registry->contains<DesktopWorkRouteCache>() && path.startsWith(QLatin1String("/library/work/"));

    AppRouterRoute route;
    route.name = name;
    route.path = path;
    route.onRootNavigator = modal;
    // The builder is copied into the lambda, so the route does not depend on this spec staying
    // alive.
    const Builder build = builder;
    // A weak reference keeps the route from prolonging the registry's life. The lock in the
    // builder holds it for the length of one build, and a registry already gone raises StateError.
    const std::weak_ptr<AppServiceRegistry> weakRegistry = registry;
    route.pageBuilder = [build, weakRegistry, modal, workCache](QWidget *context,
                                                                 const AppRouterState &state) -> AppRoutePage * {
        const std::shared_ptr<AppServiceRegistry> services = weakRegistry.lock();
        if (!services) throw StateError(QStringLiteral("The runtime of this route has been disposed"));
        const QString workId = state.pathParameters.value(QStringLiteral("workId"));
        if (workCache && !workId.isEmpty()) {
            // The desktop workspace shows the cached page; the router keeps an empty one.
            // A page the cache already holds is not built again: building makes live
            // objects (a chapter page opens its chapter), so a copy would be a second editor.
            const auto cache = services->get<DesktopWorkRouteCache>();
            // The order matters: relocate is tried only when the cache does not hold this address,
            // and the view is built only when both answer false.
            if (!cache->holds(workId, state.path, state.uri) && !cache->relocate(workId, state.path, state.uri)) {
                QWidget *view = build(context, *services, state);
                cache->update(state.uri, new AppRootBackground(view), state.path, workId);
            }
            auto *page = new AppRoutePage(state, nullptr, true);
            page->setObjectName(QStringLiteral("appWorkCachePlaceholder"));
            return page;
        }
        // Work routes whose address carries no workId also come here and get an ordinary page.
        QWidget *view = build(context, *services, state);
        if (modal) return new AppDesktopAuthModalPage(state, view);
        const bool isIOS = services->contains<PlatformProfile>() && services->get<PlatformProfile>()->isIOS;
        return AppRouteTransitions::buildPage(view, state, isIOS, context);
    };
    return route;
}

} // namespace inkvale

/*
 * Builds the router of a runtime from the routes of its modules. _buildRouter sorts each route
 * into its module's shell branch or, for desktop sign-in pages, into a root list, checks the
 * branches, then fills a config whose closures run later. The redirect closure leads to
 * appRuntimeRedirect, where the first rule that matches wins. Modules build their routes from the
 * registry, so the services they ask for have to be registered by then; bootstrap calls this last.
 */
#include "app/modular/app_registry.h"
#include "app/navigation/app_location.h"
#include "app/navigation/app_route_observer.h"
#include "app/navigation/app_router.h"
#include "app/navigation/app_shell_tabs.h"
#include "app/shell/app_shell.h"
#include "features/migration/application/legacy_direct_upgrade_coordinator.h"
#include "features/migration/presentation/legacy_migration_startup_redirector.h"

namespace inkvale {

namespace {

// Valid branch indexes are 0 to 4. AppShellTabs::tabs() is read with the same indexes, so the tab
// list and this number have to change together.
constexpr int appRuntimeBranchCount = 5;

// Evaluated on every navigation: trailing slash, disabled tab roots, the modules' guards,
// the legacy upgrade, the root location.
std::optional<QString> appRuntimeRedirect(const std::shared_ptr<AppServiceRegistry> &services,
                                          const AppRegistry &modules, const AppRouterState &state) {
    const QString &location = state.path;
    // The size test leaves a bare "/" to the last rule. A path such as "/a//" becomes "/a/" on one
    // pass and "/a" on the next.
    if (location.size() > 1 && location.endsWith(QLatin1Char('/'))) {
        // One slash per pass; the query comes along ("/invite/entry/?invite=CODE" keeps
        // its code).
        AppLocation next = AppLocation::parse(state.uri);
        next.path.chop(1);
        return next.toString();
    }
    if (AppShellTabs::disabledBranchRootLocations().contains(location)) {
        return modules.homeModule()->manifest().homeRoute;
    }
    // The redirect closure passes null once the registry is gone: the guards and the upgrade are
    // then skipped, while the path rules still work.
    if (services) {
        if (auto guarded = AppRouteGuardRegistry::redirect(*services, location, state)) return guarded;
    }
    if (services && services->contains<LegacyDirectUpgradeCoordinator>()) {
        const auto coordinator = services->get<LegacyDirectUpgradeCoordinator>();
        if (auto upgrade = legacyDirectUpgradeHomeRedirectPath(location, coordinator->shouldStart())) return upgrade;
    }
    // Comes last, so that a guard or the upgrade can claim the root location first.
    if (location.isEmpty() || location == QLatin1String("/")) return modules.homeModule()->manifest().homeRoute;
    return std::nullopt;
}

} // namespace

std::shared_ptr<AppRouter> AppRuntime::_buildRouter(const AppRegistry &modules,
                                                   const std::shared_ptr<AppServiceRegistry> &services) {
    QList<QList<AppRouterRoute>> branches(appRuntimeBranchCount);
    QList<AppRouterRoute> rootRoutes;
    // Asks contains first because get throws for a type that was never registered.
    const bool desktop = services->contains<PlatformProfile>() && services->get<PlatformProfile>()->isDesktopPlatform();

    for (const auto &module : modules.modules()) {
        const int branch = module->shellBranch();
        // Checked before the value is used as an index: a module that declares 5 stops the build
        // with "expected 0..4".
        if (branch < 0 || branch >= appRuntimeBranchCount) {
            throw StateError(QStringLiteral("Module ") + module->manifest().id +
                             QStringLiteral(" declares unknown shellBranch ") + QString::number(branch) +
                             QStringLiteral("; expected 0..") + QString::number(appRuntimeBranchCount - 1) +
                             QStringLiteral("."));
        }
        for (const AppRouteSpec &spec : module->buildRoutes(*services)) {
            AppRouterRoute route = spec.toRouterRoute(services, true);
            // A route moved to the root list does not count for its module's branch, so on desktop
            // a branch with nothing else fails the check below.
            if (desktop && AppShellTabs::desktopSignInLocations().contains(spec.path)) {
                rootRoutes << route;
            } else {
                branches[branch] << route;
            }
        }
    }
    if (!modules.allowEmptyShellBranches) {
        for (int i = 0; i < appRuntimeBranchCount; ++i) {
            if (branches.at(i).isEmpty()) {
                throw StateError(QStringLiteral("Shell branch ") + QString::number(i) + QStringLiteral(" (") +
                                 AppShellTabs::tabs().at(i).rootLocation +
                                 QStringLiteral(") has no routes; every branch needs at least one module route."));
            }
        }
    }

    AppRouterConfig config;
    config.branches = branches;
    // Same order as the branches: entry i is the root location of branch i.
    for (const AppShellTab &tab : AppShellTabs::tabs()) config.branchRootLocations << tab.rootLocation;
    config.rootRoutes = rootRoutes;
    config.initialLocation = AppShellTabs::initialShellLocation();
    config.observer = appRouteObserver();
    config.services = services;
    config.debugLabel = QStringLiteral("app-root-nav-") + QString::number(quintptr(services.get()), 16);
    config.errorPageBuilder = [](QWidget *, const AppRouterState &state) -> QWidget * {
        return new AppRouteErrorPage(state.uri);
    };
    // The closures hold the registry weakly, so they do not prolong its life; each locks it anew
    // when called.
    const std::weak_ptr<AppServiceRegistry> weakServices = services;
    // A copy, because the closures outlive this call and the reference may not; it shares the
    // module objects.
    const AppRegistry moduleRegistry = modules;
    config.redirect = [weakServices, moduleRegistry](const AppRouterState &state) {
        return appRuntimeRedirect(weakServices.lock(), moduleRegistry, state);
    };
    if (desktop) {
        // The desktop workspace shows its bookshelf home over the branch page of "/home".
        config.startPageCovered = [](const AppRouterState &state) { return state.path == QLatin1String("/home"); };
    }
    config.shellBuilder = [weakServices, moduleRegistry](AppNavigationShell *navigationShell) -> QWidget * {
        const auto services = weakServices.lock();
        if (!services) return navigationShell;
        // Built where the router placed the navigation shell, so that it is not moved after.
        QWidget *shell = new AppShell(navigationShell, services, moduleRegistry, navigationShell->parentWidget());
        if (services->contains<LegacyDirectUpgradeCoordinator>()) {
            // The closure below keeps the coordinator alive and asks shouldStart when called, so
            // the answer is not fixed here.
            const auto coordinator = services->get<LegacyDirectUpgradeCoordinator>();
            shell = new LegacyMigrationStartupRedirector(
                coordinator, [coordinator] { return coordinator->shouldStart(); }, navigationShell->router(), shell);
        }
        return shell;
    };
    return std::make_shared<AppRouter>(std::move(config));
}

} // namespace inkvale

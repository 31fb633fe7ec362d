/*
 * Asks the route guards for a redirect, orders the account security items, and gives the optional
 * steps of a module defaults that do nothing, so a module overrides only what it has.
 */
#include "app/modular/app_module.h"

#include "app/modular/app_service_registry.h"

#include <algorithm>

namespace inkvale {

std::optional<QString> AppRouteGuardRegistry::redirect(AppServiceRegistry &services, const QString &location,
                                                       const AppRouterState &state) {
    if (!services.contains<AppRouteGuardRegistry>()) return std::nullopt;
    for (const auto &guard : services.get<AppRouteGuardRegistry>()->guards) {
        std::optional<QString> answer = guard->redirect(services, location, state);
        // An answer equal to the requested location counts as a pass, and the next guard is asked:
        // for "/a", the answers "/a" and "/b" give "/b".
        if (answer && *answer != location) return answer;
    }
    return std::nullopt;
}

QList<AccountSecurityContributionItem> AccountSecurityContributionRegistry::orderedItems() const {
    // Sorting a copy leaves the registration order in items intact; orders 2, 1, 2 become 1, 2, 2
    // with the earlier 2 still first.
    QList<AccountSecurityContributionItem> sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return a.order < b.order; });
    return sorted;
}

QList<AppServiceNeed> AppModule::requiredServices() const { return {}; }

QCoro::Task<> AppModule::prepareServices(AppServiceRegistry &) { co_return; }

QCoro::Task<> AppModule::registerServices(AppServiceRegistry &) { co_return; }

QList<AppRouteSpec> AppModule::buildRoutes(AppServiceRegistry &) { return {}; }

QList<AppSettingsContribution> AppModule::buildSettingsContributions(AppServiceRegistry &) { return {}; }

QList<std::shared_ptr<AppRouteGuard>> AppModule::buildRouteGuards() { return {}; }

QList<AccountSecurityContributionItem> AppModule::buildAccountSecurityContributions(AppServiceRegistry &) {
    return {};
}

} // namespace inkvale

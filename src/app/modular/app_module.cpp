#include "app/modular/app_module.h"

#include <algorithm>

namespace inkvale {

QList<AccountSecurityContributionItem> AccountSecurityContributionRegistry::orderedItems() const {
    QList<AccountSecurityContributionItem> sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return a.order < b.order; });
    return sorted;
}

QCoro::Task<> AppModule::prepareServices(AppServiceRegistry &) { co_return; }

QCoro::Task<> AppModule::registerServices(AppServiceRegistry &) { co_return; }

QList<AppRouteSpec> AppModule::buildRoutes(AppServiceRegistry &) { return {}; }

QList<AppSettingsContribution> AppModule::buildSettingsContributions(AppServiceRegistry &) { return {}; }

QList<std::shared_ptr<AppRouteGuard>> AppModule::buildRouteGuards() { return {}; }

QList<AccountSecurityContributionItem> AppModule::buildAccountSecurityContributions(AppServiceRegistry &) {
    return {};
}

} // namespace inkvale

/*
 * Decides from the registered store whether a navigation is diverted; redirect only forwards to
 * the static redirectPath. A registry without the store diverts nothing.
 */
#include "features/onboarding/onboarding_route_guard.h"

#include "app/modular/app_service_registry.h"
#include "features/onboarding/data/onboarding_store.h"

namespace inkvale {

std::optional<QString> OnboardingRouteGuard::redirect(AppServiceRegistry &registry, const QString &location,
                                                      const AppRouterState &) {
    return redirectPath(registry, location);
}

std::optional<QString> OnboardingRouteGuard::redirectPath(AppServiceRegistry &registry, const QString &location) {
    if (!registry.contains<OnboardingStore>()) return std::nullopt;
    const bool completed = registry.get<OnboardingStore>()->isCompleted();
    // The match is exact. Each redirect target passes when checked again in the same state, so the
    // two rules cannot chase each other.
    const bool atOnboarding = location == onboardingPath;
    if (completed) return atOnboarding ? std::optional<QString>(QStringLiteral("/home")) : std::nullopt;
    return atOnboarding ? std::nullopt : std::optional<QString>(onboardingPath);
}

} // namespace inkvale

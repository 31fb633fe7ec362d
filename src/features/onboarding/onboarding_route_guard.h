#pragma once

#include "app/modular/app_module.h"

namespace inkvale {

// Until the introduction is completed every location leads to it; afterwards it leads home.
class OnboardingRouteGuard final : public AppRouteGuard {
public:
    static constexpr QLatin1StringView onboardingPath{"/onboarding"};

    std::optional<QString> redirect(AppServiceRegistry &registry, const QString &location,
                                    const AppRouterState &state) override;
    static std::optional<QString> redirectPath(AppServiceRegistry &registry, const QString &location);
};

} // namespace inkvale

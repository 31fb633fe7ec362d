#pragma once

#include "app/modular/app_module.h"

namespace inkvale {

// The invite module's guard: every "/invite" location but the entry and share pages needs a
// signed-in session. A guest, and a session still being restored, go to sign-in with the
// whole requested address as "from".
class InviteRouteGuard final : public AppRouteGuard {
public:
    std::optional<QString> redirect(AppServiceRegistry &registry, const QString &location,
                                    const AppRouterState &state) override;
};

} // namespace inkvale

/*
 * Sends visitors who are not signed in from the guarded invite pages to sign-in; returning nothing
 * lets the navigation go on.
 */
#include "features/invite/invite_route_guard.h"

#include "app/modular/app_service_registry.h"
#include "app/navigation/app_location.h"
#include "features/social_core/domain/user_session_controller.h"

namespace inkvale {

std::optional<QString> InviteRouteGuard::redirect(AppServiceRegistry &registry, const QString &location,
                                                  const AppRouterState &state) {
    if (!location.startsWith(QStringLiteral("/invite")) || location.startsWith(QStringLiteral("/invite/entry")) ||
        location.startsWith(QStringLiteral("/invite/share"))) {
        return std::nullopt;
    }
    // Without a registered session controller the visitor is treated as a guest.
    if (registry.contains<UserSessionController>() && registry.get<UserSessionController>()->state().isAuthenticated()) {
        return std::nullopt;
    }
    // The full address is preferred because it can carry a query; the bare location stands in when
    // it is empty. It is encoded so that it fits into a single "from" value.
    const QString requested = state.uri.isEmpty() ? location : state.uri;
    return QStringLiteral("/login?from=") + AppLocation::encodeUriComponent(requested);
}

} // namespace inkvale

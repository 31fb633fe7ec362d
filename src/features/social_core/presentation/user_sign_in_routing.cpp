/*
 * Builds the sign-in address and moves a guarded page there once a pending session restore ends
 * signed out. The watcher listens to the session controller, ignores changes while the restore is
 * still running, and acts at most once on the first settled state.
 */
#include "features/social_core/presentation/user_sign_in_routing.h"

#include "app/modular/app_service_registry.h"
#include "app/navigation/app_location.h"
#include "app/navigation/app_router.h"
#include "features/social_core/domain/user_session_controller.h"

#include <QPointer>
#include <QWidget>

namespace inkvale {

QString UserSignInRouting::signInRedirect(const QString &requestedAddress) {
    return QStringLiteral("/login?from=") + AppLocation::encodeUriComponent(requestedAddress);
}

void UserSignInRouting::leaveWhenRestoreEndsSignedOut(QWidget *page, AppServiceRegistry &registry, QStringList paths) {
    if (!registry.contains<UserSessionController>()) return;
    const std::shared_ptr<UserSessionController> controller = registry.get<UserSessionController>();
    // A session that has already settled gets no watcher, since the page's guard could decide on
    // it directly.
    if (controller->state().status != UserSessionStatus::bootstrapping) return;
    QPointer<QWidget> watched(page);
    // The handle lives on the heap because the lambda needs it to disconnect itself, yet connect
    // returns it only after the lambda is built.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(controller.get(), &UserSessionController::stateChanged, page, [watched, connection,
                                                                                                 controller, paths] {
        const UserSessionState state = controller->state();
        if (state.status == UserSessionStatus::bootstrapping) return;
        QObject::disconnect(*connection);
        if (state.isAuthenticated() || !watched) return;
        AppRouter *router = AppRouter::of(watched);
        if (!router) return;
        // The path is read now, not at registration, so an author who has moved elsewhere is left
        // there.
        const AppRouterState shown = router->currentState();
        if (paths.contains(shown.path)) router->go(UserSignInRouting::signInRedirect(shown.uri));
    });
}

} // namespace inkvale

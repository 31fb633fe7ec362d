/*
 * Sends the user to the sign-in page and, where asked, waits for the return. The location left
 * behind travels as the "from" parameter, and signInAndReturn compares against it at the end. The
 * context widget only serves to find the router, and without one nothing is pushed.
 */
#include "app/navigation/app_auth_navigation.h"

#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "app/navigation/app_shell_tabs.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_snack_bar.h"
#include "features/social_core/domain/user_session_controller.h"
#include "l10n/app_localizations.h"

#include <QPointer>
#include <QWidget>

namespace inkvale {

void AppAuthNavigation::pushLoginRequired(QWidget *context, const std::optional<QString> &from) {
    AppRouter *router = AppRouter::ofWindow(context);
    if (!router) return;
    const QString location = from.value_or(router->currentLocation());
    router->pushNamed(QStringLiteral("user-login"), {}, {{QStringLiteral("from"), location}});
}

QCoro::Task<bool> AppAuthNavigation::signInAndReturn(QWidget *context) {
    const QPointer<AppRouter> router = AppRouter::ofWindow(context);
    if (!router) co_return false;
    // Compares the path alone, since the sign-in location carries "from" in its query.
    const auto signingIn = [&router] {
        const QString path = router->currentLocation().section(QLatin1Char('?'), 0, 0);
        return AppShellTabs::desktopSignInLocations().contains(path);
    };
    const QString from = router->currentLocation();
    pushLoginRequired(context, from);
    // The push may not have led to a sign-in page, and then there is nothing to wait for.
    if (!router || !signingIn()) co_return false;
    // Woken by every move of the router (sign-in, register, back) and by its end.
    auto moved = std::make_shared<detail::TaskRaceSignal>();
    // The signal object doubles as the connections' context, so they end with it when the
    // coroutine does.
    detail::TaskRaceSignal *wake = moved.get();
    QObject::connect(router, &AppRouter::locationChanged, wake, [wake] { emit wake->finished(); });
    QObject::connect(router, &QObject::destroyed, wake, [wake] { emit wake->finished(); });
    while (router && signingIn()) co_await qCoro(wake, &detail::TaskRaceSignal::finished);
    // The whole location has to match, query included: ending on "/a" after starting from "/a?x=1"
    // gives false.
    co_return router && router->currentLocation() == from;
}

QCoro::Task<bool> openLoginRequiredPage(QWidget *context) {
    const QPointer<QWidget> view(context);
    if (!view) co_return false;
    bool signedIn = false;
    try {
        AppRouter *router = AppRouter::ofWindow(view);
        const auto services = router ? router->services() : nullptr;
        signedIn = services && services->get<UserSessionController>()->state().isAuthenticated();
    } catch (...) {
        // A missing service or a failed lookup counts as signed out, so the user gets the sign-in
        // page instead of an error.
        signedIn = false;
    }
    if (!signedIn) {
        AppAuthNavigation::pushLoginRequired(view);
        co_return true;
    }
    // Signed in, so the refusal had another cause.
    const auto l10n = AppLocalizations::of(view);
    AppSnackBar::show(view, l10n ? l10n->communityRetryTitle()
                                 : QStringLiteral("Something went wrong. Please retry."));
    co_return false;
}

} // namespace inkvale

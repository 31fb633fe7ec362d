#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace inkvale {

// How any screen sends a signed-out user to the sign-in page.
class AppAuthNavigation {
public:
    // Pushes the route "user-login" with `from` set to the given location, or to the
    // current address when none is given.
    static void pushLoginRequired(QWidget *context, const std::optional<QString> &from = std::nullopt);
    // Pushes the sign-in over the current page and waits until the author has left it,
    // signed in or not: true when the router is back at the page it was sent from.
    static QCoro::Task<bool> signInAndReturn(QWidget *context);
};

// For a server action refused for want of a signed-in user: a signed-out user is sent to
// the sign-in page (true); a signed-in one gets a retry message instead (false).
QCoro::Task<bool> openLoginRequiredPage(QWidget *context);

} // namespace inkvale

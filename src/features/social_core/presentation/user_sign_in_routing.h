#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace inkvale {

class AppServiceRegistry;

// How a page that only a signed-in account may see sends the author to sign in; every module
// that guards such a page goes through here.
class UserSignInRouting {
public:
    // "/login?from=" and the whole requested address as one encoded component.
    static QString signInRedirect(const QString &requestedAddress);
    // For a page its guard let through while the session was still being restored: when the
    // restore ends signed out and the router still shows one of `paths`, the page makes way
    // for sign-in with its address to come back to.
    static void leaveWhenRestoreEndsSignedOut(QWidget *page, AppServiceRegistry &registry, QStringList paths);
};

} // namespace inkvale

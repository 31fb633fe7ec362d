#pragma once

#include "features/social_core/domain/user_session_state.h"
#include "shared/data/json_support.h"

#include <QObject>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace inkvale {

// The signed-in state of the user, registered by the user module. Its state is the
// application's session value: screens read it and follow stateChanged.
class UserSessionController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual UserSessionState state() const = 0;
    // Starts restoring the stored session without waiting; true only the first time.
    virtual bool startBackgroundRestore() = 0;

    // Changes whenever the session is replaced (another account or token, a sign-in or sign-out
    // starting). Work begun for one session checks it before acting, so a late answer cannot
    // touch the next session.
    virtual quint64 sessionGeneration() const { return 0; }

    // A back-end client refreshed the access token by itself: the session becomes signed in
    // with that token and the identity of the server's user object. Callers check
    // sessionGeneration first.
    virtual void applyTokenRefresh(const QString &jwt, const Json &user) = 0;
    // The server refused the stored refresh token: the session has ended and the author is
    // told to sign in again.
    virtual QCoro::Task<> expireSession() = 0;
    // Another client of the back end (the AI gateway) refused the session's access token: the
    // session is renewed from its stored sign-in when it can be, and its new token returned;
    // otherwise it ends as expireSession ends it, so no screen goes on showing the author
    // signed in with a token the server no longer takes.
    virtual QCoro::Task<std::optional<QString>> renewRefusedToken(QString refusedToken) {
        if (state().jwt == refusedToken) co_await expireSession();
        co_return std::nullopt;
    }
    // That client refused even the renewed token: the session ends as expireSession ends it,
    // unless it holds another token by now.
    QCoro::Task<> endRefusedSession(QString refusedToken) {
        if (state().isAuthenticated() && state().jwt == refusedToken) co_await expireSession();
    }

signals:
    void stateChanged();
};

} // namespace inkvale

#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace inkvale {

class AppSecureStore;
class UserSessionController;

// Tells the author, once per run, that a sign-in will not outlive the program: without a
// keyring the refresh token is kept in memory only, and the next start begins signed out.
// Lives as a child of the session it watches.
class SignInPersistenceNotice final : public QObject {
    Q_OBJECT
public:
    SignInPersistenceNotice(UserSessionController *session, std::shared_ptr<AppSecureStore> secureStore,
                            std::function<void(const QString &text)> notify);

private:
    void _check();

    UserSessionController *_session;
    std::shared_ptr<AppSecureStore> _secureStore;
    std::function<void(const QString &)> _notify;
    bool _told = false;
};

} // namespace inkvale

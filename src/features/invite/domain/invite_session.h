#pragma once

#include <QMetaObject>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace inkvale {

// Where the invite calls go. Implemented over the account configuration by the app core.
class InviteAuthConfig {
public:
    virtual ~InviteAuthConfig() = default;
    // The API base URL of the selected back end, without a trailing slash; nothing when no
    // server is configured (every call then fails before any traffic).
    virtual std::optional<QString> apiBaseUrl() const = 0;
};

// The signed-in state as the invite screens and the pending-invite binder see it.
class InviteSession {
public:
    virtual ~InviteSession() = default;

    virtual bool isAuthenticated() const = 0;
    // The sign-in state is still being restored at start-up.
    virtual bool isRestoring() const = 0;
    virtual std::optional<QString> displayName() const = 0;
    virtual std::optional<QString> posterAvatarUrl() const = 0;
    virtual std::optional<QString> accessToken() const = 0;

    // Calls `listener` after every change of the signed-in state, while `context` lives and
    // until the connection is removed.
    virtual QMetaObject::Connection addListener(QObject *context, std::function<void()> listener) = 0;
    virtual void removeListener(const QMetaObject::Connection &connection) = 0;
};

} // namespace inkvale

#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class AppSecureStore;

// The refresh token and the guest's identifier. Values pass through unchanged: callers treat
// a missing or blank value as absent.
class UserTokenStore {
public:
    virtual ~UserTokenStore() = default;
    virtual QCoro::Task<std::optional<QString>> readRefreshToken() = 0;
    virtual QCoro::Task<> writeRefreshToken(QString token) = 0;
    virtual QCoro::Task<> clearRefreshToken() = 0;
    virtual QCoro::Task<std::optional<QString>> readAnonymousId() = 0;
    // Created once and kept for the life of the installation: there is no clear.
    virtual QCoro::Task<> writeAnonymousId(QString id) = 0;
};

// Over the secure store only: the keychain, or memory for the run when the keychain fails.
// Nothing here is cached or ever written to a file.
class SecureUserTokenStore final : public UserTokenStore {
public:
    explicit SecureUserTokenStore(std::shared_ptr<AppSecureStore> secureStore);

    static constexpr QLatin1StringView refreshTokenKey{"user.refresh_token"};
    static constexpr QLatin1StringView anonymousIdKey{"user.anonymous_id"};

    QCoro::Task<std::optional<QString>> readRefreshToken() override;
    QCoro::Task<> writeRefreshToken(QString token) override;
    QCoro::Task<> clearRefreshToken() override;
    QCoro::Task<std::optional<QString>> readAnonymousId() override;
    QCoro::Task<> writeAnonymousId(QString id) override;

private:
    std::shared_ptr<AppSecureStore> _secureStore;
};

} // namespace inkvale

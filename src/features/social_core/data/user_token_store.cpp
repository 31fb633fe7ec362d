/*
 * Forwards each call to the shared secure store under one of two fixed keys and returns the
 * store's own task, adding no state or error handling.
 */
#include "features/social_core/data/user_token_store.h"

#include "app/shell/app_secure_store.h"

namespace inkvale {

// The store must not be null, since each method dereferences it.
SecureUserTokenStore::SecureUserTokenStore(std::shared_ptr<AppSecureStore> secureStore)
    : _secureStore(std::move(secureStore)) {}

QCoro::Task<std::optional<QString>> SecureUserTokenStore::readRefreshToken() { return _secureStore->read(refreshTokenKey); }

QCoro::Task<> SecureUserTokenStore::writeRefreshToken(QString token) {
    return _secureStore->write(refreshTokenKey, std::move(token));
}

// Removes the token's entry alone; the guest's identifier sits under its own key and stays.
QCoro::Task<> SecureUserTokenStore::clearRefreshToken() { return _secureStore->remove(refreshTokenKey); }

QCoro::Task<std::optional<QString>> SecureUserTokenStore::readAnonymousId() { return _secureStore->read(anonymousIdKey); }

QCoro::Task<> SecureUserTokenStore::writeAnonymousId(QString id) { return _secureStore->write(anonymousIdKey, std::move(id)); }

} // namespace inkvale

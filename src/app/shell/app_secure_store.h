#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class AppPreferences;

// A small store of secrets (tokens) under dotted keys.
class AppSecureStore {
public:
    virtual ~AppSecureStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
    virtual QCoro::Task<> deleteAll() = 0;
    // False once values written this run may be gone at the next start (no keyring).
    virtual bool keepsValuesAcrossRuns() const { return true; }
};

class MemoryAppSecureStore final : public AppSecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<> deleteAll() override;

private:
    QHash<QString, QString> _values;
};

// The system keychain as the secure store sees it; every call throws on failure.
class SecureKeychainBackend {
public:
    virtual ~SecureKeychainBackend() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
    // Every item of this application's service.
    virtual QCoro::Task<> removeAll() = 0;
    // Why the keychain cannot be reached at all right now, found without a call; nothing when a
    // call may work. Each start reads the session through here, and throwing is costly.
    virtual std::optional<QString> unavailableReason() const { return std::nullopt; }
};

// The keychain through the desktop's secret service, under the service name
// "loom_secure_storage_service". The secret service cannot list an application's items,
// so the key names (never the values) are kept in the preferences store for deleteAll.
class QtKeychainBackend final : public SecureKeychainBackend {
public:
    explicit QtKeychainBackend(std::shared_ptr<AppPreferences> preferences);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<> removeAll() override;
    std::optional<QString> unavailableReason() const override;

    static constexpr QLatin1StringView serviceName{"loom_secure_storage_service"};
    // Whether a session bus is already there to reach a keyring through. Without one, the
    // D-Bus libraries would launch a bus of their own, which outlives the program; the keychain
    // then counts as unavailable and no keychain call is made.
    static bool sessionBusAvailable();
    static constexpr QLatin1StringView keyIndexPreference{"secure_store.keys.v1"};

private:
    void _remember(const QString &key, bool present);
    std::shared_ptr<AppPreferences> _preferences;
};

// The keychain first; when a keychain call fails, the same operation on an in-memory map
// that lives until the program ends. Failures are not reported to callers, but each key's
// first failure is logged (by name only), and a failed write removes the keychain's older
// value so a later read cannot bring back a stale token.
class LoomAppSecureStore final : public AppSecureStore {
public:
    explicit LoomAppSecureStore(std::shared_ptr<SecureKeychainBackend> keychain);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<> deleteAll() override;
    bool keepsValuesAcrossRuns() const override { return !_keychainFailed; }

private:
    void _logFailure(const QString &operation, const QString &key, const QString &error);

    std::shared_ptr<SecureKeychainBackend> _keychain;
    QHash<QString, QString> _fallback;
    QSet<QString> _loggedKeys;
    bool _keychainFailed = false;
};

} // namespace inkvale

/*
 * Keeps secrets in the system keychain and falls back to memory when that fails.
 * LoomAppSecureStore asks the backend for a reason not to call it, then tries the call, and on
 * either kind of failure logs it and uses its map. QtKeychainBackend runs one keychain job per
 * operation and keeps an index of key names in the preferences, updated after the job succeeds.
 * The backend throws on failure, while the store above it turns those failures into log lines.
 */
#include "app/shell/app_secure_store.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_preferences.h"
#include "shared/domain/app_exception.h"

#include <qt6keychain/keychain.h>

#include <QFileInfo>

#include <qcoro/qcorosignal.h>

namespace inkvale {

QCoro::Task<std::optional<QString>> MemoryAppSecureStore::read(QString key) {
    const auto it = _values.constFind(key);
    co_return it == _values.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<> MemoryAppSecureStore::write(QString key, QString value) {
    _values.insert(key, value);
    co_return;
}

QCoro::Task<> MemoryAppSecureStore::remove(QString key) {
    _values.remove(key);
    co_return;
}

QCoro::Task<> MemoryAppSecureStore::deleteAll() {
    _values.clear();
    co_return;
}

QtKeychainBackend::QtKeychainBackend(std::shared_ptr<AppPreferences> preferences)
    : _preferences(std::move(preferences)) {}

// Looks at the environment afresh on each call. With no bus address set, a runtime directory of
// /run/user/1000 counts as having a bus if /run/user/1000/bus exists.
bool QtKeychainBackend::sessionBusAvailable() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists();
}

namespace {
AppException keychainUnavailable() {
    return AppException(QStringLiteral("keychain_unavailable"), QStringLiteral("no session bus to reach a keyring"));
}

void requireSessionBus() {
    if (!QtKeychainBackend::sessionBusAvailable()) throw keychainUnavailable();
}

// Runs one keychain job to its end; throws with the job's error text on failure.
template <typename JobType>
QCoro::Task<> runKeychainJob(JobType *job, bool entryNotFoundIsError) {
    // Keychain jobs delete themselves after finishing by default; this one must outlive the wait
    // so its error can be read, and the unique_ptr frees it on return or throw.
    job->setAutoDelete(false);
    std::unique_ptr<JobType> owner(job);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    const auto error = job->error();
    // Deleting a key that is not there passes as success, because remove() gives false here;
    // write() gives true and accepts no error at all.
    if (error != QKeychain::NoError && (entryNotFoundIsError || error != QKeychain::EntryNotFound)) {
        throw AppException(QStringLiteral("keychain_failed"), job->errorString());
    }
}
} // namespace

std::optional<QString> QtKeychainBackend::unavailableReason() const {
    if (sessionBusAvailable()) return std::nullopt;
    // The exception is built for its text and not thrown, so the reason reads the same as the
    // error from requireSessionBus().
    return describeException(keychainUnavailable());
}

QCoro::Task<std::optional<QString>> QtKeychainBackend::read(QString key) {
    requireSessionBus();
    auto *job = new QKeychain::ReadPasswordJob(serviceName);
    job->setAutoDelete(false);
    std::unique_ptr<QKeychain::ReadPasswordJob> owner(job);
    job->setKey(key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    // A missing entry is an ordinary answer and must be told apart before the general error test,
    // which throws.
    if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
    if (job->error() != QKeychain::NoError) {
        throw AppException(QStringLiteral("keychain_failed"), job->errorString());
    }
    co_return job->textData();
}

QCoro::Task<> QtKeychainBackend::write(QString key, QString value) {
    requireSessionBus();
    auto *job = new QKeychain::WritePasswordJob(serviceName);
    job->setKey(key);
    job->setTextData(value);
    co_await runKeychainJob(job, true);
    // Reached only if the job did not throw, so the index does not gain a key the keychain
    // refused.
    _remember(key, true);
}

QCoro::Task<> QtKeychainBackend::remove(QString key) {
    requireSessionBus();
    auto *job = new QKeychain::DeletePasswordJob(serviceName);
    job->setKey(key);
    co_await runKeychainJob(job, false);
    _remember(key, false);
}

QCoro::Task<> QtKeychainBackend::removeAll() {
    // Works on its own copy of the list, as each remove() rewrites the stored one. A failure ends
    // the loop with the rest still indexed: if b fails among a, b and c, then b and c remain for
    // the next call.
    const QStringList keys = _preferences->value(keyIndexPreference).value_or(QVariant()).toStringList();
    for (const QString &key : keys) {
        co_await remove(key);
    }
}

// Reads, changes and stores the list with no co_await in between, so interleaved coroutines on one
// thread cannot lose each other's keys. The preference is written only when membership changes.
void QtKeychainBackend::_remember(const QString &key, bool present) {
    QStringList keys = _preferences->value(keyIndexPreference).value_or(QVariant()).toStringList();
    const bool known = keys.contains(key);
    if (present && !known) keys << key;
    if (!present && known) keys.removeAll(key);
    if (present != known) _preferences->setValue(keyIndexPreference, keys);
}

LoomAppSecureStore::LoomAppSecureStore(std::shared_ptr<SecureKeychainBackend> keychain)
    : _keychain(std::move(keychain)) {}

void LoomAppSecureStore::_logFailure(const QString &operation, const QString &key, const QString &error) {
    // Set before the early return and not cleared again, so one failure makes
    // keepsValuesAcrossRuns() false for the rest of this store's life.
    _keychainFailed = true;
    // Keyed by name alone: after a failed read of a key, a failed write of the same key is not
    // logged.
    if (_loggedKeys.contains(key)) return;
    _loggedKeys.insert(key);
    AppDiagnostics::log(QStringLiteral("[secure-store] keychain ") + operation + QStringLiteral(" failed for ") + key +
                        QStringLiteral(": ") + error + QStringLiteral("; using memory for this run"));
}

QCoro::Task<std::optional<QString>> LoomAppSecureStore::read(QString key) {
    // A value that only the memory map holds was written after the keychain refused it:
    // it is newer than anything the keychain can return.
    if (const auto it = _fallback.constFind(key); it != _fallback.constEnd()) {
        co_return *it;
    }
    if (const std::optional<QString> reason = _keychain->unavailableReason()) {
        _logFailure(QStringLiteral("read"), key, *reason);
        co_return std::nullopt;
    }
    try {
        co_return co_await _keychain->read(key);
    } catch (const std::exception &error) {
        _logFailure(QStringLiteral("read"), key, describeException(error));
    }
    // Looked up a second time because a write may have put the value in the map while the keychain
    // read was suspended.
    const auto it = _fallback.constFind(key);
    co_return it == _fallback.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<> LoomAppSecureStore::write(QString key, QString value) {
    if (const std::optional<QString> reason = _keychain->unavailableReason()) {
        _logFailure(QStringLiteral("write"), key, *reason);
        _fallback.insert(key, value);
        co_return;
    }
    // A co_await is not allowed inside a catch block, so the failure is carried out in a flag and
    // the cleanup happens below.
    bool failed = false;
    try {
        co_await _keychain->write(key, value);
    } catch (const std::exception &error) {
        failed = true;
        _logFailure(QStringLiteral("write"), key, describeException(error));
    }
    if (!failed) {
        // read() prefers the map, so an old copy left here would hide the new value: with "v1" in
        // memory and "v2" now in the keychain, it would go on returning "v1".
        _fallback.remove(key);
        co_return;
    }
    // Stored before the next wait, so a read that runs during the removal already finds the new
    // value.
    _fallback.insert(key, value);
    try {
        co_await _keychain->remove(key);
    } catch (...) {
        // The keychain is unreachable altogether; the memory copy is all there is.
    }
}

QCoro::Task<> LoomAppSecureStore::remove(QString key) {
    if (const std::optional<QString> reason = _keychain->unavailableReason()) {
        _logFailure(QStringLiteral("delete"), key, *reason);
        _fallback.remove(key);
        co_return;
    }
    try {
        co_await _keychain->remove(key);
    } catch (const std::exception &error) {
        _logFailure(QStringLiteral("delete"), key, describeException(error));
    }
    // The memory copy goes either way: the key is deleted.
    _fallback.remove(key);
}

QCoro::Task<> LoomAppSecureStore::deleteAll() {
    if (const std::optional<QString> reason = _keychain->unavailableReason()) {
        _logFailure(QStringLiteral("delete-all"), QStringLiteral("*"), *reason);
        _fallback.clear();
        co_return;
    }
    try {
        co_await _keychain->removeAll();
    } catch (const std::exception &error) {
        _logFailure(QStringLiteral("delete-all"), QStringLiteral("*"), describeException(error));
    }
    // Cleared after the wait, whether or not the keychain call failed, so values that fell back to
    // memory in the meantime go as well.
    _fallback.clear();
}

} // namespace inkvale

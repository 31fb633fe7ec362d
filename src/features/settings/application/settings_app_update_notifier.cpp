/*
 * Tracks whether a newer release exists and whether its version has been seen, and signals
 * changed() only on a real change of state. init() supplies the service and the stored seen
 * version, a check moves the phase from checking to available, none or failed, and markSeen()
 * records the version shown. Call init() before checkOnStartup(): without a service the check does
 * nothing, yet still counts as the single one allowed.
 */
#include "features/settings/application/settings_app_update_notifier.h"

#include "app/platform/platform_profile.h"
#include "app/shell/app_secure_store.h"
#include "features/settings/data/settings_update_service.h"

#include <QPointer>

namespace inkvale {

void SettingsAppUpdateNotifier::_set(const AppUpdateState &next) {
    if (next == _state) return;
    _state = next;
    emit changed();
}

QCoro::Task<> SettingsAppUpdateNotifier::init(QString currentVersion, std::shared_ptr<SettingsUpdateService> service,
                                              std::shared_ptr<AppSecureStore> secureStore) {
    QPointer<SettingsAppUpdateNotifier> self(this);
    // These members are set before the first suspension, so a check can start while the stored
    // version is still being read.
    _currentVersion = std::move(currentVersion);
    _service = std::move(service);
    _secureStore = std::move(secureStore);
    if (!_secureStore) co_return;
    const std::shared_ptr<AppSecureStore> store = _secureStore;
    const std::optional<QString> stored = co_await store->read(dismissedVersionKey);
    if (!self || !stored || stored->isEmpty()) co_return;
    // Builds on the state as it is after the read, so the result of a check that finished
    // meanwhile is kept.
    self->_set(self->_state.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, *stored));
}

QCoro::Task<> SettingsAppUpdateNotifier::checkOnStartup() {
    if (_startupCheckStarted) co_return;
    // Set before the await, so a second call made during the check returns at once.
    _startupCheckStarted = true;
    co_await _runCheck();
}

QCoro::Task<> SettingsAppUpdateNotifier::_runCheck() {
    const std::shared_ptr<SettingsUpdateService> service = _service;
    if (!service || service->isStoreDistributedDesktop()) co_return;
    QPointer<SettingsAppUpdateNotifier> self(this);
    _set(_state.copyWith(AppUpdatePhase::checking));
    std::optional<SettingsUpdateInfo> result;
    bool failed = false;
    try {
        result = co_await service->checkForUpdate(_currentVersion, AppLanguage::currentLanguageCode());
    } catch (...) {
        // Only noted here, so that success and failure both pass the check below that the notifier
        // still exists.
        failed = true;
    }
    if (!self) co_return;
    if (failed) {
        // Changes the phase alone; hasUpdate() is false in this phase whatever version text
        // remains.
        self->_set(self->_state.copyWith(AppUpdatePhase::failed));
    } else {
        self->applyManualResult(result);
    }
}

void SettingsAppUpdateNotifier::applyManualResult(const std::optional<SettingsUpdateInfo> &result) {
    if (!result) {
        // Empty texts are passed because a value left out would keep those of the earlier release.
        // The seen version is left out on purpose: with "2.1" seen, finding "2.1" again shows no
        // dot, while "2.2" does.
        _set(_state.copyWith(AppUpdatePhase::none, QString(), QString(), QString()));
        return;
    }
    _set(_state.copyWith(AppUpdatePhase::available, result->version, result->changelog, result->downloadUrl));
}

QCoro::Task<> SettingsAppUpdateNotifier::markSeen() {
    if (!_state.hasUpdate() || _state.dismissedVersion == _state.version) co_return;
    const QString version = _state.version;
    // Publishes before writing, so the dot goes away without waiting for the store.
    _set(_state.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, version));
    const std::shared_ptr<AppSecureStore> store = _secureStore;
    if (store) co_await store->write(dismissedVersionKey, version);
}

QCoro::Task<> SettingsAppUpdateNotifier::showUpdateDialog(QWidget *context, std::shared_ptr<AppUrlLauncher> launcher) {
    SettingsUpdateInfo info;
    info.version = _state.version;
    info.changelog = _state.changelog;
    info.downloadUrl = _state.downloadUrl;
    // The copy stays in the coroutine frame until the dialog closes; a presenter that is a
    // coroutine lambda needs its captures alive that long.
    const Presenter present = _present;
    if (!present) co_return;
    QCoro::Task<> shown = present(context, std::move(info), std::move(launcher));
    co_await std::move(shown);
}

} // namespace inkvale

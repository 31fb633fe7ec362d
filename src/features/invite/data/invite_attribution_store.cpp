/*
 * Keeps two independent flags in the preferences store, each read as false until it has been
 * marked. Marking writes true and syncs before the task completes, and repeating it changes
 * nothing.
 */
#include "features/invite/data/invite_attribution_store.h"

#include "app/platform/app_preferences.h"

namespace inkvale {

SharedPreferencesInviteAttributionStore::SharedPreferencesInviteAttributionStore(
    std::shared_ptr<AppPreferences> preferences)
    : _preferences(std::move(preferences)) {}

QCoro::Task<std::shared_ptr<SharedPreferencesInviteAttributionStore>> SharedPreferencesInviteAttributionStore::create() {
    co_return std::make_shared<SharedPreferencesInviteAttributionStore>(AppPreferences::shared());
}

QCoro::Task<bool> SharedPreferencesInviteAttributionStore::isSettled() {
    co_return _preferences->getBool(settledKey).value_or(false);
}

QCoro::Task<> SharedPreferencesInviteAttributionStore::markSettled() {
    _preferences->setValue(settledKey, true);
    _preferences->sync();
    co_return;
}

// Does not look at the settled flag, nor does marking a link set that flag; a caller that needs
// both has to ask for both.
QCoro::Task<bool> SharedPreferencesInviteAttributionStore::isDeepLinkHandled() {
    co_return _preferences->getBool(deepLinkHandledKey).value_or(false);
}

QCoro::Task<> SharedPreferencesInviteAttributionStore::markDeepLinkHandled() {
    _preferences->setValue(deepLinkHandledKey, true);
    _preferences->sync();
    co_return;
}

} // namespace inkvale

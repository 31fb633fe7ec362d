#include "features/user/data/user_identity_snapshot_store.h"

#include "app/platform/app_preferences.h"

namespace inkvale {

SharedPreferencesUserIdentitySnapshotStore::SharedPreferencesUserIdentitySnapshotStore(
    std::shared_ptr<AppPreferences> preferences)
    : _preferences(std::move(preferences)) {}

std::optional<UserIdentitySnapshot> SharedPreferencesUserIdentitySnapshotStore::read() const {
    try {
        return UserIdentitySnapshot::fromJsonString(_preferences->getString(preferenceKey));
    } catch (...) {
        // An unreadable store is an absent snapshot: the session starts without one.
        return std::nullopt;
    }
}

void SharedPreferencesUserIdentitySnapshotStore::write(const UserIdentity &identity) {
    const auto snapshot = UserIdentitySnapshot::fromIdentity(identity);
    if (!snapshot) return;
    _preferences->setValue(preferenceKey, snapshot->toJsonString());
}

void SharedPreferencesUserIdentitySnapshotStore::clear() { _preferences->remove(preferenceKey); }

} // namespace inkvale

#pragma once

#include "features/user/domain/user_identity_snapshot.h"

#include <memory>
#include <optional>

namespace inkvale {

class AppPreferences;

// The remembered identity under the preference "user.identity_snapshot".
class SharedPreferencesUserIdentitySnapshotStore {
public:
    explicit SharedPreferencesUserIdentitySnapshotStore(std::shared_ptr<AppPreferences> preferences);

    static constexpr QLatin1StringView preferenceKey{"user.identity_snapshot"};

    // Nothing when none is stored, it cannot be read, or the store fails.
    std::optional<UserIdentitySnapshot> read() const;
    // Stores the identity's snapshot; a guest, or an account without an id, writes nothing
    // and leaves the stored snapshot as it was.
    void write(const UserIdentity &identity);
    void clear();

private:
    std::shared_ptr<AppPreferences> _preferences;
};

} // namespace inkvale

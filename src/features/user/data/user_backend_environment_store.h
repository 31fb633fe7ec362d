#pragma once

#include "features/social_core/domain/user_auth_feature_config.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

struct UserBackendEnvironmentSnapshot {
    UserBackendEnvironment environment = UserBackendEnvironment::remoteProd;
    // Nothing when that environment's server is not configured.
    std::optional<QString> apiBaseUrl;

    bool operator==(const UserBackendEnvironmentSnapshot &) const = default;
};

// Settles the back end in effect at start-up: always the build's default. No stored
// setting can switch a build to another server, so the settings row of the environment is
// neither read nor written.
class UserBackendEnvironmentStore {
public:
    explicit UserBackendEnvironmentStore(std::shared_ptr<UserAuthFeatureConfig> config,
                                         UserBackendEnvironment buildDefault = resolveDefaultBackendEnvironment());

    // Never fails. Notes in the diagnostics log which server is in effect, or that none is.
    QCoro::Task<UserBackendEnvironmentSnapshot> restore();
    UserBackendEnvironmentSnapshot currentSnapshot() const;

    const std::shared_ptr<UserAuthFeatureConfig> config;

private:
    UserBackendEnvironment _buildDefault;
};

} // namespace inkvale

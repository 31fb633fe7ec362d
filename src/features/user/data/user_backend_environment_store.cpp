#include "features/user/data/user_backend_environment_store.h"

#include "app/diagnostics/app_diagnostics.h"

namespace inkvale {

UserBackendEnvironmentStore::UserBackendEnvironmentStore(std::shared_ptr<UserAuthFeatureConfig> config,
                                                         UserBackendEnvironment buildDefault)
    : config(std::move(config)), _buildDefault(buildDefault) {}

QCoro::Task<UserBackendEnvironmentSnapshot> UserBackendEnvironmentStore::restore() {
    config->environment = _buildDefault;
    const UserBackendEnvironmentSnapshot snapshot = currentSnapshot();
    // The address holds no secret: user information, query and fragment are refused.
    AppDiagnostics::logFlow(QStringLiteral("backend"),
                            QStringLiteral("environment=") + userBackendEnvironmentName(snapshot.environment) +
                                QStringLiteral(" api=") + snapshot.apiBaseUrl.value_or(QStringLiteral("not configured")));
    co_return snapshot;
}

UserBackendEnvironmentSnapshot UserBackendEnvironmentStore::currentSnapshot() const {
    return {config->environment, config->apiBaseUrl()};
}

} // namespace inkvale

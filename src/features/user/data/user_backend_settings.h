#pragma once

#include "features/social_core/domain/user_auth_feature_config.h"

#include <QProcessEnvironment>
#include <QString>

#include <memory>

namespace inkvale {

// Where this installation's server lives. The addresses are settings, never part of the
// application: each comes from the environment (INKVALE_API_BASE_URL,
// INKVALE_DEV_API_BASE_URL, INKVALE_QQ_APP_ID) or else from "backend.ini" in the
// configuration folder (keys "api/base_url", "api/dev_base_url", "qq/app_id"). Without an
// address the server counts as not configured; the development address is used only by a
// build whose back-end setting selects the development environment.
struct UserBackendSettings {
    static constexpr QLatin1StringView fileName{"backend.ini"};

    static UserBackendAddresses load();
    static UserBackendAddresses fromSources(const QProcessEnvironment &environment, const QString &filePath);
};

// The configuration the application builds once, before any module runs: the build's
// default environment over this installation's addresses.
std::shared_ptr<UserAuthFeatureConfig> buildDefaultUserAuthFeatureConfig();

} // namespace inkvale

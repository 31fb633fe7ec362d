#include "features/user/data/user_backend_settings.h"

#include "app/platform/app_paths.h"
#include "shared/domain/text_rules.h"

#include <QFileInfo>
#include <QSettings>

namespace inkvale {

namespace {
QString backendSetting(const QProcessEnvironment &environment, const char *variable, const QSettings *file,
                       const char *key) {
    const QString fromEnvironment = TextRules::trim(environment.value(QString::fromLatin1(variable)));
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    return file ? TextRules::trim(file->value(QString::fromLatin1(key)).toString()) : QString();
}
} // namespace

UserBackendAddresses UserBackendSettings::load() {
    return fromSources(QProcessEnvironment::systemEnvironment(),
                       AppPaths::preferencesDirectory() + QLatin1Char('/') + fileName);
}

UserBackendAddresses UserBackendSettings::fromSources(const QProcessEnvironment &environment, const QString &filePath) {
    std::unique_ptr<QSettings> file;
    if (!filePath.isEmpty() && QFileInfo(filePath).isFile()) {
        file = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
    }
    UserBackendAddresses addresses;
    addresses.apiBaseUrl = backendSetting(environment, "INKVALE_API_BASE_URL", file.get(), "api/base_url");
    addresses.devApiBaseUrl = backendSetting(environment, "INKVALE_DEV_API_BASE_URL", file.get(), "api/dev_base_url");
    addresses.qqAppId = backendSetting(environment, "INKVALE_QQ_APP_ID", file.get(), "qq/app_id");
    return addresses;
}

std::shared_ptr<UserAuthFeatureConfig> buildDefaultUserAuthFeatureConfig() {
    return std::make_shared<UserAuthFeatureConfig>(resolveDefaultBackendEnvironment(), UserBackendSettings::load());
}

} // namespace inkvale

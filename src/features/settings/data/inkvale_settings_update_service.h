#pragma once

#include "app/platform/app_clock.h"
#include "app/platform/platform_profile.h"
#include "features/settings/data/app_publish_variant.h"
#include "features/settings/data/settings_update_service.h"
#include "features/social_core/data/plain_api_client.h"
#include "shared/data/json_support.h"

#include <QByteArray>
#include <QList>

#include <memory>

namespace inkvale {

class ApiPath;
class UserAuthFeatureConfig;

// The update check over two unauthenticated GETs of the back end ("/version",
// "/changelog") through a plain client of its own, given up after 30 seconds. A build its
// store updates never asks.
class InkvaleSettingsUpdateService final : public SettingsUpdateService {
public:
    InkvaleSettingsUpdateService(std::shared_ptr<UserAuthFeatureConfig> config, PlatformProfile platform,
                                 std::shared_ptr<AppClock> clock = AppClock::system(),
                                 QString publishChannel = appPublishChannel,
                                 qint64 timeoutMs = PlainApiClient::defaultTimeoutMs);

    QCoro::Task<std::optional<SettingsUpdateInfo>> checkForUpdate(QString currentVersion, QString languageCode) override;
    QCoro::Task<QList<SettingsReleaseNote>> fetchReleaseNotes(QString languageCode) override;
    bool isStoreDistributedDesktop() const override { return _isStoreDistributedDesktop; }
    bool isGooglePlayBuild() const { return _isGooglePlayBuild; }

    // A version's numbers: one leading "v" dropped, cut at "+" then at "-", split at "."; a
    // piece that is no integer counts 0.
    static QList<qint64> _parseVersionParts(const QString &version);
    // 1 when the first is greater, -1 when it is smaller, 0 when equal (missing pieces 0).
    static int _compareVersions(const QString &first, const QString &second);
    // The answer's link when it passes the platform's rules, else "".
    static QString _resolveDownloadUrl(const QString &downloadUrl, const PlatformProfile &platform, bool googlePlayBuild);
    // The "platform" query value.
    static QString _platformName(const PlatformProfile &platform);

private:
    QCoro::Task<Json> _getObject(ApiPath path);

    std::shared_ptr<UserAuthFeatureConfig> _config;
    PlatformProfile _platform;
    bool _isGooglePlayBuild = false;
    bool _isStoreDistributedDesktop = false;
    PlainApiClient _client;
};

} // namespace inkvale

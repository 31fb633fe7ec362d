/*
 * Asks the back end for the newest version and the release notes, and decides whether the running
 * build is older. The constructor settles from platform and channel whether this is a Google Play
 * build or a desktop build from a store; these two flags then steer the query, the download link
 * and whether a version check is made at all. Both requests go through one helper that turns a bad
 * status or a body that is no object into an exception, so its callers deal only with members. A
 * version is reported only when it compares greater than the current one.
 */
#include "features/settings/data/inkvale_settings_update_service.h"

#include "features/settings/data/settings_product_links.h"
#include "features/social_core/data/api_path.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "shared/data/iso_date_time.h"
#include "shared/domain/text_rules.h"

#include <QUrl>

namespace inkvale {

namespace {

constexpr QLatin1StringView invalidPayload{"Invalid version payload."};

// A text member trimmed; anything else, a missing member included, is "".
QString updateOptionalText(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return {};
    return TextRules::trim(json::toQString(found->get<std::string>()));
}

// Only "en" itself counts as English after trimming and lower-casing: " EN " gives "en", while
// "en-US", "fr" and an empty code give "zh".
QString updateLanguage(const QString &languageCode) {
    return TextRules::trim(languageCode).toLower() == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("zh");
}

// https, a host, no user information, no fragment, and a path ending in the suffix.
bool updateIsInstallerLink(const QString &link, const QString &suffix) {
    // Strict parsing makes a malformed link invalid, where the tolerant mode would try to repair
    // it.
    const QUrl url(link, QUrl::StrictMode);
    // Only the path is lower-cased, so the suffix must be passed in lower case. A query is no part
    // of the path: ".../Setup.EXE?x=1" passes for ".exe".
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() && url.userInfo().isEmpty() &&
           !url.hasFragment() && url.path().toLower().endsWith(suffix);
}


} // namespace

InkvaleSettingsUpdateService::InkvaleSettingsUpdateService(std::shared_ptr<UserAuthFeatureConfig> config,
                                                           PlatformProfile platform, std::shared_ptr<AppClock> clock,
                                                           QString publishChannel, qint64 timeoutMs)
    : _config(std::move(config)), _platform(platform), _client(std::move(clock), timeoutMs) {
    _isGooglePlayBuild = _platform.isAndroid && !_platform.isWeb &&
                         resolveAppPublishVariant(_platform, publishChannel) == AppPublishVariant::googlePlay;
    const QString channel = TextRules::trim(publishChannel).toLower();
    // Both conditions are needed: a store channel name on Linux or Android leaves the flag false,
    // and the update check runs as usual.
    _isStoreDistributedDesktop = !_platform.isWeb && (_platform.isWindows || _platform.isMacOS) &&
                                 (channel == QLatin1String("microsoft_store") || channel == QLatin1String("mac_app_store"));
}

QString InkvaleSettingsUpdateService::_platformName(const PlatformProfile &platform) {
    if (platform.isAndroid) return QStringLiteral("android");
    if (platform.isIOS) return QStringLiteral("ios");
    if (platform.isWindows) return QStringLiteral("windows");
    if (platform.isMacOS) return QStringLiteral("macos");
    if (platform.isLinux) return QStringLiteral("linux");
    return QStringLiteral("browser");
}

// "v1.4.0-beta+7" is cut to "1.4.0" and gives 1, 4, 0, so a pre-release compares equal to its
// final version. An empty text gives a single 0.
QList<qint64> InkvaleSettingsUpdateService::_parseVersionParts(const QString &version) {
    QString text = TextRules::trim(version);
    if (text.startsWith(QLatin1Char('v')) || text.startsWith(QLatin1Char('V'))) text.remove(0, 1);
    text = text.section(QLatin1Char('+'), 0, 0).section(QLatin1Char('-'), 0, 0);
    QList<qint64> parts;
    for (const QString &piece : text.split(QLatin1Char('.'))) {
        bool ok = false;
        const qint64 value = TextRules::trim(piece).toLongLong(&ok, 10);
        // A number too large for 64 bits fails to convert as well and counts 0.
        parts << (ok ? value : 0);
    }
    return parts;
}

// Pieces are compared as numbers from the left, so "1.10" is greater than "1.9", and "1.2" equals
// "1.2.0" because the missing piece reads as 0.
int InkvaleSettingsUpdateService::_compareVersions(const QString &first, const QString &second) {
    const QList<qint64> a = _parseVersionParts(first);
    const QList<qint64> b = _parseVersionParts(second);
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const qint64 left = i < a.size() ? a[i] : 0;
        const qint64 right = i < b.size() ? b[i] : 0;
        if (left != right) return left > right ? 1 : -1;
    }
    return 0;
}

QString InkvaleSettingsUpdateService::_resolveDownloadUrl(const QString &downloadUrl, const PlatformProfile &platform,
                                                          bool googlePlayBuild) {
    // Tested first, so on these two the server's link is handed on without any of the checks
    // below.
    if (platform.isWeb || platform.isIOS) return downloadUrl;
    // The server's link is ignored here; a Google Play build is sent to its store listing even
    // when the answer held no link.
    if (googlePlayBuild && platform.isAndroid) return SettingsProductLinks::googlePlayListing();
    if (platform.isWindows) return updateIsInstallerLink(downloadUrl, QStringLiteral(".exe")) ? downloadUrl : QString();
    if (platform.isMacOS) return updateIsInstallerLink(downloadUrl, QStringLiteral(".dmg")) ? downloadUrl : QString();
    if (platform.isLinux) return updateIsInstallerLink(downloadUrl, QStringLiteral(".appimage")) ? downloadUrl : QString();
    if (platform.isAndroid) {
        // Any https link with a host will do on Android: the suffix, user information and fragment
        // tests of the desktop links do not apply.
        const QUrl url(downloadUrl, QUrl::StrictMode);
        return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() ? downloadUrl : QString();
    }
    return downloadUrl;
}

QCoro::Task<Json> InkvaleSettingsUpdateService::_getObject(ApiPath path) {
    const QString base = _config ? _config->requireApiBaseUrl() : QString();
    const PlainApiClient::Answer answer = co_await _client.send(QByteArrayLiteral("GET"), path.resolve(base));
    if (answer.status < 200 || answer.status > 299) {
        // The trimmed body becomes the exception's text as it stands, whether it is JSON or not.
        throw SettingsUpdateException(TextRules::trim(QString::fromUtf8(answer.body)), answer.status);
    }
    const std::optional<Json> payload = json::tryParseBytes(answer.body);
    if (!payload || !payload->is_object()) throw SettingsUpdateException(invalidPayload);
    co_return *payload;
}

QCoro::Task<std::optional<SettingsUpdateInfo>> InkvaleSettingsUpdateService::checkForUpdate(QString currentVersion,
                                                                                            QString languageCode) {
    // Ends before any request: for these builds "no update" means that none was looked for.
    if (_isStoreDistributedDesktop) co_return std::nullopt;
    ApiPath path(QStringLiteral("/version"));
    path.query(QStringLiteral("app"), _isGooglePlayBuild ? QStringLiteral("googleplay") : QStringLiteral("default"))
        .query(QStringLiteral("platform"), _platformName(_platform))
        .query(QStringLiteral("lang"), updateLanguage(languageCode));
    const Json payload = co_await _getObject(std::move(path));
    const QString remote = updateOptionalText(payload, "version");
    // A version that is missing, blank or not text all read as "", so a numeric version member is
    // refused here too.
    if (remote.isEmpty()) throw SettingsUpdateException(QStringLiteral("Missing `version` in version payload."));
    if (_compareVersions(remote, currentVersion) <= 0) co_return std::nullopt;
    SettingsUpdateInfo info;
    info.version = remote;
    info.changelog = updateOptionalText(payload, "changelog");
    info.sha256 = updateOptionalText(payload, "sha256");
    // The link may come out empty when it fails the platform's rules; the update is still
    // reported, so callers must expect a version without a download.
    info.downloadUrl = _resolveDownloadUrl(updateOptionalText(payload, "downloadUrl"), _platform, _isGooglePlayBuild);
    co_return info;
}

QCoro::Task<QList<SettingsReleaseNote>> InkvaleSettingsUpdateService::fetchReleaseNotes(QString languageCode) {
    ApiPath path(QStringLiteral("/changelog"));
    path.query(QStringLiteral("app"), _isGooglePlayBuild ? QStringLiteral("googleplay") : QStringLiteral("default"))
        .query(QStringLiteral("lang"), updateLanguage(languageCode));
    const Json payload = co_await _getObject(std::move(path));
    QList<SettingsReleaseNote> notes;
    const auto records = payload.find("records");
    // A missing or mistyped list counts as no notes and raises no error, unlike a bad status.
    if (records == payload.end() || !records->is_array()) co_return notes;
    for (const Json &record : *records) {
        if (!record.is_object()) continue;
        SettingsReleaseNote note;
        note.version = updateOptionalText(record, "version");
        note.changelog = updateOptionalText(record, "changelog");
        // Version and text are both required, while the release date may be missing or unreadable
        // without dropping the note.
        if (note.version.isEmpty() || note.changelog.isEmpty()) continue;
        note.releasedAt = parseIsoDateTime(updateOptionalText(record, "releasedAt"));
        notes << note;
    }
    co_return notes;
}

} // namespace inkvale

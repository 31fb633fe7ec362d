/*
 * Decides which server address the clients use and which sign-in methods are offered. The
 * constructor normalizes both addresses once, so a refused one is stored as nothing and surfaces
 * later as an exception from requireApiBaseUrl. The method list starts from the application's
 * language and is then filtered by platform, the app id and the two availability flags. Those
 * flags, like the other public fields, are read at each call, so a change takes effect on the next
 * ask.
 */
#include "features/social_core/domain/user_auth_feature_config.h"

#include "app/platform/platform_profile.h"
#include "features/social_core/domain/social_api_exception.h"
#include "features/social_core/user_build_settings.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"

#include <QHostAddress>
#include <QUrl>

namespace inkvale {

QString userBackendEnvironmentName(UserBackendEnvironment environment) {
    return environment == UserBackendEnvironment::remoteDev ? QStringLiteral("remoteDev") : QStringLiteral("remoteProd");
}

UserAuthFeatureConfig::UserAuthFeatureConfig(UserBackendEnvironment environment, const UserBackendAddresses &addresses,
                                             const QLocale &platformLocale)
    : devApiBaseUrl(normalizeBaseUrl(addresses.devApiBaseUrl)), prodApiBaseUrl(normalizeBaseUrl(addresses.apiBaseUrl)),
      qqAppId(TextRules::trim(addresses.qqAppId)), environment(environment) {
    // The names follow the platform's language, not the interface's: Chinese, else English.
    const QString language = AppLanguage::languageCodeOf(platformLocale.name()) == QLatin1String("zh")
                                 ? QStringLiteral("zh")
                                 : QStringLiteral("en");
    anonymousDisplayName = appTextIn(language, MessageKeys::userGuestDisplayName);
    signedInDisplayNameFallback = appTextIn(language, MessageKeys::userSignedInDisplayNameFallback);
}

std::optional<QString> UserAuthFeatureConfig::apiBaseUrl() const {
    // This relies on the order of the enumerators: remoteDev is 0 and remoteProd is 1, so
    // reordering them would swap the servers.
    return static_cast<int>(environment) > 0 ? prodApiBaseUrl : devApiBaseUrl;
}

QString UserAuthFeatureConfig::requireApiBaseUrl() const {
    const auto url = apiBaseUrl();
    if (!url) throw SocialApiException::backendNotConfigured();
    return *url;
}

QList<UserLoginMethod> UserAuthFeatureConfig::loginMethods() const {
    using M = UserLoginMethod;
    if (AppLanguage::isChinese()) return {M::emailPassword, M::phoneOtp, M::qq, M::wechat, M::apple, M::huawei};
    return {M::emailPassword, M::google, M::apple};
}

QList<UserLoginMethod> UserAuthFeatureConfig::effectiveLoginMethods(UserLoginPlatform platform) const {
    QList<UserLoginMethod> methods;
    for (const UserLoginMethod method : loginMethods()) {
        // Filtering keeps the order of loginMethods. On a Chinese desktop build the six methods
        // shrink to e-mail, phone code and WeChat, because QQ needs a mobile platform, Apple needs
        // iOS or macOS, and Huawei needs Android.
        if (_isAvailable(method, platform)) methods << method;
    }
    return methods;
}

bool UserAuthFeatureConfig::_isAvailable(UserLoginMethod method, UserLoginPlatform platform) const {
    const bool mobile = platform == UserLoginPlatform::android || platform == UserLoginPlatform::ios;
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a new method; such a method would count as unavailable through the final return.
    switch (method) {
    case UserLoginMethod::emailPassword:
    case UserLoginMethod::phoneOtp:
    case UserLoginMethod::github:
    case UserLoginMethod::google:
    case UserLoginMethod::wechat:
        return true;
    case UserLoginMethod::qq: {
        bool ok = false;
        // The id must be a positive decimal number: an empty or non-numeric text leaves ok false,
        // and "0" parses but fails the id > 0 test, so either one hides QQ.
        const qint64 id = qqAppId.toLongLong(&ok, 10);
        return mobile && ok && id > 0;
    }
    case UserLoginMethod::apple:
        // An unset flag differs from false, so Apple is offered on macOS until the flag is
        // explicitly set to false; iOS does not consult it.
        return platform == UserLoginPlatform::ios ||
               (platform == UserLoginPlatform::macos && appleSignInEnabled != false);
    case UserLoginMethod::huawei:
        // Unset counts as available here too, so only an explicit false hides Huawei on Android.
        return platform == UserLoginPlatform::android && huaweiMobileServicesAvailable != false;
    }
    return false;
}

UserLoginPlatform UserAuthFeatureConfig::currentLoginPlatform() {
    const PlatformProfile profile = PlatformProfile::current();
    // The first matching flag wins, so a profile that sets isWeb is web whatever else it sets.
    if (profile.isWeb) return UserLoginPlatform::web;
    if (profile.isAndroid) return UserLoginPlatform::android;
    if (profile.isIOS) return UserLoginPlatform::ios;
    if (profile.isMacOS) return UserLoginPlatform::macos;
    return UserLoginPlatform::desktop;
}

std::optional<QString> UserAuthFeatureConfig::normalizeBaseUrl(const QString &text) {
    QString trimmed = TextRules::trim(text);
    while (trimmed.endsWith(QLatin1Char('/'))) trimmed.chop(1);
    if (trimmed.isEmpty()) return std::nullopt;
    // Strict mode rejects malformed text rather than repairing it, so a typing mistake does not
    // turn into a different address.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return std::nullopt;
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http")) {
        const QHostAddress host(url.host());
        if (!host.isEqual(QHostAddress::LocalHost) && !host.isEqual(QHostAddress::LocalHostIPv6)) return std::nullopt;
    } else if (scheme != QLatin1String("https")) {
        return std::nullopt;
    }
    // The trimmed text itself is returned, not a form rebuilt by QUrl: a value ending in "/api//"
    // comes back ending in "/api", ready for a path that starts with a slash.
    return trimmed;
}

QString backendEnvironmentBuildSetting() { return QStringLiteral(INKVALE_BACKEND_ENVIRONMENT); }

UserBackendEnvironment resolveBackendEnvironment(const QString &buildSetting) {
    const QString value = TextRules::trim(buildSetting).toLower();
    if (value == QLatin1String("dev") || value == QLatin1String("remotedev")) return UserBackendEnvironment::remoteDev;
    return UserBackendEnvironment::remoteProd;
}

UserBackendEnvironment resolveDefaultBackendEnvironment() {
    return resolveBackendEnvironment(backendEnvironmentBuildSetting());
}

QString apiBaseUrlOf(const UserAuthFeatureConfig &config) {
    const std::optional<QString> &url =
        config.environment == UserBackendEnvironment::remoteProd ? config.prodApiBaseUrl : config.devApiBaseUrl;
    return url.value_or(QString());
}

} // namespace inkvale

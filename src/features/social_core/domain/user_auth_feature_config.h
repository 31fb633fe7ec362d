#pragma once

#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

namespace inkvale {

// The back end in use. The API base URL in effect is the production one when the index is
// greater than 0, else the development one.
enum class UserBackendEnvironment { remoteDev, remoteProd };

// "remoteDev" or "remoteProd".
QString userBackendEnvironmentName(UserBackendEnvironment environment);

enum class UserLoginMethod { emailPassword, phoneOtp, wechat, google, github, apple, huawei, qq };
enum class UserLoginPlatform { android, ios, desktop, macos, web };

// The server addresses and ids of this installation, as configured (see UserBackendSettings).
struct UserBackendAddresses {
    QString apiBaseUrl;
    QString devApiBaseUrl;
    QString qqAppId;

    bool operator==(const UserBackendAddresses &) const = default;
};

// The one configuration of the account and back-end clients: which server they talk to and
// which sign-in methods are offered. Every client reads the base URL at each request.
class UserAuthFeatureConfig {
public:
    // `platformLocale` chooses the guest display texts: the system's language, not the
    // application's own choice.
    UserAuthFeatureConfig(UserBackendEnvironment environment, const UserBackendAddresses &addresses,
                          const QLocale &platformLocale = QLocale::system());

    // Normalised; nothing when the setting is blank or may not be used (see normalizeBaseUrl).
    std::optional<QString> devApiBaseUrl;
    std::optional<QString> prodApiBaseUrl;
    QString qqAppId;
    QString anonymousDisplayName;
    QString signedInDisplayNameFallback;
    UserBackendEnvironment environment;
    // Unset until the user module sets them.
    std::optional<bool> huaweiMobileServicesAvailable;
    std::optional<bool> appleSignInEnabled;

    // The base URL of the environment in effect; nothing when that server is not configured.
    // A missing address is never replaced by the other environment's.
    std::optional<QString> apiBaseUrl() const;
    bool isBackendConfigured() const { return apiBaseUrl().has_value(); }
    // The base URL in effect, or a SocialApiException "backend_not_configured": clients call
    // it before sending anything.
    QString requireApiBaseUrl() const;

    // By the application's language: Chinese offers e-mail, phone code, QQ, WeChat, Apple and
    // Huawei; other languages e-mail, Google and Apple.
    QList<UserLoginMethod> loginMethods() const;
    // The members of loginMethods available on the platform, in the same order.
    QList<UserLoginMethod> effectiveLoginMethods(UserLoginPlatform platform = currentLoginPlatform()) const;
    bool supportsEmailPassword() const { return loginMethods().contains(UserLoginMethod::emailPassword); }

    // `macos` on macOS; Linux and Windows builds are `desktop`.
    static UserLoginPlatform currentLoginPlatform();

    // A usable API base URL: trimmed, https (plain http only to 127.0.0.1 or ::1), with a
    // host and without user information, query or fragment; the trailing run of "/" removed
    // and the path kept. Nothing for anything else, blank text included.
    static std::optional<QString> normalizeBaseUrl(const QString &text);

private:
    bool _isAvailable(UserLoginMethod method, UserLoginPlatform platform) const;
};

// The back end a build setting selects: trimmed and lower-cased "dev" or "remotedev" is the
// development one; every other value, the empty text included, is production.
UserBackendEnvironment resolveBackendEnvironment(const QString &buildSetting);
// The build's default (the CMake setting INKVALE_BACKEND_ENVIRONMENT, empty unless given).
UserBackendEnvironment resolveDefaultBackendEnvironment();
QString backendEnvironmentBuildSetting();
// The rule of the invite and notification adapters: the production API base URL in the
// production environment, else the development one; empty when that one is not configured.
QString apiBaseUrlOf(const UserAuthFeatureConfig &config);

} // namespace inkvale

#pragma once

#include "app/platform/platform_profile.h"
#include "app/shell/app_url_launcher.h"
#include "fake_back_end.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/social_core/domain/user_auth_feature_config.h"

#include <QLocale>
#include <QStringList>

#include <memory>

namespace inkvale::test {

// A launcher that records what it was asked to open ("inApp <url>", "external <url>") and
// answers as the test says; the in-app view is refused as on this desktop.
class RecordingLauncher final : public AppUrlLauncher {
public:
    QCoro::Task<bool> launchExternal(QString url) override {
        calls << QStringLiteral("external ") + url;
        co_return externalOpens;
    }
    QCoro::Task<bool> launchInAppBrowserView(QString url) override {
        calls << QStringLiteral("inApp ") + url;
        co_return inAppOpens;
    }
    bool inAppOpens = false;
    bool externalOpens = true;
    QStringList calls;
};

// A session the test signs in and out; the token is a real one of the fake back end.
class FeedbackSession final : public UserSessionController {
public:
    UserSessionState state() const override { return current; }
    bool startBackgroundRestore() override { return false; }
    void applyTokenRefresh(const QString &, const Json &) override {}
    QCoro::Task<> expireSession() override { co_return; }

    void signIn(const QString &jwt, const QString &email = QStringLiteral("writer@example.org")) {
        UserIdentity identity;
        identity.kind = UserIdentityKind::authenticated;
        identity.id = QStringLiteral("u-writer");
        identity.displayName = QStringLiteral("Writer");
        if (!email.isEmpty()) identity.email = email;
        current = {UserSessionStatus::authenticated, identity, jwt, std::nullopt};
        emit stateChanged();
    }
    void signOut() {
        current = {UserSessionStatus::anonymous, std::nullopt, std::nullopt, std::nullopt};
        emit stateChanged();
    }

    UserSessionState current{UserSessionStatus::anonymous, std::nullopt, std::nullopt, std::nullopt};
};

// The server configuration of the fake back end.
inline std::shared_ptr<UserAuthFeatureConfig> fakeBackEndConfig(FakeBackEnd &backEnd) {
    UserBackendAddresses addresses;
    addresses.apiBaseUrl = backEnd.baseUrl();
    addresses.devApiBaseUrl = backEnd.baseUrl();
    return std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, addresses, QLocale(QLocale::English));
}

inline PlatformProfile settingsPlatform(const QString &name) {
    PlatformProfile profile;
    profile.isLinux = name == QLatin1String("linux");
    profile.isWindows = name == QLatin1String("windows");
    profile.isMacOS = name == QLatin1String("macos");
    profile.isAndroid = name == QLatin1String("android");
    profile.isIOS = name == QLatin1String("ios");
    profile.isWeb = name == QLatin1String("web");
    return profile;
}

} // namespace inkvale::test

#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"
#include "features/social_core/domain/social_api_exception.h"
#include "features/user/data/user_backend_environment_store.h"
#include "features/user/data/user_backend_settings.h"
#include "features/social_core/user_build_settings.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

TEST(UserAuthFeatureConfigTest, BaseUrlsAreAcceptedNormalisedOrRefused) {
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        {QStringLiteral(" https://api.example.org/api/inkvale "), QStringLiteral("https://api.example.org/api/inkvale")},
        {QStringLiteral("https://api.example.org/api/inkvale///"), QStringLiteral("https://api.example.org/api/inkvale")},
        {QStringLiteral("HTTPS://api.example.org:8443/"), QStringLiteral("HTTPS://api.example.org:8443")},
        {QStringLiteral("http://127.0.0.1:8080/api/inkvale/"), QStringLiteral("http://127.0.0.1:8080/api/inkvale")},
        {QStringLiteral("http://[::1]:9000/api"), QStringLiteral("http://[::1]:9000/api")},
        {QStringLiteral("http://example.org/api"), std::nullopt},
        {QStringLiteral("http://localhost:8080/api"), std::nullopt},
        {QStringLiteral("http://127.0.0.1.example.org/api"), std::nullopt},
        {QStringLiteral("https://user:secret@api.example.org/api"), std::nullopt},
        {QStringLiteral("https://api.example.org/api?key=1"), std::nullopt},
        {QStringLiteral("https://api.example.org/api#top"), std::nullopt},
        {QStringLiteral("ftp://api.example.org/api"), std::nullopt},
        {QStringLiteral("api.example.org/api"), std::nullopt},
        {QStringLiteral("https:///api"), std::nullopt},
        {QStringLiteral("https://"), std::nullopt},
        {QStringLiteral("https://bad host/api"), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(UserAuthFeatureConfig::normalizeBaseUrl(text), expected);
    }
}

TEST(UserAuthFeatureConfigTest, EachEnvironmentUsesOnlyItsOwnAddress) {
    const UserBackendAddresses both{QStringLiteral("https://prod.example.org/api/inkvale/"),
                                    QStringLiteral("https://dev.example.org/api/inkvale")};
    UserAuthFeatureConfig config(UserBackendEnvironment::remoteProd, both);
    EXPECT_EQ(config.apiBaseUrl(), QStringLiteral("https://prod.example.org/api/inkvale"));
    config.environment = UserBackendEnvironment::remoteDev;
    EXPECT_EQ(config.requireApiBaseUrl(), QStringLiteral("https://dev.example.org/api/inkvale"));

    // A blank or refused production address is never replaced by the development one.
    for (const QString &prod : {QString(), QStringLiteral("http://prod.example.org/api")}) {
        UserAuthFeatureConfig onlyDev(UserBackendEnvironment::remoteProd, {prod, QStringLiteral("https://dev.example.org/api")});
        EXPECT_FALSE(onlyDev.isBackendConfigured());
        try {
            onlyDev.requireApiBaseUrl();
            FAIL() << "no error";
        } catch (const SocialApiException &error) {
            EXPECT_EQ(error.clientCode(), QStringLiteral("backend_not_configured"));
            EXPECT_EQ(error.code(), QStringLiteral("backend_not_configured"));
            EXPECT_EQ(error.statusCode(), std::nullopt);
        }
    }
    UserAuthFeatureConfig onlyProd(UserBackendEnvironment::remoteDev, {QStringLiteral("https://prod.example.org/api"), {}});
    EXPECT_EQ(onlyProd.apiBaseUrl(), std::nullopt);
}

TEST(UserAuthFeatureConfigTest, BuildSettingSelectsTheEnvironment) {
    const std::vector<std::pair<QString, UserBackendEnvironment>> cases = {
        {QStringLiteral(" DEV "), UserBackendEnvironment::remoteDev},
        {QStringLiteral("remoteDev"), UserBackendEnvironment::remoteDev},
        {QStringLiteral("prod"), UserBackendEnvironment::remoteProd},
        {QStringLiteral("remoteprod"), UserBackendEnvironment::remoteProd},
        {QStringLiteral("staging"), UserBackendEnvironment::remoteProd},
        {QStringLiteral("development"), UserBackendEnvironment::remoteProd},
        {QString(), UserBackendEnvironment::remoteProd},
    };
    for (const auto &[setting, expected] : cases) {
        SCOPED_TRACE(setting.toStdString());
        EXPECT_EQ(resolveBackendEnvironment(setting), expected);
    }
    // A build that leaves the setting out talks to production.
    EXPECT_EQ(backendEnvironmentBuildSetting(), QStringLiteral(INKVALE_BACKEND_ENVIRONMENT));
    if (backendEnvironmentBuildSetting().isEmpty()) {
        EXPECT_EQ(resolveDefaultBackendEnvironment(), UserBackendEnvironment::remoteProd);
    }
}

TEST(UserAuthFeatureConfigTest, LoginMethodsByLanguageAndPlatform) {
    using M = UserLoginMethod;
    using P = UserLoginPlatform;
    struct Case {
        const char *language;
        P platform;
        std::optional<bool> apple;
        QString qqAppId;
        QList<M> methods;
    };
    const std::vector<Case> cases = {
        {"zh_CN", P::desktop, std::nullopt, QStringLiteral("101"), {M::emailPassword, M::phoneOtp, M::wechat}},
        {"en_US", P::desktop, std::nullopt, QString(), {M::emailPassword, M::google}},
        {"zh_CN", P::macos, false, QString(), {M::emailPassword, M::phoneOtp, M::wechat}},
        {"en_US", P::macos, false, QString(), {M::emailPassword, M::google}},
        {"en_US", P::macos, std::nullopt, QString(), {M::emailPassword, M::google, M::apple}},
        {"zh_CN", P::ios, false, QStringLiteral("101"), {M::emailPassword, M::phoneOtp, M::qq, M::wechat, M::apple}},
        {"zh_CN", P::android, std::nullopt, QStringLiteral(" 101 "), {M::emailPassword, M::phoneOtp, M::qq, M::wechat, M::huawei}},
        {"zh_CN", P::android, std::nullopt, QStringLiteral("0"), {M::emailPassword, M::phoneOtp, M::wechat, M::huawei}},
        {"zh_CN", P::ios, std::nullopt, QStringLiteral("qq-app"), {M::emailPassword, M::phoneOtp, M::wechat, M::apple}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " platform " + std::to_string(int(c.platform)));
        AppLanguage::setOverride(QLocale(QString::fromLatin1(c.language)));
        UserAuthFeatureConfig config(UserBackendEnvironment::remoteProd, {{}, {}, c.qqAppId});
        config.appleSignInEnabled = c.apple;
        EXPECT_EQ(config.effectiveLoginMethods(c.platform), c.methods);
        EXPECT_TRUE(config.supportsEmailPassword());
    }
    AppLanguage::setOverride(std::nullopt);
    UserAuthFeatureConfig config(UserBackendEnvironment::remoteProd, {});
    config.huaweiMobileServicesAvailable = false;
    EXPECT_FALSE(config.effectiveLoginMethods(P::android).contains(M::huawei));
#if defined(Q_OS_LINUX)
    EXPECT_EQ(UserAuthFeatureConfig::currentLoginPlatform(), P::desktop);
#endif
}

// Read from the other language's table under an English interface, and from the bundled
// tables before any interface language is installed.
TEST(UserAuthFeatureConfigTest, GuestTextsFollowThePlatformLocaleNotTheAppLanguage) {
    {
        const test::LocaleScope english(QStringLiteral("en"));
        const UserAuthFeatureConfig chinese(UserBackendEnvironment::remoteProd, {}, QLocale(QStringLiteral("zh_TW")));
        EXPECT_EQ(chinese.anonymousDisplayName, QStringLiteral("匿名"));
        EXPECT_EQ(chinese.signedInDisplayNameFallback, QStringLiteral("已登录用户"));
    }
    AppLanguage::setOverride(QLocale(QStringLiteral("zh")));
    for (const char *platform : {"en_GB", "fr_FR"}) {
        const UserAuthFeatureConfig other(UserBackendEnvironment::remoteProd, {}, QLocale(QString::fromLatin1(platform)));
        EXPECT_EQ(other.anonymousDisplayName, QStringLiteral("anonymous")) << platform;
        EXPECT_EQ(other.signedInDisplayNameFallback, QStringLiteral("signed-in user")) << platform;
    }
    AppLanguage::setOverride(std::nullopt);
}

TEST(UserBackendSettingsTest, EnvironmentBeatsTheFileAndMissingMeansNotConfigured) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("backend.ini"));
    test::writeFile(file, "[api]\nbase_url=https://file.example.org/api/inkvale/\ndev_base_url=http://127.0.0.1:8080/api/inkvale\n"
                          "[qq]\napp_id=77\n");
    QProcessEnvironment environment;
    EXPECT_EQ(UserBackendSettings::fromSources(environment, file),
              (UserBackendAddresses{QStringLiteral("https://file.example.org/api/inkvale/"),
                                    QStringLiteral("http://127.0.0.1:8080/api/inkvale"), QStringLiteral("77")}));
    environment.insert(QStringLiteral("INKVALE_API_BASE_URL"), QStringLiteral(" https://env.example.org/api "));
    environment.insert(QStringLiteral("INKVALE_DEV_API_BASE_URL"), QStringLiteral("  "));
    EXPECT_EQ(UserBackendSettings::fromSources(environment, file),
              (UserBackendAddresses{QStringLiteral("https://env.example.org/api"),
                                    QStringLiteral("http://127.0.0.1:8080/api/inkvale"), QStringLiteral("77")}));
    EXPECT_EQ(UserBackendSettings::fromSources(QProcessEnvironment(), dir.filePath(QStringLiteral("none.ini"))),
              UserBackendAddresses{});

    // The application's own load reads the configuration folder of the data root.
    test::TempDataRoot root;
    test::writeFile(root.file(QStringLiteral("config/backend.ini")), "[api]\nbase_url=https://root.example.org/api\n");
    if (qEnvironmentVariableIsEmpty("INKVALE_API_BASE_URL")) {
        EXPECT_EQ(buildDefaultUserAuthFeatureConfig()->apiBaseUrl(), QStringLiteral("https://root.example.org/api"));
    }
}

TEST(UserBackendEnvironmentStoreTest, RestoreAlwaysSettlesOnTheBuildDefault) {
    test::TempDataRoot root;
    auto config = std::make_shared<UserAuthFeatureConfig>(
        UserBackendEnvironment::remoteDev,
        UserBackendAddresses{QString(), QStringLiteral("https://dev.example.org/api/inkvale")});
    UserBackendEnvironmentStore store(config, UserBackendEnvironment::remoteProd);
    EXPECT_EQ(store.currentSnapshot().apiBaseUrl, QStringLiteral("https://dev.example.org/api/inkvale"));
    const UserBackendEnvironmentSnapshot restored = blockingWait(store.restore());
    // The development server is never reached from a production build, even as a fallback.
    EXPECT_EQ(restored, (UserBackendEnvironmentSnapshot{UserBackendEnvironment::remoteProd, std::nullopt}));
    EXPECT_EQ(config->environment, UserBackendEnvironment::remoteProd);
    EXPECT_EQ(store.currentSnapshot(), restored);

    UserBackendEnvironmentStore devBuild(config, UserBackendEnvironment::remoteDev);
    EXPECT_EQ(blockingWait(devBuild.restore()).apiBaseUrl, QStringLiteral("https://dev.example.org/api/inkvale"));
}

} // namespace

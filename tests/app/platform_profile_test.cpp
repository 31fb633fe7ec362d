/*
 * Pins the answers of PlatformProfile and AppLanguage for given widths, flags and locales. The
 * language override is static state shared by the process, so the tests that set it end by
 * clearing it. The profile of the running system is expected to be Linux, which ties the suite to
 * a Linux host.
 */
#include "app/platform/platform_profile.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace inkvale;

TEST(PlatformProfileTest, FormFactorByWidth) {
    // Both limits are tested from either side. NaN makes each ordering comparison false, so the
    // outcome depends on how the limits are compared: "width < 760" would not catch it.
    const std::vector<std::pair<double, PlatformFormFactor>> cases = {
        {759, PlatformFormFactor::mobile},   {760, PlatformFormFactor::tablet},
        {1099, PlatformFormFactor::tablet},  {1100, PlatformFormFactor::desktop},
        {NAN, PlatformFormFactor::mobile},
    };
    for (const auto &[width, expected] : cases) {
        EXPECT_EQ(PlatformProfile::formFactorForWidth(width), expected) << width;
    }
}

TEST(PlatformProfileTest, LinuxIsADesktopPlatformWithWorkspaceFolders) {
    const auto profile = PlatformProfile::current();
    EXPECT_TRUE(profile.isLinux);
    EXPECT_TRUE(profile.isDesktopPlatform());
    EXPECT_TRUE(profile.supportsWorkspaceDirectory());
    // The copy keeps isLinux set, so the web flag has to win over it.
    PlatformProfile web = profile;
    web.isWeb = true;
    EXPECT_FALSE(web.isDesktopPlatform());
}

TEST(AppLanguageTest, IsChinese) {
    const std::vector<std::pair<QLocale, bool>> cases = {
        {QLocale(QStringLiteral("zh")), true},
        {QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan), true},
        {QLocale(QStringLiteral("en")), false},
    };
    for (const auto &[locale, expected] : cases) {
        AppLanguage::setOverride(locale);
        EXPECT_EQ(AppLanguage::isChinese(), expected) << locale.name().toStdString();
    }
    AppLanguage::setOverride(std::nullopt);
    // "IW" is the old code for Hebrew, here also in the wrong case.
    EXPECT_EQ(AppLanguage::canonicalLanguageCode(QStringLiteral("IW")), QStringLiteral("he"));
}

TEST(AppLanguageTest, LanguageCodeOfALocaleName) {
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("zh_Hant_TW"), QStringLiteral("zh")}, {QStringLiteral("zh-Hant-TW"), QStringLiteral("zh")},
        {QStringLiteral("iw_IL"), QStringLiteral("he")},      {QStringLiteral("EN"), QStringLiteral("en")},
        {QString(), QString()},
    };
    for (const auto &[name, expected] : cases) {
        EXPECT_EQ(AppLanguage::languageCodeOf(name), expected) << name.toStdString();
    }
    AppLanguage::setOverride(QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan));
    EXPECT_EQ(AppLanguage::currentLanguageCode(), QStringLiteral("zh"));
    AppLanguage::setOverride(std::nullopt);
}

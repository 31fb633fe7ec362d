#pragma once

#include <QString>

namespace inkvale {

// Where the application's pages live outside it: the store listings, the support address
// and the product pages. These are this build's settings; the paths and query keys that the
// links are made of are fixed by the screens that open them.
struct SettingsProductLinks {
    // The package name of the Android application, its store listings' "{pkg}".
    static inline const QString androidPackageName = QStringLiteral("com.quorle.penmoor");
    static inline const QString iosAppStoreId = QStringLiteral("6745120381");
    static inline const QString macAppStoreId = QStringLiteral("6745120395");
    static inline const QString microsoftStoreId = QStringLiteral("9NQK4VLW2MZT");

    static inline const QString appStoreHost = QStringLiteral("apps.apple.com");
    static inline const QString microsoftStoreHost = QStringLiteral("apps.microsoft.com");
    static inline const QString googlePlayHost = QStringLiteral("play.google.com");

    static inline const QString supportEmail = QStringLiteral("support@inkvale.app");
    // The maker's script-writing tool, in English and in Chinese.
    static inline const QString scriptToolPageEn = QStringLiteral("https://inkvale.app/script/en/");
    static inline const QString scriptToolPageZh = QStringLiteral("https://inkvale.app/script/");

    // "https://<website host>/": the product website's home page.
    static QString websiteHome();
    // The website's page at that absolute path ("/terms.html").
    static QString websitePage(const QString &path);
    // The Google Play web listing of the Android package.
    static QString googlePlayListing();
};

} // namespace inkvale

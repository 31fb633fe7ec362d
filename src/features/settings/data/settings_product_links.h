#pragma once

#include <QString>

namespace inkvale {

// Where the application's pages live outside it: the store listings, the support address
// and the product pages. These are this build's settings; the paths and query keys that the
// links are made of are fixed by the screens that open them.
struct SettingsProductLinks {
    // The package name of the Android application, its store listings' "{pkg}".
    static constexpr QLatin1StringView androidPackageName{"com.quorle.penmoor"};
    static constexpr QLatin1StringView iosAppStoreId{"6745120381"};
    static constexpr QLatin1StringView macAppStoreId{"6745120395"};
    static constexpr QLatin1StringView microsoftStoreId{"9NQK4VLW2MZT"};

    static constexpr QLatin1StringView appStoreHost{"apps.apple.com"};
    static constexpr QLatin1StringView microsoftStoreHost{"apps.microsoft.com"};
    static constexpr QLatin1StringView googlePlayHost{"play.google.com"};

    static constexpr QLatin1StringView supportEmail{"support@inkvale.app"};
    // The maker's script-writing tool, in English and in Chinese.
    static constexpr QLatin1StringView scriptToolPageEn{"https://inkvale.app/script/en/"};
    static constexpr QLatin1StringView scriptToolPageZh{"https://inkvale.app/script/"};

    // "https://<website host>/": the product website's home page.
    static QString websiteHome();
    // The website's page at that absolute path ("/terms.html").
    static QString websitePage(const QString &path);
    // The Google Play web listing of the Android package.
    static QString googlePlayListing();
};

} // namespace inkvale

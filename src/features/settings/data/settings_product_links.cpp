/*
 * Builds https links to the product website and to the Google Play listing from fixed hosts and
 * the package name.
 */
#include "features/settings/data/settings_product_links.h"

#include "app/shell/app_deep_link_resolver.h"

#include <QUrl>
#include <QUrlQuery>

namespace inkvale {

QString SettingsProductLinks::websiteHome() { return websitePage(QStringLiteral("/")); }

// The path is appended as it stands, so it must begin with "/" and already be encoded.
QString SettingsProductLinks::websitePage(const QString &path) {
    return QStringLiteral("https://") + AppDeepLinkResolver::defaultWebsiteHost() + path;
}

QString SettingsProductLinks::googlePlayListing() {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(googlePlayHost);
    url.setPath(QStringLiteral("/store/apps/details"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("id"), androidPackageName);
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

} // namespace inkvale

/*
 * Chooses link templates from the package name of the store that installed the application, then
 * fills in the application's own package name. fromInstallerStore() yields a channel whose links
 * still contain the {pkg} placeholder; resolveSchemes() and resolveWebUrl() replace it in copies,
 * so one channel can be resolved repeatedly.
 */
#include "features/settings/data/app_store_channel.h"

#include "features/settings/data/settings_product_links.h"
#include "shared/domain/text_rules.h"


namespace inkvale {

namespace {

constexpr QLatin1StringView storePackage{"{pkg}"};
constexpr QLatin1StringView genericMarket{"market://details?id={pkg}"};

QString googlePlayTemplate() {
    return QStringLiteral("https://") + SettingsProductLinks::googlePlayHost + QStringLiteral("/store/apps/details?id={pkg}");
}

} // namespace

// The name is trimmed and lower-cased before the exact comparison. An absent or unlisted installer
// gives the id "unknown" with the generic market link alone.
AppStoreChannel AppStoreChannel::fromInstallerStore(const std::optional<QString> &installerStore) {
    const QString installer = TextRules::trim(installerStore.value_or(QString())).toLower();
    struct Row {
        const char *installer;
        const char *id;
        const char *deepLink;
    };
    // Stores whose own link comes before the generic market link.
    static const QList<Row> rows = {
        {"com.huawei.appmarket", "huawei", "appmarket://details?id={pkg}"},
        {"com.hihonor.appmarket", "honor", nullptr},
        {"com.xiaomi.market", "xiaomi", "mimarket://details?id={pkg}"},
        {"com.heytap.market", "oppo", "oaps://mk/detail?pkg={pkg}"},
        {"com.oppo.market", "oppo", "oaps://mk/detail?pkg={pkg}"},
        {"com.bbk.appstore", "vivo", "vivomarket://details?id={pkg}"},
        {"com.tencent.android.qqdownloader", "tencent", "tmast://appdetails?pname={pkg}"},
        {"com.lenovo.leos.appstore", "lenovo", nullptr},
        {"com.lenovo.appstore", "lenovo", nullptr},
        {"com.sec.android.app.samsungapps", "samsung", "samsungapps://ProductDetail/{pkg}"},
    };
    // Handled apart from the table because it is the one installer that also gets a web address.
    if (installer == QLatin1String("com.android.vending")) {
        return {QStringLiteral("google_play"), {genericMarket}, googlePlayTemplate()};
    }
    for (const Row &row : rows) {
        if (installer != QLatin1String(row.installer)) continue;
        QStringList schemes;
        // A null entry marks a store without a link of its own; its channel keeps its id but
        // offers only the generic link.
        if (row.deepLink) schemes << QString::fromLatin1(row.deepLink);
        schemes << genericMarket;
        return {QString::fromLatin1(row.id), schemes, std::nullopt};
    }
    return {QStringLiteral("unknown"), {genericMarket}, std::nullopt};
}

QStringList AppStoreChannel::resolveSchemes(const QString &packageName) const {
    QStringList links;
    for (QString link : schemes) {
        link.replace(storePackage, packageName);
        // Compared after the replacement, so templates that end up as the same link are listed
        // once, at their first position.
        if (!links.contains(link)) links << link;
    }
    return links;
}

std::optional<QString> AppStoreChannel::resolveWebUrl(const QString &packageName) const {
    // No template, or an empty one, means there is no web page to offer.
    if (!webUrl || webUrl->isEmpty()) return std::nullopt;
    return QString(*webUrl).replace(storePackage, packageName);
}

} // namespace inkvale

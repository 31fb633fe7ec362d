#pragma once

#include "l10n/localization_runtime.h"

#include <QHash>
#include <QString>

namespace inkvale {

namespace detail {

// The named templates of the catalogue, by their stored name.
inline const QHash<QString, QString> &coverTemplateTitleKeys() {
    static const QHash<QString, QString> keys = {
        {QStringLiteral("极简文艺"), QStringLiteral("coverTemplateTitleMinimal")},
        {QStringLiteral("都市轻甜"), QStringLiteral("coverTemplateTitleUrbanSweet")},
        {QStringLiteral("玄门孤月"), QStringLiteral("coverTemplateTitleMysticMoon")},
        {QStringLiteral("冷案档案"), QStringLiteral("coverTemplateTitleColdCase")},
        {QStringLiteral("深空坐标"), QStringLiteral("coverTemplateTitleDeepSpace")},
        {QStringLiteral("热血轻小说"), QStringLiteral("coverTemplateTitleShonen")},
        {QStringLiteral("历史书卷"), QStringLiteral("coverTemplateTitleHistorical")},
        {QStringLiteral("黑曜裂隙"), QStringLiteral("coverTemplateTitleObsidianRift")},
        {QStringLiteral("雨后河岸"), QStringLiteral("coverTemplateTitleRiverside")},
        {QStringLiteral("玻璃花园"), QStringLiteral("coverTemplateTitleGlassGarden")},
        {QStringLiteral("冷峻剑主"), QStringLiteral("coverTemplateTitleColdBlade")},
        {QStringLiteral("月下妖姬"), QStringLiteral("coverTemplateTitleMoonlitMuse")},
        {QStringLiteral("通用极简·深"), QStringLiteral("coverTemplateTitleMinimalDark")},
        {QStringLiteral("通用极简·浅"), QStringLiteral("coverTemplateTitleMinimalLight")},
    };
    return keys;
}

} // namespace detail

// A novel template's title as the interface shows it: the named templates through the message
// catalogue ("图片·" names as the catalogue's image title of the rest); any other name as stored.
inline QString coverTemplateTitle(const QString &name) {
    static const QString picturePrefix = QStringLiteral("图片·");
    const QHash<QString, QString> &keys = detail::coverTemplateTitleKeys();
    const auto titleOf = [&keys](const QString &stored) {
        const auto key = keys.constFind(stored);
        return key == keys.constEnd() ? stored : appText(*key);
    };
    if (name.startsWith(picturePrefix)) {
        return appText(QStringLiteral("coverTemplateImageTitle"),
                       {{QStringLiteral("title"), titleOf(name.mid(picturePrefix.size()))}});
    }
    return titleOf(name);
}

} // namespace inkvale

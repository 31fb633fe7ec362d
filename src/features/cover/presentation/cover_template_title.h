#pragma once

#include "app/platform/platform_profile.h"

#include <QHash>
#include <QString>

namespace inkvale {

namespace detail {

inline const QHash<QString, QString> &coverTemplateEnglishTitles() {
    static const QHash<QString, QString> titles = {
        {QStringLiteral("极简文艺"), QStringLiteral("Minimal")},
        {QStringLiteral("都市轻甜"), QStringLiteral("Urban Sweet")},
        {QStringLiteral("玄门孤月"), QStringLiteral("Mystic Moon")},
        {QStringLiteral("冷案档案"), QStringLiteral("Cold Case")},
        {QStringLiteral("深空坐标"), QStringLiteral("Deep Space")},
        {QStringLiteral("热血轻小说"), QStringLiteral("Shonen")},
        {QStringLiteral("历史书卷"), QStringLiteral("Historical")},
        {QStringLiteral("黑曜裂隙"), QStringLiteral("Obsidian Rift")},
        {QStringLiteral("雨后河岸"), QStringLiteral("Riverside")},
        {QStringLiteral("玻璃花园"), QStringLiteral("Glass Garden")},
        {QStringLiteral("冷峻剑主"), QStringLiteral("Cold Blade")},
        {QStringLiteral("月下妖姬"), QStringLiteral("Moonlit Muse")},
        {QStringLiteral("通用极简·深"), QStringLiteral("Minimal · Dark")},
        {QStringLiteral("通用极简·浅"), QStringLiteral("Minimal · Light")},
    };
    return titles;
}

} // namespace detail

// A novel template's title as the interface shows it, for a language code: in English the
// named templates take their English titles ("图片·" names as "Image · " and the rest's
// title); in any other language, and for a name without a title, the name itself.
inline QString coverTemplateTitle(const QString &name, const QString &languageCode) {
    if (languageCode != QLatin1String("en")) return name;
    static const QString picturePrefix = QStringLiteral("图片·");
    const QHash<QString, QString> &titles = detail::coverTemplateEnglishTitles();
    if (name.startsWith(picturePrefix)) {
        const QString rest = name.mid(picturePrefix.size());
        return QStringLiteral("Image · ") + titles.value(rest, rest);
    }
    return titles.value(name, name);
}

// The same in the interface language.
inline QString coverTemplateTitle(const QString &name) {
    return coverTemplateTitle(name, AppLanguage::currentLanguageCode());
}

} // namespace inkvale

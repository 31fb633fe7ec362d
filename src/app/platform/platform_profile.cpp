/*
 * Answers which system the program was built for, which layout size a widget gets and which
 * language is in use. Layout size comes from a width: that of the nearest marked dialog around the
 * widget, else that of its window. The language comes from one shared override, or from the system
 * locale while none is set, and is reduced to a lower-case code before it is compared.
 */
#include "app/platform/platform_profile.h"

#include "app/desktop/desktop_utility_panel.h"

#include <QHash>
#include <QWidget>

#include <cmath>

namespace inkvale {

PlatformProfile PlatformProfile::current() {
    PlatformProfile profile;
#if defined(Q_OS_MACOS)
    profile.isMacOS = true;
#elif defined(Q_OS_WIN)
    profile.isWindows = true;
#elif defined(Q_OS_ANDROID)
    // Must come before the Linux test, because Qt defines Q_OS_LINUX on Android too.
    profile.isAndroid = true;
#elif defined(Q_OS_IOS)
    profile.isIOS = true;
#elif defined(Q_OS_LINUX)
    profile.isLinux = true;
#endif
    return profile;
}

bool PlatformProfile::isDesktopSurfaceOf(const QWidget *) { return current().isDesktopPlatform(); }

PlatformFormFactor PlatformProfile::formFactorForWidth(double width) {
    // NaN compares false with both limits and would end as mobile anyway; this states it outright.
    if (std::isnan(width)) {
        return PlatformFormFactor::mobile;
    }
    // The limits are inclusive: 1100 is desktop, 1099.5 and 760 are tablet, 759 is mobile.
    if (width >= 1100) {
        return PlatformFormFactor::desktop;
    }
    if (width >= 760) {
        return PlatformFormFactor::tablet;
    }
    return PlatformFormFactor::mobile;
}

PlatformFormFactor PlatformProfile::formFactorOf(const QWidget *context) {
    if (!context) {
        return PlatformFormFactor::mobile;
    }
    // A page inside a desktop utility dialog lays itself out for the dialog, not the window.
    for (const QWidget *widget = context; widget; widget = widget->parentWidget()) {
        // The walk starts at the widget itself and the nearest marked one wins: an 800 wide dialog
        // in a 1400 wide window gives tablet.
        if (DesktopUtilityDialogScope::isMarked(widget)) return formFactorForWidth(widget->width());
    }
    return formFactorForWidth(context->window()->width());
}

namespace {
std::optional<QLocale> &languageOverride() {
    static std::optional<QLocale> value;
    return value;
}
} // namespace

void AppLanguage::setOverride(std::optional<QLocale> locale) { languageOverride() = std::move(locale); }

QLocale AppLanguage::current() { return languageOverride().value_or(QLocale::system()); }

QString AppLanguage::canonicalLanguageCode(const QString &language) {
    // The deprecated language subtags with a preferred value that can still reach us.
    static const QHash<QString, QString> replacements = {
        {QStringLiteral("iw"), QStringLiteral("he")}, {QStringLiteral("in"), QStringLiteral("id")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},
    };
    const QString lower = language.toLower();
    // A code without a replacement comes back lower-cased: "IW" gives "he", "EN" gives "en".
    return replacements.value(lower, lower);
}

QString AppLanguage::languageCodeOf(const QString &localeName) {
    // Cut at the first underscore, then at the first hyphen, so either separator works: "iw-IL"
    // becomes "iw", then "he".
    return canonicalLanguageCode(localeName.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0));
}

QString AppLanguage::currentLanguageCode() { return languageCodeOf(current().name()); }

bool AppLanguage::isChinese() { return currentLanguageCode() == QLatin1String("zh"); }

} // namespace inkvale

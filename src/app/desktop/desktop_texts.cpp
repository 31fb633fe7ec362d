/*
 * Cuts the current locale name at its first underscore and compares the canonical language code
 * with English.
 */
#include "app/desktop/desktop_texts.h"

#include "app/platform/platform_profile.h"

#include <QLocale>

namespace inkvale {

bool desktopUsesEnglish() {
    const QString language = AppLanguage::current().name().section(QLatin1Char('_'), 0, 0);
    return AppLanguage::canonicalLanguageCode(language) == QLatin1String("en");
}

} // namespace inkvale

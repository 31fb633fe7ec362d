#include "shared/presentation/library_language.h"

#include "app/platform/platform_profile.h"
#include "l10n/localization_runtime.h"

namespace inkvale {

QString libraryLanguageCode() {
    // The catalogue changes language before the interface language follows it.
    if (const LocalizationRuntime *runtime = LocalizationRuntime::current(); runtime && !runtime->currentLocale().isEmpty()) {
        return AppLanguage::languageCodeOf(runtime->currentLocale());
    }
    return AppLanguage::currentLanguageCode();
}

bool libraryIsChinese() { return libraryLanguageCode() == QLatin1String("zh"); }

} // namespace inkvale

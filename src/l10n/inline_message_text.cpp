/*
 * Picks a screen's text from the catalogue or, failing that, from the two inline texts, and fills
 * its placeholders.
 */
#include "l10n/inline_message_text.h"

#include "app/platform/platform_profile.h"
#include "l10n/localization_runtime.h"

namespace inkvale {

QString inlineMessageText(const QString &localeName, const LocalizationRuntime *runtime, const QString &key,
                          const QString &english, const QString &chinese, const QHash<QString, QString> &namedArgs) {
    if (runtime) {
        const QString translated = runtime->lookup(key, namedArgs);
        // lookup has already filled the placeholders and, for a count of one, preferred the
        // table's "…One" form; the inline texts have no such form.
        if (translated != key) return translated;
    }
    const bool chineseLocale = AppLanguage::languageCodeOf(localeName) == QLatin1String("zh");
    // With no positional values, a "{}" in the text stays as it is.
    return LocalizationRuntime::fillPlaceholders(chineseLocale ? chinese : english, namedArgs, {});
}

QString inlineMessageText(const QWidget *, const QString &key, const QString &english, const QString &chinese,
                          const QHash<QString, QString> &namedArgs) {
    return inlineMessageText(AppLanguage::current().name(), LocalizationRuntime::current(), key, english, chinese,
                             namedArgs);
}

} // namespace inkvale

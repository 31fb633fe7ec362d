/*
 * Turns each message accessor into one lookup in the localization runtime, with the key itself as
 * the text of last resort. The runtime is borrowed, so it must outlive this object.
 */
#include "l10n/app_localizations.h"

#include "l10n/localization_runtime.h"
#include "shared/domain/app_exception.h"

namespace inkvale {

MessageErrorArg::MessageErrorArg(const std::exception &error) : _text(describeException(error)) {}

MessageErrorArg::MessageErrorArg(std::exception_ptr error) : _text(describeException(error)) {}

AppLocalizations::AppLocalizations(const LocalizationRuntime *runtime) : _runtime(runtime) {}

// The widget is not looked at: the runtime is the one installed for the whole process.
std::optional<AppLocalizations> AppLocalizations::of(const QWidget *) {
    const auto *runtime = LocalizationRuntime::current();
    if (!runtime) {
        return std::nullopt;
    }
    return AppLocalizations(runtime);
}

QString AppLocalizations::localeName() const { return _runtime ? _runtime->currentLocale() : QString(); }

QString AppLocalizations::_plainText(QLatin1StringView key) const { return _translate(key); }

QString AppLocalizations::_filledText(QLatin1StringView key,
                                      std::initializer_list<std::pair<QLatin1StringView, QString>> args) const {
    // Of two arguments with one name the later value stays.
    QHash<QString, QString> named;
    for (const auto &[name, value] : args) {
        named.insert(name, value);
    }
    return _translate(key, named);
}

QString AppLocalizations::_translate(const QString &key, const QHash<QString, QString> &namedArgs) const {
    // An exception from the lookup ends here, so a label still gets its key.
    try {
        return _runtime ? _runtime->lookup(key, namedArgs) : key;
    } catch (...) {
        return key;
    }
}

} // namespace inkvale

#include "l10n/app_localizations.h"

#include "l10n/localization_runtime.h"

namespace inkvale {

AppLocalizations::AppLocalizations(const LocalizationRuntime *runtime) : _runtime(runtime) {}

std::optional<AppLocalizations> AppLocalizations::of(const QWidget *) {
    const auto *runtime = LocalizationRuntime::current();
    if (!runtime) {
        return std::nullopt;
    }
    return AppLocalizations(runtime);
}

QString AppLocalizations::localeName() const { return _runtime ? _runtime->currentLocale() : QString(); }

QString AppLocalizations::_translate(const QString &key, const QHash<QString, QString> &namedArgs) const {
    try {
        return _runtime ? _runtime->lookup(key, namedArgs) : key;
    } catch (...) {
        return key;
    }
}

} // namespace inkvale

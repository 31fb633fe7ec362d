#include "l10n/localization_runtime.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/platform_profile.h"
#include "l10n/message_counts.h"
#include "shared/domain/app_exception.h"

#include <QFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace inkvale {

namespace {
QPointer<LocalizationRuntime> &installed() {
    static QPointer<LocalizationRuntime> runtime;
    return runtime;
}

struct LoadedMessageTable {
    MessageTable table;
    std::exception_ptr failure;
};

struct EarlyMessageTable {
    std::shared_ptr<AppAssetBundle> bundle;
    QString locale;
    QFuture<LoadedMessageTable> loaded;
};

std::optional<EarlyMessageTable> &earlyMessageTable() {
    static std::optional<EarlyMessageTable> early;
    return early;
}
} // namespace

LocalizationRuntime *LocalizationRuntime::current() { return installed().data(); }

void LocalizationRuntime::setCurrent(LocalizationRuntime *runtime) { installed() = runtime; }

LocalizationRuntime::LocalizationRuntime(std::shared_ptr<AppPreferences> preferences,
                                         std::shared_ptr<AppAssetBundle> bundle, QObject *parent)
    : QObject(parent), _preferences(std::move(preferences)), _loader(std::move(bundle)) {}

QString LocalizationRuntime::selectSupportedLocale(const std::optional<QString> &saved, const QString &system) {
    const QString chosen = (saved && !saved->isEmpty()) ? *saved : system;
    const QString language = AppLanguage::languageCodeOf(chosen);
    for (QLatin1StringView supported : supportedLocales) {
        if (supported == language) {
            return supported;
        }
    }
    return fallbackLocale;
}

void LocalizationRuntime::startLoadingTable(const AppPreferences &preferences, std::shared_ptr<AppAssetBundle> bundle,
                                            const QString &systemLocaleName) {
    const QString locale = selectSupportedLocale(preferences.getString(savedLocaleKey), systemLocaleName);
    QFuture<LoadedMessageTable> loaded = QtConcurrent::run([loader = InkvaleAssetLoader(bundle), locale] {
        LoadedMessageTable result;
        try {
            result.table = loader.read(locale);
        } catch (...) {
            result.failure = std::current_exception();
        }
        return result;
    });
    earlyMessageTable() = EarlyMessageTable{std::move(bundle), locale, std::move(loaded)};
}

QCoro::Task<> LocalizationRuntime::initialize(const QString &systemLocaleName) {
    _device = systemLocaleName;
    const auto saved = _preferences->getString(savedLocaleKey);
    _current = selectSupportedLocale(saved, systemLocaleName);
    const std::optional<EarlyMessageTable> early = std::exchange(earlyMessageTable(), std::nullopt);
    if (early && early->bundle == _loader.bundle() && early->locale == _current) {
        // Waits for the worker if it is still decoding; one not started yet runs here instead.
        const QFuture<LoadedMessageTable> loaded = early->loaded;
        _take([&loaded] {
            LoadedMessageTable result = loaded.result();
            if (result.failure) std::rethrow_exception(result.failure);
            return std::move(result.table);
        });
        co_return;
    }
    co_await _load(_current);
}

QCoro::Task<bool> LocalizationRuntime::_load(const QString &locale) {
    co_return _take([this, &locale] { return _loader.read(locale); });
}

bool LocalizationRuntime::_take(const std::function<MessageTable()> &read) {
    try {
        _table = read();
        _loadError.reset();
        return true;
    } catch (const std::exception &error) {
        _table = {};
        _loadError = describeException(error);
        AppDiagnostics::debugConsole(QStringLiteral("[l10n] ") + *_loadError);
        return false;
    }
}

QCoro::Task<> LocalizationRuntime::setLocale(const QString &locale) {
    const QString selected = selectSupportedLocale(locale, locale);
    // The table in use is kept (it is the current locale's unless its load failed): decoding
    // it again costs a noticeable part of a start.
    if (selected != _current || _loadError) co_await _load(selected);
    _current = selected;
    _preferences->setValue(savedLocaleKey, selected);
    // Views retranslate on the signal and pick plural and word forms by the app language, so
    // it must name the new language before anyone hears of the change.
    AppLanguage::setOverride(QLocale(selected));
    emit localeChanged(selected);
}

QCoro::Task<> LocalizationRuntime::resetLocale() {
    co_await setLocale(selectSupportedLocale(std::nullopt, _device));
}

QString LocalizationRuntime::lookup(const QString &key, const QHash<QString, QString> &named,
                                    const QStringList &positional) const {
    std::optional<QString> found;
    // A count of exactly one reads the key's "…One" form where the table gives one (English has
    // a singular only there), so no caller has to pick the form itself. What the text counts is
    // its "count" unless the inventory names another placeholder.
    if (!named.isEmpty() && named.value(QString(messageCountedPlaceholder(key))).trimmed() == QLatin1String("1")) {
        found = _table.find(key + QStringLiteral("One"));
    }
    if (!found) found = _table.find(key);
    if (!found) {
        if (!_warnedKeys.contains(key)) {
            _warnedKeys.insert(key);
            AppDiagnostics::debugConsole(QStringLiteral("[l10n] missing key: ") + key);
        }
        return key;
    }
    return fillPlaceholders(*found, named, positional);
}

QString LocalizationRuntime::lookupIn(const QString &locale, const QString &key) const {
    const QString selected = selectSupportedLocale(locale, locale);
    if (selected == _current && !_loadError) return lookup(key);
    auto table = _otherTables.find(selected);
    if (table == _otherTables.end()) {
        MessageTable read;
        try {
            read = _loader.read(selected);
        } catch (const std::exception &error) {
            AppDiagnostics::debugConsole(QStringLiteral("[l10n] ") + describeException(error));
        }
        table = _otherTables.insert(selected, std::move(read));
    }
    return table->find(key).value_or(key);
}

// One pass over the template: every "{name}" with an argument and every "{}" is replaced as
// it is met, and the inserted values are never read again, so a value that itself looks like
// a placeholder stays as given.
QString LocalizationRuntime::fillPlaceholders(const QString &text, const QHash<QString, QString> &named,
                                              const QStringList &positional) {
    qsizetype at = text.indexOf(QLatin1Char('{'));
    if (at < 0) return text;
    QString out;
    out.reserve(text.size());
    qsizetype nextPositional = 0;
    qsizetype copied = 0;
    while (at >= 0) {
        const qsizetype close = text.indexOf(QLatin1Char('}'), at + 1);
        if (close < 0) break;
        const QStringView name = QStringView(text).mid(at + 1, close - at - 1);
        const QString *value = nullptr;
        if (name.isEmpty()) {
            if (nextPositional < positional.size()) value = &positional.at(nextPositional++);
        } else if (!name.contains(QLatin1Char('{'))) {
            const auto found = named.constFind(name.toString());
            if (found != named.constEnd()) value = &found.value();
        }
        if (value) {
            out += QStringView(text).mid(copied, at - copied);
            out += *value;
            copied = close + 1;
            at = text.indexOf(QLatin1Char('{'), copied);
        } else {
            at = text.indexOf(QLatin1Char('{'), at + 1);
        }
    }
    out += QStringView(text).mid(copied);
    return out;
}

QString appText(const QString &key, const QHash<QString, QString> &named, const QStringList &positional) {
    const auto *runtime = LocalizationRuntime::current();
    return runtime ? runtime->lookup(key, named, positional) : key;
}

QString appTextIn(const QString &locale, const QString &key) {
    if (const auto *runtime = LocalizationRuntime::current()) return runtime->lookupIn(locale, key);
    try {
        const MessageTable table =
            InkvaleAssetLoader(AppAssetBundle::shared()).read(LocalizationRuntime::selectSupportedLocale(locale, locale));
        return table.find(key).value_or(key);
    } catch (const std::exception &) {
        return key;
    }
}

} // namespace inkvale

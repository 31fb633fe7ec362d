#pragma once

#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "l10n/inkvale_asset_loader.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

// Tracks and persists the UI language and answers message lookups from the loaded table.
// One runtime is installed at the root of the application.
class LocalizationRuntime : public QObject {
    Q_OBJECT
public:
    static constexpr QLatin1StringView supportedLocales[] = {QLatin1StringView("en"), QLatin1StringView("zh")};
    static constexpr QLatin1StringView fallbackLocale{"zh"};
    static constexpr QLatin1StringView savedLocaleKey{"locale"};

    LocalizationRuntime(std::shared_ptr<AppPreferences> preferences, std::shared_ptr<AppAssetBundle> bundle,
                        QObject *parent = nullptr);

    // Chooses the locale (saved, else the system's) and loads its table. A table that
    // cannot be loaded leaves loadError() set; the application then shows it instead of
    // any screen.
    QCoro::Task<> initialize(const QString &systemLocaleName);
    // Starts reading and decoding, on a worker, the table initialize() will choose from these
    // preferences and this system locale, so the window thread does not wait for it. The next
    // initialize() of a runtime over the same bundle takes the result over, its error
    // included, when it chooses the same locale; otherwise it is dropped.
    static void startLoadingTable(const AppPreferences &preferences, std::shared_ptr<AppAssetBundle> bundle,
                                  const QString &systemLocaleName);

    QString currentLocale() const { return _current; }
    QString deviceLocale() const { return _device; }
    const std::optional<QString> &loadError() const { return _loadError; }

    // Loads the locale's table, stores it under "locale" and tells every dependant view.
    QCoro::Task<> setLocale(const QString &locale);
    // Chooses again from the device locale, as at start-up, then sets it.
    QCoro::Task<> resetLocale();

    // The key's text with named placeholders ("{name}") and positional ones ("{}") filled;
    // a missing key yields the key itself.
    QString lookup(const QString &key, const QHash<QString, QString> &named = {},
                   const QStringList &positional = {}) const;
    // Fills the placeholders of a text in one pass; inserted values are not scanned again.
    // A placeholder without an argument stays as written.
    static QString fillPlaceholders(const QString &text, const QHash<QString, QString> &named,
                                    const QStringList &positional);
    // The key's text in a given supported locale's table, whatever the current locale (a word
    // matched in either language needs both); another locale's table is read on first use.
    QString lookupIn(const QString &locale, const QString &key) const;

    // Picks a supported locale for a stored or system locale text ("en_GB", "zh_Hant_TW").
    static QString selectSupportedLocale(const std::optional<QString> &saved, const QString &system);

    static LocalizationRuntime *current();
    static void setCurrent(LocalizationRuntime *runtime);

signals:
    void localeChanged(const QString &locale);

private:
    QCoro::Task<bool> _load(const QString &locale);
    bool _take(const std::function<MessageTable()> &read);

    std::shared_ptr<AppPreferences> _preferences;
    InkvaleAssetLoader _loader;
    QString _current;
    QString _device;
    MessageTable _table;
    std::optional<QString> _loadError;
    mutable QSet<QString> _warnedKeys;
    mutable QHash<QString, MessageTable> _otherTables;
};

// Every text the author reads is a key of the tables, read through these. What stays in code
// is what the author does not read as interface: AI prompts (the model reads them), stored
// formats and the texts stored records keep, template data, and the words parsers match.
//
// Direct lookup by key through the installed runtime; without one the key itself.
QString appText(const QString &key, const QHash<QString, QString> &named = {}, const QStringList &positional = {});
// The key's text in the given locale ("en", "zh"); without an installed runtime the bundled
// tables answer. A missing key yields the key itself.
QString appTextIn(const QString &locale, const QString &key);

} // namespace inkvale

#pragma once

#include <QHash>
#include <QString>

#include <exception>
#include <initializer_list>
#include <optional>
#include <utility>

class QWidget;

namespace inkvale {

class LocalizationRuntime;

// An error argument of a catalogue operation, held as its text form.
class MessageErrorArg {
public:
    MessageErrorArg(const std::exception &error);
    MessageErrorArg(std::exception_ptr error);
    MessageErrorArg(const QString &text) : _text(text) {}

    const QString &text() const { return _text; }

private:
    QString _text;
};

// The typed message catalogue: one accessor per message key, reading the runtime's
// current table. A key without a text yields the key itself. The accessors and the
// operations with arguments are generated from src/l10n/inventory/message_keys.json.
class AppLocalizations {
public:
    explicit AppLocalizations(const LocalizationRuntime *runtime);

    // Nothing when no runtime is installed above the view.
    static std::optional<AppLocalizations> of(const QWidget *context = nullptr);

    // "en" or "zh".
    QString localeName() const;

#include "l10n/app_localizations_members.inc"

    QString _translate(const QString &key, const QHash<QString, QString> &namedArgs = {}) const;
    // Integers are inserted as plain decimal digits: no grouping, a leading "-" when negative.
    static QString _int(qint64 value) { return QString::number(value); }

private:
    // Out of line, so each generated accessor stays one call.
    QString _plainText(QLatin1StringView key) const;
    QString _filledText(QLatin1StringView key, std::initializer_list<std::pair<QLatin1StringView, QString>> args) const;

    const LocalizationRuntime *_runtime;
};

} // namespace inkvale

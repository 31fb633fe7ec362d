#pragma once

#include <QHash>
#include <QString>

#include <optional>

class QWidget;

namespace inkvale {

class LocalizationRuntime;

// The typed message catalogue: one accessor per message key, reading the runtime's
// current table. A key without a text yields the key itself.
class AppLocalizations {
public:
    explicit AppLocalizations(const LocalizationRuntime *runtime);

    // Nothing when no runtime is installed above the view.
    static std::optional<AppLocalizations> of(const QWidget *context = nullptr);

    // "en" or "zh".
    QString localeName() const;

    QString appTitleDual() const { return _translate(QStringLiteral("appTitleDual")); }
    QString routeNotFound() const { return _translate(QStringLiteral("routeNotFound")); }

    QString _translate(const QString &key, const QHash<QString, QString> &namedArgs = {}) const;
    static QString _int(qint64 value) { return QString::number(value); }

private:
    const LocalizationRuntime *_runtime;
};

} // namespace inkvale

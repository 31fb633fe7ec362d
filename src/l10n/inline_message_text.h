#pragma once

#include <QHash>
#include <QString>

class QWidget;

namespace inkvale {

class LocalizationRuntime;

// A text a screen carries in both languages beside its catalogue key, for a catalogue that
// lacks the key: the catalogue's translation when it has one (a result equal to the key
// means it has none), else the inline text of the language (Chinese for any "zh" locale,
// English otherwise). Placeholders ("{count}") are filled from `namedArgs` in one pass, so a
// value that itself holds "{count}" stays as given.
QString inlineMessageText(const QString &localeName, const LocalizationRuntime *runtime, const QString &key,
                          const QString &english, const QString &chinese,
                          const QHash<QString, QString> &namedArgs = {});

// The same for a view: the interface language and the installed catalogue.
QString inlineMessageText(const QWidget *context, const QString &key, const QString &english, const QString &chinese,
                          const QHash<QString, QString> &namedArgs = {});

} // namespace inkvale

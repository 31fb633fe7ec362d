#pragma once

#include "features/ai/domain/chapter_title_preferences.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace inkvale {

using AiTitlePreferencesChanged = std::function<void(const ChapterTitleGenerationPreferences &)>;

// One input of a generation, marked as fixed, with no switch.
QWidget *fixedSourceRow(const QString &label, const QString &hint = {});

// The hint key of a body strategy.
QString _strategyHint(ChapterTitleBodyStrategy strategy);
// The hint key of a spoiler level: low and high have their own, anything else the medium one.
QString _spoilerHint(const QString &level);

// Body strategy, previous titles and their count, theme summary; every control reports the
// whole new record.
QWidget *titleContextCard(const ChapterTitleGenerationPreferences &preferences, AiTitlePreferencesChanged onChanged);

// Spoiler level, title length pair and keep-keywords.
QWidget *titlePreferencesCard(const ChapterTitleGenerationPreferences &preferences,
                              std::function<void(qint64 min, qint64 max)> onLength,
                              std::function<void(bool)> onKeepKeywords, std::function<void(const QString &)> onSpoiler);

QWidget *coverContextCard();
QWidget *coverParametersCard();
QWidget *wholeBookAnalysisInfoTab();

} // namespace inkvale

#pragma once

#include "features/ai/domain/ai_writing_preferences.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace inkvale {

// The writing defaults of one editor action as chips: expand and condense ratios, polish
// mode, continuation length and focus; for next-sentence hints only the fixed count. Each
// tap hands a changed copy to `onChanged`, also for the chip already chosen. Chips are
// named "ai-writing-chip-<field>-<value>".
class AiWritingPreferencesCard {
public:
    using CardBuilder = std::function<QWidget *(const QString &title, QWidget *content)>;

    static QWidget *build(const AiWritingPreferences &preferences, const QString &actionId, CardBuilder cardBuilder,
                          std::function<void(const AiWritingPreferences &)> onChanged);

    // The chip text of an expand preset: whole numbers without a decimal point ("2×").
    static QString expandLabel(double ratio);
    static QString polishLabel(const QString &id);
    static QString focusLabel(const QString &id);
};

} // namespace inkvale

/*
 * Builds the chips with which a user sets the writing defaults of one editor action. The action id
 * picks a branch, which lists its presets, marks the one equal to the stored value and gives each
 * chip a callback. A tap runs from that callback through `report` to the caller's `onChanged` as a
 * changed copy of the preferences. Nothing is stored here: each copy starts from the preferences
 * given to `build`, not from an earlier tap.
 */
#include "features/ai/presentation/ai_writing_preferences_card.h"

#include "features/ai/presentation/ai_prompt_config_widgets.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_text.h"

#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace inkvale {

namespace {

// Six significant digits without trailing zeros: 2.0 gives "2", 1.2 gives "1.2" and 800 gives
// "800". The text also ends the chip's object name, so another precision would rename chips.
QString numberKey(double value) { return QString::number(value, 'g', 6); }

// A bold title over its chips.
QWidget *_choiceRow(const QString &title, QWidget *chips) {
    // The row is made without a parent; the layout it is added to takes it over, as this layout
    // does with the heading and the chips.
    auto *row = new QWidget;
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *heading = sourceGroupLabel(title);
    heading->setFont(sharedTextFont(SharedTextRole::bodyMedium, 600));
    layout->addWidget(heading);
    layout->addWidget(chips);
    return row;
}

// Without a `label` a chip reads as its number plus `suffix`; with one, `suffix` is ignored. A
// stored value that is none of the presets leaves every chip unmarked.
QWidget *numberChoices(const QString &title, const QList<double> &numbers, double selected,
                       std::function<void(double)> onSelected, const QString &suffix,
                       std::function<QString(double)> label, const QString &field) {
    QList<AiSettingsChoice> choices;
    for (double number : numbers) {
        const QString text = label ? label(number) : numberKey(number) + suffix;
        // By value: a stored 2.0 is the preset 2.
        choices << AiSettingsChoice{text, QStringLiteral("ai-writing-chip-") + field + QLatin1Char('-') + numberKey(number),
                                    number == selected, [onSelected, number] {
                                        // The number is captured by value, because the tap comes
                                        // long after the loop has ended.
                                        if (onSelected) onSelected(number);
                                    }};
    }
    return _choiceRow(title, aiSettingsChips(choices));
}

// Unlike in `numberChoices`, `label` is called without a test, so it must not be empty. An unknown
// `selected` marks no chip, since ids are compared as they are.
QWidget *stringChoices(const QString &title, const QStringList &ids, const QString &selected,
                       std::function<QString(const QString &)> label, std::function<void(const QString &)> onSelected,
                       const QString &field) {
    QList<AiSettingsChoice> choices;
    for (const QString &id : ids) {
        choices << AiSettingsChoice{label(id), QStringLiteral("ai-writing-chip-") + field + QLatin1Char('-') + id, id == selected,
                                    [onSelected, id] {
                                        if (onSelected) onSelected(id);
                                    }};
    }
    return _choiceRow(title, aiSettingsChips(choices));
}

} // namespace

QString AiWritingPreferencesCard::expandLabel(double ratio) { return numberKey(ratio) + QStringLiteral("×"); }

// The last line serves "natural" itself as well as an id not known here, so a chip is never left
// without a text.
QString AiWritingPreferencesCard::polishLabel(const QString &id) {
    if (id == QLatin1String("concise")) return aiSettingsText("aiWritingPolishConcise");
    if (id == QLatin1String("vivid")) return aiSettingsText("aiWritingPolishVivid");
    if (id == QLatin1String("emotional")) return aiSettingsText("aiWritingPolishEmotional");
    return aiSettingsText("aiWritingPolishNatural");
}

// "auto" has no test of its own: it takes the last line, together with unknown ids.
QString AiWritingPreferencesCard::focusLabel(const QString &id) {
    if (id == QLatin1String("plot")) return aiSettingsText("aiWritingContinuePlot");
    if (id == QLatin1String("dialogue")) return aiSettingsText("aiWritingContinueDialogue");
    if (id == QLatin1String("atmosphere")) return aiSettingsText("aiWritingContinueAtmosphere");
    return aiSettingsText("aiWritingContinueAuto");
}

// An action id without a branch gives an empty content widget, still handed to `cardBuilder` under
// the title. Without a `cardBuilder` the bare content is returned and the title is dropped. The
// content has no parent, so the caller has to place it.
QWidget *AiWritingPreferencesCard::build(const AiWritingPreferences &preferences, const QString &actionId,
                                         CardBuilder cardBuilder, std::function<void(const AiWritingPreferences &)> onChanged) {
    // Keeps the null test in one place. The callbacks copy `report` and the preferences, since
    // both locals and the reference may be gone when a chip is tapped.
    const auto report = [onChanged](const AiWritingPreferences &next) {
        if (onChanged) onChanged(next);
    };
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    if (actionId == QLatin1String("expand")) {
        layout->addWidget(numberChoices(
            aiSettingsText("aiWritingDefaultExpandRatio"), {1.2, 1.5, 2, 2.5, 3}, preferences.expandRatio,
            [preferences, report](double value) { report(preferences.copyWith({.expandRatio = value})); }, {},
            &AiWritingPreferencesCard::expandLabel, QStringLiteral("expand")));
    } else if (actionId == QLatin1String("condense")) {
        // Rounding rather than truncating keeps floating point error out of the percentage: 0.6 *
        // 100 reads "60%" even if the product falls just short of 60. The chip's name keeps the
        // ratio, as in "ai-writing-chip-condense-0.6".
        layout->addWidget(numberChoices(
            aiSettingsText("aiWritingDefaultCondenseRatio"), {0.8, 0.6, 0.4, 0.2}, preferences.condenseRatio,
            [preferences, report](double value) { report(preferences.copyWith({.condenseRatio = value})); }, {},
            [](double value) { return QString::number(std::lround(value * 100)) + QLatin1Char('%'); },
            QStringLiteral("condense")));
    } else if (actionId == QLatin1String("polish")) {
        layout->addWidget(stringChoices(
            aiSettingsText("aiWritingDefaultPolishMode"),
            {QStringLiteral("natural"), QStringLiteral("concise"), QStringLiteral("vivid"), QStringLiteral("emotional")},
            preferences.polishMode, &AiWritingPreferencesCard::polishLabel,
            [preferences, report](const QString &id) { report(preferences.copyWith({.polishMode = id})); },
            QStringLiteral("polish")));
    } else if (actionId == QLatin1String("continueWriting")) {
        // The count is stored as an integer but `numberChoices` works with doubles, so it is
        // converted on the way in and rounded on the way out. Whole numbers of this size are exact
        // in a double, so the comparison by value holds.
        layout->addWidget(numberChoices(
            aiSettingsText("aiWritingDefaultContinueChars"), {300, 500, 800}, double(preferences.continueChars),
            [preferences, report](double value) {
                report(preferences.copyWith({.continueChars = static_cast<qint64>(std::llround(value))}));
            },
            {},
            [](double value) {
                return appText(std::llround(value) == 1 ? QStringLiteral("aiWritingCharacterCountOne")
                                                        : QStringLiteral("aiWritingCharacterCount"),
                               {{QStringLiteral("count"), QString::number(std::llround(value))}});
            },
            QStringLiteral("continueChars")));
        layout->addWidget(stringChoices(
            aiSettingsText("aiWritingDefaultContinueFocus"),
            {QStringLiteral("auto"), QStringLiteral("plot"), QStringLiteral("dialogue"), QStringLiteral("atmosphere")},
            preferences.continueFocus, &AiWritingPreferencesCard::focusLabel,
            [preferences, report](const QString &id) { report(preferences.copyWith({.continueFocus = id})); },
            QStringLiteral("continueFocus")));
    } else if (actionId == QLatin1String("nextHint")) {
        // This action has nothing to choose: the line is plain text and `onChanged` is never
        // called from it.
        QLabel *fixed = aiSettingsSmallText(aiSettingsText("aiWritingFixedNextHintCount"), false);
        fixed->setFont(sharedTextFont(SharedTextRole::bodySmall));
        fixed->setObjectName(QStringLiteral("ai-writing-next-hint-fixed"));
        layout->addWidget(fixed);
    }
    const QString title = aiSettingsText("aiWritingDefaultsTitle");
    return cardBuilder ? cardBuilder(title, content) : content;
}

} // namespace inkvale

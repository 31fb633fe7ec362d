/*
 * Builds the settings cards for chapter titles and covers and the whole-book information tab as
 * widget trees, keeping no state of its own. The title cards are drawn from a preferences record
 * and report changes through callbacks. Their hints and the optional count stepper are picked
 * while building, so a change shows there only once the caller builds the card again from the new
 * record; the length hint is the exception and follows its slider directly. The cover cards and
 * the tab list catalogue texts and report nothing.
 */
#include "features/ai/presentation/ai_generation_preference_cards.h"

#include "features/ai/presentation/ai_prompt_config_widgets.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_range_slider.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Shifts a control 24 pixels to the right to show that it depends on the switch above it. Adding
// the child to the layout makes the holder its parent, so the caller has only the holder to place
// and own.
QWidget *indented(QWidget *child) {
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(24, 0, 0, 0);
    layout->addWidget(child);
    return holder;
}

} // namespace

// The label takes the spare width, which pushes the badge to the right edge. An empty hint adds no
// label at all, so the row does not keep an empty second line and its spacing.
QWidget *fixedSourceRow(const QString &label, const QString &hint) {
    auto *row = new QWidget;
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // This layout has no parent until addLayout puts it into the column; at that point Qt also
    // makes the row the parent of the label already added to it.
    auto *top = new QHBoxLayout;
    top->addWidget(sourceGroupLabel(label), 1);
    auto *badge = new QLabel(aiSettingsText("aiTitleFixedBadge"), row);
    badge->setFont(sharedTextFont(SharedTextRole::labelSmall, 600));
    // The palette is copied, changed in one role and set back, so the badge keeps its other
    // colours. The accent is read once here, so a badge built earlier keeps the accent it was
    // built with.
    QPalette palette = badge->palette();
    palette.setColor(QPalette::WindowText, aiSettingsPanelColors().accent);
    badge->setPalette(palette);
    top->addWidget(badge);
    layout->addLayout(top);
    if (!hint.isEmpty()) layout->addWidget(aiSettingsSmallText(hint));
    return row;
}

// Returns a catalogue key, not a text; titleContextCard passes it to appText. The summaryFirst
// case leaves the switch and shares the last return, which also answers for a value outside the
// enumerators.
QString _strategyHint(ChapterTitleBodyStrategy strategy) {
    switch (strategy) {
    case ChapterTitleBodyStrategy::summaryWithExcerpt:
        return QStringLiteral("aiTitleBodySummaryExcerptHint");
    case ChapterTitleBodyStrategy::fulltext:
        return QStringLiteral("aiTitleBodyFulltextHint");
    case ChapterTitleBodyStrategy::summaryFirst:
        break;
    }
    return QStringLiteral("aiTitleBodySummaryFirstHint");
}

// The comparison is exact and case-sensitive: "high" gives the high hint, while "High" or an empty
// level gives the medium one. The result is a key that still has to go through appText.
QString _spoilerHint(const QString &level) {
    if (level == QLatin1String("low")) return QStringLiteral("aiPromptSpoilerHintLow");
    if (level == QLatin1String("high")) return QStringLiteral("aiPromptSpoilerHintHigh");
    return QStringLiteral("aiPromptSpoilerHintMedium");
}

// Each handler holds a copy of the record the card was built from and changes one field of it. The
// caller therefore has to rebuild the card from the reported record before the next change: with
// theme summary switched on and then the full text strategy chosen on the same old card, the
// second report would still carry the old theme summary value.
QWidget *titleContextCard(const ChapterTitleGenerationPreferences &preferences, AiTitlePreferencesChanged onChanged) {
    // Calling an empty std::function throws, so the check sits here once and a card built without
    // a callback merely has controls that report nothing.
    const auto report = [onChanged](const ChapterTitleGenerationPreferences &next) {
        if (onChanged) onChanged(next);
    };
    QList<AiSettingsChoice> strategies;
    // The order here is the order of the segments. The hint under them comes from _strategyHint,
    // so a new strategy needs an entry in both places.
    const QList<std::pair<ChapterTitleBodyStrategy, const char *>> options = {
        {ChapterTitleBodyStrategy::summaryFirst, "aiTitleBodySummaryFirst"},
        {ChapterTitleBodyStrategy::summaryWithExcerpt, "aiTitleBodySummaryExcerpt"},
        {ChapterTitleBodyStrategy::fulltext, "aiTitleBodyFulltext"},
    };
    // The handlers run long after this local list is gone, so each captures its strategy by value.
    for (const auto &[strategy, key] : options) {
        strategies << AiSettingsChoice{aiSettingsText(key), QStringLiteral("ai-title-strategy-") + toWire(strategy),
                                       preferences.bodyStrategy == strategy, [preferences, report, strategy] {
                                           report(preferences.copyWith({.bodyStrategy = strategy}));
                                       }};
    }
    QList<QWidget *> children = {
        fixedSourceRow(aiSettingsText("aiPromptSourceOriginalTitle")),
        fixedSourceRow(aiSettingsText("aiPromptSourceChapterSummary")),
        sourceGroupLabel(aiSettingsText("aiTitleBodyStrategyLabel")),
        aiSettingsSegments(strategies, QStringLiteral("ai-title-strategy-segments")),
        aiSettingsSmallText(appText(_strategyHint(preferences.bodyStrategy))),
        aiSettingsDivider(),
        aiSettingsSwitchRow(aiSettingsText("aiTitleIncludePreviousTitles"), {}, preferences.includePreviousTitles,
                            [preferences, report](bool on) { report(preferences.copyWith({.includePreviousTitles = on})); },
                            QStringLiteral("ai-title-include-previous")),
    };
    // The count stepper exists only while the switch is on. Switching it off names only
    // includePreviousTitles in copyWith, so the handler does not reset the count itself.
    if (preferences.includePreviousTitles) {
        children << indented(preferenceStepperRow(
            aiSettingsText("aiTitlePreviousTitleCount"), preferences.previousTitleCount, 1, 5, 1, aiSettingsText("aiPromptUnitChapters"),
            [preferences, report](qint64 count) { report(preferences.copyWith({.previousTitleCount = count})); },
            QStringLiteral("ai-title-previous-count")));
    }
    // Appended here rather than listed above, because the optional stepper has to come between the
    // previous-titles switch and this one.
    children << aiSettingsSwitchRow(aiSettingsText("aiTitleIncludeThemeSummary"), aiSettingsText("aiTitleIncludeThemeSummaryHint"),
                                    preferences.includeThemeSummary,
                                    [preferences, report](bool on) { report(preferences.copyWith({.includeThemeSummary = on})); },
                                    QStringLiteral("ai-title-include-theme"));
    return settingsCard(aiSettingsText("aiTitleContextTitle"), aiSettingsColumn(children), QStringLiteral("ai-title-context-card"));
}

// Unlike titleContextCard, this card reports only the value that changed, each kind through its
// own callback, and leaves merging it into the record to the caller. An empty callback is skipped.
QWidget *titlePreferencesCard(const ChapterTitleGenerationPreferences &preferences,
                              std::function<void(qint64 min, qint64 max)> onLength,
                              std::function<void(bool)> onKeepKeywords, std::function<void(const QString &)> onSpoiler) {
    QList<AiSettingsChoice> levels;
    // The list is a temporary that ends with the loop, so the handler below keeps its own copy of
    // the level. That same string is compared with the stored level, ends the object name and is
    // what onSpoiler receives.
    for (const auto &[level, key] : QList<std::pair<QString, const char *>>{{QStringLiteral("low"), "aiPromptSpoilerLow"},
                                                                             {QStringLiteral("medium"), "aiPromptSpoilerMedium"},
                                                                             {QStringLiteral("high"), "aiPromptSpoilerHigh"}}) {
        levels << AiSettingsChoice{aiSettingsText(key), QStringLiteral("ai-title-spoiler-") + level, preferences.spoilerLevel == level,
                                   [onSpoiler, level] {
                                       if (onSpoiler) onSpoiler(level);
                                   }};
    }
    // The stored lengths are 64-bit while the slider works with int, so they are narrowed here and
    // widened again when onLength is called.
    auto *slider = new SharedRangeSlider(2, 12, int(preferences.minLength), int(preferences.maxLength));
    slider->setObjectName(QStringLiteral("ai-title-length-slider"));
    slider->setAccentColor(aiSettingsPanelColors().accent);
    // Both thumbs need a name of their own, otherwise a screen reader could not tell the lower end
    // of the range from the upper one.
    slider->startThumb()->setObjectName(QStringLiteral("ai-title-length-min"));
    slider->startThumb()->setAccessibleName(aiSettingsText("aiPromptTitleLengthMinimum"));
    slider->endThumb()->setObjectName(QStringLiteral("ai-title-length-max"));
    slider->endThumb()->setAccessibleName(aiSettingsText("aiPromptTitleLengthMaximum"));
    QLabel *spoilerHint = aiSettingsSmallText(appText(_spoilerHint(preferences.spoilerLevel)));
    spoilerHint->setObjectName(QStringLiteral("ai-title-spoiler-hint"));
    // Filled from the stored pair, so lengths 4 and 8 give min "4" and max "8". The slider's
    // handler fills the same key with the same placeholders; a change to one has to be made in the
    // other.
    QLabel *lengthHint = aiSettingsSmallText(appText(QStringLiteral("aiPromptTitleLengthHint"),
                                                     {{QStringLiteral("min"), QString::number(preferences.minLength)},
                                                      {QStringLiteral("max"), QString::number(preferences.maxLength)}}));
    lengthHint->setObjectName(QStringLiteral("ai-title-length-hint"));
    // The label is the context object of the connection, so the connection ends with it and the
    // captured pointer is not used after the label is destroyed.
    QObject::connect(slider, &SharedRangeSlider::rangeChanged, lengthHint, [onLength, lengthHint](int low, int high) {
        // The hint follows a drag at once; the page builds the card again when it ends.
        lengthHint->setText(appText(QStringLiteral("aiPromptTitleLengthHint"),
                                    {{QStringLiteral("min"), QString::number(low)}, {QStringLiteral("max"), QString::number(high)}}));
        // Called last, after the label was updated: the handler touches nothing of the card
        // afterwards, so the callback may lead to the card being replaced.
        if (onLength) onLength(low, high);
    });
    QList<QWidget *> children = {
        sourceGroupLabel(aiSettingsText("aiPromptSpoilerLevelLabel")),
        aiSettingsSegments(levels, QStringLiteral("ai-title-spoiler-segments")),
        spoilerHint,
        aiSettingsDivider(),
        sourceGroupLabel(aiSettingsText("aiPromptTitleLengthLabel")),
        slider,
        lengthHint,
        aiSettingsDivider(),
        aiSettingsSwitchRow(aiSettingsText("aiPromptKeepOriginalKeywords"), {}, preferences.keepOriginalKeywords,
                            [onKeepKeywords](bool on) {
                                if (onKeepKeywords) onKeepKeywords(on);
                            },
                            QStringLiteral("ai-title-keep-keywords")),
    };
    return settingsCard(aiSettingsText("aiPromptOutputPreferencesTitle"), aiSettingsColumn(children), QStringLiteral("ai-title-prefs-card"));
}

QWidget *coverContextCard() {
    // Label and hint keys are both spelled out because one does not follow from the other: the
    // title source adds "Hint" to its label key, while the genre source replaces "Title" with
    // "Hint".
    const QList<std::pair<const char *, const char *>> rows = {
        {"aiPromptCoverSourceTitle", "aiPromptCoverSourceTitleHint"},
        {"aiPromptCoverSourceSummary", "aiPromptCoverSourceSummaryHint"},
        {"aiPromptCoverSourceGenreTitle", "aiPromptCoverSourceGenreHint"},
        {"aiPromptCoverSourceProtagonistTitle", "aiPromptCoverSourceProtagonistHint"},
        {"aiPromptCoverSourceWorldTitle", "aiPromptCoverSourceWorldHint"},
        {"aiPromptCoverSourceGateTitle", "aiPromptCoverSourceGateHint"},
        {"aiPromptCoverSourceAuthor", "aiPromptCoverSourceAuthorHint"},
    };
    QList<QWidget *> children;
    for (const auto &[label, hint] : rows) {
        // Cover generation asks for at least 50 characters of story.
        children << fixedSourceRow(aiSettingsText(label), appText(QString::fromLatin1(hint), {{QStringLiteral("min"), QStringLiteral("50")}}));
    }
    return settingsCard(aiSettingsText("aiPromptCoverContextTitle"), aiSettingsColumn(children), QStringLiteral("ai-cover-context-card"));
}

QWidget *coverParametersCard() {
    const QList<std::pair<const char *, const char *>> rows = {
        {"aiPromptCoverParamCount", "aiPromptCoverParamCountValue"},
        {"aiPromptCoverParamDrawAuthor", "aiPromptCoverParamDrawAuthorValue"},
        {"aiPromptCoverParamExcludePeople", "aiPromptCoverParamExcludePeopleValue"},
        {"aiPromptCoverParamNotes", "aiPromptCoverParamNotesValue"},
    };
    // The introductory hint goes in first, so it stands above the parameter rows that the loop
    // appends.
    QList<QWidget *> children = {aiSettingsSmallText(aiSettingsText("aiPromptCoverParamsHint"))};
    for (const auto &[label, value] : rows) {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(sourceGroupLabel(aiSettingsText(label)), 1);
        // Each row is offered the same three values, whichever of them its text uses. They are
        // literals, so these texts do not follow a change of the limits made elsewhere.
        QLabel *valueLabel = aiSettingsSmallText(appText(QString::fromLatin1(value), {{QStringLiteral("min"), QStringLiteral("1")},
                                                                                      {QStringLiteral("max"), QStringLiteral("3")},
                                                                                      {QStringLiteral("default"), QStringLiteral("1")}}));
        // Without wrapping, the value asks for its full width on one line and the label beside it
        // takes what is left.
        valueLabel->setWordWrap(false);
        layout->addWidget(valueLabel);
        children << row;
    }
    return settingsCard(aiSettingsText("aiPromptCoverParamsTitle"), aiSettingsColumn(children), QStringLiteral("ai-cover-params-card"));
}

// The titles and bodies become one card each, in the order listed.
QWidget *wholeBookAnalysisInfoTab() {
    QList<QWidget *> cards;
    for (const auto &[title, body] : QList<std::pair<const char *, const char *>>{
             {"i18nWholeBookProcessTitle", "i18nWholeBookProcessBody"},
             {"i18nWholeBookCostTitle", "i18nWholeBookCostBody"},
             {"i18nWholeBookReviewTitle", "i18nWholeBookReviewBody"}}) {
        cards << settingsCard(aiSettingsText(title), aiSettingsSmallText(aiSettingsText(body), false));
    }
    QWidget *tab = aiSettingsColumn(cards, 12);
    tab->setObjectName(QStringLiteral("ai-whole-book-analysis-tab"));
    return tab;
}

} // namespace inkvale

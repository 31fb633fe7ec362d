/*
 * Builds the settings cards that show which context sources an AI action uses and let the user
 * change them. Each card is filled from a recipe or a selection window, and sourceRow turns one
 * source into a switch, a hint and, for counted sources, a stepper. Edits leave through the
 * updater callbacks with the action key and the complete new value; nothing here changes the
 * recipe. The controls build their reports from the values they were made with, so the owner has
 * to store each change and build the card anew before the next edit. The editor card lists only
 * sources found in the recipe, while the two chapter cards show a fixed set of rows.
 */
#include "features/ai/presentation/ai_context_recipe_cards.h"

#include "features/ai/presentation/ai_prompt_config_widgets.h"
#include "shared/presentation/shared_panel_switch.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_rounded_box.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace inkvale {

namespace {

// These sources have no switch in the editor card. They appear as locked chips, in this order, and
// only when the recipe holds them.
const QStringList &automaticSources() {
    static const QStringList items = {QStringLiteral("nearbyText"), QStringLiteral("selectedText"),
                                      QStringLiteral("styleSample"), QStringLiteral("userInput")};
    return items;
}

// The group decides which of the recipe's two lists is searched, so a key looked up under the
// wrong group is not found even if the other list has it.
std::optional<ContextBlockConfig> sourceOf(const AiAssistContextRecipe &recipe, AiSourceGroup group, const QString &key) {
    return findContextSource(group == AiSourceGroup::graph ? recipe.graphSources : recipe.contentSources, key);
}

// One row of a chapter card: every row shows, a missing source as the placeholder.
struct ChapterRow {
    // The source key in the recipe; it also forms the row's label and object names.
    const char *key;
    AiSourceGroup group;
    // A countable row can get a stepper and carries the chapters unit; the others are only
    // switched on and off.
    bool countable;
    // The highest count for the stepper. Rows that are not countable pass 0, which is then not
    // used.
    qint64 maximum;
    // Matters only for a row without a hint of its own, where it selects the single-item hint
    // instead of the one with a count.
    bool singleItem;
    // The message key of a fixed hint; null leaves the choice to _sourceRowHint.
    const char *hint;
};

QList<QWidget *> chapterRows(const QString &actionKey, const AiAssistContextRecipe &recipe,
                             const AiSourceUpdater &onChanged, const QList<ChapterRow> &rows) {
    QList<QWidget *> widgets;
    for (const ChapterRow &row : rows) {
        AiSourceRowSpec spec;
        spec.actionKey = actionKey;
        spec.group = row.group;
        spec.sourceKey = QString::fromLatin1(row.key);
        // A source missing from the recipe shows as switched off. Turning it on reports the
        // placeholder with only the switch changed: enabled, count 5, smart filter off.
        spec.config = sourceOf(recipe, row.group, spec.sourceKey).value_or(_placeholderSourceConfig());
        spec.countable = row.countable;
        spec.maximumCount = row.maximum;
        if (row.countable) spec.unit = aiSettingsText("aiPromptUnitChapters");
        spec.singleItem = row.singleItem;
        // The hint is set only when there is a key, because an empty optional is what makes
        // _sourceRowHint work one out.
        if (row.hint) spec.hint = aiSettingsText(row.hint);
        spec.onChanged = onChanged;
        widgets << sourceRow(spec);
    }
    return widgets;
}

} // namespace

QString _sourceLabel(const QString &sourceKey) {
    // An empty key comes back unchanged, so the bare prefix is never looked up. Otherwise "rhythm"
    // becomes "aiPromptSourceRhythm".
    if (sourceKey.isEmpty()) return sourceKey;
    return appText(QStringLiteral("aiPromptSource") + sourceKey.left(1).toUpper() + sourceKey.mid(1));
}

// The values are enabled, count and smart filter, in that order.
ContextBlockConfig _placeholderSourceConfig() { return ContextBlockConfig{false, 5, false}; }

// The first match decides. A given hint shows even while the source is off; without one, countable
// and disabled rows get none, an enabled single item gets its fixed text, and any other enabled
// row names its count, such as 5.
QString _sourceRowHint(const AiSourceRowSpec &spec) {
    if (spec.hint) return *spec.hint;
    if (spec.countable || !spec.config.enabled) return {};
    if (spec.singleItem) return aiSettingsText("aiPromptSingleItemHint");
    return appText(QStringLiteral("aiPromptAutoSelectHint"), {{QStringLiteral("count"), QString::number(spec.config.count)}});
}

// The row is created without a parent, so the caller must place it in a layout or otherwise take
// ownership.
QWidget *sourceRow(const AiSourceRowSpec &spec) {
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("ai-source-row-") + spec.sourceKey);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    const QString label = spec.label.value_or(_sourceLabel(spec.sourceKey));
    // The spec is captured by value because the controls call this long after the caller's spec is
    // gone. Each control passes only the part it changes, and the rest comes from the spec.
    const auto emitChange = [spec](std::optional<bool> enabled, std::optional<qint64> count) {
        if (!spec.onChanged) return;
        // The updater gets a whole config, not a difference. From enabled with count 5, a step to
        // 3 reports enabled with count 3, and the smart filter setting is carried over untouched.
        const ContextBlockConfig next{enabled.value_or(spec.config.enabled), count.value_or(spec.config.count),
                                      spec.config.smartFilter};
        spec.onChanged(spec.actionKey, spec.group, spec.sourceKey, next);
    };

    auto *toggle = new SharedPanelSwitch(row);
    toggle->setObjectName(QStringLiteral("ai-source-switch-") + spec.sourceKey);
    toggle->setAccessibleName(label);
    // The state is set before the signal is connected, so building a row does not report a change.
    toggle->setChecked(spec.config.enabled);
    QObject::connect(toggle, &QCheckBox::toggled, row, [emitChange](bool on) { emitChange(on, std::nullopt); });
    layout->addWidget(toggle, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(sourceGroupLabel(label));
    const QString hint = _sourceRowHint(spec);
    // No label is added for an empty hint, which would leave a blank line under the name.
    if (!hint.isEmpty()) {
        QLabel *hintLabel = aiSettingsSmallText(hint);
        hintLabel->setObjectName(QStringLiteral("ai-source-hint-") + spec.sourceKey);
        texts->addWidget(hintLabel);
    }
    layout->addLayout(texts, 1);
    // The stepper exists only if the source was enabled when the row was built. Switching it on
    // does not add one to this row; that takes a new row made from the updated config.
    if (spec.config.enabled && spec.countable) {
        layout->addWidget(new AiCountStepper(
                              spec.config.count, [emitChange](qint64 count) { emitChange(std::nullopt, count); }, 1,
                              spec.maximumCount, 1, spec.unit, label, QStringLiteral("ai-source-count-") + spec.sourceKey, row),
                          0, Qt::AlignTop);
    }
    return row;
}

// Shows sources that are part of the context without a choice: each chip has a lock and a name and
// no control. The chips wrap to further lines when the width runs out.
QWidget *fixedSourceChips(const QStringList &labels) {
    const SharedPanelColors colors = aiSettingsPanelColors();
    auto *row = new QWidget;
    auto *layout = new SharedWrapLayout(6, 6, row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const QString &label : labels) {
        auto *chip = new SharedRoundedBox(row);
        chip->setLook(colors.surface, colors.outline, 8);
        auto *chipRow = new QHBoxLayout(chip);
        chipRow->setContentsMargins(8, 4, 10, 4);
        chipRow->setSpacing(4);
        auto *lock = new QLabel(chip);
        lock->setPixmap(sharedLineIcon(QStringLiteral("lock"), colors.mutedText, 14).pixmap(14, 14));
        chipRow->addWidget(lock);
        QLabel *name = aiSettingsSmallText(label, false);
        // One line, cut with an ellipsis when a label is longer than a chip may be.
        name->setWordWrap(false);
        // The limit of 220 is in pixels, measured with the label's own font. The full label is
        // measured again here, so a name that fits stays whole.
        name->setText(name->fontMetrics().elidedText(label, Qt::ElideRight, 220));
        chipRow->addWidget(name);
        layout->addWidget(chip);
    }
    return row;
}

// Shows what the recipe holds and nothing more: a source that is missing gets no row, and a group
// without rows gets no heading. The chapter cards fill such gaps with placeholders instead.
QWidget *editorSourcesCard(const QString &actionKey, const AiAssistContextRecipe &recipe, AiSourceUpdater onChanged) {
    QList<QWidget *> children;
    // The current chapter is listed without looking at the recipe, so the chip row is never empty.
    QStringList chips = {_sourceLabel(QStringLiteral("currentChapter"))};
    for (const QString &key : automaticSources()) {
        if (findContextSource(recipe.contentSources, key)) chips << _sourceLabel(key);
    }
    children << sourceGroupLabel(aiSettingsText("aiPromptEditorAutoSourcesTitle")) << fixedSourceChips(chips)
             << aiSettingsSmallText(aiSettingsText("aiPromptAutoSourcesHint"));

    // Fills a spec for one source of this card. The references it captures are used only while the
    // card is built; the updater is copied into the spec, so the finished row does not depend on
    // this call's locals.
    const auto row = [&](AiSourceGroup group, const QString &key, const ContextBlockConfig &config, bool countable,
                         qint64 maximum, bool singleItem, const char *hint, std::optional<QString> label = std::nullopt) {
        AiSourceRowSpec spec;
        spec.actionKey = actionKey;
        spec.group = group;
        spec.sourceKey = key;
        spec.config = config;
        spec.countable = countable;
        spec.maximumCount = maximum;
        if (countable) spec.unit = aiSettingsText("aiPromptUnitChapters");
        spec.singleItem = singleItem;
        if (hint) spec.hint = aiSettingsText(hint);
        spec.label = std::move(label);
        spec.onChanged = onChanged;
        return sourceRow(spec);
    };

    // This row has no fixed hint, so being a single item it shows the single-item text while
    // enabled and nothing while off.
    if (const auto workInfo = findContextSource(recipe.contentSources, QStringLiteral("workInfo"))) {
        children << sourceGroupLabel(aiSettingsText("aiPromptEditorBaseSourcesTitle"))
                 << row(AiSourceGroup::content, QStringLiteral("workInfo"), *workInfo, false, 0, true, nullptr);
    }
    // The recipe may hold the summaries under either of two keys. The plural one wins when both
    // are there, and only one row is made.
    std::optional<QString> summaryKey;
    if (findContextSource(recipe.contentSources, QStringLiteral("chapterSummaries"))) summaryKey = QStringLiteral("chapterSummaries");
    else if (findContextSource(recipe.contentSources, QStringLiteral("chapterSummary"))) summaryKey = QStringLiteral("chapterSummary");
    const auto fulltext = findContextSource(recipe.contentSources, QStringLiteral("chapterFulltext"));
    if (summaryKey || fulltext) {
        children << sourceGroupLabel(aiSettingsText("aiPromptSequenceSourcesTitle"));
        if (summaryKey) {
            // The label is that of the plural key in both cases, but the row keeps the key that
            // was found. A change is thus reported under the name the recipe uses.
            children << row(AiSourceGroup::content, *summaryKey, *findContextSource(recipe.contentSources, *summaryKey), true,
                            5, false, "aiPromptChapterSummariesHint", _sourceLabel(QStringLiteral("chapterSummaries")));
        }
        if (fulltext) {
            // The chapter full text stops at 3 here, against 5 for the summaries.
            children << row(AiSourceGroup::content, QStringLiteral("chapterFulltext"), *fulltext, true, 3, false,
                            "aiPromptChapterFulltextHint");
        }
    }
    const auto prompt = findContextSource(recipe.graphSources, QStringLiteral("chapterPrompt"));
    const auto norms = findContextSource(recipe.graphSources, QStringLiteral("writingNorms"));
    // The heading is needed as soon as one of the two is there, and each row is still added on its
    // own condition.
    if (prompt || norms) {
        children << sourceGroupLabel(aiSettingsText("aiPromptEditorConstraintSourcesTitle"));
        if (prompt) {
            children << row(AiSourceGroup::graph, QStringLiteral("chapterPrompt"), *prompt, false, 0, true,
                            "aiPromptChapterPromptHint");
        }
        if (norms) {
            children << row(AiSourceGroup::graph, QStringLiteral("writingNorms"), *norms, false, 0, true,
                            "aiPromptWritingNormsHint");
        }
    }
    // The rows are gathered first, because the heading and its note are added only once it is
    // known that at least one of them exists.
    QList<QWidget *> graphRows;
    for (const char *key : {"character", "rhythm", "worldRule", "bondEvent"}) {
        const QString sourceKey = QString::fromLatin1(key);
        if (const auto config = findContextSource(recipe.graphSources, sourceKey)) {
            // Rhythm has a fixed hint that shows in either state; the other three get the
            // worked-out hint with their count, and only while enabled.
            graphRows << row(AiSourceGroup::graph, sourceKey, *config, false, 0, false,
                             sourceKey == QLatin1String("rhythm") ? "aiPromptRhythmChainHint" : nullptr);
        }
    }
    if (!graphRows.isEmpty()) {
        children << sourceGroupLabel(aiSettingsText("aiPromptGraphSourcesTitle")) << aiSettingsSmallText(aiSettingsText("aiPromptGraphHitHint"))
                 << graphRows;
    }
    return settingsCard(aiSettingsText("aiPromptEditorSourcesTitle"), aiSettingsColumn(children), QStringLiteral("ai-prompt-editor-sources-card"));
}

// Builds the chapter analysis card, whose layout is the same for every recipe. The chips are fixed
// text not checked against the recipe, and a source the recipe lacks still gets a row that can be
// switched on.
QWidget *chapterAnalysisSourcesCard(const QString &actionKey, const AiAssistContextRecipe &recipe,
                                    AiSourceUpdater onChanged) {
    QList<QWidget *> children;
    children << aiSettingsSmallText(aiSettingsText("aiPromptFixedLayerHint"), false)
             << fixedSourceChips({_sourceLabel(QStringLiteral("workInfo")), _sourceLabel(QStringLiteral("currentChapter")),
                                   _sourceLabel(QStringLiteral("currentChapterFulltext")),
                                   _sourceLabel(QStringLiteral("outlineTargets")),
                                   _sourceLabel(QStringLiteral("unresolvedForeshadowing"))})
             << aiSettingsSmallText(aiSettingsText("aiPromptOptionalLayerHint"), false)
             << sourceGroupLabel(aiSettingsText("aiPromptSequenceSourcesTitle"));
    // Summaries go up to 10 here, against 5 in the editor and prose cards. The two rhythm rows
    // stand under this heading by topic, yet they are read from and reported to the graph group.
    children << chapterRows(actionKey, recipe, onChanged,
                            {{"chapterSummaries", AiSourceGroup::content, true, 10, false, "aiPromptChapterSummariesHint"},
                             {"chapterFulltext", AiSourceGroup::content, true, 3, false, "aiPromptChapterFulltextHint"},
                             {"rhythm", AiSourceGroup::graph, false, 0, false, "aiPromptRhythmChainHint"},
                             {"rhythmNeighbors", AiSourceGroup::graph, false, 0, true, "aiPromptRhythmNeighborsHint"}});
    children << sourceGroupLabel(aiSettingsText("aiPromptGraphSourcesTitle")) << aiSettingsSmallText(aiSettingsText("aiPromptGraphHitHint"));
    // None of these has a fixed hint, so a row shows one with its count while enabled and only its
    // name while off.
    children << chapterRows(actionKey, recipe, onChanged,
                            {{"character", AiSourceGroup::graph, false, 0, false, nullptr},
                             {"worldRule", AiSourceGroup::graph, false, 0, false, nullptr},
                             {"bondEvent", AiSourceGroup::graph, false, 0, false, nullptr},
                             {"faction", AiSourceGroup::graph, false, 0, false, nullptr},
                             {"powerStage", AiSourceGroup::graph, false, 0, false, nullptr}});
    return settingsCard(aiSettingsText("aiPromptChapterAnalysisSourcesTitle"), aiSettingsColumn(children),
                        QStringLiteral("ai-chapter-analysis-context-card"));
}

// Builds the chapter prose card in the same fixed way as the analysis card, with fewer chips and
// with groups for linked chapters and writing norms.
QWidget *chapterProseSourcesCard(const QString &actionKey, const AiAssistContextRecipe &recipe,
                                 AiSourceUpdater onChanged) {
    QList<QWidget *> children;
    children << aiSettingsSmallText(aiSettingsText("aiPromptFixedLayerHint"), false)
             << fixedSourceChips({_sourceLabel(QStringLiteral("workInfo")), _sourceLabel(QStringLiteral("currentChapter"))})
             << sourceGroupLabel(aiSettingsText("aiPromptSequenceSourcesTitle"));
    // Only the summaries have a stepper in this card; it has no row for the chapter full text.
    children << chapterRows(actionKey, recipe, onChanged,
                            {{"chapterSummaries", AiSourceGroup::content, true, 5, false, "aiPromptChapterSummariesHint"},
                             {"rhythm", AiSourceGroup::graph, false, 0, false, "aiPromptRhythmChainHint"},
                             {"rhythmNeighbors", AiSourceGroup::graph, false, 0, true, "aiPromptRhythmNeighborsHint"}});
    children << sourceGroupLabel(aiSettingsText("aiPromptLinkSourcesTitle"));
    // One heading covers both groups: the chapter prompt lives in the graph sources, the other two
    // in the content sources. Each row names its own group, so its change goes to the right list.
    children << chapterRows(actionKey, recipe, onChanged,
                            {{"prevChapterTail", AiSourceGroup::content, false, 0, true, "aiPromptPrevChapterTailHint"},
                             {"nextChapterSummary", AiSourceGroup::content, false, 0, true, "aiPromptNextChapterSummaryHint"},
                             {"chapterPrompt", AiSourceGroup::graph, false, 0, true, "aiPromptChapterPromptHint"}});
    children << sourceGroupLabel(aiSettingsText("aiPromptGraphSourcesTitle")) << aiSettingsSmallText(aiSettingsText("aiPromptGraphHitHint"));
    children << chapterRows(actionKey, recipe, onChanged,
                            {{"character", AiSourceGroup::graph, false, 0, false, nullptr},
                             {"bondEvent", AiSourceGroup::graph, false, 0, false, nullptr},
                             {"faction", AiSourceGroup::graph, false, 0, false, nullptr},
                             {"powerStage", AiSourceGroup::graph, false, 0, false, nullptr},
                             {"worldRule", AiSourceGroup::graph, false, 0, false, nullptr}});
    children << sourceGroupLabel(aiSettingsText("aiPromptWritingNormsTitle"));
    // Goes through chapterRows even for a single row, so that a recipe without the norms gets the
    // placeholder here too.
    children << chapterRows(actionKey, recipe, onChanged,
                            {{"writingNorms", AiSourceGroup::graph, false, 0, true, "aiPromptWritingNormsHint"}});
    children << aiSettingsSmallText(aiSettingsText("aiPromptChapterProseProfileNote"));
    return settingsCard(aiSettingsText("aiPromptChapterProseSourcesTitle"), aiSettingsColumn(children),
                        QStringLiteral("ai-chapter-prose-context-card"));
}

qint64 _estimatedTokens(const AiSelectionContextWindow &window) {
    // Counts 0.7 tokens per character over both sides; adding 0.5 before floor rounds to the
    // nearest whole number. 1000 before and 501 after make 1050.7, which gives 1051.
    return static_cast<qint64>(std::floor((window.beforeChars + window.afterChars) * 0.7 + 0.5));
}

QWidget *selectionWindowCard(const QString &actionKey, const AiSelectionContextWindow &window,
                             AiSelectionWindowUpdater onChanged) {
    // Two action keys have a hint of their own, and every other key falls through to the rewrite
    // hint, so a new action shows that one until it gets its own case.
    const char *lineKey = actionKey == QLatin1String("nextHint")          ? "aiPromptSelectionWindowNextHint"
                          : actionKey == QLatin1String("continueWriting") ? "aiPromptSelectionWindowContinueHint"
                                                                           : "aiPromptSelectionWindowRewriteHint";
    // The updater may be empty, in which case the steppers report to no one. The action key and
    // the updater are copied, since the steppers outlive this call.
    const auto report = [actionKey, onChanged](AiSelectionContextWindow next) {
        if (onChanged) onChanged(actionKey, next);
    };
    QWidget *before = preferenceStepperRow(
        aiSettingsText("aiPromptSelectionContextBefore"), window.beforeChars, 0, AiSelectionContextWindow::maxChars, 200, {},
        [window, report](qint64 value) {
            // Starts from a copy of the whole window so that the other side keeps its value. With
            // 1000 before and 400 after, raising the first to 1200 reports 1200 and 400.
            AiSelectionContextWindow next = window;
            next.beforeChars = value;
            report(next);
        },
        QStringLiteral("ai-selection-before"));
    QWidget *after = preferenceStepperRow(
        aiSettingsText("aiPromptSelectionContextAfter"), window.afterChars, 0, AiSelectionContextWindow::maxChars, 200, {},
        [window, report](qint64 value) {
            // The mirror case: only the characters after the selection change, and the count
            // before is the one the card was built with.
            AiSelectionContextWindow next = window;
            next.afterChars = value;
            report(next);
        },
        QStringLiteral("ai-selection-after"));
    // The estimate is worked out once, from the window passed in. The steppers do not touch this
    // label, so it follows an edit only when the card is built again.
    QLabel *estimate = aiSettingsSmallText(appText(QStringLiteral("aiPromptSelectionContextEstimate"),
                                                   {{QStringLiteral("before"), QString::number(window.beforeChars)},
                                                    {QStringLiteral("after"), QString::number(window.afterChars)},
                                                    {QStringLiteral("tokens"), QString::number(_estimatedTokens(window))}}));
    estimate->setObjectName(QStringLiteral("ai-selection-estimate"));
    return settingsCard(aiSettingsText("aiPromptSelectionContextTitle"),
                        aiSettingsColumn({aiSettingsSmallText(aiSettingsText("aiPromptSelectionWindowHint"), false),
                                 aiSettingsSmallText(aiSettingsText(lineKey)), before, after, estimate}),
                         QStringLiteral("ai-selection-window-card"));
}

// Only displays the recipe's token budget and whether trimming is on; it takes no updater and has
// no controls.
QWidget *recipeBudgetCard(const AiAssistContextRecipe &recipe) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *icon = new QLabel(row);
    icon->setPixmap(sharedLineIcon(QStringLiteral("tune"), aiSettingsPanelColors().accent, 18).pixmap(18, 18));
    layout->addWidget(icon, 0, Qt::AlignTop);
    // The trim state is translated on its own first and then put into the sentence as a value, so
    // both texts must exist in each language.
    QLabel *summary = aiSettingsSmallText(appText(
        QStringLiteral("aiPromptBudgetSummary"),
        {{QStringLiteral("tokens"), QString::number(recipe.tokenBudget)},
         {QStringLiteral("trim"), aiSettingsText(recipe.smartTrim ? "aiPromptTrimEnabled" : "aiPromptTrimDisabled")}}));
    summary->setObjectName(QStringLiteral("ai-recipe-budget-text"));
    layout->addWidget(summary, 1);
    QWidget *card = aiSettingsInsetCard(row);
    card->setObjectName(QStringLiteral("ai-recipe-budget-card"));
    return card;
}

} // namespace inkvale

// The views of the chapter prose sheet: form, result, check chips and the bottom toolbar.
#include "features/ai/presentation/chapter_prose_generation_sheet.h"

#include "app/app_theme.h"
#include "app/app_theme_tokens.h"
#include "app/platform/app_tasks.h"
#include "app/theme_service.h"
#include "features/ai/data/ai_error_feedback.h"
#include "features/ai/presentation/ai_context_preview.h"
#include "features/ai/presentation/ai_generation_sheet_kit.h"
#include "features/ai/presentation/ai_prompt_config_widgets.h"
#include "features/ai/presentation/ai_sheet_widgets.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace inkvale {

namespace {

// Builds the widgets of the chapter prose sheet from its current state and connects their buttons
// back to the sheet's own actions. A rebuild picks one body (loading card, load failure card,
// result or form), then adds a toolbar once a draft is there; the flags, the draft and the text
// held by the sheet decide every choice. Between rebuilds, the streaming update refreshes just the
// character count and the scroll position. The instruction field and the text view are made once
// and move from view to view, so they must be taken out of the old body before it is replaced.
constexpr QLatin1StringView viewsTaskSource{"chapter-prose-generation"};

// Gives plain digits without group separators, whatever the locale. The result also goes into
// object names: a target of 2000 would give "chapter-prose-target-2000", which a separator would
// change.
QString proseNumber(qint64 value) { return QString::number(value); }

// Gives the translated caption of a segment. It is for display only; object names use the fixed
// words of proseProfileName, so they stay the same in every language.
QString proseProfileLabel(ChapterProseMaterialProfile profile) {
    switch (profile) {
    case ChapterProseMaterialProfile::summaryOnly: return appText(QString(MessageKeys::aiChapterProseProfileSummaryOnly));
    case ChapterProseMaterialProfile::withRhythm: return appText(QString(MessageKeys::aiChapterProseProfileWithRhythm));
    case ChapterProseMaterialProfile::fullContext: return appText(QString(MessageKeys::aiChapterProseProfileFull));
    }
    // Reached just for a value outside the listed cases. With no default branch, a compiler that
    // checks switches can point out an enumerator that was added but not handled here.
    return {};
}

// Translated caption for a point of view, paired with prosePovName in the same way: this one is
// shown, the other identifies the widget.
QString prosePovLabel(ChapterProsePov pov) {
    switch (pov) {
    case ChapterProsePov::automatic: return appText(QString(MessageKeys::aiChapterProsePovAuto));
    case ChapterProsePov::thirdPerson: return appText(QString(MessageKeys::aiChapterProsePovThird));
    case ChapterProsePov::firstPerson: return appText(QString(MessageKeys::aiChapterProsePovFirst));
    }
    return {};
}

// Fixed, untranslated suffix for the object name of a segment, as in
// "chapter-prose-profile-withRhythm". A new profile needs a case here as well as in
// proseProfileLabel, or its segment ends in a bare hyphen.
QString proseProfileName(ChapterProseMaterialProfile profile) {
    switch (profile) {
    case ChapterProseMaterialProfile::summaryOnly: return QStringLiteral("summaryOnly");
    case ChapterProseMaterialProfile::withRhythm: return QStringLiteral("withRhythm");
    case ChapterProseMaterialProfile::fullContext: return QStringLiteral("fullContext");
    }
    return {};
}

// Object name suffix for a point of view. The automatic case gives "auto", not the enumerator's
// spelling, so the widget is named "chapter-prose-pov-auto".
QString prosePovName(ChapterProsePov pov) {
    switch (pov) {
    case ChapterProsePov::automatic: return QStringLiteral("auto");
    case ChapterProsePov::thirdPerson: return QStringLiteral("thirdPerson");
    case ChapterProsePov::firstPerson: return QStringLiteral("firstPerson");
    }
    return {};
}

// One check result: a mark in the primary colour when passed, in the error colour when not.
QWidget *proseCheckChip(bool passed, const QString &text, const QString &objectName) {
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    auto *chip = new QWidget;
    chip->setObjectName(objectName);
    // Keeps the outcome on the widget as a dynamic property, so it can be read without looking at
    // the colour or the icon.
    chip->setProperty("passed", passed);
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 4, 10, 4);
    row->setSpacing(6);
    const QColor color = passed ? scheme.primary : scheme.error;
    auto *mark = new QLabel(chip);
    mark->setPixmap(sharedLineIcon(passed ? QStringLiteral("checkCircle") : QStringLiteral("close"), color, 16).pixmap(16, 16));
    mark->setFixedSize(16, 16);
    row->addWidget(mark);
    auto *label = aiSheetText(text, "bodySmall", chip);
    // Chips are laid out side by side and wrap as whole units, so the text inside one stays on a
    // single line.
    label->setWordWrap(false);
    row->addWidget(label);
    // A plain QWidget does not draw a style sheet border by itself; this attribute makes it do so.
    chip->setAttribute(Qt::WA_StyledBackground, true);
    // The selector names this one object, so the border does not spread to the mark and the label
    // inside it. The two-argument form of arg fills both places in one pass, so a percent sign in
    // the first value could not be taken for the second place.
    chip->setStyleSheet(QStringLiteral("QWidget#%1 { border: 1px solid %2; border-radius: 12px; }")
                            .arg(objectName, AppColors::css(AppColors::atAlpha(color, 0.6))));
    return chip;
}

} // namespace

// Rebuilds header, body and toolbar from the current state, and does nothing once the sheet is
// closed. Callers change the state first and then call this, since nothing here alters the flags,
// the draft or the text.
void ChapterProseGenerationSheet::_rebuild() {
    if (!_isOpen()) return;
    // Focus must be read before the field is hidden and moved, because both steps take it away.
    // The last line of the method gives it back.
    const bool instructionFocused = _instruction->hasFocus();
    // The kept widgets leave the old views before those go.
    _instruction->hide();
    // The sheet becomes the parent for the time being. A widget still inside the old body would be
    // deleted along with it, and the typed instruction would be lost.
    _instruction->setParent(this);
    _textView->hide();
    _textView->setParent(this);
    // The label belongs to the old result view and goes with it. Null tells _updateStreamingText
    // that there is no count to refresh until _buildResultView makes a new label.
    _charsLabel = nullptr;

    QWidget *header = new AiSheetHeader(QStringLiteral("openBook"), appText(QString(MessageKeys::aiChapterProseTitle)), {}, this);
    aiSheetReplace(_headerSlot, _header, header);
    _subtitle->setText(_draft ? appText(QString(MessageKeys::aiChapterProseChapterHeading),
                                        {{QStringLiteral("number"), proseNumber(_draft->chapterNumber)},
                                         {QStringLiteral("title"), _draft->chapterTitle}})
                              : appText(QString(MessageKeys::aiChapterProseSubtitle)));

    // The order of the branches matters. Loading wins even when an earlier draft is still held,
    // and the test for a missing draft comes before the last branch, which dereferences it.
    QWidget *body = nullptr;
    if (_loading) {
        body = AiStateCard::loadingCard(appText(QString(MessageKeys::aiChapterProseTitle)),
                                        appText(QString(MessageKeys::aiChapterProseLoadingMessage)));
        body->setObjectName(QStringLiteral("chapter-prose-loading"));
    } else if (!_draft) {
        // The card keeps its callback without a receiver that would disconnect it, so the callback
        // holds a QPointer and checks that the sheet still exists before it starts another load.
        const QPointer<ChapterProseGenerationSheet> self(this);
        // A load that left no message of its own falls back to the general text for
        // "ai_unavailable", so the card is not left without an explanation.
        const QString message = _error.value_or(aiDisplayErrorMessage(QStringLiteral("ai_unavailable")));
        body = new AiStateCard(QStringLiteral("notes"), appText(QString(MessageKeys::aiChapterProseLoadFailedTitle)), message,
                               appText(QString(MessageKeys::aiChapterProseRetry)),
                               [self] {
                                   if (self) detachTask(_load(self), viewsTaskSource);
                               });
        body->setObjectName(QStringLiteral("chapter-prose-load-failed"));
    } else if (_hasText() || _generating) {
        // Generating counts even with no text yet: the result view then shows its waiting line
        // until the first words arrive. With neither text nor a running stream, the form comes
        // back.
        body = _buildResultView();
    } else {
        body = _buildFormView(*_draft);
    }
    aiSheetReplace(_bodySlot, _body, body);

    // While loading, or after a load that gave no draft, there is nothing to generate or write, so
    // the toolbar slot gets a null widget.
    QWidget *toolbar = !_loading && _draft ? _buildBottomToolbar(*_draft) : nullptr;
    aiSheetReplace(_toolbarSlot, _toolbar, toolbar);
    // Focus returns just when the new body shows the field again, which is the form. In the result
    // view the field stays hidden under the sheet and must not take the keyboard.
    if (instructionFocused && _instruction->isVisible()) _instruction->setFocus();
}

// Lays out the form as cards in a scrolling column: error, summary, notice on a short summary,
// target length, material with point of view, context, and the instruction field. The draft
// supplies what was gathered for the chapter, while the selected choices come from _preferences.
QWidget *ChapterProseGenerationSheet::_buildFormView(const ChapterProseGenerationDraft &draft) {
    const QPointer<ChapterProseGenerationSheet> self(this);
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(12);

    if (_error) {
        auto *banner = new AiStatusBanner(*_error, AiStatusTone::error);
        banner->setObjectName(QStringLiteral("chapter-prose-error"));
        column->addWidget(banner);
    }

    const QString summary = draft.chapterSummary;
    auto *summaryText = aiSheetText(summary.isEmpty() ? appText(QString(MessageKeys::chapterDetail_emptySummary)) : summary,
                                    "bodyMedium");
    summaryText->setObjectName(QStringLiteral("chapter-prose-summary"));
    summaryText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(aiSheetCard(appText(QString(MessageKeys::aiChapterProseSummaryLabel)), summaryText));

    // Explains why generating is blocked: the card gives the current length of the summary and how
    // many characters are missing. The same test disables the main button in _buildBottomToolbar.
    if (!draft.preflight.canGenerate()) {
        auto *preflight = new AiStateCard(
            QStringLiteral("notes"), appText(QString(MessageKeys::aiChapterProsePreflightTitle)),
            appText(QString(MessageKeys::aiChapterProsePreflightMessage),
                    {{QStringLiteral("min"), QStringLiteral("50")},
                     {QStringLiteral("current"), proseNumber(draft.preflight.summaryChars)},
                     {QStringLiteral("missing"), proseNumber(draft.preflight.missingSummaryChars())}}));
        preflight->setObjectName(QStringLiteral("chapter-prose-preflight"));
        column->addWidget(preflight);
    }

    // Target and material are locked while a regroup runs, so a second choice cannot be made on
    // top of one still being worked out.
    const bool choicesLocked = _regrouping || _generating;
    QList<AiSettingsChoice> targets;
    // Each callback copies its own target, because the loop variable is gone by the time a chip is
    // clicked. The chip equal to the current preference is marked as selected.
    for (const qint64 target : chapterProseTargetChoices()) {
        targets.append({proseNumber(target), QStringLiteral("chapter-prose-target-") + proseNumber(target),
                        target == _preferences.targetChars, [self, target] {
                            if (self) self->_chooseTarget(target);
                        }});
    }
    QWidget *chips = aiSettingsChips(targets, QStringLiteral("chapter-prose-targets"));
    chips->setEnabled(!choicesLocked);
    // The range is worked out from the preferences, not from the draft, so it follows the chosen
    // target at the next rebuild.
    auto *hint = aiSheetText(appText(QString(MessageKeys::aiChapterProseTargetHint),
                                     {{QStringLiteral("min"), proseNumber(_preferences.minChars())},
                                      {QStringLiteral("max"), proseNumber(_preferences.maxChars())}}),
                             "bodySmall");
    hint->setObjectName(QStringLiteral("chapter-prose-target-hint"));
    column->addWidget(aiSheetCard(appText(QString(MessageKeys::aiChapterProseTargetLabel)), aiSettingsColumn({chips, hint}, 8)));

    QList<AiSettingsChoice> profiles;
    for (const ChapterProseMaterialProfile profile : {ChapterProseMaterialProfile::summaryOnly, ChapterProseMaterialProfile::withRhythm,
                                                      ChapterProseMaterialProfile::fullContext}) {
        profiles.append({proseProfileLabel(profile), QStringLiteral("chapter-prose-profile-") + proseProfileName(profile),
                         profile == _preferences.materialProfile, [self, profile] {
                             if (self) self->_chooseProfile(profile);
                         }});
    }
    QWidget *profileRow = aiSettingsSegments(profiles, QStringLiteral("chapter-prose-profile"));
    profileRow->setEnabled(!choicesLocked);
    QList<AiSettingsChoice> povs;
    for (const ChapterProsePov pov : {ChapterProsePov::automatic, ChapterProsePov::thirdPerson, ChapterProsePov::firstPerson}) {
        povs.append({prosePovLabel(pov), QStringLiteral("chapter-prose-pov-") + prosePovName(pov), pov == _preferences.pov,
                     [self, pov] {
                         if (self) self->_choosePov(pov);
                     }});
    }
    QWidget *povRow = aiSettingsSegments(povs, QStringLiteral("chapter-prose-pov"));
    // Unlike the two choices above, the point of view stays open to change during a regroup.
    povRow->setEnabled(!_generating);
    column->addWidget(aiSheetCard(appText(QString(MessageKeys::aiChapterProseProfileLabel)), aiSettingsColumn({profileRow, povRow}, 8)));

    auto *tokens = aiSheetText(appText(QString(MessageKeys::aiChapterProseContextTokens),
                                       {{QStringLiteral("tokens"), proseNumber(draft.totalTokens)},
                                        {QStringLiteral("budget"), proseNumber(draft.tokenBudget)},
                                        {QStringLiteral("dropped"), proseNumber(draft.droppedBlockCount)}}),
                               "bodySmall");
    tokens->setObjectName(QStringLiteral("chapter-prose-context-tokens"));
    auto *preview = new AiContextPreview(draft.contextBlocks, std::nullopt, false);
    column->addWidget(aiSheetCard(appText(QString(MessageKeys::aiChapterProseContextTitle)), aiSettingsColumn({tokens, preview}, 8)));

    const QString hintLabel = appText(QString(MessageKeys::aiChapterProseHintLabel));
    auto *fieldLabel = aiSheetText(hintLabel, "bodyMedium");
    // The field outlives the view, so its placeholder and accessible name are set again on each
    // build and follow the current language.
    _instruction->setPlaceholderText(appText(QString(MessageKeys::aiChapterProseHintPlaceholder)));
    _instruction->setAccessibleName(hintLabel);
    column->addWidget(fieldLabel);
    // Adding the field to this column moves it from the sheet into the new form, with its text
    // intact.
    column->addWidget(_instruction);
    // Needed because _rebuild hid the field explicitly, and showing a parent does not bring back a
    // child hidden that way.
    _instruction->show();
    column->addStretch(1);
    return aiSheetScroll(list, QStringLiteral("chapter-prose-form"));
}

// Builds the view for a draft that is streaming in or finished. The same layout serves both: the
// back button shows when no stream runs, the progress bar while one does, and checks and errors
// when they are set.
QWidget *ChapterProseGenerationSheet::_buildResultView() {
    const QPointer<ChapterProseGenerationSheet> self(this);
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("chapter-prose-result"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *disclosure = aiSheetText(appText(QString(MessageKeys::aiGeneratedDisclosure)), "bodySmall", view);
    disclosure->setObjectName(QStringLiteral("chapter-prose-generated-disclosure"));
    column->addWidget(disclosure);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    // A running stream has to be stopped through the toolbar first, so there is no way back to the
    // form from here. During a write the button is present but disabled.
    if (!_generating) {
        auto *back = new QToolButton(view);
        back->setObjectName(QStringLiteral("chapter-prose-back-to-form"));
        back->setIcon(sharedLineIcon(QStringLiteral("back"), scheme.onSurfaceVariant, 20));
        back->setAutoRaise(true);
        const QString backText = appText(QString(MessageKeys::aiChapterProseBackToForm));
        back->setToolTip(backText);
        back->setAccessibleName(backText);
        back->setEnabled(!_writing);
        connect(back, &QToolButton::clicked, this, [self] {
            if (self) self->_backToForm();
        });
        row->addWidget(back);
    }
    auto *sparkle = new QLabel(view);
    sparkle->setPixmap(sharedLineIcon(QStringLiteral("autoAwesome"), scheme.primary, 18).pixmap(18, 18));
    row->addWidget(sparkle);
    auto *title = aiSheetText(appText(QString(MessageKeys::chapterDetail_draftTitle)), "titleMedium", view);
    title->setWordWrap(false);
    row->addWidget(title, 1);
    // Created empty on purpose; the call to _updateStreamingText at the end fills it, so the count
    // is formatted in one place.
    _charsLabel = aiSheetText(QString(), "bodySmall", view);
    _charsLabel->setObjectName(QStringLiteral("chapter-prose-chars"));
    _charsLabel->setWordWrap(false);
    row->addWidget(_charsLabel);
    column->addLayout(row);

    if (_generating) {
        auto *progress = new QProgressBar(view);
        progress->setObjectName(QStringLiteral("chapter-prose-progress"));
        // An equal minimum and maximum of zero turns the bar into a busy indicator, as the final
        // length of a stream is not known ahead.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedHeight(3);
        column->addWidget(progress);
    }
    if (_checks) column->addWidget(_buildChecks(*_checks));
    if (_error) {
        auto *banner = new AiStatusBanner(*_error, AiStatusTone::error, 0, std::nullopt, {}, view);
        banner->setObjectName(QStringLiteral("chapter-prose-error"));
        column->addWidget(banner);
    }
    // With no text the text view is not placed, so it stays hidden under the sheet and the waiting
    // line takes its room.
    if (_generatedText.isEmpty()) {
        auto *waiting = aiSheetText(appText(QString(MessageKeys::chapterDetail_draftWaiting)), "bodyMedium", view);
        waiting->setObjectName(QStringLiteral("chapter-prose-waiting"));
        column->addWidget(waiting);
        column->addStretch(1);
    } else {
        // Setting the text resets the cursor, the selection and the scroll position, so it is
        // skipped when the view already holds the same text.
        if (_textView->toPlainText() != _generatedText) _textView->setPlainText(_generatedText);
        column->addWidget(_textView, 1);
        // As with the instruction field, the earlier explicit hide has to be undone by hand.
        _textView->show();
    }
    _updateStreamingText();
    return view;
}

// Refreshes the count and the scroll position without a rebuild. It does not put text into the
// view, so new words must be there before the call. The count skips white space: "ab cd" gives 4.
void ChapterProseGenerationSheet::_updateStreamingText() {
    // Null whenever the result view is not the current body.
    if (_charsLabel) {
        _charsLabel->setText(appText(QString(MessageKeys::chapterDetail_draftChars),
                                     {{QStringLiteral("count"), proseNumber(draftCharCount(_generatedText))}}));
    }
    // While streaming the newest words stay in sight.
    if (_generating) _textView->verticalScrollBar()->setValue(_textView->verticalScrollBar()->maximum());
}

// Turns the check results into a wrapping row of chips. The length chip is always there; the
// others appear just when they have something to report, so a row holds one to four chips.
QWidget *ChapterProseGenerationSheet::_buildChecks(const ChapterProseChecks &checks) {
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("chapter-prose-checks"));
    auto *layout = new SharedWrapLayout(8, 8, row);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString separator = QStringLiteral("、");
    // Both outcomes use the same object name, as exactly one of them is built. A failed check also
    // states the allowed range: 900 characters against 1000 to 1500 would show all three numbers.
    if (checks.isWithinWindow()) {
        layout->addWidget(proseCheckChip(true, appText(QString(MessageKeys::aiChapterProseCheckCharsOk), {{QStringLiteral("count"), proseNumber(checks.charCount)}}),
                                    QStringLiteral("chapter-prose-check-chars")));
    } else {
        layout->addWidget(proseCheckChip(false,
                                    appText(QString(MessageKeys::aiChapterProseCheckCharsOut),
                                            {{QStringLiteral("count"), proseNumber(checks.charCount)},
                                             {QStringLiteral("min"), proseNumber(checks.minChars)},
                                             {QStringLiteral("max"), proseNumber(checks.maxChars)}}),
                                    QStringLiteral("chapter-prose-check-chars")));
    }
    // Leaked terms and unknown names are reported as failed checks that list the words found.
    // Their absence adds no chip, so a missing chip means nothing was found.
    if (checks.leaksNextChapter()) {
        layout->addWidget(proseCheckChip(false, appText(QString(MessageKeys::aiChapterProseCheckLeak), {{QStringLiteral("terms"), checks.leakedTerms.join(separator)}}),
                                    QStringLiteral("chapter-prose-check-leak")));
    }
    if (checks.hasUnknownNames()) {
        layout->addWidget(proseCheckChip(false, appText(QString(MessageKeys::aiChapterProseCheckUnknown), {{QStringLiteral("names"), checks.unknownNames.join(separator)}}),
                                    QStringLiteral("chapter-prose-check-names")));
    }
    // Names that do occur in the text are good news, so this chip carries the passed mark.
    if (!checks.mentionedNames.isEmpty()) {
        layout->addWidget(proseCheckChip(true, appText(QString(MessageKeys::aiChapterProseCheckMentioned), {{QStringLiteral("names"), checks.mentionedNames.join(separator)}}),
                                    QStringLiteral("chapter-prose-check-mentioned")));
    }
    return row;
}

// Picks the caption of the main button. The order has to match the branches in
// _buildBottomToolbar, or the button would say one thing and do another. During a regroup existing
// text is passed over: the caption is the one for generating or for a blocked summary, on a
// disabled button.
QString ChapterProseGenerationSheet::_buildPrimaryLabel(const ChapterProseGenerationDraft &draft, bool hasText) const {
    if (_writing) return appText(QString(MessageKeys::aiChapterProseApplying));
    if (_generating) return appText(QString(MessageKeys::chapterDetail_draftStop));
    if (!_regrouping && hasText) return appText(QString(MessageKeys::chapterDetail_draftWrite));
    if (!draft.preflight.canGenerate()) return appText(QString(MessageKeys::aiChapterProsePreflightBlocked));
    return appText(QString(MessageKeys::aiChapterProseGenerate));
}

QWidget *ChapterProseGenerationSheet::_buildBottomToolbar(const ChapterProseGenerationDraft &draft) {
    // The callbacks capture the guarded pointer and plain values, not the draft reference, since
    // the sheet may replace its draft while these buttons still exist.
    const QPointer<ChapterProseGenerationSheet> self(this);
    const bool hasText = _hasText();
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("chapter-prose-bottom-toolbar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(12);
    auto *left = new QPushButton(bar);
    left->setObjectName(QStringLiteral("chapter-prose-toolbar-left"));
    left->setProperty("appButton", QStringLiteral("outlined"));
    auto *right = new QPushButton(bar);
    right->setObjectName(QStringLiteral("chapter-prose-toolbar-right"));
    right->setProperty("appButton", QStringLiteral("filled"));
    right->setDefault(false);

    // The first row that applies decides.
    const bool leftGoesBack = _writing || (!_generating && !_regrouping && hasText);
    left->setText(leftGoesBack ? appText(QString(MessageKeys::aiChapterProseBackToForm)) : appText(QString(MessageKeys::cancel)));
    left->setEnabled(!_writing);
    connect(left, &QPushButton::clicked, this, [self, leftGoesBack] {
        if (!self) return;
        if (leftGoesBack) self->_backToForm();
        else self->_close();
    });
    right->setText(_buildPrimaryLabel(draft, hasText));
    // No click handler is connected in this state; the next rebuild makes a fresh button with the
    // action that fits.
    if (_writing || _regrouping) {
        right->setEnabled(false);
    } else if (_generating) {
        // A layout inside the button places the ring at its left edge, while the button still
        // paints its own caption. Here the button stops the stream.
        auto *inner = new QHBoxLayout(right);
        inner->setContentsMargins(12, 0, 0, 0);
        inner->addWidget(new SharedProgressRing(14, ThemeService::instance()->theme().scheme.onPrimary, right), 0, Qt::AlignLeft);
        inner->addStretch(1);
        connect(right, &QPushButton::clicked, this, [self] {
            if (self) self->_stop();
        });
    } else if (hasText) {
        connect(right, &QPushButton::clicked, this, [self] {
            // The write is a coroutine and a click handler cannot await it, so it is handed over
            // as a detached task under this file's source name.
            if (self) detachTask(_write(self), viewsTaskSource);
        });
    } else if (!draft.preflight.canGenerate()) {
        right->setEnabled(false);
    } else {
        connect(right, &QPushButton::clicked, this, [self] {
            if (self) detachTask(_generate(self), viewsTaskSource);
        });
    }
    // Set last, after both captions are final, so that assistive tools read the same words as are
    // shown.
    left->setAccessibleName(left->text());
    right->setAccessibleName(right->text());
    row->addWidget(left, 1);
    row->addWidget(right, 1);
    return bar;
}

} // namespace inkvale

// The views of the chapter title sheet: form, candidates and the bottom toolbar.
#include "features/ai/presentation/chapter_title_generation_sheet.h"

#include "app/app_theme.h"
#include "app/app_theme_tokens.h"
#include "app/platform/app_tasks.h"
#include "app/theme_service.h"
#include "features/ai/data/ai_error_feedback.h"
#include "features/ai/presentation/ai_context_preview.h"
#include "features/ai/presentation/ai_generation_sheet_kit.h"
#include "features/ai/presentation/ai_sheet_widgets.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_range_slider.h"
#include "shared/presentation/shared_rounded_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

constexpr QLatin1StringView titleViewsTaskSource{"chapter-title-generation"};
constexpr QLatin1StringView titleAiDisabledCode{"ai_disabled"};

QString titleKeyText(QLatin1StringView key, const QHash<QString, QString> &named = {}) { return appText(QString(key), named); }

// The switch and the missing server are told in words; any other failure of loading as its code.
bool titleGateCode(const std::optional<QString> &code) {
    // An empty optional equals neither code, so having no error counts as "not a gate".
    return code == titleAiDisabledCode || code == QLatin1String("backend_not_configured");
}

// Gives the switched-off state its own wording; other codes go through the same lookup that the
// snack bars use.
QString titleMessageOf(const QString &code) {
    if (code == titleAiDisabledCode) return titleKeyText(MessageKeys::aiPanelDisabled);
    return aiDisplayErrorMessage(code);
}

// The colour is fixed in the palette when the label is made, so it follows a theme change only
// through a rebuild.
QLabel *titleMutedText(const QString &text) {
    QLabel *label = aiSheetText(text, "bodySmall");
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ThemeService::instance()->theme().scheme.onSurfaceVariant);
    label->setPalette(palette);
    return label;
}

} // namespace

// Replaces header, body and toolbar with new widgets built from the current fields. Code that
// changes a flag, the draft, the result or the error calls this afterwards, since nothing on
// screen updates by itself. Pointers to widgets inside the old views must not be kept beyond this
// call; the hint field is the one input widget carried over.
void ChapterTitleGenerationSheet::_rebuild() {
    if (!_isOpen()) return;
    // Read before hiding, because a hidden widget loses the keyboard focus.
    const bool hintFocused = _hint->hasFocus();
    _hint->hide();
    // Qt destroys children with their parent, so the field is taken back from the old form before
    // that form is replaced. It stays hidden until a new form takes it in.
    _hint->setParent(this);
    // The label belongs to the old body. Cleared here, it is set again only if the form's length
    // controls are built, and _setLength skips a null label.
    _lengthValue = nullptr;

    QWidget *header = new AiSheetHeader(QStringLiteral("autoAwesome"), titleKeyText(MessageKeys::aiChapterTitleAction), {}, this);
    aiSheetReplace(_headerSlot, _header, header);

    QWidget *body = nullptr;
    // Loading wins over a result, and a result over the form. An error alone does not choose the
    // view: after a failed regeneration the candidates stay.
    if (_loading) {
        body = AiStateCard::loadingCard(titleKeyText(MessageKeys::aiChapterTitleAction),
                                        titleKeyText(MessageKeys::aiChapterTitleLoadingMessage));
        body->setObjectName(QStringLiteral("chapter-title-loading"));
    } else if (_hasResult()) {
        body = _buildResultView(*_result);
    } else {
        body = _buildFormView();
    }
    aiSheetReplace(_bodySlot, _body, body);
    // While loading there is no toolbar, so neither Generate nor Cancel is offered there.
    aiSheetReplace(_toolbarSlot, _toolbar, _loading ? nullptr : _buildBottomToolbar());
    // Only the full form shows the field again; in the other views it is hidden and the focus is
    // not restored.
    if (hintFocused && _hint->isVisible()) _hint->setFocus();
}

// Has two outcomes: without a draft, a failure card with a retry button; with one, the full form,
// headed by a notice when the chapter has too little text to generate from.
QWidget *ChapterTitleGenerationSheet::_buildFormView() {
    // Click handlers hold the sheet through a QPointer and check it, as the coroutines do.
    const QPointer<ChapterTitleGenerationSheet> self(this);
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(12);
    if (_error) {
        auto *banner = new AiStatusBanner(titleMessageOf(*_error), AiStatusTone::error);
        banner->setObjectName(QStringLiteral("chapter-title-error"));
        column->addWidget(banner);
    }
    if (!_draft) {
        // No error gives the general message, "ai_disabled" or "backend_not_configured" gives its
        // wording, and any other code is printed as it is; the banner above then carries the
        // worded message.
        const QString message = !_error ? titleKeyText(MessageKeys::aiChapterTitleLoadFailedMessage)
                                        : titleGateCode(_error) ? titleMessageOf(*_error) : *_error;
        auto *card = new AiStateCard(QStringLiteral("textFields"), titleKeyText(MessageKeys::aiChapterTitleLoadFailedTitle), message,
                                     titleKeyText(MessageKeys::aiChapterTitleRetry), [self] {
                                         if (self) detachTask(_loadDraft(self), titleViewsTaskSource);
                                     });
        card->setObjectName(QStringLiteral("chapter-title-load-failed"));
        column->addWidget(card);
        column->addStretch(1);
        // Returns before the hint field is placed, so that field stays hidden under the sheet with
        // its text intact.
        return aiSheetScroll(list, QStringLiteral("chapter-title-form"));
    }
    const ChapterTitleGenerationDraft &draft = *_draft;
    // The form below is still built in this case; what blocks the run is _allowed, which disables
    // the toolbar button and is checked again in _generate.
    if (!draft.preflight.canGenerate()) {
        auto *preflight = new AiStateCard(
            QStringLiteral("help"), titleKeyText(MessageKeys::aiChapterTitlePreflightTitle),
            titleKeyText(MessageKeys::aiChapterTitlePreflightMessage,
                      {{QStringLiteral("summary"), QString::number(draft.preflight.summaryChars)},
                       {QStringLiteral("content"), QString::number(draft.preflight.bodyChars)},
                       {QStringLiteral("minSummary"), QStringLiteral("120")},
                       {QStringLiteral("minContent"), QStringLiteral("300")}}));
        preflight->setObjectName(QStringLiteral("chapter-title-preflight"));
        column->addWidget(preflight);
    }
    const QString current = TextRules::trim(draft.request.originalTitle);
    // A title that is blank after trimming is shown as a dash, so the card never looks empty.
    auto *currentTitle = aiSheetText(current.isEmpty() ? QStringLiteral("—") : current, "titleMedium");
    currentTitle->setObjectName(QStringLiteral("chapter-title-current-title"));
    column->addWidget(aiSheetCard(titleKeyText(MessageKeys::aiChapterTitleCurrent), currentTitle, QStringLiteral("chapter-title-current")));
    column->addWidget(new AiContextPreview(draft.contextBlocks, std::nullopt, false));
    column->addWidget(_buildPreferenceControls());

    const QString hintLabel = titleKeyText(MessageKeys::aiChapterTitleHintLabel);
    column->addWidget(aiSheetText(hintLabel, "bodyMedium"));
    _hint->setPlaceholderText(titleKeyText(MessageKeys::aiChapterTitleHintPlaceholder));
    _hint->setAccessibleName(hintLabel);
    // The layout makes the field a child of the new form, which is why _rebuild has to take it
    // back before the next replacement.
    column->addWidget(_hint);
    // Needed because _rebuild hid the field explicitly, and Qt does not show such a child along
    // with its parent.
    _hint->show();
    column->addStretch(1);
    return aiSheetScroll(list, QStringLiteral("chapter-title-form"));
}

QWidget *ChapterTitleGenerationSheet::_buildPreferenceControls() {
    const QPointer<ChapterTitleGenerationSheet> self(this);
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *row = new QHBoxLayout;
    const QString lengthLabel = titleKeyText(MessageKeys::aiChapterTitleLengthLabel);
    row->addWidget(aiSheetText(lengthLabel, "bodyMedium"), 1);
    // Created empty; the _setLength call at the end fills it, so the wording of the range is put
    // together in one place.
    _lengthValue = aiSheetText(QString(), "bodyMedium");
    _lengthValue->setObjectName(QStringLiteral("chapter-title-length-value"));
    _lengthValue->setWordWrap(false);
    row->addWidget(_lengthValue);
    column->addLayout(row);
    // The slider spans 2 to 12 and starts from the sheet's current preferences, so a length
    // already chosen survives a rebuild.
    auto *slider = new SharedRangeSlider(2, 12, static_cast<int>(_preferences.minLength),
                                         static_cast<int>(_preferences.maxLength));
    slider->setObjectName(QStringLiteral("chapter-title-length-range"));
    slider->setAccentColor(ThemeService::instance()->theme().scheme.primary);
    slider->setAccessibleName(lengthLabel);
    slider->startThumb()->setAccessibleName(lengthLabel + QStringLiteral(" · min"));
    slider->endThumb()->setAccessibleName(lengthLabel + QStringLiteral(" · max"));
    // A run works on its own copy of the preferences, so moving the range during it would have no
    // effect on that run.
    slider->setEnabled(!_generating);
    connect(slider, &SharedRangeSlider::rangeChanged, this, [self](int low, int high) {
        if (self) self->_setLength(low, high);
    });
    column->addWidget(slider);
    column->addWidget(titleMutedText(titleKeyText(MessageKeys::aiChapterTitleOverrideHint)));
    // Writes the current values back and sets the label: with 4 and 8 it receives min "4" and max
    // "8". It has to follow the creation of the label.
    _setLength(static_cast<int>(_preferences.minLength), static_cast<int>(_preferences.maxLength));
    return box;
}

// Shows one card per candidate, each with its own apply button. It is built again when a run or an
// apply starts or fails, which is how the buttons change between enabled and disabled.
QWidget *ChapterTitleGenerationSheet::_buildResultView(const ChapterTitleGenerationRunResult &result) {
    const QPointer<ChapterTitleGenerationSheet> self(this);
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(10);

    auto *row = new QHBoxLayout;
    auto *back = new QToolButton(list);
    back->setObjectName(QStringLiteral("chapter-title-result-back"));
    back->setIcon(sharedLineIcon(QStringLiteral("back"), scheme.onSurfaceVariant, 20));
    back->setAutoRaise(true);
    const QString backText = titleKeyText(MessageKeys::aiChapterTitleBackToForm);
    back->setToolTip(backText);
    back->setAccessibleName(backText);
    connect(back, &QToolButton::clicked, this, [self] {
        if (self) self->_backToForm();
    });
    row->addWidget(back);
    row->addWidget(aiSheetText(titleKeyText(MessageKeys::aiChapterTitleResultTitle), "titleMedium", list), 1);
    column->addLayout(row);
    column->addWidget(aiSheetText(titleKeyText(MessageKeys::aiChapterTitleResultHint), "bodySmall", list));

    // A run may succeed and bring no candidates; the loop below then adds nothing and this card
    // explains the empty list.
    if (result.candidates.isEmpty()) {
        auto *empty = new AiStateCard(QStringLiteral("autoAwesome"), titleKeyText(MessageKeys::aiChapterTitleNoCandidatesTitle),
                                      titleKeyText(MessageKeys::aiChapterTitleNoCandidates));
        empty->setObjectName(QStringLiteral("chapter-title-no-candidates"));
        column->addWidget(empty);
    }
    const QString applyText = titleKeyText(MessageKeys::aiChapterTitleApply);
    for (qsizetype i = 0; i < result.candidates.size(); ++i) {
        // A copy, because the click handler below keeps the candidate, while _result can be reset
        // or replaced by a later run.
        const ChapterTitleCandidate candidate = result.candidates.at(i);
        // The same function produces the title that _applyCandidate writes, so the author sees
        // exactly what the chapter will get.
        const QString shown = _displayTitle(candidate.title);
        auto *card = new SharedRoundedBox(list);
        // The index makes the names of cards and apply buttons distinct: the first pair ends in 0.
        // The style, title and reason labels share their names across cards.
        card->setObjectName(QStringLiteral("chapter-title-candidate-") + QString::number(i));
        card->setLook(scheme.surfaceContainerLow, scheme.outlineVariant, 14);
        auto *line = new QHBoxLayout(card);
        line->setContentsMargins(14, 12, 14, 12);
        line->setSpacing(12);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        // An empty style gets no label, whereas a style that is filled in but unknown is labelled
        // as balanced by styleLabelKey.
        if (!candidate.style.isEmpty()) {
            QLabel *style = titleMutedText(appText(styleLabelKey(candidate.style)));
            style->setObjectName(QStringLiteral("chapter-title-candidate-style"));
            texts->addWidget(style);
        }
        QLabel *titleLabel = aiSheetText(shown, "titleLarge", card);
        titleLabel->setObjectName(QStringLiteral("chapter-title-candidate-title"));
        // font() gives a read-only reference, so the bold variant is made on a copy and set back.
        QFont bold = titleLabel->font();
        bold.setBold(true);
        titleLabel->setFont(bold);
        texts->addWidget(titleLabel);
        if (!TextRules::isBlank(candidate.reason)) {
            QLabel *reason = titleMutedText(candidate.reason);
            reason->setObjectName(QStringLiteral("chapter-title-candidate-reason"));
            texts->addWidget(reason);
        }
        line->addLayout(texts, 1);
        auto *apply = new QPushButton(sharedLineIcon(QStringLiteral("check"), scheme.onSecondaryContainer, 18), applyText, card);
        apply->setObjectName(QStringLiteral("chapter-title-apply-") + QString::number(i));
        apply->setProperty("appButton", QStringLiteral("tonal"));
        apply->setAccessibleName(applyText + QLatin1Char(' ') + shown);
        // Blocked during a run as well as during an apply: a run in progress is about to replace
        // these candidates.
        apply->setEnabled(!_busy());
        // Passes the candidate with its raw title, not the shown text, because _applyCandidate
        // adds the prefix itself and also needs the title as generated.
        connect(apply, &QPushButton::clicked, this, [self, candidate] {
            if (self) detachTask(_applyCandidate(self, candidate), titleViewsTaskSource);
        });
        line->addWidget(apply, 0, Qt::AlignVCenter);
        column->addWidget(card);
    }
    column->addStretch(1);
    return aiSheetScroll(list, QStringLiteral("chapter-title-result"));
}

// Builds the two buttons for the form and the result view alike. Left goes back or cancels, right
// generates or regenerates, and both are disabled while a run or an apply is under way.
QWidget *ChapterTitleGenerationSheet::_buildBottomToolbar() {
    const QPointer<ChapterTitleGenerationSheet> self(this);
    // Fixed when the bar is built and captured by the click handler, so the left button does what
    // its label says.
    const bool withResult = _hasResult();
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("chapter-title-bottom-toolbar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(12);

    auto *left = new QPushButton(withResult ? titleKeyText(MessageKeys::aiChapterTitleBackToForm) : titleKeyText(MessageKeys::cancel), bar);
    left->setObjectName(QStringLiteral("chapter-title-toolbar-left"));
    left->setProperty("appButton", QStringLiteral("outlined"));
    left->setEnabled(!_busy());
    connect(left, &QPushButton::clicked, this, [self, withResult] {
        if (!self) return;
        if (withResult) self->_backToForm();
        else self->_close();
    });

    auto *right = new QPushButton(bar);
    right->setObjectName(QStringLiteral("chapter-title-toolbar-right"));
    right->setProperty("appButton", QStringLiteral("filled"));
    if (_generating) {
        right->setText(titleKeyText(MessageKeys::aiChapterTitleGenerating));
        // The ring sits in a layout inside the button, held to the left edge by the stretch, while
        // the button paints its own text.
        auto *inner = new QHBoxLayout(right);
        inner->setContentsMargins(12, 0, 0, 0);
        inner->addWidget(new SharedProgressRing(14, ThemeService::instance()->theme().scheme.onPrimary, right), 0, Qt::AlignLeft);
        inner->addStretch(1);
    } else {
        right->setText(withResult ? titleKeyText(MessageKeys::aiChapterTitleRegenerate) : titleKeyText(MessageKeys::aiChapterTitleGenerate));
    }
    // _allowed is false without a draft, so the button is also disabled beside the load failure
    // card.
    right->setEnabled(!_busy() && _allowed());
    // Regenerate takes the same path as Generate, with the length and hint last set in the form.
    // The old candidates stay on screen until the new result replaces them.
    connect(right, &QPushButton::clicked, this, [self] {
        if (self) detachTask(_generate(self), titleViewsTaskSource);
    });
    // Done after the branch above, because the right button's text depends on whether a run is
    // under way.
    left->setAccessibleName(left->text());
    right->setAccessibleName(right->text());
    row->addWidget(left, 1);
    row->addWidget(right, 1);
    return bar;
}

} // namespace inkvale

/*
 * Builds the sheet in which a reader writes, retypes or removes an annotation, and returns the
 * answer to the caller as an awaited result. Both public entry points lead to one coroutine, which
 * opens an application sheet and has a builder create this widget inside it. Saving or removing
 * calls the done callback, which stores the result in a shared slot and closes the sheet; the
 * coroutine then resumes and reads that slot. The current type lives in one member that the
 * segment clicks change, and the buttons only mirror it.
 */
#include "features/reader/presentation/reader_annotation_composer_sheet.h"

#include "app/app_theme_tokens.h"
#include "app/shell/app_sheet.h"
#include "features/reader/domain/reader_copy.h"
#include "features/reader/presentation/reader_selection_toolbar.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// The position in this array is also the button's id in the group, so the constructor and
// segment() must walk the same array. Highlight has no segment of its own.
const ReaderAnnotationType composerSegmentTypes[] = {ReaderAnnotationType::note, ReaderAnnotationType::thought,
                                                     ReaderAnnotationType::underline};

} // namespace

// Decides whether submit accepts an empty text: highlights and underlines may go without one.
bool ReaderAnnotationComposerSheet::_requiresBody(ReaderAnnotationType type) {
    return type == ReaderAnnotationType::note || type == ReaderAnnotationType::thought;
}

QString ReaderAnnotationComposerSheet::_annotationTypeLabel(ReaderAnnotationType type) {
    switch (type) {
    case ReaderAnnotationType::note:
        return appText(QStringLiteral("writerAnnotationTypeNote"));
    case ReaderAnnotationType::thought:
        return appText(QStringLiteral("writerAnnotationTypeThought"));
    case ReaderAnnotationType::highlight:
        return appText(QStringLiteral("writerAnnotationTypeHighlight"));
    case ReaderAnnotationType::underline:
        return appText(QStringLiteral("writerAnnotationTypeUnderline"));
    }
    return QString();
}

namespace {

// The reader variant's fixed labels, those of the selection toolbar.
QString _readerTypeLabel(ReaderAnnotationType type) {
    // Only the types in composerSegmentTypes are passed in, so the default branch serves note.
    switch (type) {
    case ReaderAnnotationType::thought:
        return ReaderSelectionToolbar::ideaLabel();
    case ReaderAnnotationType::underline:
        return ReaderSelectionToolbar::foreshadowLabel();
    default:
        return ReaderSelectionToolbar::noteLabel();
    }
}

} // namespace

ReaderAnnotationComposerSheet::ReaderAnnotationComposerSheet(Input input,
                                                             std::function<void(ReaderAnnotationComposerResult)> onDone,
                                                             QWidget *parent)
    : QWidget(parent), _onDone(std::move(onDone)), _type(input.initialType) {
    setObjectName(QStringLiteral("reader-annotation-composer"));
    SharedSchemeColors colors = SharedSchemeColors::current();
    // Only the local copy of the scheme is overridden. The style sheets below read their colours
    // from it, so they need no second case for the reader.
    if (const std::optional<ReaderColors> &reader = input.readerColors) {
        // The page's colours in place of the application's.
        colors.onSurface = reader->text;
        colors.outlineVariant = reader->divider;
        colors.surface = reader->surface;
        colors.surfaceContainerHighest = reader->divider;
        colors.primary = reader->accent;
        colors.primaryContainer = reader->accent;
        colors.onPrimaryContainer = reader->surface;
        colors.onPrimary = reader->surface;
        // A plain child widget does not paint its palette's window colour unless this is set.
        setAutoFillBackground(true);
        // Starts from the current palette, so the roles not set below keep their colours.
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, reader->surface);
        palette.setColor(QPalette::WindowText, reader->text);
        setPalette(palette);
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(14);

    auto *selector = new QWidget(this);
    selector->setObjectName(QStringLiteral("reader-annotation-type-selector"));
    auto *selectorRow = new QHBoxLayout(selector);
    selectorRow->setContentsMargins(0, 0, 0, 0);
    selectorRow->setSpacing(0);
    _segments = new QButtonGroup(this);
    _segments->setExclusive(true);
    const QString segmentStyle =
        QStringLiteral("QToolButton { border: 1px solid %1; padding: 6px 14px; color: %2; background: transparent; }"
                       "QToolButton:checked { background: %3; color: %4; }")
            .arg(AppColors::css(colors.outlineVariant), AppColors::css(colors.onSurface),
                 AppColors::css(colors.primaryContainer), AppColors::css(colors.onPrimaryContainer));
    int index = 0;
    for (const ReaderAnnotationType type : composerSegmentTypes) {
        auto *button = new QToolButton(selector);
        // The presence of reader colours also picks the label set, whichever entry point opened
        // the sheet.
        const QString label = input.readerColors ? _readerTypeLabel(type) : _annotationTypeLabel(type);
        button->setText(label);
        button->setAccessibleName(label);
        button->setObjectName(QStringLiteral("reader-annotation-type-") + toWire(type));
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setStyleSheet(segmentStyle);
        // The id passed here is what segment() later looks the button up by.
        _segments->addButton(button, index++);
        selectorRow->addWidget(button);
        // The clicked signal comes from a click and not from setChecked, so _syncSegments can
        // check a button without changing _type. A click on the segment already checked still
        // arrives, which lets a highlight become a note.
        connect(button, &QToolButton::clicked, this, [this, type] {
            _type = type;
            _syncSegments();
        });
    }
    column->addWidget(selector);

    auto *card = new QLabel(input.selectedText, this);
    card->setObjectName(QStringLiteral("reader-annotation-selected-text"));
    // Without this, a label guesses the format, and chapter text that looks like markup would be
    // rendered instead of shown as written.
    card->setTextFormat(Qt::PlainText);
    card->setWordWrap(true);
    card->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 12px; padding: 12px; }")
                            .arg(AppColors::css(colors.surfaceContainerHighest), AppColors::css(colors.onSurface)));
    // At most four lines; the rest is cut off.
    const QFontMetrics metrics(card->font());
    // The 24 covers the style sheet's 12px padding above and below. With a line spacing of 20 the
    // limit is 4 * 20 + 24 = 104.
    card->setMaximumHeight(metrics.lineSpacing() * 4 + 24);
    card->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(card);

    _body = new QPlainTextEdit(this);
    _body->setObjectName(QStringLiteral("reader-annotation-input"));
    _body->setPlainText(input.initialBody.value_or(QString()));
    const QString hint = input.hintText ? *input.hintText : ReaderCopy::annotationHint();
    _body->setPlaceholderText(hint);
    _body->setAccessibleName(hint);
    // Tab moves on to the buttons instead of inserting a tab character into the text.
    _body->setTabChangesFocus(true);
    const QFontMetrics bodyMetrics(_body->font());
    // Room for two lines plus the document's margin on both sides. With a line spacing of 20 and a
    // margin of 4 this gives 40 + 8 + 8 = 56, and longer texts scroll.
    _body->setFixedHeight(bodyMetrics.lineSpacing() * 2 + 2 * int(_body->document()->documentMargin()) + 8);
    _body->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 8px; background: %2; color: %3; }")
                             .arg(AppColors::css(colors.outlineVariant), AppColors::css(colors.surface),
                                  AppColors::css(colors.onSurface)));
    column->addWidget(_body);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    if (input.allowDelete) {
        _remove = new QPushButton(ReaderCopy::removeAnnotation(), this);
        _remove->setObjectName(QStringLiteral("reader-remove-annotation"));
        _remove->setAccessibleName(_remove->text());
        _remove->setIcon(QIcon::fromTheme(QStringLiteral("edit-delete")));
        _remove->setFlat(true);
        _remove->setCursor(Qt::PointingHandCursor);
        connect(_remove, &QPushButton::clicked, this, [this] { requestRemove(); });
        actions->addWidget(_remove);
    }
    // The stretch keeps the save button at the far end of the row, with or without the remove
    // button.
    actions->addStretch(1);
    _save = new QPushButton(ReaderCopy::saveAnnotation(), this);
    _save->setObjectName(QStringLiteral("reader-save-annotation"));
    _save->setAccessibleName(_save->text());
    _save->setCursor(Qt::PointingHandCursor);
    _save->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 18px; "
                                        "padding: 8px 18px; }")
                             .arg(AppColors::css(colors.primary), AppColors::css(colors.onPrimary)));
    connect(_save, &QPushButton::clicked, this, [this] { submit(); });
    actions->addWidget(_save);
    column->addLayout(actions);
    // Must run after the loop above has filled the group, since it looks up the button to check.
    _syncSegments();
}

QAbstractButton *ReaderAnnotationComposerSheet::segment(ReaderAnnotationType type) const {
    int index = 0;
    for (const ReaderAnnotationType segmentType : composerSegmentTypes) {
        if (segmentType == type) return _segments->button(index);
        ++index;
    }
    // Reached for a highlight, so callers have to test the result.
    return nullptr;
}

void ReaderAnnotationComposerSheet::_syncSegments() {
    // A highlight is shown as a note until a segment is picked.
    const ReaderAnnotationType shown = _type == ReaderAnnotationType::highlight ? ReaderAnnotationType::note : _type;
    // Being exclusive, the group unchecks the other segments. _type itself is left alone, so a
    // highlight saved without picking a segment stays a highlight.
    if (QAbstractButton *button = segment(shown)) button->setChecked(true);
}

void ReaderAnnotationComposerSheet::submit() {
    // Trimming comes before the check, so a note made of spaces alone counts as empty. The trimmed
    // text is also what gets saved.
    const QString body = TextRules::trim(_body->toPlainText());
    // Returns without calling back, so the sheet stays open for the missing text.
    if (_requiresBody(_type) && body.isEmpty()) return;
    if (_onDone) _onDone(ReaderAnnotationComposerResult{false, _type, body});
}

void ReaderAnnotationComposerSheet::requestRemove() {
    // The leading true marks a removal, where submit passes false. The type and the empty text
    // only fill the other fields, and the body check is skipped.
    if (_onDone) _onDone(ReaderAnnotationComposerResult{true, ReaderAnnotationType::note, QString()});
}

void ReaderAnnotationComposerSheet::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    const QPointer<QPlainTextEdit> body(_body);
    // After the frame; a sheet answered and closed before then has given the keyboard back.
    QTimer::singleShot(0, this, [body] {
        if (body && body->isVisible()) body->setFocus(Qt::OtherFocusReason);
    });
}

QCoro::Task<std::optional<ReaderAnnotationComposerResult>> ReaderAnnotationComposerSheet::show(QWidget *context,
                                                                                              Input input) {
    // The two entry points differ only in the maximum width they pass on.
    return _show(context, std::move(input), 560);
}

QCoro::Task<std::optional<ReaderAnnotationComposerResult>> ReaderAnnotationComposerSheet::showInReader(QWidget *context,
                                                                                                      Input input) {
    return _show(context, std::move(input), 640);
}

QCoro::Task<std::optional<ReaderAnnotationComposerResult>> ReaderAnnotationComposerSheet::_show(QWidget *context,
                                                                                               Input input,
                                                                                               int maxWidth) {
    // Shared between this coroutine and the callback, so the answer can still be read after the
    // widget that gave it is gone.
    auto outcome = std::make_shared<std::optional<ReaderAnnotationComposerResult>>();
    AppSheetConfig config;
    config.showHeader = false;
    config.maxWidth = maxWidth;
    config.contentKey = QStringLiteral("reader-annotation-composer");
    if (input.readerColors) config.surfaceColor = input.readerColors->surface;
    // Takes its own copy of the input, so the builder does not depend on this coroutine's
    // variables.
    AppSheet::Builder builder = [input, outcome](AppSheetFrame &frame) -> QWidget * {
        // The callback may run when the frame no longer exists, and the guarded pointer then reads
        // as null.
        const QPointer<AppSheetFrame> owner(&frame);
        return new ReaderAnnotationComposerSheet(input, [owner, outcome](ReaderAnnotationComposerResult result) {
            *outcome = result;
            if (owner) owner->pop(true);
        });
    };
    const std::optional<QVariant> closed = co_await AppSheet::show(context, config, builder);
    // Closing without a value means the sheet was dismissed, which the caller sees as no answer.
    // The value itself is not looked at, since the real answer is in the slot.
    if (!closed) co_return std::nullopt;
    co_return *outcome;
}

} // namespace inkvale

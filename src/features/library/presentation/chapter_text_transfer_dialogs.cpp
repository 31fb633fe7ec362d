/*
 * Moves chapter text in and out through two small widgets, one shown in a sheet and one in a
 * popover. For an import, the dialog pops its frame with the field's text wrapped in a QVariant,
 * and showImportContentDialog unwraps it for the awaiting caller; closing without such a value
 * yields no request. For an export, the popover only displays and copies, so its caller just waits
 * for it to close. Clipboard work runs in coroutines that the buttons start as detached tasks.
 */
#include "features/library/presentation/chapter_text_transfer_dialogs.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace inkvale {

namespace {

constexpr QLatin1StringView textTransferSource{"ChapterTextTransfer"};

// The key becomes the object name by which the button can be found, and the visible text doubles
// as the accessible name.
QPushButton *textTransferButton(const QString &text, const QString &key, const QString &style, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(key);
    button->setAccessibleName(text);
    // A text button is a flat one; the others take the application's button look.
    if (style == QLatin1String("text")) {
        button->setFlat(true);
    } else {
        button->setProperty("appButton", style);
    }
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Adds the frame and the document margin on both sides to the bare line height, so that the given
// number of lines fits. With a line spacing of 18, a frame of 1 and a margin of 4, 8 lines need
// 144 + 2 + 8 = 154.
int textTransferLinesHeight(const QPlainTextEdit *edit, int lines) {
    return edit->fontMetrics().lineSpacing() * lines + 2 * edit->frameWidth() +
           int(edit->document()->documentMargin() * 2);
}

} // namespace

// Plain text wins whenever it has any character, even if that is only a space; HTML is looked at
// only after that. For example, HTML with the paragraphs "a" and "b" and no plain text gives "a",
// a line break and "b".
QString clipboardImportText(const AppClipboardContent &content) {
    if (content.plainText && !content.plainText->isEmpty()) return *content.plainText;
    if (!content.htmlText || content.htmlText->isEmpty()) return {};
    QTextDocument document;
    document.setHtml(*content.htmlText);
    QString text = document.toPlainText();
    // Qt keeps no-break spaces and line separators as their own characters.
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

// ---- Import

ImportContentDialog::ImportContentDialog(std::shared_ptr<AppClipboardService> clipboard, AppSheetFrame &frame,
                                         QWidget *parent)
    : QWidget(parent), _clipboard(std::move(clipboard)), _frame(&frame) {
    setObjectName(QStringLiteral("import-content-dialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 0, 20, 20);
    column->setSpacing(12);
    auto *heading = new QLabel(appText(QString(MessageKeys::importContentTitle)), this);
    heading->setObjectName(QStringLiteral("import-content-heading"));
    heading->setStyleSheet(QStringLiteral("font-weight: 600;"));
    column->addWidget(heading);

    _field = new QPlainTextEdit(this);
    _field->setObjectName(QStringLiteral("import-content-field"));
    _field->setPlaceholderText(appText(QString(MessageKeys::importContentHint)));
    _field->setAccessibleName(appText(QString(MessageKeys::importContentHint)));
    // Tab moves on to the buttons instead of typing a tab into the field, so the dialog can be
    // worked from the keyboard. Tabs inside pasted text are kept.
    _field->setTabChangesFocus(true);
    // The field can grow from 8 to 12 lines; longer text scrolls inside it.
    _field->setMinimumHeight(textTransferLinesHeight(_field, 8));
    _field->setMaximumHeight(textTransferLinesHeight(_field, 12));
    column->addWidget(_field);

    auto *row = new QHBoxLayout;
    _cancel = textTransferButton(appText(QString(MessageKeys::cancel)), QStringLiteral("import-content-cancel"),
                                 QStringLiteral("text"), this);
    _paste = textTransferButton(appText(QString(MessageKeys::importFromClipboard)),
                                QStringLiteral("import-from-clipboard"), QStringLiteral("outlined"), this);
    _import = textTransferButton(appText(QString(MessageKeys::import)), QStringLiteral("import-content-import"),
                                 QStringLiteral("filled"), this);
    row->addWidget(_cancel);
    row->addStretch(1);
    row->addWidget(_paste);
    row->addWidget(_import);
    column->addLayout(row);

    // The frame is held in a QPointer and may be gone before a click arrives, hence the check.
    // Popping without a value is what marks a cancel.
    connect(_cancel, &QPushButton::clicked, this, [this] {
        if (_frame) _frame->pop();
    });
    // The text is read at the moment of the click. An empty field still sends a request, which
    // keeps importing nothing distinct from cancelling.
    connect(_import, &QPushButton::clicked, this, [this] {
        if (_frame) _frame->pop(QVariant::fromValue(EditorImportRequest{_field->toPlainText()}));
    });
    connect(_paste, &QPushButton::clicked, this, [this] { detachTask(this, pasteFromClipboard(), textTransferSource); });
}

// Focus is set from the event loop after the show event has been handled, so that focus changes
// made while the sheet opens do not override it. The field may be destroyed in between, which the
// QPointer covers.
void ImportContentDialog::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    QTimer::singleShot(0, _field, [field = QPointer<QPlainTextEdit>(_field)] {
        if (field) field->setFocus(Qt::OtherFocusReason);
    });
}

UiTask<> ImportContentDialog::pasteFromClipboard() {
    // The local copy keeps the service alive while the coroutine is suspended, even if the
    // dialog's own reference goes away. Without a service the content stays empty and the user
    // gets the same message as for an empty clipboard.
    std::shared_ptr<AppClipboardService> clipboard = _clipboard;
    AppClipboardContent content;
    if (clipboard) content = co_await clipboard->readContent();
    const QString text = clipboardImportText(content);
    if (text.isEmpty()) {
        AppSnackBar::show(this, appText(QString(MessageKeys::clipboardEmpty)));
        co_return;
    }
    // setPlainText also clears the field's undo history, so the text it replaces cannot be brought
    // back with undo.
    _field->setPlainText(text);
}

// ---- Export

MarkdownExportPopover::MarkdownExportPopover(QString text, std::shared_ptr<AppClipboardService> clipboard,
                                             AppSheetFrame &frame, QWidget *parent)
    : QWidget(parent), _text(std::move(text)), _clipboard(std::move(clipboard)), _frame(&frame) {
    setObjectName(QStringLiteral("markdown-export-popover"));
    setMaximumWidth(560);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 0, 20, 20);
    column->setSpacing(12);
    // An empty text still shows a box with one space in it.
    _box = new QPlainTextEdit(_text.isEmpty() ? QStringLiteral(" ") : _text, this);
    _box->setObjectName(QStringLiteral("markdown-export-text"));
    _box->setReadOnly(true);
    // This has to follow setReadOnly, which resets the interaction flags and would otherwise take
    // keyboard selection away again.
    _box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    _box->setAccessibleName(appText(QString(MessageKeys::copy)));
    _box->setMaximumHeight(400);
    QTextBlockFormat spacing;
    spacing.setLineHeight(160, QTextBlockFormat::ProportionalHeight);
    QTextCursor cursor(_box->document());
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(spacing);
    column->addWidget(_box, 1);

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    _copy = textTransferButton(appText(QString(MessageKeys::copy)), QStringLiteral("markdown-export-copy"),
                               QStringLiteral("outlined"), this);
    _done = textTransferButton(appText(QString(MessageKeys::done)), QStringLiteral("markdown-export-done"),
                               QStringLiteral("filled"), this);
    row->addWidget(_copy);
    row->addWidget(_done);
    column->addLayout(row);
    connect(_copy, &QPushButton::clicked, this, [this] { detachTask(this, copy(), textTransferSource); });
    connect(_done, &QPushButton::clicked, this, [this] {
        if (_frame) _frame->pop();
    });
}

// Copies _text and not the box's content, so an empty export puts an empty text on the clipboard
// and not the space shown in its place. A selection in the box makes no difference.
UiTask<> MarkdownExportPopover::copy() {
    std::shared_ptr<AppClipboardService> clipboard = _clipboard;
    if (!clipboard) co_return;
    co_await clipboard->copyText(_text);
    // The popover can be closed while the copy is under way; the message is then dropped.
    if (!isVisible()) co_return;
    AppSnackBar::show(this, appText(QString(MessageKeys::copied)));
}

// ---- Presenting

QCoro::Task<std::optional<EditorImportRequest>> showImportContentDialog(QWidget *context,
                                                                        std::shared_ptr<AppClipboardService> clipboard) {
    AppSheetConfig config;
    config.title = appText(QString(MessageKeys::importContentTitle));
    config.maxWidth = 720;
    config.contentKey = QStringLiteral("import-content-dialog");
    config.headerSpacing = 12;
    // The builder captures the service by value, since it is handed over to the sheet and must not
    // refer to this function's parameter.
    AppSheet::Builder builder = [clipboard](AppSheetFrame &frame) -> QWidget * {
        return new ImportContentDialog(clipboard, frame);
    };
    const std::optional<QVariant> result = co_await AppSheet::show(context, config, std::move(builder));
    // Two endings give no request: an empty optional, and a variant without an
    // EditorImportRequest, as a cancel leaves behind. A request with empty text passes this check.
    if (!result || !result->canConvert<EditorImportRequest>()) co_return std::nullopt;
    co_return result->value<EditorImportRequest>();
}

// The strings are taken by value because the coroutine outlives the call expression; references to
// a caller's temporaries would dangle after the first suspension.
QCoro::Task<> showTextExportPopover(QWidget *context, QString title, QString text,
                                    std::shared_ptr<AppClipboardService> clipboard) {
    AppPopoverConfig config;
    config.title = title;
    config.maxWidth = 560;
    AppPopover::Builder builder = [text, clipboard](AppSheetFrame &frame) -> QWidget * {
        return new MarkdownExportPopover(text, clipboard, frame);
    };
    co_await AppPopover::show(context, config, std::move(builder));
}

} // namespace inkvale

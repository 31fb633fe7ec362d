#pragma once

#include "app/platform/ui_task.h"
#include "app/shell/app_clipboard_service.h"

#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QPlainTextEdit;
class QPushButton;

namespace inkvale {

class AppSheetFrame;

// The text an import replaces the chapter body with: exactly the field's text, untrimmed,
// possibly empty.
struct EditorImportRequest {
    QString text;
    bool operator==(const EditorImportRequest &) const = default;
};

// What the clipboard puts into the import field: its plain text; HTML alone is turned into
// text (tags dropped, entities decoded, block ends as line breaks) so markup never lands in
// prose. Empty when the clipboard has neither.
QString clipboardImportText(const AppClipboardContent &content);

// The import field with cancel, paste-from-clipboard and import buttons. Import closes the
// frame with an EditorImportRequest; cancel closes it without a result. A paste replaces the
// whole field; an empty clipboard shows a snack bar and leaves the field alone.
class ImportContentDialog : public QWidget {
    Q_OBJECT
public:
    ImportContentDialog(std::shared_ptr<AppClipboardService> clipboard, AppSheetFrame &frame,
                        QWidget *parent = nullptr);

    QPlainTextEdit *field() const { return _field; }
    QPushButton *cancelButton() const { return _cancel; }
    QPushButton *pasteButton() const { return _paste; }
    QPushButton *importButton() const { return _import; }

    // Reads the clipboard into the field.
    UiTask<> pasteFromClipboard();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::shared_ptr<AppClipboardService> _clipboard;
    QPointer<AppSheetFrame> _frame;
    QPlainTextEdit *_field = nullptr;
    QPushButton *_cancel = nullptr;
    QPushButton *_paste = nullptr;
    QPushButton *_import = nullptr;
};

// A chapter's text (Markdown or plain) to copy: a selectable box at most 400 high, "Copy"
// (stays open, says copied after each copy) and "Done".
class MarkdownExportPopover : public QWidget {
    Q_OBJECT
public:
    MarkdownExportPopover(QString text, std::shared_ptr<AppClipboardService> clipboard, AppSheetFrame &frame,
                          QWidget *parent = nullptr);

    QPlainTextEdit *textBox() const { return _box; }
    QPushButton *copyButton() const { return _copy; }
    QPushButton *doneButton() const { return _done; }

    UiTask<> copy();

private:
    QString _text;
    std::shared_ptr<AppClipboardService> _clipboard;
    QPointer<AppSheetFrame> _frame;
    QPlainTextEdit *_box = nullptr;
    QPushButton *_copy = nullptr;
    QPushButton *_done = nullptr;
};

// The import sheet (720 wide): the request, or nothing when it was cancelled or dismissed.
QCoro::Task<std::optional<EditorImportRequest>> showImportContentDialog(QWidget *context,
                                                                        std::shared_ptr<AppClipboardService> clipboard);
// The export popover (560 wide) under `title`; completes when it closes.
QCoro::Task<> showTextExportPopover(QWidget *context, QString title, QString text,
                                    std::shared_ptr<AppClipboardService> clipboard);

} // namespace inkvale

Q_DECLARE_METATYPE(inkvale::EditorImportRequest)

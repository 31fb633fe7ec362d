#pragma once

#include "features/editor/presentation/editor_save_status.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QLineEdit;
class QTimer;

namespace inkvale {

class EditorSaveStatusDot;
class SharedText;

// A 26 × 26 icon button of the title editor. Highlighted: a primary icon on a light primary
// tint; otherwise a muted icon on nothing. Busy: a small turning ring instead of the icon.
class DesktopTitleEditAction : public QToolButton {
    Q_OBJECT
public:
    DesktopTitleEditAction(const QString &icon, bool highlighted, QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return _busy; }
    bool isHighlighted() const { return _highlighted; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _icon;
    bool _highlighted;
    bool _busy = false;
    int _spin = 0;
    QTimer *_spinner;
};

// The bar above the desktop chapter editor: the label line and the chapter title, which a
// click turns into a title field (Enter renames, Escape cancels), the save status dot (a tap
// retries a failed save) and the full word count.
class DesktopChapterEditorHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 72;
    static constexpr int titleMaxLength = 80;

    struct Inputs {
        QString title;
        QString labelLine;
        int leftInset = 0;
        int rightInset = 0;
        int wordCount = 0;
        bool saving = false;
        bool dirty = false;
        bool saveFailed = false;
        bool titleReadOnly = false;
        // Invalid: the surface of the theme in force.
        QColor background;

        bool operator==(const Inputs &) const = default;
    };
    // Answers true when the chapter took the new title.
    using RenameCallback = std::function<QCoro::Task<bool>(QString title)>;

    DesktopChapterEditorHeader(Inputs inputs, RenameCallback onRename, std::function<void()> onRetrySave,
                               QWidget *parent = nullptr);

    // A rebuild: a new title reaches the field only while it is closed.
    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return _inputs; }

    bool isEditingTitle() const { return _editingTitle; }
    bool isSavingTitle() const { return _savingTitle; }
    void beginTitleEdit();
    void cancelTitleEdit();
    // Trims; empty cancels, unchanged closes without renaming, otherwise renames and stays
    // open with the typed text when that does not succeed.
    void commitTitleEdit();

    // The status of the first condition that holds: saving, failed, dirty, saved.
    static QString statusText(bool saving, bool saveFailed, bool dirty);
    static EditorSaveStatus dotStatus(bool saving, bool saveFailed, bool dirty);
    static QString wordCountText(int count);

    QWidget *titleArea() const { return _titleArea; }
    SharedText *titleText() const { return _title; }
    SharedText *labelText() const { return _label; }
    QWidget *titleEditor() const { return _editor; }
    QLineEdit *titleField() const { return _field; }
    DesktopTitleEditAction *confirmAction() const { return _confirm; }
    DesktopTitleEditAction *cancelAction() const { return _cancel; }
    QWidget *statusArea() const { return _statusArea; }
    EditorSaveStatusDot *statusDot() const { return _dot; }
    SharedText *wordCountLabel() const { return _words; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QCoro::Task<> _rename(QPointer<DesktopChapterEditorHeader> self, QString title);
    void _refresh();

    Inputs _inputs;
    RenameCallback _onRename;
    std::function<void()> _onRetrySave;
    bool _editingTitle = false;
    bool _savingTitle = false;

    SharedText *_label;
    QWidget *_titleArea;
    SharedText *_title;
    QWidget *_editor;
    QLineEdit *_field;
    DesktopTitleEditAction *_confirm;
    DesktopTitleEditAction *_cancel;
    QWidget *_statusArea;
    EditorSaveStatusDot *_dot;
    SharedText *_words;
};

} // namespace inkvale

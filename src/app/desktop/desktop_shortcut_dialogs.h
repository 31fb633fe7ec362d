#pragma once

#include "app/platform/ui_task.h"
#include "app/desktop/desktop_shortcuts.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QKeyEvent;
class QLabel;
class QPushButton;

namespace inkvale {

// The content of the capture dialog: it records one chord, with the primary modifier.
class DesktopShortcutCaptureBody : public QWidget {
    Q_OBJECT
public:
    DesktopShortcutCaptureBody(bool isMacOS, QWidget *parent = nullptr);

    // Whether the key event was taken: releases and repeats are not; Escape cancels; a lone
    // modifier is only consumed; an unsafe chord is swallowed without a word.
    bool _handleKeyEvent(QKeyEvent *event);

signals:
    void captured(const DesktopShortcutBinding &binding);
    void cancelled();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool _isMacOS;
};

// Records a chord over the context's window; nothing when cancelled or dismissed.
QCoro::Task<std::optional<DesktopShortcutBinding>> showDesktopShortcutCaptureDialog(QWidget *context, bool isMacOS);

// The content of the shortcut settings dialog: the three commands with their chords (edited
// on a copy), the fixed shortcuts and the hint.
class DesktopShortcutSettingsBody : public QWidget {
    Q_OBJECT
public:
    struct Command {
        QString id;
        QString title;
        QString description;
    };
    static QList<Command> _commands();
    // The fixed shortcuts: the action and its chord.
    static QList<std::pair<QString, QString>> fixedShortcuts(bool isMacOS);
    static QString primarySymbol(bool isMacOS) { return isMacOS ? QStringLiteral("⌘") : QStringLiteral("Ctrl"); }

    DesktopShortcutSettingsBody(DesktopShortcutBindings bindings, bool isMacOS, QWidget *parent = nullptr);

    const DesktopShortcutBindings &bindings() const { return _bindings; }
    QPushButton *chordButton(const QString &commandId) const { return _buttons.value(commandId); }
    QPushButton *restoreButton() const { return _restore; }
    QPushButton *cancelButton() const { return _cancel; }
    QPushButton *saveButton() const { return _save; }

    UiTask<> _capture(QString commandId);
    // Puts a recorded chord into the copy unless another command holds it (the snack bar says so).
    bool _applyCaptured(const QString &commandId, const DesktopShortcutBinding &binding);
    void _restoreDefaults();

signals:
    void saved(const DesktopShortcutBindings &bindings);
    void cancelled();

private:
    void _showBindings();

    DesktopShortcutBindings _bindings;
    bool _isMacOS;
    QHash<QString, QPushButton *> _buttons;
    QPushButton *_restore = nullptr;
    QPushButton *_cancel = nullptr;
    QPushButton *_save = nullptr;
};

// The edited bindings after Save; nothing after Cancel or a dismissal. The caller's map is
// never changed.
QCoro::Task<std::optional<DesktopShortcutBindings>> showDesktopShortcutSettingsDialog(DesktopShortcutBindings bindings,
                                                                                     QWidget *context, bool isMacOS);

} // namespace inkvale

#pragma once

#include "features/editor/presentation/editor_config.h"

#include <QObject>
#include <QPointer>

class QKeyEvent;

namespace inkvale {

class BlockEditorView;

// Runs the editor's command shortcuts and character shortcuts before the view edits: a
// typed or committed single character goes to the character handlers in list order, and
// the first that answers true consumes it; otherwise the view inserts it as usual. Nothing
// runs on a read-only state.
class EditorShortcutDispatcher : public QObject {
    Q_OBJECT
public:
    explicit EditorShortcutDispatcher(BlockEditorView *view, QObject *parent = nullptr);
    ~EditorShortcutDispatcher() override;

    void setCharacterShortcutEvents(QList<EditorCharacterShortcutEvent> events) { _characters = std::move(events); }
    void setCommandShortcutEvents(QList<EditorCommandShortcutEvent> events) { _commands = std::move(events); }
    const QList<EditorCharacterShortcutEvent> &characterShortcutEvents() const { return _characters; }
    const QList<EditorCommandShortcutEvent> &commandShortcutEvents() const { return _commands; }

    // True when a handler consumed the character.
    bool dispatchCharacter(const QString &character);
    // True when a command shortcut took the key.
    bool dispatchCommand(const QKeyEvent &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<BlockEditorView> _view;
    QList<EditorCharacterShortcutEvent> _characters;
    QList<EditorCommandShortcutEvent> _commands;
};

} // namespace inkvale

/*
 * Filters the events of one BlockEditorView and offers them to registered handlers before the view
 * sees them. A key press goes first to the command shortcuts and, if none takes it and its text is
 * a single plain character, to the character shortcuts. A handler that answers false leaves the
 * event to the next match and in the end to the view.
 */
#include "features/editor/presentation/editor_shortcut_dispatcher.h"

#include "features/editor/presentation/block_editor_view.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace inkvale {

namespace {

// One code point (a surrogate pair counts once); control characters are editing keys.
bool shortcutIsSingleCharacter(const QString &text) {
    if (text.isEmpty()) return false;
    const qsizetype units = text.size();
    // A letter followed by a combining accent is two units but no surrogate pair, so it is
    // refused.
    if (units == 2 && !(text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate())) return false;
    if (units > 2) return false;
    return !text.at(0).isNull() && text.at(0).category() != QChar::Other_Control;
}

QKeySequence shortcutSequenceOf(const QKeyEvent &event) {
    // Without the keypad flag, Ctrl+5 on the number pad compares equal to a shortcut set as
    // Ctrl+5.
    return QKeySequence(QKeyCombination(event.modifiers() & ~Qt::KeypadModifier, Qt::Key(event.key())));
}

} // namespace

EditorShortcutDispatcher::EditorShortcutDispatcher(BlockEditorView *view, QObject *parent)
    : QObject(parent), _view(view) {
    if (view) view->installEventFilter(this);
}

EditorShortcutDispatcher::~EditorShortcutDispatcher() {
    if (_view) _view->removeEventFilter(this);
}

bool EditorShortcutDispatcher::dispatchCharacter(const QString &character) {
    EditorState *state = _view ? _view->editorState() : nullptr;
    if (!state || !state->isEditable() || state->isDisposed()) return false;
    // A handler may change the list (a menu it opens); run over a copy.
    const QList<EditorCharacterShortcutEvent> events = _characters;
    for (const EditorCharacterShortcutEvent &event : events) {
        if (event.character != character || !event.handler) continue;
        if (event.handler(*state)) return true;
    }
    return false;
}

bool EditorShortcutDispatcher::dispatchCommand(const QKeyEvent &event) {
    EditorState *state = _view ? _view->editorState() : nullptr;
    if (!state || state->isDisposed()) return false;
    const QKeySequence pressed = shortcutSequenceOf(event);
    const QList<EditorCommandShortcutEvent> events = _commands;
    for (const EditorCommandShortcutEvent &command : events) {
        if (!command.handler || command.shortcut.isEmpty()) continue;
        if (command.shortcut.matches(pressed) != QKeySequence::ExactMatch) continue;
        if (command.handler(*state)) return true;
    }
    return false;
}

bool EditorShortcutDispatcher::eventFilter(QObject *watched, QEvent *event) {
    if (watched != _view) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Keys of a command shortcut reach the editor even where a window action claims them.
        auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence pressed = shortcutSequenceOf(*key);
        for (const EditorCommandShortcutEvent &command : std::as_const(_commands)) {
            if (!command.shortcut.isEmpty() && command.shortcut.matches(pressed) == QKeySequence::ExactMatch) {
                // Accepting makes Qt send the key on as a normal key press, and the handler runs
                // there; running it here as well would execute the command twice.
                event->accept();
                return true;
            }
        }
        break;
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (dispatchCommand(*key)) return true;
        // Shift stays allowed because it is often needed to type the character, as with Shift+7
        // for "/" on some layouts; Ctrl, Alt or Meta rule the key out.
        const auto modifiers = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if (modifiers == Qt::NoModifier && shortcutIsSingleCharacter(key->text()) && dispatchCharacter(key->text())) {
            return true;
        }
        break;
    }
    case QEvent::InputMethod: {
        auto *input = static_cast<QInputMethodEvent *>(event);
        // A commit that also replaces text or carries a new preedit does more than insert one
        // character, so the view handles it whole.
        if (input->replacementLength() == 0 && input->preeditString().isEmpty() &&
            shortcutIsSingleCharacter(input->commitString()) && dispatchCharacter(input->commitString())) {
            // The composition still ends: the view gets the event without its text.
            QInputMethodEvent ended;
            // This event passes through the filter again; its empty commit string fails the
            // single-character test, so it reaches the view and cannot loop.
            QCoreApplication::sendEvent(_view, &ended);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace inkvale

/*
 * Keeps one Qt text widget and one editor state in step: editing keys become calls on the state,
 * and applied transactions come back through the projector into the text document. The selection
 * travels both ways, and `_syncingSelection` marks cursor moves the view makes itself, so they are
 * not sent back. `_projectedRevision` records which model revision the text shows and decides
 * between an incremental update and a full projection. A text change that did not come from the
 * projector sets `_foreignChange`, which leads to a comparison with the model and, on a mismatch,
 * a repair. The remaining methods answer geometry questions in root-block indices for scrolling
 * and paint overlays above the text.
 */
#include "features/editor/presentation/block_editor_view.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_tasks.h"
#include "features/editor/domain/editor_commands.h"
#include "features/editor/presentation/block_editor_view_accessible.h"
#include "features/editor/presentation/editor_composition.h"
#include "features/editor/presentation/editor_drift_checker.h"
#include "features/editor/presentation/editor_line_repaint.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextFrame>
#include <QTimer>

namespace inkvale {

namespace {

void blockEditorViewLog(const QString &text) { AppDiagnostics::debugConsole(QStringLiteral("[Editor] ") + text); }

// Keys the text widget handles itself: they move the caret or the selection, or copy.
bool blockEditorViewIsNavigation(QKeyEvent *event) {
    static const QKeySequence::StandardKey keys[] = {
        QKeySequence::MoveToNextChar,       QKeySequence::MoveToPreviousChar,  QKeySequence::MoveToNextWord,
        QKeySequence::MoveToPreviousWord,   QKeySequence::MoveToNextLine,      QKeySequence::MoveToPreviousLine,
        QKeySequence::MoveToNextPage,       QKeySequence::MoveToPreviousPage,  QKeySequence::MoveToStartOfLine,
        QKeySequence::MoveToEndOfLine,      QKeySequence::MoveToStartOfBlock,  QKeySequence::MoveToEndOfBlock,
        QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument, QKeySequence::SelectNextChar,
        QKeySequence::SelectPreviousChar,   QKeySequence::SelectNextWord,      QKeySequence::SelectPreviousWord,
        QKeySequence::SelectNextLine,       QKeySequence::SelectPreviousLine,  QKeySequence::SelectNextPage,
        QKeySequence::SelectPreviousPage,   QKeySequence::SelectStartOfLine,   QKeySequence::SelectEndOfLine,
        QKeySequence::SelectStartOfBlock,   QKeySequence::SelectEndOfBlock,    QKeySequence::SelectStartOfDocument,
        QKeySequence::SelectEndOfDocument,  QKeySequence::SelectAll,
    };
    for (const auto key : keys) {
        if (event->matches(key)) return true;
    }
    return false;
}

// Text a key press types: no control characters (Ctrl+letter combinations produce them).
bool blockEditorViewIsTypedText(const QString &text) {
    // Keys such as arrows or bare modifiers carry no text and are not typing.
    if (text.isEmpty()) return false;
    for (const QChar ch : text) {
        // Tab and Return are control characters as well, so "\t" fails here; `_routeEditingKey`
        // lets it through with a comparison of its own.
        if (ch.category() == QChar::Other_Control) return false;
    }
    return true;
}

} // namespace

// The base class is built first, so `document()` already exists when the projector takes it. The
// empty projection runs before the signals are connected, so it reaches none of the slots below.
BlockEditorView::BlockEditorView(QWidget *parent) : QTextEdit(parent), _projector(document()) {
    BlockEditorViewAccessible::install();
    setAcceptRichText(false);
    setAutoFormatting(QTextEdit::AutoNone);
    // Undo and redo belong to the state. A history inside the widget could change the text without
    // a transaction.
    setUndoRedoEnabled(false);
    document()->setUndoRedoEnabled(false);
    // With this off, QTextEdit declines the focus move while it is editable, so Tab and Shift+Tab
    // arrive in `keyPressEvent`.
    setTabChangesFocus(false);
    setAcceptDrops(true);
    _clipboard = std::make_shared<SlateworkClipboard>();
    _projector.projectAll(EditorDocument());
    connect(document(), &QTextDocument::contentsChange, this, &BlockEditorView::_onDocumentChanged);
    new EditorLineRepaint(this);
    // One move can raise both this signal and the next; `_onViewCursorMoved` compares with the
    // model first, so an unchanged selection is not sent again.
    connect(this, &QTextEdit::cursorPositionChanged, this, &BlockEditorView::_onViewCursorMoved);
    connect(this, &QTextEdit::selectionChanged, this, &BlockEditorView::_onViewCursorMoved);
}

// Cuts the connections while the members still exist. QObject would cut them only in its own
// destructor, after the projector and the other fields are gone.
BlockEditorView::~BlockEditorView() {
    disconnect(_compositionConnection);
    for (const auto &connection : std::as_const(_stateConnections)) disconnect(connection);
}

void BlockEditorView::setPageFrameFormat(const QTextFrameFormat &format) {
    QTextDocument *text = document();
    text->rootFrame()->setFrameFormat(format);
    // An empty QTextDocument still counts one character, its closing block separator, so the test
    // means "no text" and the dirty range covers that separator.
    if (text->characterCount() <= 1) text->markContentsDirty(0, text->characterCount());
}

// Switches the view to another state, or to none: with null it shows an empty document and only
// the old connections are cut. The old state must be disconnected before the new one is projected,
// or its signals would be applied to the wrong text.
void BlockEditorView::setEditorState(EditorState *state) {
    for (const auto &connection : std::as_const(_stateConnections)) disconnect(connection);
    _stateConnections.clear();
    disconnect(_compositionConnection);
    // An open preedit is forgotten here and not committed, because it belongs to the state being
    // left.
    _preeditText.clear();
    _compositionReplaced.clear();
    _state = state;
    if (state) {
        _compositionConnection = connect(EditorComposition::of(*state), &EditorComposition::settleRequested, this,
                                         &BlockEditorView::settleComposition);
        _stateConnections.append(connect(state, &EditorState::transactionApplied, this, &BlockEditorView::_onTransaction));
        _stateConnections.append(
            connect(state, &EditorState::selectionChanged, this, &BlockEditorView::_onModelSelectionChanged));
        _stateConnections.append(connect(state, &EditorState::editableChanged, this, [this](bool editable) {
            setTextInteractionFlags(editable ? Qt::TextEditorInteraction
                                             : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        }));
        // `editableChanged` reports only later changes, so the current value is applied by hand.
        // Read-only keeps selecting by mouse and keyboard.
        setTextInteractionFlags(state->isEditable() ? Qt::TextEditorInteraction
                                                    : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    _projectAll();
    if (!state || !state->selection()) {
        // A new chapter opens at its top, not where projecting left the widget's cursor.
        _syncingSelection = true;
        // Without the guard the cursor signal would reach `_onViewCursorMoved` at once and give
        // the state a selection it does not have.
        setTextCursor(QTextCursor(document()));
        _syncingSelection = false;
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
    }
    _syncViewSelection(false);
}

// Rewrites the whole text and stamps it with the model's current revision, so that transactions
// already contained in it are skipped when they arrive later.
void BlockEditorView::_projectAll() {
    _projector.projectAll(_state ? _state->document() : EditorDocument());
    _projectedRevision = _state ? _state->revision() : 0;
}

void BlockEditorView::_onTransaction(const AppliedTransaction &transaction) {
    // Example: the view shows revision 5 and a listener applies 7 while 6 is still being
    // announced. If 7 arrives first, it is not 5 + 1, so everything is projected at 7 and the late
    // 6 is dropped here. If 6 arrives first, the state is already at 7, so the full projection
    // also covers 7.
    if (!_state || transaction.revision <= _projectedRevision) return;
    // A listener that applied another transaction from inside the stream can make them
    // arrive out of order: then the model is shown anew.
    if (transaction.revision == _projectedRevision + 1 && _state->revision() == transaction.revision) {
        // The incremental path needs both conditions: the text is exactly one step behind, and the
        // document passed along is the one this transaction produced.
        _projector.apply(transaction, _state->document());
        _projectedRevision = transaction.revision;
    } else {
        _projectAll();
    }
    // Undo and redo scroll to the caret whatever their reason. An edit does so only when it came
    // from user input, so a programmatic change does not move the page.
    const bool scroll = transaction.origin != AppliedTransaction::Origin::edit ||
                        transaction.reason == SelectionUpdateReason::uiEvent;
    _syncViewSelection(scroll);
    _afterEvent(transaction.origin == AppliedTransaction::Origin::undo   ? "undo"
                : transaction.origin == AppliedTransaction::Origin::redo ? "redo"
                                                                         : "transaction");
}

void BlockEditorView::_onModelSelectionChanged() {
    // Until the revisions match, the projector's index describes older text, and model positions
    // mapped through it could land in the wrong place.
    if (_state && _state->revision() != _projectedRevision) return; // the transaction syncs it
    _syncViewSelection(false);
}

void BlockEditorView::_syncViewSelection(bool scroll) {
    if (!_state || !_state->selection()) return;
    const auto anchor = _projector.documentPosition(_state->selection()->start);
    const auto position = _projector.documentPosition(_state->selection()->end);
    // If either end has no place in the projected text, the cursor stays where it is rather than
    // showing half a selection.
    if (!anchor || !position) return;
    QTextCursor cursor = textCursor();
    if (cursor.anchor() != *anchor || cursor.position() != *position) {
        // The first call drops the old selection and sets the anchor, the second extends from it.
        // A backward selection keeps its direction: anchor 12 and position 5 stay in that order.
        cursor.setPosition(*anchor);
        cursor.setPosition(*position, QTextCursor::KeepAnchor);
        // `setTextCursor` scrolls the caret into view by itself, so the offsets are saved first
        // and put back when no scrolling was asked for.
        const int horizontal = horizontalScrollBar()->value();
        const int vertical = verticalScrollBar()->value();
        _syncingSelection = true;
        setTextCursor(cursor);
        _syncingSelection = false;
        if (!scroll) {
            horizontalScrollBar()->setValue(horizontal);
            verticalScrollBar()->setValue(vertical);
        }
    }
    // This stands outside the comparison above, so a caret that is already in place but scrolled
    // out of view is still brought back.
    if (scroll) ensureCursorVisible();
}

// Maps the cursor's anchor to the selection's start and its position to the end, each on its own,
// so direction survives. An end that falls in a block without text is moved to a valid position,
// and if either end finds none there is no selection.
std::optional<TextSelection> BlockEditorView::_modelSelectionOf(const QTextCursor &cursor) const {
    if (!_state || _projector.entries().empty()) return std::nullopt;
    const auto toModel = [&](int documentPosition) -> std::optional<TextPosition> {
        const auto [index, offset] = _projector.locate(documentPosition);
        if (index < 0) return std::nullopt;
        return _state->document().nearestValidPosition({_projector.entries()[size_t(index)].path, offset});
    };
    const auto start = toModel(cursor.anchor());
    const auto end = toModel(cursor.position());
    if (!start || !end) return std::nullopt;
    return TextSelection{*start, *end};
}

void BlockEditorView::_onViewCursorMoved() {
    // After an outside change the index no longer fits the view; the repair syncs.
    if (_syncingSelection || _projector.isProjecting() || _foreignChange || !_state || _state->isDisposed()) return;
    const auto selection = _modelSelectionOf(textCursor());
    if (!selection) return;
    // Sending only a real difference ends the round trip between widget and model. The user-event
    // reason sets this apart from selections made by code.
    if (selection != _state->selection()) _state->updateSelection(selection, SelectionUpdateReason::uiEvent);
    // A caret that landed on a block without text moves to the nearest text.
    _syncViewSelection(false);
}

// Sees each content change of the text document and singles out those the projector did not make.
// It only records the change; the comparison comes later, from `_afterEvent` or the queued call.
void BlockEditorView::_onDocumentChanged(int, int removed, int added) {
    if (_projector.isProjecting()) return;
    // Showing or clearing a preedit re-lays its block out without changing any text.
    if (_forwardingPreedit && removed == added) return;
    _foreignChange = true;
    if (_foreignCheckQueued) return;
    _foreignCheckQueued = true;
    // The signal is emitted while the document is still being edited, so the check waits for the
    // event loop. `_foreignCheckQueued` folds a burst of changes into one call.
    QMetaObject::invokeMethod(
        this,
        [this] {
            _foreignCheckQueued = false;
            // An event handler may have run the check in the meantime and cleared the flag; then
            // nothing is left to do.
            if (_foreignChange) checkDrift(QStringLiteral("outside change"));
        },
        Qt::QueuedConnection);
}

// Compares the model's document and selection with the text and cursor, and repairs a difference
// straight away. False therefore means that the view had drifted, not that it still does.
bool BlockEditorView::checkDrift(const QString &trigger) {
    // While this flag is set, `_onViewCursorMoved` ignores the cursor; clearing it lets cursor
    // moves reach the model again.
    _foreignChange = false;
    if (!_state) return true;
    const EditorDriftChecker::Result result =
        EditorDriftChecker::compare(_state->document(), _state->selection(), _projector, *document(), textCursor());
    if (result.isClean()) return true;
    _repair(trigger, result.problems, result.structureMatches, result.blockRepairs);
    return false;
}

void BlockEditorView::_repair(const QString &trigger, const QStringList &problems, bool structureMatches,
                              const QList<std::pair<int, QString>> &blocks) {
    blockEditorViewLog(QStringLiteral("view drifted from the model after %1: %2; shown again from the model")
                           .arg(trigger, problems.join(QStringLiteral("; "))));
    if (_driftHandler) {
        _driftHandler({trigger, problems});
    } else {
        Q_ASSERT_X(false, "BlockEditorView", "the view drifted from the model");
    }
    // Single blocks can be rewritten only while the projector's entries still line up with the
    // text's blocks; otherwise everything is projected again. When only the cursor differed,
    // neither branch runs and the selection sync below is the whole repair.
    if (!structureMatches) {
        _projectAll();
    } else if (!blocks.isEmpty()) {
        _projector.replaceBlockTexts(blocks, _state->document());
    }
    _syncViewSelection(false);
}

void BlockEditorView::_afterEvent(const char *trigger) {
    if (!_state) return;
    // With the full check turned off, only a recorded outside change pays for a comparison.
    if (_driftCheckEnabled || _foreignChange) checkDrift(QString::fromLatin1(trigger));
}

bool BlockEditorView::event(QEvent *event) {
    const QEvent::Type type = event->type();
    // The base class dispatches to `keyPressEvent`, `inputMethodEvent` and the focus handlers in
    // here, so the check after it sees their finished result.
    const bool result = QTextEdit::event(event);
    switch (type) {
    case QEvent::KeyPress:
        _afterEvent("key");
        break;
    case QEvent::InputMethod:
        _afterEvent("input method");
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        _afterEvent("focus");
        break;
    default:
        break;
    }
    return result;
}

// Mouse, drop and context menu events of a scroll area arrive through its viewport, not through
// `event`, and need their own check. Mouse moves are not listed, so dragging a selection starts no
// comparison from here.
bool BlockEditorView::viewportEvent(QEvent *event) {
    const QEvent::Type type = event->type();
    const bool result = QTextEdit::viewportEvent(event);
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Drop:
    case QEvent::ContextMenu:
        _afterEvent("mouse");
        break;
    default:
        break;
    }
    return result;
}

// Sorts keys into three groups. Navigation goes to the widget, whose cursor signal then updates
// the model; editing keys go to the state; whatever remains is ignored and so passes on to the
// parent widget. An editing key must not reach the base class, which would write into the text
// document directly.
void BlockEditorView::keyPressEvent(QKeyEvent *event) {
    if (!_state) {
        event->ignore();
        return;
    }
    if (blockEditorViewIsNavigation(event)) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    if (_routeEditingKey(event)) {
        event->accept();
        return;
    }
    event->ignore();
}

// The standard redo binding differs between platforms, so Ctrl+Y and Ctrl+Shift+Z are accepted as
// well. The keypad flag is masked out because it would defeat the exact comparison.
static bool blockEditorViewIsRedo(QKeyEvent *event) {
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return event->matches(QKeySequence::Redo) || (event->key() == Qt::Key_Y && modifiers == Qt::ControlModifier) ||
           (event->key() == Qt::Key_Z && modifiers == (Qt::ControlModifier | Qt::ShiftModifier));
}

// Returns true when the key is used up, even if nothing changed, and false to let the parent
// widget have it. Nothing here writes to the text document: a successful edit comes back through
// `_onTransaction`.
bool BlockEditorView::_routeEditingKey(QKeyEvent *event) {
    EditorState &state = *_state;
    const bool editable = state.isEditable() && !state.isDisposed();
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (blockEditorViewIsRedo(event)) {
        // In a read-only state the key is still consumed, so the parent does not act on it
        // instead.
        if (editable) state.redo();
        return true;
    }
    if (event->matches(QKeySequence::Undo)) {
        if (editable) state.undo();
        return true;
    }
    // Clipboard edits go through the model; overwrite mode is never entered.
    if (event->matches(QKeySequence::Copy)) {
        detachTask(this, copySelection(), QStringLiteral("editor copy"));
        return true;
    }
    if (event->matches(QKeySequence::Cut)) {
        detachTask(this, cutSelection(), QStringLiteral("editor cut"));
        return true;
    }
    if (event->matches(QKeySequence::Paste)) {
        detachTask(this, pasteClipboard(), QStringLiteral("editor paste"));
        return true;
    }
    // Tested after the clipboard bindings, because some platforms use Ctrl+Insert for copy and
    // Shift+Insert for paste.
    if (key == Qt::Key_Insert) return true;
    // Read-only consumes exactly the keys that would have edited. Others, such as Escape, whose
    // text is a control character, still go to the parent.
    if (!editable) return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Backspace ||
                          key == Qt::Key_Delete || key == Qt::Key_Tab || blockEditorViewIsTypedText(event->text());
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // With Shift the block stays whole and receives a line break; without it the block is
        // split in two.
        const bool done = (modifiers & Qt::ShiftModifier) ? EditorCommands::replaceSelection(state, QStringLiteral("\n"))
                                                          : EditorCommands::splitBlock(state);
        if (done) _afterRoutedEdit();
        return true;
    }
    if (event->matches(QKeySequence::DeleteStartOfWord)) {
        _deleteViewRange(QTextCursor::PreviousWord);
        return true;
    }
    if (event->matches(QKeySequence::DeleteEndOfWord)) {
        _deleteViewRange(QTextCursor::NextWord);
        return true;
    }
    if (event->matches(QKeySequence::DeleteEndOfLine)) {
        _deleteViewRange(QTextCursor::EndOfLine);
        return true;
    }
    if (event->matches(QKeySequence::DeleteCompleteLine)) {
        _deleteViewLine();
        return true;
    }
    if (key == Qt::Key_Backspace && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)) {
        if (EditorCommands::deleteBackward(state)) {
            _notifyDeleted();
            _afterRoutedEdit();
        }
        return true;
    }
    // Only the bare key counts here, since Shift+Delete is a cut binding on some platforms and is
    // caught above there.
    if (key == Qt::Key_Delete && modifiers == Qt::NoModifier) {
        if (EditorCommands::deleteForward(state)) {
            _notifyDeleted();
            _afterRoutedEdit();
        }
        return true;
    }
    // Consumed without effect, so Shift+Tab neither indents nor leaves the editor.
    if (key == Qt::Key_Backtab) return true;
    QString text = event->text();
    if (key == Qt::Key_Tab && !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) text = QStringLiteral("\t");
    if (!blockEditorViewIsTypedText(text) && text != QStringLiteral("\t")) return false;
    if (modifiers & Qt::ControlModifier) return false;
    const auto &selection = state.selection();
    // The replaced text must be read before the edit, because afterwards the selection it came
    // from is gone. The mime data belongs to this method, hence the delete.
    QString replaced;
    if (selection && !selection->isCollapsed()) {
        const QMimeData *selected = createMimeDataFromSelection();
        replaced = selected ? selected->text() : QString();
        delete selected;
    }
    if (EditorCommands::replaceSelection(state, text)) {
        _notifyInserted(text, replaced, false);
        _afterRoutedEdit();
    }
    return true;
}

// Measures the range with a cursor of the widget, since wrapped lines exist only in its layout,
// then deletes the matching model range in a transaction. An existing selection is deleted as it
// is and `move` is ignored.
bool BlockEditorView::_deleteViewRange(QTextCursor::MoveOperation move) {
    if (!_state || !_state->selection()) return false;
    bool done = false;
    if (!_state->selection()->isCollapsed()) {
        done = EditorCommands::deleteSelection(*_state);
    } else {
        QTextCursor cursor = textCursor();
        // At the end of a block, moving to the end of the line would give an empty range. One
        // character further takes in the block separator: from the end of "ab" at position 2 the
        // range becomes 2 to 3, which reaches into the next block.
        if (move == QTextCursor::EndOfLine && cursor.atBlockEnd()) {
            cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        } else {
            cursor.movePosition(move, QTextCursor::KeepAnchor);
        }
        if (const auto range = _modelSelectionOf(cursor); range && !range->isCollapsed()) {
            EditorTransaction transaction = EditorCommands::deleteRange(_state->document(), *range);
            // The deletion mark tells the history what kind of step this is, and the user-event
            // reason makes `_onTransaction` scroll to the caret.
            transaction.setHistory(EditorTransaction::History::deletion).setReason(SelectionUpdateReason::uiEvent);
            done = !transaction.isEmpty() && _state->apply(std::move(transaction));
        }
    }
    if (done) {
        _notifyDeleted();
        _afterRoutedEdit();
    }
    return done;
}

bool BlockEditorView::_deleteViewLine() {
    // With a selection the call goes on to the range deletion, which never looks at the move in
    // that case; without any selection it returns false.
    if (!_state || !_state->selection() || !_state->selection()->isCollapsed()) return _deleteViewRange(QTextCursor::NoMove);
    QTextCursor cursor = textCursor();
    // This is the line as displayed: in a wrapped paragraph only the row holding the caret goes,
    // not the whole block.
    cursor.movePosition(QTextCursor::StartOfLine);
    cursor.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
    const auto range = _modelSelectionOf(cursor);
    // An empty row has nothing between its start and end, so it is left alone and nobody is
    // notified.
    if (!range || range->isCollapsed()) return false;
    EditorTransaction transaction = EditorCommands::deleteRange(_state->document(), *range);
    transaction.setHistory(EditorTransaction::History::deletion).setReason(SelectionUpdateReason::uiEvent);
    if (transaction.isEmpty() || !_state->apply(std::move(transaction))) return false;
    _notifyDeleted();
    _afterRoutedEdit();
    return true;
}

void BlockEditorView::_afterRoutedEdit() {
    // Keep the caret out of the auto-scroll edge where the viewport is tall enough for it.
    ensureCursorVisible();
    const QRect caret = cursorRect();
    // A quarter of the viewport caps the edge, so the top and bottom zones cannot meet. A height
    // of 600 with the default 250 gives 150, while 1200 gives the full 250.
    const int edge = std::min(_autoScrollEdge, viewport()->height() / 4);
    QScrollBar *bar = verticalScrollBar();
    if (caret.bottom() > viewport()->height() - edge) {
        // Scrolls by just the overshoot: with height 600 and edge 150, a caret bottom at 500 is 50
        // past the limit of 450, so the page moves by 50.
        bar->setValue(bar->value() + caret.bottom() - (viewport()->height() - edge));
    } else if (caret.top() < edge && bar->value() > 0) {
        bar->setValue(bar->value() - (edge - caret.top()));
    }
}

void BlockEditorView::_notifyInserted(const QString &text, const QString &replaced, bool composing) {
    // The loop runs over a copy, so an interceptor may add or remove entries from inside its
    // callback.
    const auto interceptors = _interceptors;
    for (EditorInputInterceptor *interceptor : interceptors) {
        if (replaced.isEmpty()) {
            interceptor->textInserted(text, composing);
        } else {
            interceptor->textReplaced(text, replaced, composing);
        }
    }
}

void BlockEditorView::_notifyDeleted() {
    const auto interceptors = _interceptors;
    for (EditorInputInterceptor *interceptor : interceptors) interceptor->textDeleted();
}

void BlockEditorView::mousePressEvent(QMouseEvent *event) {
    // The middle button is handled entirely here and never reaches the base class, whose own paste
    // would bypass the model.
    if (event->button() == Qt::MiddleButton) {
        _pasteSelectionAt(event->position().toPoint());
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ShiftModifier) &&
        textCursor().hasSelection()) {
        // A press inside the selection would start dragging it (a move out of the editor
        // would delete it behind the model): it places the caret instead. With Shift it moves
        // the selection's end there, from the same anchor.
        const QTextCursor under = cursorForPosition(event->position().toPoint());
        const QTextCursor current = textCursor();
        // Both ends count as inside: with 10 to 20 selected, a press that resolves to 10 or to 20
        // also collapses the selection.
        if (under.position() >= current.selectionStart() && under.position() <= current.selectionEnd()) {
            QTextCursor collapsed = current;
            collapsed.setPosition(under.position());
            const QPoint before = cursorRect(collapsed).topLeft();
            // This move is deliberately not guarded: the cursor signal carries the collapsed
            // selection to the model, and whatever is redrawn in response has happened before the
            // new position is measured.
            setTextCursor(collapsed);
            // The blocks the selection left are drawn anew and can move the text: the press goes
            // on where the clicked character went, not at the old point.
            const QPoint moved = cursorRect(collapsed).topLeft() - before;
            if (!moved.isNull()) {
                const QPointF at = event->position() + moved;
                // If the clicked character moved up by 24 pixels, the press is replayed 24 pixels
                // higher. At the old point the base class would place the caret in different text.
                QMouseEvent press(event->type(), at, mapToGlobal(at), event->button(), event->buttons(),
                                  event->modifiers(), event->pointingDevice());
                press.setTimestamp(event->timestamp());
                QTextEdit::mousePressEvent(&press);
                // The base class judged the replayed event, so its verdict is copied to the
                // original one that the caller looks at.
                event->setAccepted(press.isAccepted());
                return;
            }
        }
    }
    QTextEdit::mousePressEvent(event);
}

void BlockEditorView::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::MiddleButton) {
        // The base class never saw the matching press, so it does not get the release either.
        event->accept();
        return;
    }
    QTextEdit::mouseReleaseEvent(event);
}

void BlockEditorView::mouseMoveEvent(QMouseEvent *event) { QTextEdit::mouseMoveEvent(event); }

void BlockEditorView::contextMenuEvent(QContextMenuEvent *event) {
    event->accept();
    emit contextMenuRequested(event->globalPos());
}

void BlockEditorView::focusInEvent(QFocusEvent *event) {
    QTextEdit::focusInEvent(event);
    emit focusChanged(true);
}

void BlockEditorView::focusOutEvent(QFocusEvent *event) {
    QTextEdit::focusOutEvent(event);
    emit focusChanged(false);
}

void BlockEditorView::paintEvent(QPaintEvent *event) {
    // The base class must finish first: overlays lie above the text, and a widget can have only
    // one active painter at a time. Each overlay painter below therefore lives in its own scope.
    QTextEdit::paintEvent(event);
    if (_overlayPainter) {
        QPainter painter(viewport());
        _overlayPainter(painter, event->rect());
    }
    for (const auto &[owner, painter] : std::as_const(_ownedOverlayPainters)) {
        // The owner has been destroyed and its painter may refer to it, so it is skipped; the
        // entry itself is dropped at the next `addOverlayPainter`.
        if (!owner) continue;
        QPainter overlay(viewport());
        painter(overlay, event->rect());
    }
    emit framePainted();
    if (!_frameCallbacks.isEmpty()) {
        // Taking the list out makes each callback run once, and one registered from inside a
        // callback waits for the following frame.
        auto callbacks = std::exchange(_frameCallbacks, {});
        // Queued so that the callbacks run after painting has ended, when they may change or
        // repaint the widget.
        QMetaObject::invokeMethod(
            this,
            [callbacks] {
                for (const auto &callback : callbacks) callback();
            },
            Qt::QueuedConnection);
    }
}

void BlockEditorView::afterNextFrame(std::function<void()> callback) {
    // A hidden widget gets no paint events, so the callback would wait until it is shown; the
    // event loop runs it instead.
    if (!isVisible()) {
        QTimer::singleShot(0, this, std::move(callback));
        return;
    }
    _frameCallbacks.append(std::move(callback));
    // Asks for a frame, since none may be due otherwise.
    viewport()->update();
}

void BlockEditorView::addInputInterceptor(EditorInputInterceptor *interceptor) {
    // Null and repeated entries are ignored. The list holds plain pointers and owns nothing, so an
    // interceptor has to be removed before it is destroyed.
    if (interceptor && !_interceptors.contains(interceptor)) _interceptors.append(interceptor);
}

void BlockEditorView::removeInputInterceptor(EditorInputInterceptor *interceptor) { _interceptors.removeAll(interceptor); }

void BlockEditorView::setBlockFormatter(DocumentProjector::BlockFormatter formatter) {
    _projector.setBlockFormatter(std::move(formatter));
    refreshDecorations();
}

void BlockEditorView::setLayoutFormatter(DocumentProjector::LayoutFormatter formatter) {
    _projector.setLayoutFormatter(std::move(formatter));
    refreshDecorations();
}

void BlockEditorView::refreshDecorations() {
    if (_state) _projector.refreshFormats(_state->document());
}

void BlockEditorView::refreshDecorations(const QList<NodePath> &paths) {
    if (_state) _projector.refreshFormats(_state->document(), paths);
}

void BlockEditorView::setOverlayPainter(OverlayPainter painter) {
    _overlayPainter = std::move(painter);
    viewport()->update();
}

void BlockEditorView::addOverlayPainter(QObject *owner, OverlayPainter painter) {
    // Entries whose owner is gone are cleared here, which keeps the list from growing as owners
    // come and go.
    _ownedOverlayPainters.removeIf([](const auto &entry) { return !entry.first; });
    _ownedOverlayPainters.append({QPointer<QObject>(owner), std::move(painter)});
    viewport()->update();
}

// Answers only for a point that really lies on a line of text. `cursorForPosition` returns the
// nearest position even for empty space, so its answer is checked against the line's rectangle.
std::optional<TextPosition> BlockEditorView::positionAt(const QPoint &globalPoint) const {
    if (!_state || _projector.entries().empty()) return std::nullopt;
    const QPoint local = viewport()->mapFromGlobal(globalPoint);
    if (!viewport()->rect().contains(local)) return std::nullopt;
    const QTextCursor cursor = cursorForPosition(local);
    const QTextBlock block = cursor.block();
    const QTextLayout *layout = block.layout();
    if (!layout || layout->lineCount() == 0) return std::nullopt;
    // Layout geometry is in document coordinates, so the scroll offsets are added: y 40 in a view
    // scrolled by 1000 is 1040 in the document.
    const QPointF point(local.x() + horizontalScrollBar()->value(), local.y() + verticalScrollBar()->value());
    const QTextLine line = layout->lineForTextPosition(cursor.positionInBlock());
    if (!line.isValid()) return std::nullopt;
    // A line's rectangle is relative to its layout, and the layout's position places it in the
    // document.
    const QRectF rect = line.rect().translated(layout->position());
    if (!rect.contains(point)) return std::nullopt;
    const auto [index, offset] = _projector.locate(cursor.position());
    const auto &entry = _projector.entries()[size_t(index)];
    if (!entry.hasText) return std::nullopt;
    return TextPosition{entry.path, offset};
}

std::optional<QRect> BlockEditorView::nodeRect(const NodePath &path) const {
    const auto index = _projector.entryIndex(path);
    if (!index) return std::nullopt;
    const int start = _projector.entryStart(*index);
    const int end = start + _projector.entries()[size_t(*index)].length;
    QRectF united;
    for (QTextBlock block = document()->findBlock(start); block.isValid() && block.position() <= end; block = block.next()) {
        const QTextLayout *layout = block.layout();
        // One hidden block or one without lines gives up on the whole node, so a partial rectangle
        // is never returned.
        if (!layout || layout->lineCount() == 0 || !block.isVisible()) return std::nullopt;
        for (int k = 0; k < layout->lineCount(); ++k) {
            united = united.united(layout->lineAt(k).rect().translated(layout->position()));
        }
    }
    if (united.isNull()) return std::nullopt;
    // The reverse of the conversion in `positionAt`: the scroll offsets are subtracted to get from
    // document to viewport, then the corner is mapped to the screen.
    const QRect local = united.toAlignedRect().translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    return QRect(viewport()->mapToGlobal(local.topLeft()), local.size());
}

EditorView::VisibleRange BlockEditorView::visibleRange() const {
    if (!_state || _projector.entries().empty() || !isVisible()) return {};
    const auto rootAt = [&](const QPoint &point) {
        const auto [index, offset] = _projector.locate(cursorForPosition(point).position());
        Q_UNUSED(offset);
        // The first path component is the index among the root's children, so a nested block
        // counts as the root block that contains it.
        return _projector.entries()[size_t(index)].path.first();
    };
    // A hit test on a document still being laid out can answer a block far away: each guess
    // is checked against the block geometry (which lays out up to that block) and moved.
    const int roots = int(_state->document().root().children.size());
    const auto edges = [&](int root) -> std::optional<std::pair<qreal, qreal>> {
        const auto entry = _projector.entryIndex({root});
        if (!entry) return std::nullopt;
        const QRectF rect = document()->documentLayout()->blockBoundingRect(
            document()->findBlock(_projector.entryStart(*entry)));
        return std::pair{rect.top(), rect.bottom()};
    };
    const qreal top = verticalScrollBar()->value();
    const qreal bottom = top + viewport()->height();
    // Two walks correct the guess: back while the block starts below the top edge, then forward
    // while it ends at or above it. With the top at 1000, a block covering 900 to 1000 is out and
    // one starting at 1000 is first. The fallback values make both walks step over a root block
    // without an entry.
    int first = std::clamp(rootAt(QPoint(0, 0)), 0, roots - 1);
    while (first > 0 && edges(first).value_or(std::pair{top + 1, top + 1}).first > top) --first;
    while (first < roots - 1 && edges(first).value_or(std::pair{top, top}).second <= top) ++first;
    // Works the same way at the lower edge and never goes below `first`. With the bottom at 1600,
    // a block starting at 1600 is out and one starting at 1599 is in.
    int last = std::clamp(rootAt(QPoint(viewport()->width() - 1, viewport()->height() - 1)), first, roots - 1);
    while (last > first && edges(last).value_or(std::pair{bottom, bottom}).first >= bottom) --last;
    while (last < roots - 1 && edges(last + 1).value_or(std::pair{bottom, bottom}).first < bottom) ++last;
    return {first, last};
}

bool BlockEditorView::jumpToLastItem() {
    if (!_state || _state->document().root().children.empty()) return false;
    // True means that there is a last item, not that the page moved: `jumpToIndex` does nothing
    // when it is already in view.
    jumpToIndex(int(_state->document().root().children.size()) - 1);
    return true;
}

std::optional<int> BlockEditorView::firstVisibleIndex() const {
    const VisibleRange range = visibleRange();
    if (range.first < 0) return std::nullopt;
    return range.first;
}

QList<ChapterEditorViewport::ItemPosition> BlockEditorView::itemPositions() const {
    QList<ItemPosition> out;
    const VisibleRange range = visibleRange();
    // The floor of 1 keeps the divisions below defined for a viewport without height.
    const double height = std::max(1, viewport()->height());
    for (int root = range.first; root >= 0 && root <= range.last; ++root) {
        const auto rect = nodeRect({root});
        if (!rect) continue;
        const QRect local(viewport()->mapFromGlobal(rect->topLeft()), rect->size());
        // Positions are fractions of the viewport height, below 0 or above 1 for parts outside it.
        // `QRect::bottom` is the last row inside, hence the + 1: rows 150 to 299 in a height of
        // 600 give 0.25 and 0.5.
        out.append({root, local.top() / height, (local.bottom() + 1) / height});
    }
    return out;
}

bool BlockEditorView::isListAttached() const { return isVisible() && _state; }

// Scrolls so that the block's top sits at the fraction `alignment` of the viewport height, with 0
// at the upper edge. An index without an entry is ignored.
void BlockEditorView::jumpTo(int index, double alignment) {
    const auto entry = _projector.entryIndex({index});
    if (!entry) return;
    const QTextBlock block = document()->findBlock(_projector.entryStart(*entry));
    const QRectF rect = document()->documentLayout()->blockBoundingRect(block);
    // A block top at 2000 with alignment 0.25 and a height of 600 gives 1850. The scroll bar
    // limits the value to its own range, so blocks near either end may stop short of the wanted
    // place.
    verticalScrollBar()->setValue(int(rect.top() - alignment * viewport()->height()));
}

void BlockEditorView::jumpToIndex(int index) {
    const VisibleRange range = visibleRange();
    // A block that is only partly in view counts as visible and causes no scrolling.
    if (range.first >= 0 && index >= range.first && index <= range.last) return;
    jumpTo(index, 0.0);
}

bool BlockEditorView::isActiveSurface() const { return isVisible(); }

} // namespace inkvale

// Input that reaches the model as a whole: input-method commits, paste, drops, copy and cut.
#include "features/editor/presentation/block_editor_view.h"

#include "app/platform/ui_task.h"
#include "features/editor/domain/editor_commands.h"
#include "features/editor/presentation/editor_plain_text_insertion.h"
#include "shared/domain/control_characters.h"

#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QMimeData>
#include <QTextBlock>

namespace inkvale {

// Splits an input-method event in two: committed text goes to the model, and the widget receives
// just the preedit. The commit runs first, then the interceptors are told, then the new preedit is
// stored, and last the selection attributes and the preedit are applied.
void BlockEditorView::inputMethodEvent(QInputMethodEvent *event) {
    if (!_state) {
        event->ignore();
        return;
    }
    const bool editable = _state->isEditable() && !_state->isDisposed();
    // An empty commit string with a replacement length still counts as a commit: it asks for that
    // range to be deleted.
    const bool commits = !event->commitString().isEmpty() || event->replacementLength() != 0;
    // This has to be compared before _preeditText is overwritten below.
    const bool preeditChanged = event->preeditString() != _preeditText;
    if (commits && editable && _state->selection()) {
        _commitInput(*event);
    } else if (editable && !event->preeditString().isEmpty() && _preeditText.isEmpty() && _state->selection() &&
               !_state->selection()->isCollapsed()) {
        // A composition that starts over a selection replaces it through the model (the widget
        // would remove it from its own text otherwise); the commit joins this step.
        const QString replaced = selectedModelText();
        // The text is remembered only if the deletion went through. _commitInput() reads a
        // non-empty value as the sign that the commit must merge into this undo step.
        if (EditorCommands::deleteSelection(*_state)) _compositionReplaced = replaced;
    }
    // A commit is reported by _notifyInserted() or _notifyDeleted() instead.
    if (!commits) _notifyComposing(preeditChanged);
    // The composition ended without a commit, so a later, unrelated commit must not merge with its
    // step.
    if (event->preeditString().isEmpty() && !commits) _compositionReplaced.clear();
    // settleComposition() looks at this field after asking for a commit, to learn whether one
    // arrived through this handler.
    _preeditText = event->preeditString();
    // A `Selection` attribute (relative to the caret's block) moves the model's selection;
    // the view follows the model.
    QList<QInputMethodEvent::Attribute> shown;
    for (const QInputMethodEvent::Attribute &attribute : event->attributes()) {
        if (attribute.type != QInputMethodEvent::Selection) {
            shown.append(attribute);
            continue;
        }
        // With the caret's block starting at 40, a start of 2 and a length of 3 select positions
        // 42 to 45. The clamps keep the range inside the document, whose last valid position is
        // characterCount() - 1.
        const int blockStart = textCursor().block().position();
        QTextCursor range(document());
        range.setPosition(std::clamp(blockStart + attribute.start, 0, document()->characterCount() - 1));
        range.setPosition(std::clamp(blockStart + attribute.start + attribute.length, 0, document()->characterCount() - 1),
                          QTextCursor::KeepAnchor);
        if (const auto selection = _modelSelectionOf(range)) _state->updateSelection(selection, SelectionUpdateReason::uiEvent);
    }
    // The widget shows the preedit in the layout of the caret's block; it never sees the commit.
    QInputMethodEvent preedit(event->preeditString(), shown);
    // The flag is raised just for the synchronous base call and must drop again directly after it.
    _forwardingPreedit = true;
    QTextEdit::inputMethodEvent(&preedit);
    _forwardingPreedit = false;
    event->accept();
}

// Applies one commit to the model. The caller has checked that the state is editable and has a
// selection, which is dereferenced here without a test.
void BlockEditorView::_commitInput(const QInputMethodEvent &event) {
    TextSelection target = *_state->selection();
    if (event.replacementLength() != 0 || event.replacementStart() != 0) {
        // The replacement range is relative to the caret, within its block.
        const TextPosition caret = target.normalized().start;
        // With the caret at offset 10, a start of -3 and a length of 3 replace offsets 7 to 10. A
        // path without a node gives length 0, which collapses the range to offset 0.
        const DocumentNode *node = _state->document().nodeAt(caret.path);
        const int length = node ? int(node->textLength()) : 0;
        const int from = std::clamp(caret.offset + event.replacementStart(), 0, length);
        const int to = std::clamp(from + event.replacementLength(), from, length);
        target = TextSelection::inBlock(caret.path, from, to);
        // The state's selection has to move first, because selectedModelText() and the commands
        // below work on it and not on the local target.
        _state->updateSelection(target, SelectionUpdateReason::uiEvent);
    }
    QString replaced = target.isCollapsed() ? QString() : selectedModelText();
    // The history mode must be chosen before the exchange below empties _compositionReplaced.
    const auto history = _compositionReplaced.isEmpty() ? EditorTransaction::History::newStep
                                                        : EditorTransaction::History::mergeWithPrevious;
    // When the commit itself replaces nothing, the text removed at the start of the composition is
    // what the interceptors hear was replaced.
    if (replaced.isEmpty()) replaced = std::exchange(_compositionReplaced, {});
    _compositionReplaced.clear();
    // An input method may commit control characters; they never reach the model.
    const QString commit = ControlCharacters::removed(event.commitString());
    // A commit made up of control characters alone is dropped whole. Without this return it would
    // reach the next branch and delete the selection.
    if (commit.isEmpty() && !event.commitString().isEmpty()) return;
    if (commit.isEmpty()) {
        if (EditorCommands::deleteSelection(*_state)) _notifyDeleted();
    } else if (EditorCommands::replaceSelection(*_state, commit, history)) {
        _notifyInserted(commit, replaced, false);
    }
}

void BlockEditorView::_notifyComposing(bool textChanged) {
    // Iterating over a copy keeps the loop valid if an interceptor adds or removes itself during
    // its callback.
    const auto interceptors = _interceptors;
    for (EditorInputInterceptor *interceptor : interceptors) {
        if (textChanged) {
            interceptor->composingTextChanged();
        } else {
            interceptor->nonTextUpdate(true);
        }
    }
}

// Ends an open composition by committing it, and returns whether there was one. Edits such as a
// paste call it first, so that they start from a model that already holds the composed text.
bool BlockEditorView::settleComposition() {
    if (_preeditText.isEmpty()) return false;
    // An input method that commits on request delivers its commit here, at the right place.
    if (hasFocus()) QGuiApplication::inputMethod()->commit();
    if (_preeditText.isEmpty()) return true;
    // None did: what the author sees is committed, and the input method drops its composition.
    QInputMethodEvent commit;
    // The event carries no preedit, so the handler commits the text and also clears _preeditText
    // and the widget's preedit.
    commit.setCommitString(_preeditText);
    inputMethodEvent(&commit);
    // The reset follows the commit, so the input method gives up a composition whose text is
    // already in the model.
    if (hasFocus()) QGuiApplication::inputMethod()->reset();
    _afterEvent("input method");
    return true;
}

void BlockEditorView::setClipboard(std::shared_ptr<SlateworkClipboard> clipboard) {
    // A null argument is replaced by a fresh clipboard, since copy, cut and paste dereference
    // _clipboard without a test.
    _clipboard = clipboard ? std::move(clipboard) : std::make_shared<SlateworkClipboard>();
}

// Joins the selected part of each text block with line breaks. From offset 2 in "alpha" to offset
// 3 in the following "beta" the result is "pha", a line break and "bet".
QString BlockEditorView::selectedModelText() const {
    if (!_state || !_state->selection() || _state->selection()->isCollapsed()) return {};
    const TextSelection ordered = _state->selection()->normalized();
    QStringList parts;
    for (const NodePath &path : _state->document().pathsInSelection(ordered)) {
        const DocumentNode *node = _state->document().nodeAt(path);
        // A block without text is skipped entirely and leaves no empty line in the result.
        if (!node || !node->delta) continue;
        const QString text = node->plainText();
        const int from = path == ordered.start.path ? ordered.start.offset : 0;
        const int to = path == ordered.end.path ? ordered.end.offset : int(text.size());
        // The lower bound matters because mid() treats a negative length as "up to the end".
        parts.append(text.mid(from, std::max(0, to - from)));
    }
    return parts.join(u'\n');
}

// Replaces the model's selection with plain text as one transaction. Returns false if nothing was
// applied, which dropEvent() uses to refuse the drop.
bool BlockEditorView::insertPastedText(const QString &text) {
    if (!_state || !_state->isEditable() || _state->isDisposed() || !_state->selection()) return false;
    // Settling may move the selection, so the transaction is built from the selection as it stands
    // afterwards.
    settleComposition();
    const QStringList paragraphs = EditorPlainTextInsertion::paragraphs(text, _pasteProfile);
    EditorTransaction transaction =
        EditorPlainTextInsertion::replace(_state->document(), *_state->selection(), paragraphs);
    if (transaction.isEmpty() || !_state->apply(std::move(transaction))) return false;
    _afterRoutedEdit();
    return true;
}

UiTask<> BlockEditorView::copySelection() {
    const QString text = selectedModelText();
    if (text.isEmpty()) co_return;
    // The local shared pointer keeps this clipboard alive across the wait, even if setClipboard()
    // replaces the member.
    const std::shared_ptr<SlateworkClipboard> clipboard = _clipboard;
    co_await clipboard->setData(text);
}

UiTask<> BlockEditorView::cutSelection() {
    const QString text = selectedModelText();
    if (text.isEmpty() || !_state || !_state->isEditable() || _state->isDisposed()) co_return;
    // Control returns to the event loop during the wait, so the state, its revision and the
    // selection are recorded now and compared afterwards. The QPointer turns null if the state is
    // destroyed.
    QPointer<EditorState> state(_state);
    const quint64 revision = _state->revision();
    const TextSelection selection = *_state->selection();
    const std::shared_ptr<SlateworkClipboard> clipboard = _clipboard;
    co_await clipboard->setData(text);
    // The text goes only once it is on the clipboard, and only if nothing moved meanwhile.
    if (!state || _state != state || state->revision() != revision || state->selection() != selection) {
        co_return;
    }
    EditorTransaction transaction = EditorCommands::deleteRange(state->document(), selection);
    transaction.setHistory(EditorTransaction::History::newStep).setReason(SelectionUpdateReason::uiEvent);
    if (!transaction.isEmpty() && state->apply(std::move(transaction))) {
        _notifyDeleted();
        _afterRoutedEdit();
    }
}

UiTask<> BlockEditorView::pasteClipboard() {
    if (!_state || !_state->isEditable() || _state->isDisposed()) co_return;
    QPointer<EditorState> state(_state);
    const std::shared_ptr<SlateworkClipboard> clipboard = _clipboard;
    const SlateworkClipboardData data = co_await clipboard->getData();
    // Only the plain text: the HTML beside it is markup, not prose.
    if (!state || _state != state || !data.text) co_return;
    // Editability and the selection are checked again in there, so the text lands at the selection
    // as it is when the data arrives.
    insertPastedText(*data.text);
}

void BlockEditorView::_placeCaretAt(const QPoint &viewportPoint) {
    const auto selection = _modelSelectionOf(cursorForPosition(viewportPoint));
    if (selection) _state->updateSelection(TextSelection::collapsed(selection->end), SelectionUpdateReason::uiEvent);
}

void BlockEditorView::_pasteSelectionAt(const QPoint &viewportPoint) {
    if (!_state || !_state->isEditable() || _state->isDisposed() || !_clipboard) return;
    // The text is read before the caret moves, so an empty mouse selection leaves the caret where
    // it was.
    const std::optional<QString> text = _clipboard->readPlainText(QClipboard::Selection);
    if (!text || text->isEmpty()) return;
    _placeCaretAt(viewportPoint);
    insertPastedText(*text);
}

void BlockEditorView::dragEnterEvent(QDragEnterEvent *event) {
    if (canInsertFromMimeData(event->mimeData()) && event->source() != this && event->source() != viewport()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

// Qt asks again on each move, so this repeats the test of dragEnterEvent().
void BlockEditorView::dragMoveEvent(QDragMoveEvent *event) {
    if (canInsertFromMimeData(event->mimeData()) && event->source() != this && event->source() != viewport()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void BlockEditorView::dropEvent(QDropEvent *event) {
    // Moving text inside the editor is switched off: a press in the selection never drags.
    if (!canInsertFromMimeData(event->mimeData()) || event->source() == this || event->source() == viewport()) {
        event->ignore();
        return;
    }
    // The collapsed caret at the drop point becomes the selection that insertPastedText()
    // replaces, so text selected before the drop survives.
    _placeCaretAt(event->position().toPoint());
    if (insertPastedText(event->mimeData()->text())) {
        // Reporting a copy tells the source to keep its text; a proposed move could make it delete
        // the original.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

bool BlockEditorView::canInsertFromMimeData(const QMimeData *source) const {
    return source && source->hasText() && _state && _state->isEditable() && !_state->isDisposed();
}

// QTextEdit's own paste ends up here. Sending it through the model keeps the widget's document
// from being edited directly.
void BlockEditorView::insertFromMimeData(const QMimeData *source) {
    if (canInsertFromMimeData(source)) insertPastedText(source->text());
}

QMimeData *BlockEditorView::createMimeDataFromSelection() const {
    // Copied text comes from the model: the view shows stand-ins for some characters.
    auto *data = new QMimeData;
    const QString text = selectedModelText();
    if (!text.isEmpty()) data->setText(text);
    return data;
}

} // namespace inkvale

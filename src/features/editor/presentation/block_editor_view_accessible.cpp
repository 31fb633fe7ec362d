/*
 * Exposes the editor's text, caret and selection to screen readers through Qt's accessibility
 * interfaces. A process-wide factory creates one adapter for a BlockEditorView, and the adapter
 * reads the widget's document and text cursor at each call instead of caching them. Offsets are
 * positions in that document and the methods that place a cursor clamp them to 0 through
 * characterCount(). Changes to the selection or caret go through the widget's setTextCursor().
 */
#include "features/editor/presentation/block_editor_view_accessible.h"

#include "features/editor/presentation/block_editor_view.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace inkvale {

namespace {

// Returning null for other object types lets Qt go on to ask its remaining factories.
QAccessibleInterface *blockEditorViewAccessibleFactory(const QString &, QObject *object) {
    if (auto *view = qobject_cast<BlockEditorView *>(object)) return new BlockEditorViewAccessible(view);
    return nullptr;
}

} // namespace

BlockEditorViewAccessible::BlockEditorViewAccessible(BlockEditorView *view)
    : QAccessibleWidget(view, QAccessible::EditableText) {}

void BlockEditorViewAccessible::install() {
    // The static's initialiser runs on the first call alone, so repeated calls do not register the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(blockEditorViewAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

BlockEditorView *BlockEditorViewAccessible::_view() const { return static_cast<BlockEditorView *>(widget()); }

void *BlockEditorViewAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The cast must come before the conversion to void*: the text interface is the second base
    // class, so its address differs from that of the whole object.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString BlockEditorViewAccessible::text(QAccessible::Text type) const {
    if (type == QAccessible::Value) return text(0, characterCount());
    return QAccessibleWidget::text(type);
}

QAccessible::State BlockEditorViewAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.multiLine = true;
    state.readOnly = _view()->isReadOnly();
    state.editable = !state.readOnly;
    state.selectableText = true;
    return state;
}

void BlockEditorViewAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const {
    const QTextCursor cursor = _view()->textCursor();
    if (selectionIndex != 0 || !cursor.hasSelection()) {
        *startOffset = *endOffset = 0;
        return;
    }
    *startOffset = cursor.selectionStart();
    *endOffset = cursor.selectionEnd();
}

int BlockEditorViewAccessible::selectionCount() const { return _view()->textCursor().hasSelection() ? 1 : 0; }

// The editor holds a single selection, so adding one replaces the current one.
void BlockEditorViewAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void BlockEditorViewAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex != 0) return;
    QTextCursor cursor = _view()->textCursor();
    cursor.clearSelection();
    _view()->setTextCursor(cursor);
}

void BlockEditorViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0) return;
    QTextCursor cursor = _view()->textCursor();
    const int last = characterCount();
    // The start becomes the anchor and the end the caret. In a document of 5 characters, offsets 3
    // and 99 select 3 to 5; setPosition() would reject 99 unclamped.
    cursor.setPosition(std::clamp(startOffset, 0, last));
    cursor.setPosition(std::clamp(endOffset, 0, last), QTextCursor::KeepAnchor);
    _view()->setTextCursor(cursor);
}

int BlockEditorViewAccessible::cursorPosition() const { return _view()->textCursor().position(); }

void BlockEditorViewAccessible::setCursorPosition(int position) { setSelection(0, position, position); }

QString BlockEditorViewAccessible::text(int startOffset, int endOffset) const {
    QTextCursor cursor(_view()->document());
    const int last = characterCount();
    cursor.setPosition(std::clamp(startOffset, 0, last));
    cursor.setPosition(std::clamp(endOffset, 0, last), QTextCursor::KeepAnchor);
    // Qt separates blocks with U+2029 in selectedText(). Swapping one character for one keeps
    // offsets into the returned string in step with document positions.
    return cursor.selectedText().replace(QChar::ParagraphSeparator, u'\n');
}

// Qt counts the final block separator too, so an empty document reports 1 and this returns 0.
int BlockEditorViewAccessible::characterCount() const { return _view()->document()->characterCount() - 1; }

QRect BlockEditorViewAccessible::characterRect(int offset) const {
    QTextCursor cursor(_view()->document());
    cursor.setPosition(std::clamp(offset, 0, characterCount()));
    const QRect local = _view()->cursorRect(cursor);
    // cursorRect() answers in viewport coordinates, while assistive technology expects screen
    // coordinates.
    return QRect(_view()->viewport()->mapToGlobal(local.topLeft()), local.size());
}

int BlockEditorViewAccessible::offsetAtPoint(const QPoint &point) const {
    return _view()->cursorForPosition(_view()->viewport()->mapFromGlobal(point)).position();
}

void BlockEditorViewAccessible::scrollToSubstring(int startIndex, int) {
    QTextCursor cursor(_view()->document());
    cursor.setPosition(std::clamp(startIndex, 0, characterCount()));
    const QRect rect = _view()->cursorRect(cursor);
    QScrollBar *bar = _view()->verticalScrollBar();
    // The top is relative to the viewport, so adding it brings that line to the upper edge: a bar
    // at 200 and a top of -50 give 150. A line already in view does not scroll.
    if (rect.top() < 0 || rect.bottom() > _view()->viewport()->height()) bar->setValue(bar->value() + rect.top());
}

QString BlockEditorViewAccessible::attributes(int offset, int *startOffset, int *endOffset) const {
    *startOffset = *endOffset = offset;
    return {};
}

} // namespace inkvale

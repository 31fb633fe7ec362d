#include "features/library/presentation/library_long_text_view.h"

#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>

namespace inkvale {

LibraryLongTextView::LibraryLongTextView(QString text, QWidget *parent) : QPlainTextEdit(parent), _text(std::move(text)) {
    setReadOnly(true);
    // Nothing is ever undone here, and recording every slice would keep a second copy.
    document()->setUndoRedoEnabled(false);
    _slices.setInterval(0);
    connect(&_slices, &QTimer::timeout, this, &LibraryLongTextView::_fillSlice);
    _appendUpTo(sliceEnd(_text, 0, firstSliceChars));
}

qsizetype LibraryLongTextView::sliceEnd(const QString &text, qsizetype from, qsizetype limit) {
    const qsizetype end = from + limit;
    if (end >= text.size()) return text.size();
    // Whole lines only: "\r\n" and surrogate pairs stay whole, and a line longer than a slice
    // goes in at once rather than being laid out again with every slice added to it.
    qsizetype lineBreak = text.lastIndexOf(QLatin1Char('\n'), end - 1);
    if (lineBreak < from) lineBreak = text.indexOf(QLatin1Char('\n'), end);
    return lineBreak < 0 ? text.size() : lineBreak + 1;
}

void LibraryLongTextView::_appendUpTo(qsizetype end) {
    if (end <= _filled) return;
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringView(_text).sliced(_filled, end - _filled).toString());
    _filled = end;
}

void LibraryLongTextView::_fillSlice() {
    _appendUpTo(sliceEnd(_text, _filled, sliceChars));
    if (!isFilled()) return;
    _slices.stop();
    emit filled();
}

void LibraryLongTextView::fill() {
    if (isFilled()) return;
    _slices.stop();
    _appendUpTo(_text.size());
    emit filled();
}

void LibraryLongTextView::paintEvent(QPaintEvent *event) {
    QPlainTextEdit::paintEvent(event);
    if (!isFilled() && !_slices.isActive()) _slices.start();
}

void LibraryLongTextView::keyPressEvent(QKeyEvent *event) {
    const bool toEnd = event->matches(QKeySequence::MoveToEndOfDocument) ||
                       (event->key() == Qt::Key_End && event->modifiers() == Qt::NoModifier);
    if (!isFilled() && (toEnd || event->matches(QKeySequence::SelectAll))) {
        fill();
    }
    QPlainTextEdit::keyPressEvent(event);
}

void LibraryLongTextView::contextMenuEvent(QContextMenuEvent *event) {
    // Its "Select All" and "Copy" then cover the whole text.
    fill();
    QPlainTextEdit::contextMenuEvent(event);
}

} // namespace inkvale

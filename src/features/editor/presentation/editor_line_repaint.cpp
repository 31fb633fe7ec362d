/*
 * Sits between a text document's layout and the widget control that repaints it, and shrinks
 * repaint requests that follow simple edits. Each edit is noted when the document reports it, then
 * consumed by the layout's next update request. That request is compared with a snapshot of the
 * block's lines taken after the previous edit, and the resulting rectangle is passed to the
 * control. A request that fails a check goes on at its full size, so a doubtful case costs speed
 * rather than a stale line.
 */
#include "features/editor/presentation/editor_line_repaint.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

namespace inkvale {

namespace {

// Glyphs may reach a little beyond their line box.
constexpr qreal editorLineRepaintBleed = 4;

} // namespace

// The disconnect is the last condition tried, so the existing connection is cut only once the
// control and its signal are known to exist.
EditorLineRepaint::EditorLineRepaint(QTextEdit *view) : QObject(view), _view(view) {
    QTextDocument *document = view->document();
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    QObject *control = nullptr;
    for (QObject *child : view->children()) {
        if (child->inherits("QWidgetTextControl")) {
            control = child;
            break;
        }
    }
    // The widget's control forwards the layout's requests to the viewport; this stands in
    // between only when that connection is found and cut.
    if (!control || control->metaObject()->indexOfSignal("updateRequest(QRectF)") < 0 ||
        !QObject::disconnect(layout, &QAbstractTextDocumentLayout::update, control, nullptr)) {
        // Nothing has been connected and _control stays null, which is what isActive reports.
        return;
    }
    _control = control;
    connect(document, &QTextDocument::contentsChange, this, &EditorLineRepaint::_onContentsChange);
    connect(layout, &QAbstractTextDocumentLayout::update, this, &EditorLineRepaint::_onLayoutUpdate);
}

void EditorLineRepaint::_onContentsChange(int position, int removed, int added) {
    // The document reports the change before its layout handles it, so this is in place when the
    // matching update request arrives.
    _pending = Change{position, removed, added};
}

void EditorLineRepaint::_onLayoutUpdate(const QRectF &rect) {
    // Taking the change out means it narrows one request at most; a later request without an edit
    // of its own passes whole.
    const std::optional<Change> change = std::exchange(_pending, std::nullopt);
    QRectF repaint = rect;
    if (change && !rect.isNull()) {
        if (const std::optional<QRectF> lines = _narrowed(rect, *change)) repaint = *lines;
    }
    // Called directly, so the control gets the request within the layout's signal, as it would
    // through its own connection.
    if (_control) QMetaObject::invokeMethod(_control, "updateRequest", Qt::DirectConnection, Q_ARG(QRectF, repaint));
    // The block as it is now is what the next change inside it is compared with.
    _shape = change ? _shapeAt(change->position) : std::nullopt;
}

// Snapshot of the block holding the position, or none when it has no laid-out lines. Line starts
// are relative to the block, while rectangles are moved by the layout's origin into document
// coordinates, the same as the requests.
std::optional<EditorLineRepaint::Shape> EditorLineRepaint::_shapeAt(int position) const {
    QTextDocument *document = _view->document();
    const QTextBlock block = document->findBlock(position);
    const QTextLayout *layout = block.isValid() ? block.layout() : nullptr;
    if (!layout || layout->lineCount() == 0) return std::nullopt;
    Shape shape;
    shape.blockNumber = block.blockNumber();
    shape.position = block.position();
    shape.length = block.length();
    shape.blockCount = document->blockCount();
    QAbstractTextDocumentLayout *documentLayout = document->documentLayout();
    shape.bounds = documentLayout->blockBoundingRect(block);
    const QTextBlock previous = block.previous();
    const QTextBlock next = block.next();
    // The first block is bounded by 0 and the last by the document's height, so both can be tested
    // like the others.
    shape.above = previous.isValid() ? documentLayout->blockBoundingRect(previous).bottom() : 0;
    shape.below = next.isValid() ? documentLayout->blockBoundingRect(next).top() : documentLayout->documentSize().height();
    const QPointF origin = layout->position();
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        shape.lines.append({line.textStart(), line.textLength(), line.rect().translated(origin)});
    }
    return shape;
}

// Pairs old and new lines by index, which holds only if the block kept its place, bounds and line
// count and its length changed by exactly this edit. The first edit after a missing snapshot is
// therefore never narrowed.
std::optional<QRectF> EditorLineRepaint::_narrowed(const QRectF &rect, const Change &change) const {
    // Only plain typing or deleting: a change of formats keeps the text's length and may
    // redraw any line.
    const bool typed = change.removed == 0 && change.added > 0;
    const bool deleted = change.added == 0 && change.removed > 0;
    if (!_shape || (!typed && !deleted)) return std::nullopt;
    const std::optional<Shape> now = _shapeAt(change.position);
    if (!now || now->blockNumber != _shape->blockNumber || now->position != _shape->position ||
        now->blockCount != _shape->blockCount || now->length != _shape->length + change.added - change.removed ||
        now->bounds != _shape->bounds || now->lines.size() != _shape->lines.size()) {
        return std::nullopt;
    }
    // The request must be this block's (with its margins) and reach no neighbour.
    if (rect.top() > now->bounds.top() + 0.5 || rect.bottom() < now->bounds.bottom() - 0.5 ||
        rect.top() < now->above - 0.5 || rect.bottom() > now->below + 0.5) {
        return std::nullopt;
    }
    // Line starts count from the block's beginning, so the document position is brought to the
    // same base.
    const int offset = change.position - now->position;
    const int shift = change.added - change.removed;
    std::optional<QRectF> changed;
    for (qsizetype i = 0; i < now->lines.size(); ++i) {
        const Line &before = _shape->lines[i];
        const Line &after = now->lines[i];
        const bool same = before.length == after.length && before.rect == after.rect;
        // Example: three lines start at 0, 50 and 100, the first two 50 long, and one character is
        // typed at offset 55. The first ends at 50 and counts as above; the third now starts at
        // 101 with the same length and rectangle and counts as below. Only the second is
        // repainted, unless the wrapping moved text between lines.
        const bool above = same && before.start == after.start && before.start + before.length <= offset;
        const bool below = same && before.start >= offset + change.removed && after.start == before.start + shift;
        if (above || below) continue;
        changed = changed ? changed->united(after.rect) : after.rect;
    }
    if (!changed) return std::nullopt;
    // Only the height is narrowed; the full width stays, because text after the edit shifts
    // sideways.
    return QRectF(rect.left(), changed->top() - editorLineRepaintBleed, rect.width(),
                  changed->height() + 2 * editorLineRepaintBleed);
}

} // namespace inkvale

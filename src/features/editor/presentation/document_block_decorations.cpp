/*
 * Paints list markers, quote bars, code backdrops, divider rules and table lines over an editor
 * view, and turns clicks on to-do boxes into document transactions. The object registers itself on
 * its view as a dynamic property, an event filter on the viewport and an overlay painter. Geometry
 * is worked out from the current text layout on each call and not kept, so scrolling or editing
 * leaves nothing stale here. A block of the view is mapped through the projector to an entry, the
 * entry's path to a document node, and the node's type decides what is drawn. Painting and hit
 * testing both take the to-do box from markerRect, so the box that reacts is the box on screen.
 */
#include "features/editor/presentation/document_block_decorations.h"

#include "features/editor/domain/editor_keys.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/editor/presentation/document_block_style.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextTable>

namespace inkvale {

namespace {

// Key of the dynamic property that holds the decorations object of a view; the constructor writes
// it and of() reads it.
const char *const documentDecorationsProperty = "inkvaleDocumentBlockDecorations";

bool decorationIsListType(const QString &type) {
    return type == BlockTypes::bulletedList || type == BlockTypes::numberedList || type == BlockTypes::todoList;
}

// Geometry of one view block in viewport coordinates: its box and its first line.
struct DecoratedLine {
    QRectF box;
    QRectF line;
    qreal ascent = 0;
};

// Gives nothing for an invalid block or one without laid out lines, so callers must handle
// nullopt. The bounding box is asked for before the lines are counted because Qt's rich text
// layout works lazily, and that request is what lays the document out as far as this block.
std::optional<DecoratedLine> decoratedLineOf(const BlockEditorView &view, const QTextBlock &block) {
    const QTextLayout *layout = block.layout();
    if (!block.isValid() || !layout) return std::nullopt;
    const QRectF box = view.document()->documentLayout()->blockBoundingRect(block);
    if (layout->lineCount() == 0) return std::nullopt;
    const QTextLine first = layout->lineAt(0);
    // Layout coordinates start at the top of the document, so the scroll position is taken off:
    // scrolled down by 100, a block at y 250 lands at y 150 in the viewport. A line's rect is
    // relative to its block's layout, which is why layout->position() is added to it as well.
    const QPointF offset(-view.horizontalScrollBar()->value(), -view.verticalScrollBar()->value());
    return DecoratedLine{box.translated(offset), first.rect().translated(layout->position() + offset), first.ascent()};
}

// Number of list items among the ancestors of `path`.
int decorationListDepth(const EditorDocument &document, const NodePath &path) {
    // The loop stops one short of the full path, so the block itself is not counted. For path
    // 2/0/1 it checks 2 and 2/0; if both are list items the depth is 2.
    int depth = 0;
    NodePath ancestor;
    for (qsizetype k = 0; k + 1 < path.size(); ++k) {
        ancestor.append(path[k]);
        if (const DocumentNode *node = document.nodeAt(ancestor); node && decorationIsListType(node->type)) ++depth;
    }
    return depth;
}

} // namespace

// Attaching twice gives back the first object, so a view is not painted or filtered twice. A new
// one is parented to the view and goes with it.
DocumentBlockDecorations *DocumentBlockDecorations::attach(BlockEditorView *view) {
    if (!view) return nullptr;
    if (DocumentBlockDecorations *existing = of(view)) return existing;
    return new DocumentBlockDecorations(view);
}

// A view without the property yields an invalid variant, which reads as a null QObject pointer,
// and the cast passes that on as null.
DocumentBlockDecorations *DocumentBlockDecorations::of(const BlockEditorView *view) {
    if (!view) return nullptr;
    return qobject_cast<DocumentBlockDecorations *>(view->property(documentDecorationsProperty).value<QObject *>());
}

// The filter sits on the viewport because a scroll area gets its mouse events there. Mouse
// tracking is needed for the pointer shape: without it Qt reports moves only while a button is
// held.
DocumentBlockDecorations::DocumentBlockDecorations(BlockEditorView *view) : QObject(view), _view(view) {
    view->setProperty(documentDecorationsProperty, QVariant::fromValue<QObject *>(this));
    view->viewport()->installEventFilter(this);
    view->viewport()->setMouseTracking(true);
    view->addOverlayPainter(this, [this](QPainter &painter, const QRect &exposed) { _paint(painter, exposed); });
}

// Walks back from the item while the sibling before it is a numbered item. With children
// paragraph, numbered, numbered, numbered and a path ending in 3, it counts children 2 and 1,
// stops at the paragraph and returns 3. The node at the path is not checked itself, so callers
// test its type. An empty path, a missing parent or an index past the end of the children gives 1.
int DocumentBlockDecorations::listNumber(const EditorDocument &document, const NodePath &path) {
    if (path.isEmpty()) return 1;
    const DocumentNode *parent = document.nodeAt(NodePaths::parent(path));
    if (!parent) return 1;
    int number = 1;
    for (int k = path.last(); k > 0 && size_t(k) <= parent->children.size() &&
                               parent->children[size_t(k - 1)].type == BlockTypes::numberedList;
         --k) {
        ++number;
    }
    return number;
}

// Combines three lookups that can each fail: the node must be a list item, the projector must have
// an entry for it, and the entry's first view block must be laid out.
std::optional<QRectF> DocumentBlockDecorations::markerRect(const NodePath &path) const {
    if (!_view || !_view->editorState()) return std::nullopt;
    const DocumentNode *node = _view->editorState()->document().nodeAt(path);
    if (!node || !decorationIsListType(node->type)) return std::nullopt;
    const auto index = _view->projector().entryIndex(path);
    if (!index) return std::nullopt;
    const auto line = decoratedLineOf(*_view, _view->document()->findBlock(_view->projector().entryStart(*index)));
    if (!line) return std::nullopt;
    // The slot is the last indent step before the text, which DocumentBlockStyle::BlockFormat
    // reserves for each list item. Taking 6 off the width ends the slot 6 pixels left of the text.
    const qreal width = DocumentBlockStyle::nestingIndent;
    const QRectF slot(line->line.left() - width, line->line.top(), width - 6, line->line.height());
    if (node->type != BlockTypes::todoList) return slot;
    // The box sits on the text's baseline, as tall as a capital letter.
    const qreal side = std::clamp(line->ascent * 0.8, 10.0, 22.0);
    const qreal baseline = line->line.top() + line->ascent;
    // The box is pushed to the right end of the slot and its lower edge rests on the baseline. An
    // ascent of 15 gives a side of 12, while 10 would give 8 and is raised to 10, and 30 would
    // give 24 and is held at 22.
    return QRectF(slot.right() - side, baseline - side, side, side);
}

// Changes the document only through a transaction, and returns what the state says about applying
// it. An item without the "checked" attribute reads as unchecked, so its first toggle sets true.
bool DocumentBlockDecorations::toggleChecked(EditorState &state, const NodePath &path) {
    if (!state.isEditable() || state.isDisposed()) return false;
    const DocumentNode *node = state.document().nodeAt(path);
    if (!node || node->type != BlockTypes::todoList) return false;
    EditorTransaction transaction;
    transaction.updateNode(path, {{QString(BlockAttributes::checked), !node->attributes.value(BlockAttributes::checked).toBool()}});
    transaction.setExtra(SelectionExtras::doNotAttachTextService, true);
    return state.apply(std::move(transaction));
}

// Returns true, which keeps the event from the view, only for a left press on a to-do box;
// everything else is passed on.
bool DocumentBlockDecorations::eventFilter(QObject *watched, QEvent *event) {
    // Only mouse events are read: others also come while the view is being torn down.
    const QEvent::Type type = event->type();
    // The second of two quick clicks arrives as a double click instead of a press, so both types
    // count. Otherwise two fast clicks would toggle once.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove) {
        return QObject::eventFilter(watched, event);
    }
    if (!_view || watched != _view->viewport() || !_view->editorState()) return QObject::eventFilter(watched, event);
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPointF point = mouse->position();
    // cursorForPosition finds the nearest text position even for a point in the left margin, which
    // is how a click beside the text still leads to its block. Whether the point is really on the
    // box is decided further down.
    const QTextCursor cursor = _view->cursorForPosition(point.toPoint());
    const auto [index, offset] = _view->projector().locate(cursor.block().position());
    Q_UNUSED(offset);
    if (index < 0) return QObject::eventFilter(watched, event);
    // A copy, not a reference into the projector's entries, because toggleChecked changes the
    // document while the path is in use.
    const NodePath path = _view->projector().entries()[size_t(index)].path;
    const DocumentNode *node = _view->editorState()->document().nodeAt(path);
    const auto box = node && node->type == BlockTypes::todoList ? markerRect(path) : std::nullopt;
    // Four pixels of slack on each side make a box of 12 react over 20 by 20 pixels.
    const bool onBox = box && box->adjusted(-4, -4, 4, 4).contains(point);
    if (type == QEvent::MouseMove) {
        // The pointer shape is left alone while a button is held, so dragging a selection across a
        // box does not make it flicker. On a read-only document the box keeps the text cursor.
        if (mouse->buttons() == Qt::NoButton) {
            _view->viewport()->setCursor(onBox && _view->editorState()->isEditable() ? Qt::PointingHandCursor
                                                                                    : Qt::IBeamCursor);
        }
        return QObject::eventFilter(watched, event);
    }
    if (!onBox || mouse->button() != Qt::LeftButton) return QObject::eventFilter(watched, event);
    // The result is not used: a press on the box is consumed even when the toggle is refused, so
    // it does not move the caret.
    toggleChecked(*_view->editorState(), path);
    return true;
}

// Looks at the tables directly under the root frame. Such a table keeps a whole document column in
// one view cell, with the rows stacked in it as blocks, so column edges come from the cells of
// view row 0 and row edges from the blocks inside the first cell.
std::vector<DocumentBlockDecorations::Grid> DocumentBlockDecorations::grids() const {
    std::vector<Grid> found;
    if (!_view) return found;
    const BlockEditorView &view = *_view;
    const DocumentProjector &projector = view.projector();
    QAbstractTextDocumentLayout *layout = view.document()->documentLayout();
    const QPointF offset(-view.horizontalScrollBar()->value(), -view.verticalScrollBar()->value());
    const qreal padding = DocumentProjector::tableCellPadding;
    for (QTextFrame *frame : view.document()->rootFrame()->childFrames()) {
        const auto *table = qobject_cast<QTextTable *>(frame);
        if (!table) continue;
        Grid grid;
        qreal top = 0;
        qreal bottom = 0;
        for (int column = 0; column < table->columns(); ++column) {
            const QTextTableCell cell = table->cellAt(0, column);
            const QTextBlock first = view.document()->findBlock(cell.firstPosition());
            const QTextBlock last = view.document()->findBlock(cell.lastPosition());
            const QRectF head = layout->blockBoundingRect(first).translated(offset);
            const QRectF tail = layout->blockBoundingRect(last).translated(offset);
            grid.columns.append(head.left() - padding);
            // Each column adds its left edge and the last one its right edge too, so three columns
            // give four x values and neighbours share a line.
            if (column == table->columns() - 1) grid.columns.append(head.right() + padding);
            // The first column sets the value outright, since the starting 0 would win the minimum
            // for a table lying further down.
            top = column == 0 ? head.top() - padding : std::min(top, head.top() - padding);
            bottom = std::max(bottom, tail.bottom() + padding);
            // One column is enough for the row rules; going on would add each rule again for every
            // further column.
            if (column != 0) continue;
            // A row starts below the room under the row above; the rule sits in that room.
            for (QTextBlock block = first; block.isValid() && block.position() <= cell.lastPosition();
                 block = block.next()) {
                const auto [index, at] = projector.locate(block.position());
                // Only a block that opens a tableCell entry marks a new row. The first block is
                // left out because the table's top edge is put in front of the rows later.
                if (index < 0 || at != 0 || block.position() != projector.entryStart(index) ||
                    projector.entries()[size_t(index)].role != DocumentProjector::Role::tableCell || block == first) {
                    continue;
                }
                // The layout moves on by a fixed line height, not by the box it reports.
                const QRectF head = layout->blockBoundingRect(block).translated(offset);
                const QTextBlockFormat format = block.blockFormat();
                const qreal end = format.lineHeightType() == QTextBlockFormat::FixedHeight
                                      ? head.top() + format.lineHeight()
                                      : head.bottom();
                // Half the gap is taken back from the end of the holder block, which centres the
                // rule in the room between two rows. With a top of 200, a fixed height of 20 and a
                // gap of 8, the rule would lie at 216.
                grid.rows.append(end - DocumentProjector::tableRowGap / 2);
            }
        }
        // A single column already yields two edges, so this drops only a table that gave none.
        // _paintGrids relies on it when it takes the first and last column.
        if (grid.columns.size() < 2) continue;
        grid.rows.prepend(top);
        grid.rows.append(bottom);
        found.push_back(grid);
    }
    return found;
}

void DocumentBlockDecorations::_paintGrids(QPainter &painter, const QRect &exposed) const {
    const QColor text = _view->palette().color(QPalette::Text);
    QColor rule = text;
    rule.setAlphaF(0.35f);
    QColor header = text;
    header.setAlphaF(0.05f);
    for (const Grid &grid : grids()) {
        const QRectF box(QPointF(grid.columns.first(), grid.rows.first()), QPointF(grid.columns.last(), grid.rows.last()));
        if (!box.intersects(QRectF(exposed))) continue;
        // Row 0 is the header row of the saved table.
        if (grid.rows.size() > 2) {
            painter.fillRect(QRectF(box.left(), box.top(), box.width(), grid.rows[1] - box.top()), header);
        }
        painter.setPen(QPen(rule, 1));
        painter.setBrush(Qt::NoBrush);
        for (const qreal x : grid.columns) painter.drawLine(QPointF(x, box.top()), QPointF(x, box.bottom()));
        for (const qreal y : grid.rows) painter.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
    }
}

// Paints the grids first, then goes block by block: quote bars, then the block's own backdrop,
// rule or frame, then its marker. The colours derive from the view's palette, so they follow its
// theme.
void DocumentBlockDecorations::_paint(QPainter &painter, const QRect &exposed) const {
    if (!_view || !_view->editorState()) return;
    const BlockEditorView &view = *_view;
    const EditorDocument &document = view.editorState()->document();
    const DocumentProjector &projector = view.projector();
    const QColor text = view.palette().color(QPalette::Text);
    QColor muted = text;
    muted.setAlphaF(0.45f);
    QColor faint = text;
    faint.setAlphaF(0.07f);
    QColor accent = view.palette().color(QPalette::Highlight);
    accent.setAlpha(255);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(view.font());

    _paintGrids(painter, exposed);
    // Starts at the block nearest the top of the exposed area and stops at the first one whose box
    // begins below it, so a small repaint does not walk the whole document.
    QTextBlock block = view.cursorForPosition(QPoint(0, exposed.top())).block();
    for (; block.isValid(); block = block.next()) {
        const auto line = decoratedLineOf(view, block);
        if (!line) continue;
        if (line->box.top() > exposed.bottom()) break;
        const auto [index, offset] = projector.locate(block.position());
        Q_UNUSED(offset);
        if (index < 0) continue;
        const NodePath &path = projector.entries()[size_t(index)].path;
        const DocumentNode *node = document.nodeAt(path);
        if (!node) continue;
        // An entry can span several view blocks. Backdrops and bars are drawn for each of them, a
        // marker only beside the first.
        const bool firstLine = block.position() == projector.entryStart(index);
        const qreal right = line->box.right() - 2;

        // The bar of every quote this line lies in, at the quote's own indent.
        NodePath ancestor;
        // Runs over the full path, so a quote also gets a bar beside its own text. A paragraph in
        // a quote inside another quote gets two bars, each placed by the first line of its own
        // quote.
        for (qsizetype k = 0; k < path.size(); ++k) {
            ancestor.append(path[k]);
            const DocumentNode *outer = document.nodeAt(ancestor);
            if (!outer || outer->type != BlockTypes::quote) continue;
            const auto quoteIndex = projector.entryIndex(ancestor);
            if (!quoteIndex) continue;
            const auto quoteLine = decoratedLineOf(view, view.document()->findBlock(projector.entryStart(*quoteIndex)));
            if (!quoteLine) continue;
            const qreal x = quoteLine->line.left() - DocumentBlockStyle::quoteIndent + 4;
            painter.fillRect(QRectF(x, line->box.top(), 3, line->box.height()), muted);
        }

        if (node->type == BlockTypes::code) {
            // The backdrop reaches 10 pixels left of the text, inside the 12 that BlockFormat
            // indents code by. It is nearly transparent because it lies over the text.
            painter.fillRect(QRectF(line->line.left() - 10, line->box.top(), right - line->line.left() + 10,
                                    line->box.height()),
                             faint);
        } else if (node->type == BlockTypes::divider) {
            const qreal y = line->line.center().y();
            painter.setPen(QPen(muted, 1));
            painter.drawLine(QPointF(line->line.left(), y), QPointF(right, y));
        } else if (DocumentBlockStyle::isTableCellText(document, path) && !QTextCursor(block).currentTable()) {
            const qreal left = line->line.left() - DocumentBlockStyle::tableCellIndent + 4;
            painter.setPen(QPen(muted, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(left, line->box.top(), right - left, line->box.height()));
        }

        if (!firstLine || !decorationIsListType(node->type)) continue;
        const auto marker = markerRect(path);
        if (!marker) continue;
        const qreal baseline = line->line.top() + line->ascent;
        if (node->type == BlockTypes::numberedList) {
            painter.setPen(text);
            const QString label = QString::number(listNumber(document, path)) + QLatin1Char('.');
            const qreal width = painter.fontMetrics().horizontalAdvance(label);
            // Aligned on the right, so "9." and "10." end at the same x and longer numbers grow
            // away from the text.
            painter.drawText(QPointF(marker->right() - width, baseline), label);
        } else if (node->type == BlockTypes::bulletedList) {
            const qreal radius = std::clamp(line->ascent * 0.13, 2.0, 5.0);
            const QPointF centre(marker->right() - radius - 3, baseline - line->ascent * 0.33);
            painter.setPen(QPen(text, 1.2));
            // The shape repeats every three levels: disc at depth 0, ring at 1, square at 2, and a
            // disc again at 3.
            switch (decorationListDepth(document, path) % 3) {
            case 0:
                painter.setBrush(text);
                painter.drawEllipse(centre, radius, radius);
                break;
            case 1:
                painter.setBrush(Qt::NoBrush);
                painter.drawEllipse(centre, radius, radius);
                break;
            default:
                painter.setBrush(text);
                painter.drawRect(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius));
                break;
            }
            painter.setBrush(Qt::NoBrush);
        } else {
            const bool checked = node->attributes.value(BlockAttributes::checked).toBool();
            painter.setPen(QPen(checked ? accent : muted, 1.5));
            painter.setBrush(checked ? QBrush(accent) : QBrush(Qt::NoBrush));
            painter.drawRoundedRect(*marker, 3, 3);
            if (checked) {
                QPainterPath tick;
                // The corners are fractions of the box, so the tick scales with it. In a box of
                // side 12 it runs from about (2.6, 6.2) through (5.0, 8.6) to (9.4, 3.6).
                tick.moveTo(marker->left() + marker->width() * 0.22, marker->top() + marker->height() * 0.52);
                tick.lineTo(marker->left() + marker->width() * 0.42, marker->top() + marker->height() * 0.72);
                tick.lineTo(marker->left() + marker->width() * 0.78, marker->top() + marker->height() * 0.3);
                // A view with a fully transparent base colour would make the tick invisible, so
                // white stands in for it.
                painter.setPen(QPen(view.palette().color(QPalette::Base).alpha() > 0 ? view.palette().color(QPalette::Base)
                                                                                    : QColor(Qt::white),
                                    2));
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(tick);
            }
            painter.setBrush(Qt::NoBrush);
        }
    }
}

} // namespace inkvale

#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>

#include <memory>

class QPainter;

namespace inkvale {

// Where a dragged node would drop: a line between two siblings, running horizontally
// between vertically stacked siblings when `horizontal` is set.
struct TreeDragDropSlot {
    QPointF start;
    QPointF end;
    bool horizontal = false;
};

// What the tree canvas draws over everything while a node is dragged among its siblings: a
// curve from the parent's outgoing anchor to the ghost's incoming anchor and, over a drop
// place, the slot line with a dot at each end.
class TreeDragOverlayPainter {
public:
    TreeDragOverlayPainter(QColor connectorColor, QColor slotColor, QPointF start, QPointF end, bool horizontal,
                           std::shared_ptr<const TreeDragDropSlot> slot);

    // The connector: a cubic curve whose control points sit half the distance along the
    // edge axis (at least 24) after the start and before the end.
    static QPainterPath connectorPath(QPointF start, QPointF end, bool horizontal);

    void paint(QPainter &painter, const QSizeF &size) const;
    // The slot counts as changed when it is another object, even with equal points.
    bool shouldRepaint(const TreeDragOverlayPainter &old) const;

private:
    QColor _connectorColor;
    QColor _slotColor;
    QPointF _start;
    QPointF _end;
    bool _horizontal;
    std::shared_ptr<const TreeDragDropSlot> _slot;
};

} // namespace inkvale

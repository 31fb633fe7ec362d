/*
 * Draws one step of a drag: a round-capped connector curve from start to end and, when a slot is
 * given, a thicker line with a dot at each end. An object holds the values of a single step;
 * paint() gets its curve from connectorPath() and draws the slot afterwards, so the slot lies on
 * top.
 */
#include "features/story/presentation/tree_drag_overlay_painter.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

constexpr qreal connectorWidth = 2.2;
constexpr qreal minimumControlOffset = 24;
constexpr qreal slotWidth = 3.5;
constexpr qreal slotDotRadius = 4;

} // namespace

TreeDragOverlayPainter::TreeDragOverlayPainter(QColor connectorColor, QColor slotColor, QPointF start, QPointF end,
                                               bool horizontal, std::shared_ptr<const TreeDragDropSlot> slot)
    : _connectorColor(connectorColor), _slotColor(slotColor), _start(start), _end(end), _horizontal(horizontal),
      _slot(std::move(slot)) {}

QPainterPath TreeDragOverlayPainter::connectorPath(QPointF start, QPointF end, bool horizontal) {
    QPainterPath path(start);
    if (horizontal) {
        // The floor of 24 keeps the curve bent when the ends are close together. From x 0 to x 30
        // half the distance is 15, so d becomes 24 and the control points sit at x 24 and x 6.
        const qreal d = std::max(std::abs(end.x() - start.x()) / 2, minimumControlOffset);
        path.cubicTo(QPointF(start.x() + d, start.y()), QPointF(end.x() - d, end.y()), end);
    } else {
        const qreal d = std::max(std::abs(end.y() - start.y()) / 2, minimumControlOffset);
        path.cubicTo(QPointF(start.x(), start.y() + d), QPointF(end.x(), end.y() - d), end);
    }
    return path;
}

void TreeDragOverlayPainter::paint(QPainter &painter, const QSizeF &) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(_connectorColor, connectorWidth, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(connectorPath(_start, _end, _horizontal));
    if (_slot) {
        painter.setPen(QPen(_slotColor, slotWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(_slot->start, _slot->end);
        // The dots are filled without an outline, since a pen left on would widen them by half its
        // width.
        painter.setPen(Qt::NoPen);
        painter.setBrush(_slotColor);
        painter.drawEllipse(_slot->start, slotDotRadius, slotDotRadius);
        painter.drawEllipse(_slot->end, slotDotRadius, slotDotRadius);
    }
    painter.restore();
}

bool TreeDragOverlayPainter::shouldRepaint(const TreeDragOverlayPainter &old) const {
    return _start != old._start || _end != old._end || _slot != old._slot || _connectorColor != old._connectorColor ||
           _slotColor != old._slotColor;
}

} // namespace inkvale

#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace inkvale {

enum class CoverBoxCorner { topLeft, topRight, bottomLeft, bottomRight };

// "topLeft", "topRight", "bottomLeft", "bottomRight".
QString coverBoxCornerName(CoverBoxCorner corner);
QPointF coverBoxCornerPoint(const QRectF &box, CoverBoxCorner corner);

// A rectangle's left, top, width and height times a factor.
QRectF coverScaledRect(const QRectF &rect, qreal factor);

struct CoverBoxResize {
    // Shift: the box keeps its aspect ratio.
    bool keepAspect = false;
    // Alt or Ctrl: the opposite side moves the other way, so the centre stays.
    bool aboutCentre = false;
    QSizeF minimum{44, 32};
    // The box never leaves these.
    QRectF bounds;
};

// The box moved by a pointer's travel, kept inside the bounds (a box wider or taller than the
// bounds keeps covering them on that axis).
QRectF coverMovedBox(const QRectF &start, QPointF delta, const QRectF &bounds);
// The box as a corner dragged by a pointer's travel leaves it: never below the minimum (a
// corner dragged past the opposite one stops there) and never outside the bounds.
QRectF coverResizedBox(const QRectF &start, CoverBoxCorner corner, QPointF delta, const CoverBoxResize &rules);
// The angle of the turn handle: 0 straight above the centre, 90 to the right, 180 below,
// 270 to the left, and −90 to 0 above and to the left.
qreal coverPointerDegrees(QPointF centre, QPointF pointer);

} // namespace inkvale

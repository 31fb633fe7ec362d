#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPixmap>

namespace inkvale {

// An icon that `draw` paints on a 24 by 24 grid, scaled to `size` and sharp on a 2x screen,
// with a pen of `color` `penWidth` wide with round caps and joins: how every line icon set paints.
template <typename Draw>
QIcon sharedPaintedLineIcon(const QColor &color, int size, double penWidth, Draw &&draw) {
    QImage canvas(size * 2, size * 2, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(2);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 24.0, size / 24.0);
    QPen pen(color, penWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    draw(painter);
    painter.end();
    // The canvas keeps the painter's engine, stroker buffers and all, for as long as it lives:
    // the icon holds a copy of the pixels without it.
    return QIcon(QPixmap::fromImage(canvas.copy()));
}

} // namespace inkvale

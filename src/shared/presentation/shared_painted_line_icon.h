#pragma once

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPen>
#include <QPixmap>

namespace inkvale {

// An icon that `draw` paints on a 24 by 24 grid, scaled to `size` and sharp on a 2x screen,
// with a pen of `color` `penWidth` wide with round caps and joins: how every line icon set paints.
template <typename Draw>
QIcon sharedPaintedLineIcon(const QColor &color, int size, double penWidth, Draw &&draw) {
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 24.0, size / 24.0);
    QPen pen(color, penWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    draw(painter);
    painter.end();
    return QIcon(pixmap);
}

} // namespace inkvale

#include "shared/presentation/shared_view_mode_icon.h"

#include <QPainter>

#include <algorithm>

namespace inkvale {

SharedViewModeIcon::SharedViewModeIcon(SharedViewModeGlyph glyph, QColor color, int size, QWidget *parent)
    : QWidget(parent), _glyph(glyph), _color(std::move(color)) {
    setFixedSize(size, size);
}

void SharedViewModeIcon::setGlyph(SharedViewModeGlyph glyph) {
    if (glyph == _glyph) return;
    _glyph = glyph;
    update();
}

void SharedViewModeIcon::setColor(const QColor &color) {
    if (color == _color) return;
    _color = color;
    update();
}

void SharedViewModeIcon::paintGlyph(QPainter &painter, SharedViewModeGlyph glyph, const QColor &color, const QSizeF &size) {
    const double unit = std::min(size.width(), size.height()) / 20.0;
    QPen pen(color, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing);
    if (glyph == SharedViewModeGlyph::grid) {
        for (const QPointF corner : {QPointF(3, 3), QPointF(11, 3), QPointF(3, 11), QPointF(11, 11)}) {
            painter.drawRoundedRect(QRectF(corner * unit, QSizeF(6, 6) * unit), 1.2 * unit, 1.2 * unit);
        }
    } else {
        for (const double y : {4.0, 10.0, 16.0}) {
            painter.drawEllipse(QPointF(4, y) * unit, 1.1 * unit, 1.1 * unit);
            painter.drawLine(QPointF(8, y) * unit, QPointF(17, y) * unit);
        }
    }
}

void SharedViewModeIcon::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paintGlyph(painter, _glyph, _color, size());
}

} // namespace inkvale

/*
 * Paints a widget as one rounded, bordered rectangle in the look last set, and separately
 * recolours an icon by using its shape as a mask.
 */
#include "shared/presentation/shared_rounded_box.h"

#include <QPainter>
#include <QPainterPath>

namespace inkvale {

SharedRoundedBox::SharedRoundedBox(QWidget *parent) : QWidget(parent) {}

void SharedRoundedBox::setLook(const QColor &fill, const QColor &border, qreal radius) {
    _fill = fill;
    _border = border;
    _radius = radius;
    update();
}

void SharedRoundedBox::setBorderWidth(qreal width) {
    _borderWidth = width;
    update();
}

void SharedRoundedBox::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on the outline it follows, so insetting by half its width keeps the whole
    // border inside the widget.
    const qreal inset = _borderWidth / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.setPen(_border.isValid() && _border.alpha() > 0 ? QPen(_border, _borderWidth) : Qt::NoPen);
    painter.setBrush(_fill.isValid() ? _fill : Qt::transparent);
    painter.drawRoundedRect(box, _radius, _radius);
}

QIcon sharedTintedIcon(const QIcon &icon, const QColor &color, int size) {
    if (icon.isNull()) {
        return icon;
    }
    QPixmap pixmap = icon.pixmap(size, size);
    QPainter painter(&pixmap);
    // SourceIn keeps the icon's alpha and replaces its colours; a translucent tint makes the
    // result fainter still.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    // The painter must let go of the pixmap before it is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}

} // namespace inkvale

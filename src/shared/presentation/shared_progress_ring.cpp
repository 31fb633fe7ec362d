/*
 * Draws a turning three-quarter arc. A timer, started on show and stopped on hide, advances the
 * angle and asks for a repaint, so a hidden ring costs no ticks.
 */
#include "shared/presentation/shared_progress_ring.h"

#include "shared/presentation/shared_scheme_colors.h"

#include <QPainter>

namespace inkvale {

SharedProgressRing::SharedProgressRing(int size, QColor color, QWidget *parent)
    : QWidget(parent), _size(size), _color(std::move(color)) {
    setObjectName(QStringLiteral("sharedProgressRing"));
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _timer.setInterval(50);
    connect(&_timer, &QTimer::timeout, this, [this] {
        // 30 degrees every 50 ms makes a full turn in 12 ticks, or 600 ms.
        _angle = (_angle + 30) % 360;
        update();
    });
}

void SharedProgressRing::setColor(const QColor &color) {
    _color = color;
    update();
}

void SharedProgressRing::setStrokeWidth(double width) {
    _stroke = width;
    update();
}

void SharedProgressRing::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    _timer.start();
}

void SharedProgressRing::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    _timer.stop();
}

void SharedProgressRing::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A size of 16 gives a stroke of 2; a size of 8 would give 1, so the minimum of 1.5 applies.
    const double stroke = _stroke > 0 ? _stroke : std::max(1.5, _size / 8.0);
    QPen pen(_color.isValid() ? _color : SharedSchemeColors::current().primary, stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QRectF ring = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise, so the negated start angle
    // turns the ring clockwise.
    painter.drawArc(ring, -_angle * 16, 270 * 16);
}

} // namespace inkvale

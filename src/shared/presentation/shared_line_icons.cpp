#include "shared/presentation/shared_line_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace inkvale {

QIcon sharedLineIcon(const QString &name, const QColor &color, int size) {
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 24.0, size / 24.0);
    QPen pen(color, 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    if (name == QLatin1String("help")) {
        painter.drawEllipse(QPointF(12, 12), 9, 9);
        QPainterPath hook;
        hook.moveTo(9.5, 9.5);
        hook.cubicTo(9.5, 6.5, 14.5, 6.5, 14.5, 9.5);
        hook.cubicTo(14.5, 11.5, 12, 11.5, 12, 13.5);
        painter.drawPath(hook);
        painter.drawPoint(QPointF(12, 16.8));
    } else if (name == QLatin1String("back")) {
        painter.drawPolyline(QPolygonF({QPointF(15, 4), QPointF(7, 12), QPointF(15, 20)}));
    } else if (name == QLatin1String("close")) {
        painter.drawLine(QPointF(6, 6), QPointF(18, 18));
        painter.drawLine(QPointF(18, 6), QPointF(6, 18));
    } else if (name == QLatin1String("search")) {
        painter.drawEllipse(QPointF(10.5, 10.5), 6, 6);
        painter.drawLine(QPointF(15, 15), QPointF(20, 20));
    }
    painter.end();
    return QIcon(pixmap);
}

} // namespace inkvale

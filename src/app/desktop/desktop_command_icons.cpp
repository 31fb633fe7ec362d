/*
 * Draws the command icons as line art with a painter, so they take their colour and size at run
 * time and need no image files. A name listed as a command glyph is stroked on a 24-unit grid into
 * a transparent pixmap; other names go straight to the library icons. The name list and the
 * drawing branches work as a pair and have to name the same glyphs.
 */
#include "app/desktop/desktop_command_icons.h"

#include "features/library/presentation/library_icons.h"
#include "shared/presentation/shared_line_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace inkvale {

namespace {
// Strokes one glyph with the pen, scale and empty brush the caller has already set. Coordinates
// are grid units from 0 to 24, not pixels. A name without a branch draws nothing and reports
// nothing.
void drawCommandGlyph(QPainter &p, const QString &name) {
    if (name == QLatin1String("keyboard")) {
        p.drawRoundedRect(QRectF(2.5, 6, 19, 12), 2, 2);
        // Single points show up as dots as wide as the pen: this row puts them at x 6.5, 10.2,
        // 13.9 and 17.6.
        for (int i = 0; i < 4; ++i) p.drawPoint(QPointF(6.5 + i * 3.7, 10));
        for (int i = 0; i < 3; ++i) p.drawPoint(QPointF(8 + i * 4, 13));
        p.drawLine(QPointF(8, 15.5), QPointF(16, 15.5));
    } else if (name == QLatin1String("fullscreen") || name == QLatin1String("closeFullscreen")) {
        const bool inward = name == QLatin1String("closeFullscreen");
        const qreal a = inward ? 9 : 4;
        const qreal b = inward ? 4 : 9;
        p.drawPolyline(QPolygonF({QPointF(4, a), QPointF(a == 4 ? 4 : 9, a == 4 ? 4 : 9), QPointF(b, 4)}));
        p.drawPolyline(QPolygonF({QPointF(20, a), QPointF(a == 4 ? 20 : 15, a == 4 ? 4 : 9), QPointF(24 - b, 4)}));
        p.drawPolyline(QPolygonF({QPointF(4, 24 - a), QPointF(a == 4 ? 4 : 9, a == 4 ? 20 : 15), QPointF(b, 20)}));
        p.drawPolyline(QPolygonF({QPointF(20, 24 - a), QPointF(a == 4 ? 20 : 15, a == 4 ? 20 : 15), QPointF(24 - b, 20)}));
    } else if (name == QLatin1String("focus")) {
        p.drawEllipse(QPointF(12, 12), 3, 3);
        p.drawPolyline(QPolygonF({QPointF(4, 8), QPointF(4, 4), QPointF(8, 4)}));
        p.drawPolyline(QPolygonF({QPointF(16, 4), QPointF(20, 4), QPointF(20, 8)}));
        p.drawPolyline(QPolygonF({QPointF(4, 16), QPointF(4, 20), QPointF(8, 20)}));
        p.drawPolyline(QPolygonF({QPointF(16, 20), QPointF(20, 20), QPointF(20, 16)}));
    } else if (name == QLatin1String("verticalCenter")) {
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        // The two arrows point at the middle line from above and below, with tips at 8.5 and 15.5,
        // so each stops 3.5 units short of the line at 12.
        p.drawLine(QPointF(12, 3), QPointF(12, 8));
        p.drawPolyline(QPolygonF({QPointF(9.5, 6), QPointF(12, 8.5), QPointF(14.5, 6)}));
        p.drawLine(QPointF(12, 16), QPointF(12, 21));
        p.drawPolyline(QPolygonF({QPointF(9.5, 18), QPointF(12, 15.5), QPointF(14.5, 18)}));
    } else if (name == QLatin1String("save")) {
        QPainterPath body;
        body.moveTo(4, 4);
        body.lineTo(16.5, 4);
        body.lineTo(20, 7.5);
        body.lineTo(20, 20);
        body.lineTo(4, 20);
        // Closing the path joins the last corner like the others; the step from (16.5, 4) to (20,
        // 7.5) is the cut corner.
        body.closeSubpath();
        p.drawPath(body);
        p.drawRect(QRectF(7.5, 4, 8, 5));
        p.drawEllipse(QPointF(12, 14.5), 2.5, 2.5);
    } else if (name == QLatin1String("addNote")) {
        p.drawRoundedRect(QRectF(4, 3, 16, 18), 2, 2);
        p.drawLine(QPointF(12, 8), QPointF(12, 16));
        p.drawLine(QPointF(8, 12), QPointF(16, 12));
    } else if (name == QLatin1String("reader")) {
        p.drawRoundedRect(QRectF(6.5, 2.5, 11, 19), 2.2, 2.2);
        p.drawLine(QPointF(9, 7), QPointF(15, 7));
        p.drawLine(QPointF(9, 10.5), QPointF(15, 10.5));
        p.drawLine(QPointF(9, 14), QPointF(13, 14));
    } else if (name == QLatin1String("publish")) {
        p.drawLine(QPointF(5, 4.5), QPointF(19, 4.5));
        p.drawLine(QPointF(12, 20), QPointF(12, 9));
        p.drawPolyline(QPolygonF({QPointF(7, 13.5), QPointF(12, 8.5), QPointF(17, 13.5)}));
    } else if (name == QLatin1String("qrCode")) {
        // Three 6-unit squares fill three corners of the code, and the small marks below go in the
        // free lower right one.
        for (const QPointF corner : {QPointF(4, 4), QPointF(14, 4), QPointF(4, 14)}) {
            p.drawRect(QRectF(corner, QSizeF(6, 6)));
        }
        p.drawRect(QRectF(14.5, 14.5, 2, 2));
        p.drawRect(QRectF(18, 18, 2, 2));
        p.drawLine(QPointF(14.5, 20), QPointF(16, 20));
        p.drawLine(QPointF(20, 14.5), QPointF(20, 16));
    }
}

// Decides which names are drawn here. A glyph added to the drawing branches but not to this list
// would never be reached, and one added only here would give a fully transparent icon.
bool isCommandGlyph(const QString &name) {
    static const QStringList names = {QStringLiteral("keyboard"),       QStringLiteral("fullscreen"),
                                      QStringLiteral("closeFullscreen"), QStringLiteral("focus"),
                                      QStringLiteral("verticalCenter"),  QStringLiteral("save"),
                                      QStringLiteral("addNote"),         QStringLiteral("reader"),
                                      QStringLiteral("publish"),         QStringLiteral("qrCode")};
    return names.contains(name);
}
} // namespace

QIcon desktopCommandIcon(const QString &name, const QColor &color, int size) {
    if (!isCommandGlyph(name)) return libraryIcon(name, color, size);
    const qreal ratio = 2;
    // The pixmap holds twice the pixels per side: size 24 gives 48 by 48 pixels, which the device
    // pixel ratio presents as 24 by 24 units to the painter.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, so it is cleared before the strokes go on.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps the 24-unit grid to the requested size. The pen scales along: at size 48 the factor is
    // 2 and the 1.7 stroke becomes 3.4 wide.
    painter.scale(size / 24.0, size / 24.0);
    QPen pen(color, 1.7);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    drawCommandGlyph(painter, name);
    // Painting ends before the pixmap goes to the icon; otherwise the painter would stay active on
    // it until the function returns.
    painter.end();
    return QIcon(pixmap);
}

} // namespace inkvale

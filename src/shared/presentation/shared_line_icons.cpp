/*
 * Turns an icon name into a QIcon drawn in strokes on a 24 by 24 grid, and can bind it to a button
 * or label so that it is redrawn on theme changes. sharedLineIconDraw() handles some names itself,
 * then asks five helpers that report whether they drew, and leaves the rest to a chain:
 * sharedLineIconMore(), Rail, Command, Page and Overview. The first match wins, so a name used
 * twice would hide the later drawing. The chain's end draws nothing for a name it does not know,
 * so a misspelt name gives a blank icon and no error.
 */
#include "shared/presentation/shared_line_icons.h"

#include "app/theme_service.h"
#include "shared/presentation/shared_line_icon_parts.h"
#include "shared/presentation/shared_painted_line_icon.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace inkvale {

namespace {

// Closing the path draws the flat base from x = 16.5 back to 7. It is returned and not painted, so
// that "cloud", "cloudDone", "backup" and "cloudOff" can each add their own mark to the same
// outline.
QPainterPath sharedLineIconCloud() {
    QPainterPath cloud;
    cloud.moveTo(7, 18.5);
    cloud.cubicTo(3.5, 18.5, 3, 13.5, 6.5, 12.8);
    cloud.cubicTo(6.5, 8, 12.5, 6, 15, 10);
    cloud.cubicTo(19.5, 9.5, 21.5, 14, 19, 17);
    cloud.cubicTo(18.4, 18, 17.5, 18.5, 16.5, 18.5);
    cloud.closeSubpath();
    return cloud;
}

// The tab on the left rises to y = 6.5 and slopes down to the 8.5 of the main edge; closing the
// path adds the base. "folder" and "folderOff" share it.
QPainterPath sharedLineIconFolder() {
    QPainterPath folder;
    folder.moveTo(3.5, 18.5);
    folder.lineTo(3.5, 6.5);
    folder.lineTo(9, 6.5);
    folder.lineTo(11, 8.5);
    folder.lineTo(20.5, 8.5);
    folder.lineTo(20.5, 18.5);
    folder.closeSubpath();
    return folder;
}

// `x` is the centre line and `scale` changes the head's radius and the width of the shoulders,
// while the head's centre at y = 8 and the base at 19.5 stay put. At x = 9 and scale 0.9 the
// shoulders run from 3.15 to 14.85. The body is left open at the bottom.
void sharedLineIconPerson(QPainter &painter, double x, double scale) {
    painter.drawEllipse(QPointF(x, 8), 3.5 * scale, 3.5 * scale);
    QPainterPath body;
    body.moveTo(x - 6.5 * scale, 19.5);
    body.cubicTo(x - 6.5 * scale, 13.5, x + 6.5 * scale, 13.5, x + 6.5 * scale, 19.5);
    painter.drawPath(body);
}

// A sheet of paper with its top right corner cut off.
QPainterPath sharedLineIconSheet() {
    // The cut corner is the slanted edge from (14, 3.5) to (18.5, 8). "document" and "restorePage"
    // put their own marks on this outline.
    QPainterPath page;
    page.moveTo(6, 3.5);
    page.lineTo(14, 3.5);
    page.lineTo(18.5, 8);
    page.lineTo(18.5, 20.5);
    page.lineTo(6, 20.5);
    page.closeSubpath();
    return page;
}

// The two halves mirror each other about x = 12. The path ends at the point where it starts, the
// tip at (12, 20), so it can be filled as well as stroked, as "heartFilled" does.
QPainterPath sharedLineIconHeart() {
    QPainterPath heart;
    heart.moveTo(12, 20);
    heart.cubicTo(4, 14.5, 2.5, 11, 3.5, 8);
    heart.cubicTo(4.8, 4.2, 9.8, 3.6, 12, 7.5);
    heart.cubicTo(14.2, 3.6, 19.2, 4.2, 20.5, 8);
    heart.cubicTo(21.5, 11, 20, 14.5, 12, 20);
    return heart;
}

// The picture frame shared by the image icons: a rounded square with hills inside.
void sharedLineIconFrame(QPainter &painter, bool hills) {
    painter.drawRoundedRect(QRectF(3.5, 4.5, 17, 15), 2.5, 2.5);
    if (hills) {
        painter.drawPolyline(QPolygonF({QPointF(4, 17), QPointF(9, 12), QPointF(13, 15.5), QPointF(15.5, 13.5),
                                        QPointF(20, 17)}));
        painter.drawEllipse(QPointF(15.5, 8.8), 1.4, 1.4);
    }
}

// The glyphs of the desktop work frame's tool rail and handles.
void sharedLineIconBookmarkOutline(QPainter &painter) {
    // The lower edge rises to 16.5 in the middle between two tips at 20.5, the notch of a ribbon.
    // Both the adding and the removing icon start from it.
    QPainterPath mark;
    mark.moveTo(6, 3.5);
    mark.lineTo(18, 3.5);
    mark.lineTo(18, 20.5);
    mark.lineTo(12, 16.5);
    mark.lineTo(6, 20.5);
    mark.closeSubpath();
    painter.drawPath(mark);
}

// The work overview's previews and the foreshadowing board.
void sharedLineIconOverview(QPainter &painter, const QString &name) {
    // The last link of the chain begun in sharedLineIconMore(). There is no final else: an unknown
    // name leaves the picture empty, and nothing tells the caller.
    if (name == QLatin1String("visibility") || name == QLatin1String("visibilityOff")) {
        QPainterPath eye;
        eye.moveTo(2.5, 12);
        // The control points lie at y = 3 and 21, but a quadratic curve gets just halfway to its
        // control point, so the lids reach 7.5 and 16.5. That leaves room for the pupil of radius
        // 3.
        eye.quadTo(12, 3, 21.5, 12);
        eye.quadTo(12, 21, 2.5, 12);
        painter.drawPath(eye);
        painter.drawEllipse(QPointF(12, 12), 3, 3);
        // The crossed-out form is the open eye plus one stroke, so the two cannot drift apart.
        if (name == QLatin1String("visibilityOff")) painter.drawLine(QPointF(4, 4), QPointF(20, 20));
    } else if (name == QLatin1String("shield")) {
        QPainterPath shield;
        shield.moveTo(12, 3);
        shield.lineTo(19.5, 6);
        shield.cubicTo(19.5, 13, 16.5, 18, 12, 21);
        shield.cubicTo(7.5, 18, 4.5, 13, 4.5, 6);
        shield.closeSubpath();
        painter.drawPath(shield);
    } else if (name == QLatin1String("swap")) {
        painter.drawLine(QPointF(4, 8), QPointF(19, 8));
        painter.drawPolyline(QPolygonF({QPointF(15.5, 4.5), QPointF(19, 8), QPointF(15.5, 11.5)}));
        painter.drawLine(QPointF(20, 16), QPointF(5, 16));
        painter.drawPolyline(QPolygonF({QPointF(8.5, 12.5), QPointF(5, 16), QPointF(8.5, 19.5)}));
    } else if (name == QLatin1String("volumeOff") || name == QLatin1String("volumeUp")) {
        // The speaker is common to both names; what stands to its right tells them apart, a cross
        // for off and two waves for up.
        painter.drawPolygon(QPolygonF({QPointF(3.5, 9.5), QPointF(7.5, 9.5), QPointF(12, 5), QPointF(12, 19), QPointF(7.5, 14.5),
                                       QPointF(3.5, 14.5)}));
        if (name == QLatin1String("volumeOff")) {
            painter.drawLine(QPointF(15, 9), QPointF(21, 15));
            painter.drawLine(QPointF(21, 9), QPointF(15, 15));
        } else {
            // Angles are in sixteenths of a degree: both waves span 60 degrees either side of
            // three o'clock, reaching x = 17 and x = 21.
            painter.drawArc(QRectF(11, 8, 6, 8), -60 * 16, 120 * 16);
            painter.drawArc(QRectF(10, 4.5, 11, 15), -60 * 16, 120 * 16);
        }
    } else if (name == QLatin1String("pin")) {
        QPainterPath head;
        head.moveTo(8, 3.5);
        head.lineTo(16, 3.5);
        head.lineTo(15, 10);
        head.lineTo(18, 14);
        head.lineTo(6, 14);
        head.lineTo(9, 10);
        head.closeSubpath();
        painter.drawPath(head);
        painter.drawLine(QPointF(12, 14), QPointF(12, 21));
    } else if (name == QLatin1String("rule")) {
        for (const double y : {6.5, 12.0, 17.5}) {
            // The bullet is a bare point, so its size is that of the pen.
            painter.drawPoint(QPointF(5, y));
            painter.drawLine(QPointF(9, y), QPointF(20, y));
        }
    } else if (name == QLatin1String("map")) {
        // A sheet folded in three: top and bottom edges zigzag together by 2 units, which makes
        // the sheet 14 high at every fold. The two lines below join the corners at x = 9 and x =
        // 15.
        painter.drawPolygon(QPolygonF({QPointF(3.5, 6), QPointF(9, 4), QPointF(15, 6), QPointF(20.5, 4), QPointF(20.5, 18),
                                       QPointF(15, 20), QPointF(9, 18), QPointF(3.5, 20)}));
        painter.drawLine(QPointF(9, 4), QPointF(9, 18));
        painter.drawLine(QPointF(15, 6), QPointF(15, 20));
    } else if (name == QLatin1String("inventory")) {
        painter.drawRect(QRectF(3.5, 4, 17, 5));
        painter.drawRect(QRectF(5, 9, 14, 11));
        painter.drawLine(QPointF(10, 12.5), QPointF(14, 12.5));
    } else if (name == QLatin1String("trendingUp")) {
        painter.drawPolyline(QPolygonF({QPointF(3, 17.5), QPointF(9, 11.5), QPointF(13, 15.5), QPointF(21, 7.5)}));
        // The corner of the arrowhead is the end point of the line, (21, 7.5); move one and the
        // other has to follow.
        painter.drawPolyline(QPolygonF({QPointF(15.5, 7.5), QPointF(21, 7.5), QPointF(21, 13)}));
    }
}

// The chapter page's menus and sheets.
void sharedLineIconPage(QPainter &painter, const QString &name) {
    // The bar alone means remove; adding the upright turns it into a plus. Both sit above the
    // ribbon's notch.
    if (name == QLatin1String("bookmarkAdd") || name == QLatin1String("bookmarkRemove")) {
        sharedLineIconBookmarkOutline(painter);
        painter.drawLine(QPointF(9.5, 9.5), QPointF(14.5, 9.5));
        if (name == QLatin1String("bookmarkAdd")) painter.drawLine(QPointF(12, 7), QPointF(12, 12));
    } else if (name == QLatin1String("palette")) {
        // The outline curls inward at the lower right for the thumb and comes back to its start at
        // (12, 3.5).
        QPainterPath outline;
        outline.moveTo(12, 3.5);
        outline.cubicTo(6.5, 3.5, 3.5, 7.5, 3.5, 12);
        outline.cubicTo(3.5, 17, 7.5, 20.5, 12, 20.5);
        outline.cubicTo(13.5, 20.5, 14, 19.5, 13.5, 18.2);
        outline.cubicTo(12.8, 16.5, 14, 15.5, 15.5, 15.5);
        outline.lineTo(17, 15.5);
        outline.cubicTo(19.3, 15.5, 20.5, 14, 20.5, 11.5);
        outline.cubicTo(20.5, 7, 16.8, 3.5, 12, 3.5);
        painter.drawPath(outline);
        // Set after the outline has been drawn, or the whole palette would be filled instead of
        // the three paint dots. This function gets no colour argument, so it is taken from the
        // pen.
        painter.setBrush(painter.pen().color());
        painter.drawEllipse(QPointF(8, 11), 1.2, 1.2);
        painter.drawEllipse(QPointF(11, 7.5), 1.2, 1.2);
        painter.drawEllipse(QPointF(15.5, 8.5), 1.2, 1.2);
    } else if (name == QLatin1String("textFields")) {
        // Two letters T: a large one with its bar from 4 to 14, and a small one starting lower
        // whose bar overlaps it by one unit.
        painter.drawLine(QPointF(4, 5), QPointF(14, 5));
        painter.drawLine(QPointF(9, 5), QPointF(9, 19));
        painter.drawLine(QPointF(13, 11), QPointF(20, 11));
        painter.drawLine(QPointF(16.5, 11), QPointF(16.5, 19));
    } else if (name == QLatin1String("download")) {
        painter.drawLine(QPointF(12, 4), QPointF(12, 15));
        painter.drawPolyline(QPolygonF({QPointF(7.5, 10.5), QPointF(12, 15), QPointF(16.5, 10.5)}));
        painter.drawLine(QPointF(5, 19.5), QPointF(19, 19.5));
    } else if (name == QLatin1String("document")) {
        painter.drawPath(sharedLineIconSheet());
        for (const double y : {11.5, 14.5, 17.5}) painter.drawLine(QPointF(9, y), QPointF(15.5, y));
    } else if (name == QLatin1String("history") || name == QLatin1String("historyOff")) {
        // Starts at 150 degrees and sweeps 300 counter-clockwise, ending at the top. The open 60
        // degrees at the upper left hold the arrowhead that makes the clock run backwards.
        painter.drawArc(QRectF(4, 4, 16, 16), 150 * 16, 300 * 16);
        painter.drawPolyline(QPolygonF({QPointF(3.5, 7.5), QPointF(5.2, 10.2), QPointF(8, 8.8)}));
        painter.drawPolyline(QPolygonF({QPointF(12, 8), QPointF(12, 12), QPointF(15, 14)}));
        if (name == QLatin1String("historyOff")) painter.drawLine(QPointF(4, 4), QPointF(20, 20));
    } else {
        sharedLineIconOverview(painter, name);
    }
}

// The workspace commands and the bar's actions.
void sharedLineIconCommand(QPainter &p, const QString &name) {
    if (name == QLatin1String("keyboard")) {
        p.drawRoundedRect(QRectF(2.5, 6, 19, 12), 2, 2);
        // Keys are single points: four in the upper row from x = 6.5 to 17.6, three below at 8, 12
        // and 16, then the space bar as a line.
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
        // A ring inside four brackets. "focusFrame" is a different glyph with a filled dot, drawn
        // by sharedLineIconCanvas().
        p.drawEllipse(QPointF(12, 12), 3, 3);
        p.drawPolyline(QPolygonF({QPointF(4, 8), QPointF(4, 4), QPointF(8, 4)}));
        p.drawPolyline(QPolygonF({QPointF(16, 4), QPointF(20, 4), QPointF(20, 8)}));
        p.drawPolyline(QPolygonF({QPointF(4, 16), QPointF(4, 20), QPointF(8, 20)}));
        p.drawPolyline(QPolygonF({QPointF(16, 20), QPointF(20, 20), QPointF(20, 16)}));
    } else if (name == QLatin1String("verticalCenter")) {
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        p.drawLine(QPointF(12, 3), QPointF(12, 8));
        // Both arrows point at the middle line and stop 3.5 short of it, at 8.5 and 15.5, so the
        // line stays clear.
        p.drawPolyline(QPolygonF({QPointF(9.5, 6), QPointF(12, 8.5), QPointF(14.5, 6)}));
        p.drawLine(QPointF(12, 16), QPointF(12, 21));
        p.drawPolyline(QPolygonF({QPointF(9.5, 18), QPointF(12, 15.5), QPointF(14.5, 18)}));
    } else if (name == QLatin1String("save")) {
        QPainterPath body;
        // The outline has its upper right corner cut, like a floppy disk; the box at the top and
        // the ring below are its shutter and label.
        body.moveTo(4, 4);
        body.lineTo(16.5, 4);
        body.lineTo(20, 7.5);
        body.lineTo(20, 20);
        body.lineTo(4, 20);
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
        // The bar lies above the arrow, and the tip at 8.5 stays 4 units clear of it; "download"
        // has its bar at the bottom.
        p.drawLine(QPointF(5, 4.5), QPointF(19, 4.5));
        p.drawLine(QPointF(12, 20), QPointF(12, 9));
        p.drawPolyline(QPolygonF({QPointF(7, 13.5), QPointF(12, 8.5), QPointF(17, 13.5)}));
    } else if (name == QLatin1String("qrCode")) {
        // A QR code has its large squares in three corners. The fourth, lower right, gets just
        // small marks, and filling it with a square would lose the likeness.
        for (const QPointF corner : {QPointF(4, 4), QPointF(14, 4), QPointF(4, 14)}) {
            p.drawRect(QRectF(corner, QSizeF(6, 6)));
        }
        p.drawRect(QRectF(14.5, 14.5, 2, 2));
        p.drawRect(QRectF(18, 18, 2, 2));
        p.drawLine(QPointF(14.5, 20), QPointF(16, 20));
        p.drawLine(QPointF(20, 14.5), QPointF(20, 16));
    } else {
        sharedLineIconPage(p, name);
    }
}

// Second link of the chain: reached when sharedLineIconMore() does not know the name, and passing
// unknown ones on to sharedLineIconCommand().
void sharedLineIconRail(QPainter &painter, const QString &name) {
    if (name == QLatin1String("chevronLeft")) {
        painter.drawPolyline(QPolygonF({QPointF(15, 5), QPointF(8, 12), QPointF(15, 19)}));
    } else if (name == QLatin1String("insights")) {
        painter.drawPolyline(QPolygonF({QPointF(3.5, 18), QPointF(9, 12), QPointF(13, 15.5), QPointF(20.5, 7.5)}));
        painter.drawPolyline(QPolygonF({QPointF(16, 7.5), QPointF(20.5, 7.5), QPointF(20.5, 12)}));
    } else if (name == QLatin1String("queryStats")) {
        painter.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2.5, 2.5);
        painter.drawLine(QPointF(8, 16.5), QPointF(8, 12));
        painter.drawLine(QPointF(12, 16.5), QPointF(12, 8));
        painter.drawLine(QPointF(16, 16.5), QPointF(16, 10.5));
    } else if (name == QLatin1String("autoAwesome")) {
        QPainterPath star;
        // Four points 7 units from the centre (10, 11). The control points lie within 0.8 of the
        // centre on both axes, which pulls the sides in and gives the star its narrow rays.
        star.moveTo(10, 4);
        star.quadTo(10.8, 10.2, 17, 11);
        star.quadTo(10.8, 11.8, 10, 18);
        star.quadTo(9.2, 11.8, 3, 11);
        star.quadTo(9.2, 10.2, 10, 4);
        painter.drawPath(star);
        painter.drawLine(QPointF(18, 3.5), QPointF(18, 7.5));
        painter.drawLine(QPointF(16, 5.5), QPointF(20, 5.5));
        painter.drawPoint(QPointF(19, 19));
    } else if (name == QLatin1String("hub")) {
        painter.drawEllipse(QPointF(12, 12), 2.5, 2.5);
        for (const QPointF &end : {QPointF(12, 4), QPointF(5, 18.5), QPointF(19, 18.5)}) {
            painter.drawEllipse(end, 1.8, 1.8);
            // A unit vector from the centre to the outer ring, so a spoke can start on the inner
            // ring's edge and stop at the outer one's. For the end (12, 4) the spoke runs from y =
            // 9.5 to 5.8. None of the ends equals the centre, so the length is not zero.
            const QPointF direction = (end - QPointF(12, 12)) / std::hypot(end.x() - 12, end.y() - 12);
            painter.drawLine(QPointF(12, 12) + direction * 2.5, end - direction * 1.8);
        }
    } else if (name == QLatin1String("timeline")) {
        // A line through three stops, the middle one raised.
        painter.drawPolyline(QPolygonF({QPointF(3.5, 17), QPointF(6, 17), QPointF(10, 9), QPointF(14, 9),
                                        QPointF(18, 17), QPointF(20.5, 17)}));
        // The middle stop is at x = 12, halfway along the raised stretch from 10 to 14. It is
        // drawn over the line, which remains visible inside an unfilled ring.
        for (const QPointF &stop : {QPointF(6, 17), QPointF(12, 9), QPointF(18, 17)}) painter.drawEllipse(stop, 1.8, 1.8);
    } else if (name == QLatin1String("accountTree")) {
        painter.drawRect(QRectF(3.5, 4, 6, 5));
        painter.drawRect(QRectF(14.5, 9.5, 6, 5));
        painter.drawRect(QRectF(14.5, 16, 6, 5));
        // The trunk leaves the first box at its lower edge; the branches meet the other two boxes
        // at half their height, y = 12 and y = 18.5.
        painter.drawPolyline(QPolygonF({QPointF(6.5, 9), QPointF(6.5, 18.5), QPointF(14.5, 18.5)}));
        painter.drawLine(QPointF(6.5, 12), QPointF(14.5, 12));
    } else if (name == QLatin1String("flag")) {
        painter.drawLine(QPointF(5.5, 21), QPointF(5.5, 3.5));
        painter.drawPolygon(QPolygonF({QPointF(5.5, 4), QPointF(18.5, 4), QPointF(15.5, 8.5), QPointF(18.5, 13),
                                       QPointF(5.5, 13)}));
    } else if (name == QLatin1String("tune")) {
        painter.drawLine(QPointF(3.5, 7), QPointF(20.5, 7));
        painter.drawLine(QPointF(3.5, 17), QPointF(20.5, 17));
        painter.drawLine(QPointF(9, 4.5), QPointF(9, 9.5));
        painter.drawLine(QPointF(15, 14.5), QPointF(15, 19.5));
    } else if (name == QLatin1String("bookmarks")) {
        // The front ribbon is whole, and of the one behind it just the top and right edges are
        // drawn. Without a fill nothing would cover the rest, and the lines would cross.
        painter.drawPolygon(QPolygonF({QPointF(6, 6.5), QPointF(16, 6.5), QPointF(16, 20.5), QPointF(11, 16.5),
                                       QPointF(6, 20.5)}));
        painter.drawPolyline(QPolygonF({QPointF(9, 3.5), QPointF(19, 3.5), QPointF(19, 17)}));
    } else {
        sharedLineIconCommand(painter, name);
    }
}

// First link of the chain for names that sharedLineIconDraw() and its helpers have not claimed.
// `color` serves as a fill for "heartFilled"; the other branches rely on the pen, or on a brush
// set by the caller.
void sharedLineIconMore(QPainter &painter, const QString &name, const QColor &color) {
    if (name == QLatin1String("check")) {
        painter.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19.5, 7)}));
    } else if (name == QLatin1String("chevronRight")) {
        painter.drawPolyline(QPolygonF({QPointF(9, 5), QPointF(16, 12), QPointF(9, 19)}));
    } else if (name == QLatin1String("chevronDown")) {
        painter.drawPolyline(QPolygonF({QPointF(5, 9), QPointF(12, 16), QPointF(19, 9)}));
    } else if (name == QLatin1String("restart")) {
        QPainterPath arc;
        // Without arcMoveTo() the path would begin with a straight line from the origin.
        // QPainterPath takes whole degrees here, unlike drawArc() with its sixteenths. The arc
        // runs from 110 through 290 degrees to 40, and the gap at the top holds the arrowhead.
        arc.arcMoveTo(QRectF(4.5, 5, 15, 15), 110);
        arc.arcTo(QRectF(4.5, 5, 15, 15), 110, 290);
        painter.drawPath(arc);
        painter.drawPolyline(QPolygonF({QPointF(6.5, 3), QPointF(9.5, 5.7), QPointF(6.8, 8.8)}));
    } else if (name == QLatin1String("undo") || name == QLatin1String("redo")) {
        // A hooked arrow, turned back for undo.
        painter.save();
        // Mirrors x to 24 - x, so the arrow tip at (5, 10) comes out at (19, 10) and one drawing
        // serves both names. The surrounding save and restore keep the mirroring from reaching
        // later strokes.
        if (name == QLatin1String("redo")) {
            painter.translate(24, 0);
            painter.scale(-1, 1);
        }
        QPainterPath hook;
        hook.moveTo(5, 10);
        hook.lineTo(15, 10);
        hook.cubicTo(21.5, 10, 21.5, 19, 15, 19);
        hook.lineTo(9, 19);
        painter.drawPath(hook);
        painter.drawPolyline(QPolygonF({QPointF(9, 6), QPointF(5, 10), QPointF(9, 14)}));
        painter.restore();
    } else if (name == QLatin1String("paintRoller")) {
        painter.drawRoundedRect(QRectF(4, 3.5, 14, 5.5), 1.5, 1.5);
        // The bracket runs from the roller's right side round and back to the middle, ending where
        // the handle starts at (12, 14).
        painter.drawPolyline(QPolygonF({QPointF(18, 6.2), QPointF(20.5, 6.2), QPointF(20.5, 11.5), QPointF(12, 11.5),
                                        QPointF(12, 14)}));
        painter.drawRoundedRect(QRectF(10.5, 14, 3, 7), 1, 1);
    } else if (name == QLatin1String("wallpaper")) {
        painter.drawPolyline(QPolygonF({QPointF(3.5, 9), QPointF(3.5, 3.5), QPointF(9, 3.5)}));
        painter.drawPolyline(QPolygonF({QPointF(15, 3.5), QPointF(20.5, 3.5), QPointF(20.5, 9)}));
        painter.drawPolyline(QPolygonF({QPointF(20.5, 15), QPointF(20.5, 20.5), QPointF(15, 20.5)}));
        painter.drawPolyline(QPolygonF({QPointF(9, 20.5), QPointF(3.5, 20.5), QPointF(3.5, 15)}));
        painter.drawPolyline(QPolygonF({QPointF(7, 16.5), QPointF(10.5, 12.5), QPointF(13, 15), QPointF(14.5, 13.5),
                                        QPointF(17, 16.5)}));
        painter.drawEllipse(QPointF(15, 8.5), 1.3, 1.3);
    } else if (name == QLatin1String("addPhoto")) {
        // The frame is left open at the upper right, from (13, 4.5) to (19.5, 11), to make room
        // for the plus drawn there.
        painter.drawPolyline(QPolygonF({QPointF(13, 4.5), QPointF(4.5, 4.5), QPointF(4.5, 19.5), QPointF(19.5, 19.5),
                                        QPointF(19.5, 11)}));
        painter.drawPolyline(QPolygonF({QPointF(5, 17), QPointF(9.5, 12.5), QPointF(13, 16), QPointF(15, 14),
                                        QPointF(19, 17.5)}));
        painter.drawLine(QPointF(19, 2.5), QPointF(19, 8.5));
        painter.drawLine(QPointF(16, 5.5), QPointF(22, 5.5));
    } else if (name == QLatin1String("hideImage")) {
        // The ordinary picture frame with a slash across it, so it keeps matching "image".
        sharedLineIconFrame(painter, true);
        painter.drawLine(QPointF(3, 3), QPointF(21, 21));
    } else if (name == QLatin1String("image")) {
        sharedLineIconFrame(painter, true);
    } else if (name == QLatin1String("brokenImage")) {
        // The picture is torn along a zigzag: the upper piece ends in the jagged edge, and the
        // lower piece starts about 3 units further down as an open tray.
        painter.drawPolyline(QPolygonF({QPointF(20.5, 11), QPointF(20.5, 4.5), QPointF(3.5, 4.5), QPointF(3.5, 13),
                                        QPointF(7, 10), QPointF(11, 14), QPointF(15, 10), QPointF(20.5, 14)}));
        painter.drawPolyline(QPolygonF({QPointF(3.5, 16), QPointF(3.5, 19.5), QPointF(20.5, 19.5), QPointF(20.5, 17)}));
    } else if (name == QLatin1String("heart")) {
        painter.drawPath(sharedLineIconHeart());
    } else if (name == QLatin1String("heartFilled")) {
        // The brush has to be set before the path is drawn. The outline is still stroked, so the
        // filled heart is as large as the hollow one.
        painter.setBrush(color);
        painter.drawPath(sharedLineIconHeart());
    } else if (name == QLatin1String("personOutline")) {
        sharedLineIconPerson(painter, 12, 1.0);
    } else if (name == QLatin1String("personAdd") || name == QLatin1String("personRemove")) {
        // Shifted left from 12 to 9.5: the shoulders then end at x = 16, which leaves 17 to 22 for
        // the plus or minus.
        sharedLineIconPerson(painter, 9.5, 1.0);
        painter.drawLine(QPointF(17, 10), QPointF(22, 10));
        if (name == QLatin1String("personAdd")) painter.drawLine(QPointF(19.5, 7.5), QPointF(19.5, 12.5));
    } else if (name == QLatin1String("people")) {
        sharedLineIconPerson(painter, 9, 0.9);
        // Of the second person just the right side is drawn: half a head, from -90 to 90 degrees,
        // and one shoulder. The rest would run into the larger figure in front.
        painter.drawArc(QRectF(13.2, 5, 6, 6), -90 * 16, 180 * 16);
        QPainterPath side;
        side.moveTo(16.5, 14);
        side.cubicTo(19.5, 14, 21.5, 16, 21.5, 19.5);
        painter.drawPath(side);
    } else if (name == QLatin1String("book") || name == QLatin1String("openBook")) {
        // Two pages mirrored about the spine at x = 12, both open on that side; the line drawn
        // last closes them. "book" and "openBook" are the same picture.
        QPainterPath left;
        left.moveTo(12, 6.5);
        left.cubicTo(9.5, 4.8, 6, 4.5, 3, 5.5);
        left.lineTo(3, 18.5);
        left.cubicTo(6, 17.5, 9.5, 17.8, 12, 19.5);
        QPainterPath right;
        right.moveTo(12, 6.5);
        right.cubicTo(14.5, 4.8, 18, 4.5, 21, 5.5);
        right.lineTo(21, 18.5);
        right.cubicTo(18, 17.5, 14.5, 17.8, 12, 19.5);
        painter.drawPath(left);
        painter.drawPath(right);
        painter.drawLine(QPointF(12, 6.5), QPointF(12, 19.5));
    } else if (name == QLatin1String("article") || name == QLatin1String("notes")) {
        painter.drawRoundedRect(QRectF(4.5, 3.5, 15, 17), 2, 2);
        painter.drawLine(QPointF(8, 8.5), QPointF(16, 8.5));
        painter.drawLine(QPointF(8, 12), QPointF(16, 12));
        painter.drawLine(QPointF(8, 15.5), QPointF(13, 15.5));
    } else if (name == QLatin1String("shelf")) {
        painter.drawRect(QRectF(4, 5, 4, 14));
        painter.drawRect(QRectF(9.5, 3.5, 4, 15.5));
        painter.drawLine(QPointF(15.5, 5.5), QPointF(19.5, 18.5));
        painter.drawLine(QPointF(3, 20.5), QPointF(21, 20.5));
    } else if (name == QLatin1String("globe")) {
        painter.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        // An ellipse as high as the circle but 3.8 wide to either side reads as the meridians of a
        // sphere.
        painter.drawEllipse(QPointF(12, 12), 3.8, 8.5);
        painter.drawLine(QPointF(3.5, 12), QPointF(20.5, 12));
    } else if (name == QLatin1String("lock")) {
        painter.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
        // The shackle is the upper half of an ellipse whose middle is at y = 9; the two short
        // lines carry its ends down to the body at 10.5.
        painter.drawArc(QRectF(8, 4, 8, 10), 0, 180 * 16);
        painter.drawLine(QPointF(8, 9), QPointF(8, 10.5));
        painter.drawLine(QPointF(16, 9), QPointF(16, 10.5));
    } else if (name == QLatin1String("pencil")) {
        painter.drawPolygon(QPolygonF({QPointF(4, 20), QPointF(5, 15.5), QPointF(15.5, 5), QPointF(19, 8.5),
                                       QPointF(8.5, 19)}));
        painter.drawLine(QPointF(13, 7.5), QPointF(16.5, 11));
    } else if (name == QLatin1String("forum")) {
        painter.drawRoundedRect(QRectF(3, 4, 13, 9.5), 2, 2);
        painter.drawPolyline(QPolygonF({QPointF(6, 13.5), QPointF(6, 16.5), QPointF(9, 13.5)}));
        // The rear bubble is an open line that starts and ends clear of the front one, so it seems
        // to lie behind it without any fill to hide the overlap.
        painter.drawPolyline(QPolygonF({QPointF(18.5, 8), QPointF(21, 8), QPointF(21, 17), QPointF(18.5, 17),
                                        QPointF(18.5, 20), QPointF(15.5, 17), QPointF(10, 17), QPointF(10, 15.5)}));
    } else if (name == QLatin1String("checkCircle")) {
        painter.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        painter.drawPolyline(QPolygonF({QPointF(8, 12.3), QPointF(11, 15.2), QPointF(16.3, 9.3)}));
    } else if (name == QLatin1String("clock")) {
        painter.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        painter.drawPolyline(QPolygonF({QPointF(12, 7), QPointF(12, 12), QPointF(15.5, 14)}));
    } else if (name == QLatin1String("mail")) {
        painter.drawRoundedRect(QRectF(3.5, 5.5, 17, 13), 2, 2);
        painter.drawPolyline(QPolygonF({QPointF(4.5, 7), QPointF(12, 12.5), QPointF(19.5, 7)}));
    } else if (name == QLatin1String("openInNew")) {
        // The box has no upper right corner; the arrow leaves through that gap.
        painter.drawPolyline(QPolygonF({QPointF(10.5, 4.5), QPointF(4.5, 4.5), QPointF(4.5, 19.5), QPointF(19.5, 19.5),
                                        QPointF(19.5, 13.5)}));
        painter.drawPolyline(QPolygonF({QPointF(14, 4.5), QPointF(19.5, 4.5), QPointF(19.5, 10)}));
        painter.drawLine(QPointF(19.5, 4.5), QPointF(11, 13));
    } else if (name == QLatin1String("share")) {
        painter.drawEllipse(QPointF(17.5, 5.5), 2.5, 2.5);
        painter.drawEllipse(QPointF(6.5, 12), 2.5, 2.5);
        painter.drawEllipse(QPointF(17.5, 18.5), 2.5, 2.5);
        // The links run from edge to edge of the rings and not between centres, since an unfilled
        // ring would show the line inside it. From (6.5, 12) a step of 2.5 towards the upper ring
        // gives about (8.7, 10.7).
        painter.drawLine(QPointF(8.7, 10.7), QPointF(15.3, 6.8));
        painter.drawLine(QPointF(8.7, 13.3), QPointF(15.3, 17.2));
    } else if (name == QLatin1String("systemUpdate")) {
        painter.drawRoundedRect(QRectF(6.5, 2.5, 11, 19), 2, 2);
        painter.drawLine(QPointF(12, 7), QPointF(12, 14.5));
        painter.drawPolyline(QPolygonF({QPointF(9, 11.5), QPointF(12, 14.5), QPointF(15, 11.5)}));
    } else if (name == QLatin1String("newReleases")) {
        QPolygonF star;
        // Sixteen corners, alternately at radius 9 and 7, beginning at the top because of the
        // quarter turn subtracted: i = 0 gives (12, 3). drawPolygon() joins the last corner to the
        // first, so no seventeenth point is needed.
        for (int i = 0; i < 16; ++i) {
            const double angle = i * M_PI / 8 - M_PI / 2;
            const double radius = i % 2 == 0 ? 9.0 : 7.0;
            star << QPointF(12 + radius * std::cos(angle), 12 + radius * std::sin(angle));
        }
        painter.drawPolygon(star);
        painter.drawLine(QPointF(12, 8), QPointF(12, 13));
        painter.drawPoint(QPointF(12, 16));
    } else if (name == QLatin1String("widgets")) {
        painter.drawRect(QRectF(4, 12.5, 7.5, 7.5));
        painter.drawRect(QRectF(12.5, 12.5, 7.5, 7.5));
        painter.drawRect(QRectF(4, 4, 7.5, 7.5));
        // The fourth tile stands on its corner, which sets this glyph apart from an even grid of
        // squares.
        painter.drawPolygon(QPolygonF({QPointF(16.25, 3), QPointF(20.5, 7.75), QPointF(16.25, 12), QPointF(12, 7.75)}));
    } else if (name == QLatin1String("video")) {
        painter.drawRoundedRect(QRectF(3, 6, 13, 12), 2, 2);
        painter.drawPolygon(QPolygonF({QPointF(16, 10.5), QPointF(21, 7.5), QPointF(21, 16.5), QPointF(16, 13.5)}));
    } else if (name == QLatin1String("privacy")) {
        QPainterPath shield;
        // An outline of its own, narrower than that of "shield" and "verified"; changing those
        // does not change this one.
        shield.moveTo(12, 3);
        shield.lineTo(19, 6);
        shield.lineTo(19, 11.5);
        shield.cubicTo(19, 16, 16, 19.5, 12, 21);
        shield.cubicTo(8, 19.5, 5, 16, 5, 11.5);
        shield.lineTo(5, 6);
        shield.closeSubpath();
        painter.drawPath(shield);
        painter.drawPolyline(QPolygonF({QPointF(9, 12), QPointF(11.2, 14.2), QPointF(15.2, 10)}));
    } else if (name == QLatin1String("apps")) {
        for (const double x : {6.0, 12.0, 18.0}) {
            // Nine squares of side 3.2 centred on the grid points, so the first spans 4.4 to 7.6
            // in both directions.
            for (const double y : {6.0, 12.0, 18.0}) painter.drawRect(QRectF(x - 1.6, y - 1.6, 3.2, 3.2));
        }
    } else if (name == QLatin1String("send")) {
        painter.drawPolygon(QPolygonF({QPointF(3.5, 4), QPointF(21, 12), QPointF(3.5, 20), QPointF(6.5, 12)}));
        painter.drawLine(QPointF(6.5, 12), QPointF(13, 12));
    } else if (name == QLatin1String("calendar")) {
        painter.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
        painter.drawLine(QPointF(3.5, 9.5), QPointF(20.5, 9.5));
        painter.drawLine(QPointF(8, 3), QPointF(8, 6.5));
        painter.drawLine(QPointF(16, 3), QPointF(16, 6.5));
        for (const double x : {8.0, 12.0, 16.0}) painter.drawPoint(QPointF(x, 14.5));
    } else if (name == QLatin1String("apartment")) {
        // An office building with rows of windows.
        painter.drawRect(QRectF(4.5, 3.5, 10, 17));
        painter.drawRect(QRectF(14.5, 9.5, 5, 11));
        for (const double y : {7.0, 11.0, 15.0}) {
            painter.drawPoint(QPointF(8, y));
            painter.drawPoint(QPointF(11, y));
        }
        painter.drawPoint(QPointF(17, 13));
        painter.drawPoint(QPointF(17, 16.5));
    } else if (name == QLatin1String("campaign")) {
        // A megaphone with sound lines.
        painter.drawPolygon(QPolygonF({QPointF(3.5, 9.5), QPointF(8, 9.5), QPointF(14.5, 5), QPointF(14.5, 19),
                                       QPointF(8, 14.5), QPointF(3.5, 14.5)}));
        painter.drawLine(QPointF(6.5, 14.5), QPointF(8, 19.5));
        painter.drawLine(QPointF(17.5, 12), QPointF(21, 12));
        painter.drawLine(QPointF(17.5, 8.5), QPointF(20.5, 6.5));
        painter.drawLine(QPointF(17.5, 15.5), QPointF(20.5, 17.5));
    } else if (name == QLatin1String("star")) {
        QPolygonF star;
        // Ten corners, tips at radius 9 and inner ones at 4. The centre is lowered to 12.8 because
        // a five-pointed star reaches further up than down: it spans about 3.8 to 20.1, whereas a
        // centre at 12 would leave it sitting high.
        for (int i = 0; i < 10; ++i) {
            const double angle = i * M_PI / 5 - M_PI / 2;
            const double radius = i % 2 == 0 ? 9.0 : 4.0;
            star << QPointF(12 + radius * std::cos(angle), 12.8 + radius * std::sin(angle));
        }
        // Uses whatever brush is set, which is how sharedLineIconDraw() gets a solid star out of
        // this same branch.
        painter.drawPolygon(star);
    } else if (name == QLatin1String("gift")) {
        painter.drawRect(QRectF(4, 9, 16, 4));
        painter.drawRect(QRectF(5.5, 13, 13, 7.5));
        painter.drawLine(QPointF(12, 9), QPointF(12, 20.5));
        painter.drawEllipse(QRectF(7.5, 5, 4.5, 4));
        painter.drawEllipse(QRectF(12, 5, 4.5, 4));
    } else if (name == QLatin1String("hourglass")) {
        painter.drawLine(QPointF(6, 3.5), QPointF(18, 3.5));
        painter.drawLine(QPointF(6, 20.5), QPointF(18, 20.5));
        // Both sides bend in to the same point, (12, 12), forming the neck.
        painter.drawPolyline(QPolygonF({QPointF(7, 3.5), QPointF(7, 7), QPointF(12, 12), QPointF(7, 17), QPointF(7, 20.5)}));
        painter.drawPolyline(QPolygonF({QPointF(17, 3.5), QPointF(17, 7), QPointF(12, 12), QPointF(17, 17), QPointF(17, 20.5)}));
    } else if (name == QLatin1String("info") || name == QLatin1String("error")) {
        painter.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        const bool info = name == QLatin1String("info");
        // One picture turned upside down: "info" has its dot at 7.8 above a stroke from 11 to
        // 16.5, "error" a stroke from 7.5 to 13 above a dot at 16.3.
        painter.drawLine(QPointF(12, info ? 11 : 7.5), QPointF(12, info ? 16.5 : 13));
        painter.drawPoint(QPointF(12, info ? 7.8 : 16.3));
    } else if (name == QLatin1String("storage")) {
        // Three slabs 4.5 high at steps of 5.5, so they stand one unit apart; the light on a slab
        // is at half its height.
        for (const double y : {4.5, 10.0, 15.5}) {
            painter.drawRoundedRect(QRectF(4, y, 16, 4.5), 1.2, 1.2);
            painter.drawPoint(QPointF(7, y + 2.25));
        }
    } else if (name == QLatin1String("cloud") || name == QLatin1String("cloudDone")) {
        painter.drawPath(sharedLineIconCloud());
        if (name == QLatin1String("cloudDone")) {
            painter.drawPolyline(QPolygonF({QPointF(9, 14), QPointF(11.2, 16), QPointF(15.2, 11.8)}));
        }
    } else if (name == QLatin1String("devices")) {
        painter.drawRoundedRect(QRectF(3, 5, 14, 10), 1.5, 1.5);
        painter.drawLine(QPointF(6, 18.5), QPointF(14, 18.5));
        painter.drawLine(QPointF(10, 15), QPointF(10, 18.5));
        painter.drawRoundedRect(QRectF(16, 9, 5, 10), 1.2, 1.2);
    } else if (name == QLatin1String("addComment")) {
        QPainterPath bubble;
        // The same bubble and tail are drawn again for "chatBubble", without the plus; change both
        // to keep the pair alike.
        bubble.addRoundedRect(QRectF(3.5, 4.5, 17, 12), 3, 3);
        painter.drawPath(bubble);
        painter.drawPolyline(QPolygonF({QPointF(8, 16.5), QPointF(7, 20.5), QPointF(12, 16.5)}));
        painter.drawLine(QPointF(12, 7.5), QPointF(12, 13.5));
        painter.drawLine(QPointF(9, 10.5), QPointF(15, 10.5));
    } else if (name == QLatin1String("password")) {
        painter.drawRoundedRect(QRectF(2.5, 6.5, 19, 11), 2.5, 2.5);
        // Three asterisks, each made of three strokes crossing at (x, 12).
        for (const double x : {7.5, 12.0, 16.5}) {
            painter.drawLine(QPointF(x, 9.8), QPointF(x, 14.2));
            painter.drawLine(QPointF(x - 1.9, 10.9), QPointF(x + 1.9, 13.1));
            painter.drawLine(QPointF(x + 1.9, 10.9), QPointF(x - 1.9, 13.1));
        }
    } else if (name == QLatin1String("chatBubble")) {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(3.5, 4.5, 17, 12), 3, 3);
        painter.drawPath(bubble);
        painter.drawPolyline(QPolygonF({QPointF(8, 16.5), QPointF(7, 20.5), QPointF(12, 16.5)}));
    } else {
        sharedLineIconRail(painter, name);
    }
}

// The door is part of the outline, a notch from x = 9.5 to 14.5 up to y = 14.5. That is why the
// solid "home" still shows an open door.
QPainterPath sharedLineIconHouse() {
    QPainterPath house;
    house.moveTo(4, 11);
    house.lineTo(12, 4);
    house.lineTo(20, 11);
    house.lineTo(20, 20);
    house.lineTo(14.5, 20);
    house.lineTo(14.5, 14.5);
    house.lineTo(9.5, 14.5);
    house.lineTo(9.5, 20);
    house.lineTo(4, 20);
    house.closeSubpath();
    return house;
}

// Tapers towards the bottom, and is kept apart from the lid so that it can be filled or marked on
// its own.
QPainterPath sharedLineIconBin() {
    QPainterPath bin;
    bin.moveTo(6, 7.5);
    bin.lineTo(7.2, 20);
    bin.lineTo(16.8, 20);
    bin.lineTo(18, 7.5);
    bin.closeSubpath();
    return bin;
}

// The rim and the handle are plain lines, which a brush does not fill. Callers draw the lid along
// with sharedLineIconBin(), whose top edge lies just under the rim.
void sharedLineIconBinLid(QPainter &painter) {
    painter.drawLine(QPointF(4, 7), QPointF(20, 7));
    painter.drawPolyline(QPolygonF({QPointF(9.5, 7), QPointF(9.5, 4), QPointF(14.5, 4), QPointF(14.5, 7)}));
}

// The shelf glyphs, some with a solid form. False when the name is not one of them.
bool sharedLineIconShelf(QPainter &painter, const QString &name, const QColor &color, bool filled) {
    if (name == QLatin1String("home")) {
        if (filled) painter.setBrush(color);
        painter.drawPath(sharedLineIconHouse());
    } else if (name == QLatin1String("archive")) {
        // Stays set for the lid as well as the box, so both come out solid.
        if (filled) painter.setBrush(color);
        painter.drawRoundedRect(QRectF(3.5, 4, 17, 4.5), 1, 1);
        QPainterPath box;
        box.moveTo(5, 8.5);
        box.lineTo(5, 20);
        box.lineTo(19, 20);
        box.lineTo(19, 8.5);
        // In outline the lid's lower edge at y = 8.5 already closes the box at the top; the solid
        // form closes its own path so that the stroke goes all the way round.
        if (filled) box.closeSubpath();
        painter.drawPath(box);
        // The handle slot: a line, or a gap cut out of the solid box.
        if (filled) painter.setCompositionMode(QPainter::CompositionMode_Clear);
        // In the solid form the stroke erases to transparent, since a line in the same colour
        // would vanish in the fill. The background then shows through, whatever its colour.
        painter.drawLine(QPointF(10, 12.5), QPointF(14, 12.5));
        // Without this the clearing mode would stay on the painter and erase with whatever is
        // drawn next.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else if (name == QLatin1String("delete") || name == QLatin1String("autoDelete")) {
        if (name == QLatin1String("autoDelete")) {
            // Scaling by 0.8 is about the upper left corner: the bin's base moves from y = 20 to
            // 16 and its lid ends at x = 16, which frees the lower right for the clock.
            painter.save();
            painter.scale(0.8, 0.8);
        }
        sharedLineIconBinLid(painter);
        if (filled) painter.setBrush(color);
        painter.drawPath(sharedLineIconBin());
        // The ribs are left out of the solid bin, where they would have the colour of the fill.
        if (!filled) {
            painter.drawLine(QPointF(10, 11), QPointF(10, 16.5));
            painter.drawLine(QPointF(14, 11), QPointF(14, 16.5));
        }
        if (name == QLatin1String("autoDelete")) {
            // The clock's coordinates are on the full grid, so the scale has to be undone first;
            // this also brings back the unscaled line width.
            painter.restore();
            // A small clock at the lower right: kept for a time, then gone.
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QPointF(17.5, 17.5), 4.5, 4.5);
            painter.drawPolyline(QPolygonF({QPointF(17.5, 15.2), QPointF(17.5, 17.7), QPointF(19.2, 18.7)}));
        }
    } else if (name == QLatin1String("settings")) {
        QPainterPath gear;
        const int teeth = 8;
        // Sixteen steps alternate between tooth tops at radius 9 and the valleys at 7. A step adds
        // two points, 0.18 radians either side of its angle, so tops and valleys are flat: for i =
        // 0 they are about (20.9, 10.4) and (20.9, 13.6). The first point has to be a moveTo, or
        // the path would start at the origin.
        for (int i = 0; i < teeth * 2; ++i) {
            const double angle = M_PI * i / teeth;
            const double radius = i % 2 == 0 ? 9 : 7;
            const QPointF a(12 + radius * std::cos(angle - 0.18), 12 + radius * std::sin(angle - 0.18));
            const QPointF b(12 + radius * std::cos(angle + 0.18), 12 + radius * std::sin(angle + 0.18));
            if (i == 0) gear.moveTo(a);
            else gear.lineTo(a);
            gear.lineTo(b);
        }
        gear.closeSubpath();
        painter.drawPath(gear);
        painter.drawEllipse(QPointF(12, 12), 3, 3);
    } else if (name == QLatin1String("moreHoriz")) {
        // Makes the dots solid whether or not `filled` was asked for.
        painter.setBrush(color);
        for (const double x : {6.0, 12.0, 18.0}) painter.drawEllipse(QPointF(x, 12), 1.2, 1.2);
    } else if (name == QLatin1String("addCircle")) {
        painter.drawEllipse(QPointF(12, 12), 9, 9);
        painter.drawLine(QPointF(12, 8), QPointF(12, 16));
        painter.drawLine(QPointF(8, 12), QPointF(16, 12));
    } else if (name == QLatin1String("add")) {
        // The strokes span 14 units, a little longer than the 12 of "plus" in
        // sharedLineIconReading(), so the two names are not interchangeable.
        painter.drawLine(QPointF(12, 5), QPointF(12, 19));
        painter.drawLine(QPointF(5, 12), QPointF(19, 12));
    } else if (name == QLatin1String("remove")) {
        painter.drawLine(QPointF(5, 12), QPointF(19, 12));
    } else if (name == QLatin1String("folderOff")) {
        painter.drawPath(sharedLineIconFolder());
        painter.drawLine(QPointF(3, 3), QPointF(21, 21));
    } else if (name == QLatin1String("sweep")) {
        // A broom over a small heap: the whole trash goes.
        painter.drawLine(QPointF(15, 3), QPointF(10.5, 12));
        QPainterPath brush;
        brush.moveTo(7, 11.5);
        brush.lineTo(14, 13.5);
        brush.lineTo(12.5, 20.5);
        brush.lineTo(4, 18);
        brush.closeSubpath();
        painter.drawPath(brush);
        painter.drawLine(QPointF(17, 17), QPointF(21, 17));
        painter.drawLine(QPointF(16, 20.5), QPointF(21, 20.5));
    } else {
        // Reached before any change to the painter, so the caller can go on to the next helper
        // with the pen and brush as they were.
        return false;
    }
    return true;
}

// The invitation, sharing and wallet pages: rewards, statuses, credits, copying.
bool sharedLineIconCredits(QPainter &painter, const QString &name) {
    if (name == QLatin1String("speed")) {
        // The upper half of a circle centred at (12, 14). The needle starts at that centre, and
        // the two short ticks mark the ends of the scale.
        painter.drawArc(QRectF(3.5, 5.5, 17, 17), 0, 180 * 16);
        painter.drawLine(QPointF(12, 14), QPointF(16.5, 9));
        painter.drawLine(QPointF(3.5, 14), QPointF(5.5, 14));
        painter.drawLine(QPointF(18.5, 14), QPointF(20.5, 14));
    } else if (name == QLatin1String("redeem")) {
        painter.drawRoundedRect(QRectF(3, 8, 18, 12), 2, 2);
        painter.drawLine(QPointF(3, 12.5), QPointF(21, 12.5));
        painter.drawLine(QPointF(9, 8), QPointF(9, 20));
        painter.drawEllipse(QRectF(5, 4.5, 4, 3.5));
        painter.drawEllipse(QRectF(9, 4.5, 4, 3.5));
    } else if (name == QLatin1String("pause")) {
        painter.drawEllipse(QPointF(12, 12), 9, 9);
        painter.drawLine(QPointF(10, 8.5), QPointF(10, 15.5));
        painter.drawLine(QPointF(14, 8.5), QPointF(14, 15.5));
    } else if (name == QLatin1String("verified")) {
        QPainterPath shield;
        // The same outline as "shield" in sharedLineIconOverview(), with a tick added. It is
        // written out twice, so a change to one has to be made to the other.
        shield.moveTo(12, 3);
        shield.lineTo(19.5, 6);
        shield.cubicTo(19.5, 13, 16.5, 18, 12, 21);
        shield.cubicTo(7.5, 18, 4.5, 13, 4.5, 6);
        shield.closeSubpath();
        painter.drawPath(shield);
        painter.drawPolyline(QPolygonF({QPointF(8.5, 12), QPointF(11, 14.5), QPointF(15.5, 9.5)}));
    } else if (name == QLatin1String("savings")) {
        painter.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        painter.drawEllipse(QPointF(12, 12), 4.5, 4.5);
    } else if (name == QLatin1String("howToReg")) {
        // The figure stands at 9.5 as for "personAdd", with a tick in the freed space.
        sharedLineIconPerson(painter, 9.5, 1);
        painter.drawPolyline(QPolygonF({QPointF(14.5, 12.5), QPointF(17, 15), QPointF(21, 10)}));
    } else if (name == QLatin1String("warning")) {
        painter.drawPolygon(QPolygonF({QPointF(12, 3.5), QPointF(21, 19.5), QPointF(3, 19.5)}));
        painter.drawLine(QPointF(12, 9.5), QPointF(12, 14));
        painter.drawPoint(QPointF(12, 16.8));
    } else if (name == QLatin1String("login")) {
        // The doorway is on the right and the arrow points into it; "logout" has it on the left
        // with the arrow leaving. Both arrows point right, so the side of the doorway tells them
        // apart.
        painter.drawPolyline(QPolygonF({QPointF(13.5, 4), QPointF(19.5, 4), QPointF(19.5, 20), QPointF(13.5, 20)}));
        painter.drawLine(QPointF(3.5, 12), QPointF(14.5, 12));
        painter.drawPolyline(QPolygonF({QPointF(10.5, 8), QPointF(14.5, 12), QPointF(10.5, 16)}));
    } else if (name == QLatin1String("filterOff")) {
        painter.drawPolygon(QPolygonF({QPointF(4, 5), QPointF(20, 5), QPointF(14, 12), QPointF(14, 19), QPointF(10, 17),
                                       QPointF(10, 12)}));
        painter.drawLine(QPointF(3, 3), QPointF(21, 21));
    } else if (name == QLatin1String("wallet")) {
        painter.drawRoundedRect(QRectF(3, 6.5, 18, 13), 2.5, 2.5);
        painter.drawRoundedRect(QRectF(14, 10.5, 7, 5), 1.5, 1.5);
        painter.drawLine(QPointF(5, 6.5), QPointF(16, 3.5));
    } else if (name == QLatin1String("trendingDown")) {
        painter.drawPolyline(QPolygonF({QPointF(3, 7), QPointF(9.5, 13.5), QPointF(13.5, 9.5), QPointF(21, 17)}));
        painter.drawPolyline(QPolygonF({QPointF(15.5, 17), QPointF(21, 17), QPointF(21, 11.5)}));
    } else if (name == QLatin1String("lockClock")) {
        // A smaller lock than that of "lock", moved up and left to leave the lower right to the
        // clock.
        painter.drawRoundedRect(QRectF(4, 10, 11, 9), 1.5, 1.5);
        painter.drawArc(QRectF(6, 5, 7, 9), 0, 180 * 16);
        painter.drawEllipse(QPointF(17.5, 16.5), 4, 4);
        painter.drawPolyline(QPolygonF({QPointF(17.5, 14.5), QPointF(17.5, 16.5), QPointF(19, 17.5)}));
    } else if (name == QLatin1String("copy")) {
        painter.drawRoundedRect(QRectF(8.5, 8.5, 11.5, 12.5), 2, 2);
        // The sheet behind is drawn as far as it would be seen past the front one, whose corner is
        // at (8.5, 8.5); a full rectangle would show through it.
        painter.drawPolyline(QPolygonF({QPointF(15.5, 5.5), QPointF(15.5, 4), QPointF(4, 4), QPointF(4, 16.5), QPointF(5.5, 16.5)}));
    } else if (name == QLatin1String("link")) {
        painter.drawRoundedRect(QRectF(2.5, 8.5, 10, 7), 3.5, 3.5);
        painter.drawRoundedRect(QRectF(11.5, 8.5, 10, 7), 3.5, 3.5);
    } else if (name == QLatin1String("receipt")) {
        // The lower edge swings between 21 and 19.5 like torn paper, while the other three sides
        // are straight.
        painter.drawPolygon(QPolygonF({QPointF(5, 3), QPointF(19, 3), QPointF(19, 21), QPointF(16.5, 19.5), QPointF(14, 21),
                                       QPointF(12, 19.5), QPointF(10, 21), QPointF(7.5, 19.5), QPointF(5, 21)}));
        for (const double y : {8.0, 12.0, 16.0}) painter.drawLine(QPointF(8.5, y), QPointF(15.5, y));
    } else if (name == QLatin1String("logout")) {
        painter.drawPolyline(QPolygonF({QPointF(10.5, 4), QPointF(4.5, 4), QPointF(4.5, 20), QPointF(10.5, 20)}));
        painter.drawLine(QPointF(9.5, 12), QPointF(20.5, 12));
        painter.drawPolyline(QPolygonF({QPointF(16.5, 8), QPointF(20.5, 12), QPointF(16.5, 16)}));
    } else if (name == QLatin1String("notifications")) {
        QPainterPath bell;
        bell.moveTo(5, 17);
        bell.lineTo(6.5, 15);
        bell.lineTo(6.5, 10.5);
        bell.cubicTo(6.5, 7, 9, 4.5, 12, 4.5);
        bell.cubicTo(15, 4.5, 17.5, 7, 17.5, 10.5);
        bell.lineTo(17.5, 15);
        bell.lineTo(19, 17);
        bell.closeSubpath();
        painter.drawPath(bell);
        // The lower half of an ellipse, 180 to 360 degrees, hangs under the rim as the clapper.
        // This bell is separate from "bell" and "bellActive", which come from
        // sharedLineIconNotices().
        painter.drawArc(QRectF(10, 17.5, 4, 3.5), 180 * 16, 180 * 16);
    } else if (name == QLatin1String("dashboard")) {
        // The columns mirror each other in height, 9 over 5 and 5 over 9, with gaps of 3, so both
        // end at 20.5.
        painter.drawRoundedRect(QRectF(3.5, 3.5, 7, 9), 1.5, 1.5);
        painter.drawRoundedRect(QRectF(13.5, 3.5, 7, 5), 1.5, 1.5);
        painter.drawRoundedRect(QRectF(3.5, 15.5, 7, 5), 1.5, 1.5);
        painter.drawRoundedRect(QRectF(13.5, 11.5, 7, 9), 1.5, 1.5);
    } else {
        return false;
    }
    return true;
}

// Entry point for all names. `filled` has an effect on "home", "archive", "delete", "autoDelete"
// and "star"; other names ignore it, and the solid heart has a name of its own.
void sharedLineIconDraw(QPainter &painter, const QString &name, const QColor &color, bool filled) {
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
    } else if (name == QLatin1String("moreVertical")) {
        for (const double y : {5.5, 12.0, 18.5}) painter.drawEllipse(QPointF(12, y), 1.2, 1.2);
    } else if (name == QLatin1String("backup") || name == QLatin1String("cloudOff")) {
        // The cloud is common to both; an arrow makes it a backup, a slash makes it offline.
        painter.drawPath(sharedLineIconCloud());
        if (name == QLatin1String("backup")) {
            // An arrow going up into the cloud.
            painter.drawLine(QPointF(12, 17), QPointF(12, 11.5));
            painter.drawPolyline(QPolygonF({QPointF(9.5, 14), QPointF(12, 11.5), QPointF(14.5, 14)}));
        } else {
            painter.drawLine(QPointF(3, 3), QPointF(21, 21));
        }
    } else if (name == QLatin1String("restorePage")) {
        // A page with a turning arrow on it.
        painter.drawPath(sharedLineIconSheet());
        // Runs from the top counter-clockwise through 270 degrees to three o'clock. The arrowhead
        // sits at the starting end, which makes the turn read as going back.
        painter.drawArc(QRectF(8.5, 10, 7.5, 7.5), 90 * 16, 270 * 16);
        painter.drawPolyline(QPolygonF({QPointF(10.5, 8.8), QPointF(12.3, 10), QPointF(11, 11.7)}));
    } else if (name == QLatin1String("deleteForever")) {
        // The bin of "delete" with a cross in place of the two ribs, and with no solid form.
        sharedLineIconBinLid(painter);
        painter.drawPath(sharedLineIconBin());
        painter.drawLine(QPointF(9.5, 11), QPointF(14.5, 16.5));
        painter.drawLine(QPointF(14.5, 11), QPointF(9.5, 16.5));
    } else if (name == QLatin1String("folder")) {
        painter.drawPath(sharedLineIconFolder());
    } else if (name == QLatin1String("upload")) {
        painter.drawLine(QPointF(12, 15.5), QPointF(12, 4));
        painter.drawPolyline(QPolygonF({QPointF(7, 9), QPointF(12, 4), QPointF(17, 9)}));
        painter.drawPolyline(QPolygonF({QPointF(4.5, 15), QPointF(4.5, 19.5), QPointF(19.5, 19.5), QPointF(19.5, 15)}));
    } else if (name == QLatin1String("star") && filled) {
        // Just the brush differs for a solid star: the shape comes from the "star" branch of
        // sharedLineIconMore(), which a hollow star reaches through the last branch below.
        painter.setBrush(color);
        sharedLineIconMore(painter, name, color);
    } else if (!sharedLineIconShelf(painter, name, color, filled) && !sharedLineIconCredits(painter, name) &&
               !sharedLineIconNotices(painter, name) && !sharedLineIconCanvas(painter, name, color) &&
               !sharedLineIconReading(painter, name)) {
        // The condition above does the drawing: its helpers paint when they know the name, and &&
        // stops at the first that returns true. This line runs when all five have returned false.
        sharedLineIconMore(painter, name, color);
    }
}

} // namespace

// Notice glyphs get a line width of 1.8 and the others 2. The lambda holds its arguments by
// reference, so it may be used just during this call and must not be stored.
QIcon sharedLineIcon(const QString &name, const QColor &color, int size, bool filled) {
    return sharedPaintedLineIcon(color, size, sharedLineIconIsNotice(name) ? 1.8 : 2,
                                 [&](QPainter &painter) { sharedLineIconDraw(painter, name, color, filled); });
}

// `color` is a function and not a colour, so the redraw on a theme change asks for the value then
// in force; it must not be empty. Binding a button a second time does not end the first binding:
// both redraw on a change, and the later one, connected last, has the final word.
void sharedBindLineIcon(QAbstractButton *button, const QString &name, std::function<QColor()> color, int size,
                        bool filled) {
    const auto draw = [button, name, color, size, filled] { button->setIcon(sharedLineIcon(name, color(), size, filled)); };
    // The signal comes with the next change of theme, so the first icon has to be set here.
    draw();
    // With the button as context Qt drops the connection when the button is destroyed, so the
    // captured pointer is not used after that.
    QObject::connect(ThemeService::instance(), &ThemeService::changed, button, draw);
}

void sharedBindLineIcon(QLabel *label, const QString &name, std::function<QColor()> color, int size, bool filled) {
    const auto draw = [label, name, color, size, filled] {
        // A label shows a pixmap and not an icon, so one is taken at the asked size; the rest
        // works as for buttons, with the label as the context that ends the connection.
        label->setPixmap(sharedLineIcon(name, color(), size, filled).pixmap(size, size));
    };
    draw();
    QObject::connect(ThemeService::instance(), &ThemeService::changed, label, draw);
}

// Unlike the bound icons, this takes a fixed colour and does not follow a change of theme. Another
// call adds another glyph and leaves the first in place.
void sharedAddSearchGlyph(QLineEdit *field, const QColor &color, int size, const QString &accessibleName) {
    // QLineEdit makes the tool button for an action itself and does not return it. Comparing the
    // children before and after finds the new one.
    const QList<QToolButton *> before = field->findChildren<QToolButton *>();
    field->addAction(sharedLineIcon(QStringLiteral("search"), color, size), QLineEdit::LeadingPosition);
    for (QToolButton *glyph : field->findChildren<QToolButton *>()) {
        // Names the new button alone, so that buttons already in the field keep the names they
        // had.
        if (!before.contains(glyph)) glyph->setAccessibleName(accessibleName);
    }
}

} // namespace inkvale

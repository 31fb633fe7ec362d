/*
 * Draws glyphs by name with the caller's painter, in strokes on a 24 by 24 grid. The three drawing
 * functions return false for a name they do not know, before touching the painter, so a caller can
 * try them in turn. Pen and scale are expected to be set already; the outline glyphs are the
 * exception, setting their own pen and scale and restoring the painter afterwards.
 * sharedLineIconIsNotice() draws nothing and tells which names take the finer pen.
 */
#include "shared/presentation/shared_line_icon_parts.h"

#include <QFont>
#include <QPainterPath>

#include <cmath>

namespace inkvale {

namespace {

// The body is one closed outline flaring to a rim from 4.5 to 19.5; the stem and the clapper are
// separate strokes. "bell" and "bellActive" both use it, so a change shows in both.
void noticeIconBell(QPainter &painter) {
    QPainterPath bell;
    bell.moveTo(6, 16.5);
    bell.lineTo(6, 11);
    bell.cubicTo(6, 7.5, 8.5, 5, 12, 5);
    bell.cubicTo(15.5, 5, 18, 7.5, 18, 11);
    bell.lineTo(18, 16.5);
    bell.lineTo(19.5, 18);
    bell.lineTo(4.5, 18);
    bell.closeSubpath();
    painter.drawPath(bell);
    painter.drawLine(QPointF(12, 3.2), QPointF(12, 5));
    QPainterPath clapper;
    clapper.moveTo(10, 20.5);
    clapper.cubicTo(10.5, 21.5, 13.5, 21.5, 14, 20.5);
    painter.drawPath(clapper);
}

void noticeIconEnvelope(QPainter &painter) {
    painter.drawRoundedRect(QRectF(3.5, 5.5, 17, 13), 2, 2);
    painter.drawPolyline(QPolygonF({QPointF(4, 6.5), QPointF(12, 12.5), QPointF(20, 6.5)}));
}

} // namespace

bool sharedLineIconNotices(QPainter &painter, const QString &name) {
    if (name == QLatin1String("bell")) {
        noticeIconBell(painter);
    } else if (name == QLatin1String("bellActive")) {
        noticeIconBell(painter);
        // drawArc takes sixteenths of a degree, counted counter-clockwise from three o'clock. This
        // arc runs from 110 to 180 degrees, the upper left of its ellipse; the next runs from 0 to
        // 70 in a box mirrored about x = 12.
        painter.drawArc(QRectF(1.5, 3, 5, 8), 110 * 16, 70 * 16);
        painter.drawArc(QRectF(17.5, 3, 5, 8), 0, 70 * 16);
    } else if (name == QLatin1String("phone")) {
        painter.drawRoundedRect(QRectF(7, 2.5, 10, 19), 2, 2);
        painter.drawLine(QPointF(10.5, 18.5), QPointF(13.5, 18.5));
    } else if (name == QLatin1String("refresh")) {
        // From 40 degrees round to 320, which leaves a gap of 80 degrees on the right. The
        // arrowhead's corner sits by the upper end of the gap.
        painter.drawArc(QRectF(4.5, 4.5, 15, 15), 40 * 16, 280 * 16);
        painter.drawPolyline(QPolygonF({QPointF(18.5, 3.5), QPointF(18.5, 8), QPointF(14, 8)}));
    } else if (name == QLatin1String("assignment")) {
        painter.drawRoundedRect(QRectF(5, 4.5, 14, 16), 1.5, 1.5);
        painter.drawRoundedRect(QRectF(9, 2.8, 6, 3.4), 1, 1);
        // The last row is shorter, ending at 12.5 and not 15.5. Comparing doubles with == holds
        // here because y is taken from the very same literal.
        for (const double y : {10.0, 13.5, 17.0}) painter.drawLine(QPointF(8.5, y), QPointF(y == 17.0 ? 12.5 : 15.5, y));
    } else if (name == QLatin1String("group")) {
        painter.drawEllipse(QPointF(9, 8.5), 3, 3);
        painter.drawEllipse(QPointF(16.5, 9), 2.3, 2.3);
        QPainterPath front;
        front.moveTo(3, 19);
        front.cubicTo(3, 14, 15, 14, 15, 19);
        painter.drawPath(front);
        QPainterPath back;
        back.moveTo(16, 14.2);
        back.cubicTo(19, 14.2, 21, 15.5, 21, 19);
        painter.drawPath(back);
    } else if (name == QLatin1String("storefront")) {
        painter.drawPolyline(QPolygonF({QPointF(4, 9), QPointF(5.5, 4.5), QPointF(18.5, 4.5), QPointF(20, 9)}));
        QPainterPath awning;
        awning.moveTo(4, 9);
        // Four scallops, each 4 wide, continue one path: i = 0 ends at x = 8 and i = 3 at x = 20,
        // right under the ends of the roof line.
        for (int i = 0; i < 4; ++i) awning.quadTo(6 + i * 4, 12.5, 8 + i * 4, 9);
        painter.drawPath(awning);
        painter.drawPolyline(QPolygonF({QPointF(5.5, 11.5), QPointF(5.5, 19.5), QPointF(18.5, 19.5), QPointF(18.5, 11.5)}));
        painter.drawRect(QRectF(10, 14.5, 4, 5));
    } else if (name == QLatin1String("piggyBank")) {
        painter.drawEllipse(QRectF(4, 7, 15, 11));
        painter.drawLine(QPointF(8, 17.2), QPointF(8, 20));
        painter.drawLine(QPointF(15, 17.2), QPointF(15, 20));
        painter.drawLine(QPointF(10, 6.2), QPointF(13.5, 6.2));
        painter.drawLine(QPointF(19, 11.5), QPointF(21, 11.5));
        // A point is as large as the pen, so the eye grows and shrinks with the line width.
        painter.drawPoint(QPointF(15.5, 10.5));
    } else if (name == QLatin1String("verifiedBadge")) {
        QPainterPath badge;
        const QPointF centre(12, 12);
        // Seventeen steps of 22.5 degrees: the last falls on the first again and closes the
        // outline. Sine for x and minus cosine for y start at the top and go clockwise, so i = 0
        // gives (12, 3) and i = 4 gives (21, 12); odd steps sit inward at radius 7.2.
        for (int i = 0; i <= 16; ++i) {
            const double angle = i * 3.14159265358979 / 8;
            const double radius = i % 2 ? 7.2 : 9;
            const QPointF point(centre.x() + radius * std::sin(angle), centre.y() - radius * std::cos(angle));
            if (i == 0) badge.moveTo(point); else badge.lineTo(point);
        }
        painter.drawPath(badge);
        painter.drawPolyline(QPolygonF({QPointF(8.5, 12), QPointF(11, 14.5), QPointF(15.5, 9.5)}));
    } else if (name == QLatin1String("currencyExchange")) {
        // Two arcs of 150 degrees, the second being the first turned by half a circle, with 30
        // degree gaps between them for the arrowheads.
        painter.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 150 * 16);
        painter.drawArc(QRectF(4, 4, 16, 16), 210 * 16, 150 * 16);
        painter.drawPolyline(QPolygonF({QPointF(20, 5.5), QPointF(19, 9), QPointF(15.5, 8)}));
        painter.drawPolyline(QPolygonF({QPointF(4, 18.5), QPointF(5, 15), QPointF(8.5, 16)}));
        painter.drawLine(QPointF(12, 8.5), QPointF(12, 15.5));
    } else if (name == QLatin1String("doneAll")) {
        painter.drawPolyline(QPolygonF({QPointF(2.5, 12.5), QPointF(7, 17), QPointF(15.5, 7.5)}));
        painter.drawPolyline(QPolygonF({QPointF(11, 16), QPointF(12, 17), QPointF(21, 7.5)}));
    } else if (name == QLatin1String("markRead")) {
        noticeIconEnvelope(painter);
        // The tick gets a 2 wide pen in the same colour, to stand out from the envelope. That pen
        // stays on the painter after the return, so the tick has to be the last stroke.
        painter.setPen(QPen(painter.pen().color(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(13.5, 17), QPointF(16, 19.5), QPointF(21.5, 14)}));
    } else if (name == QLatin1String("approve")) {
        painter.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        painter.drawPolyline(QPolygonF({QPointF(8, 12.2), QPointF(11, 15), QPointF(16.2, 9.3)}));
    } else if (name == QLatin1String("reject")) {
        painter.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        painter.drawLine(QPointF(9, 9), QPointF(15, 15));
        painter.drawLine(QPointF(15, 9), QPointF(9, 15));
    } else {
        return false;
    }
    return true;
}

namespace {

// The outline toolbar's glyphs, drawn on a 20 by 20 grid: stacked bars (an act), thin rows (a
// beat), a page with a plus (a chapter) and a numbered list.
bool sharedLineIconOutline(QPainter &painter, const QString &name, const QColor &color) {
    // Names are checked before save(), so a false return leaves the painter's state stack
    // balanced.
    if (name != QLatin1String("agenda") && name != QLatin1String("stream") && name != QLatin1String("postAdd") &&
        name != QLatin1String("numbered")) {
        return false;
    }
    painter.save();
    // Stretches the 20 unit grid by 1.2 to fill the 24 unit one. The pen scales too: 1.8 here
    // comes out as 2.16 on the larger grid.
    painter.scale(24.0 / 20.0, 24.0 / 20.0);
    painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    if (name == QLatin1String("agenda")) {
        painter.drawRoundedRect(QRectF(3, 3, 14, 6), 1.5, 1.5);
        painter.drawRoundedRect(QRectF(3, 11, 14, 6), 1.5, 1.5);
    } else if (name == QLatin1String("stream")) {
        for (qreal y : {4.0, 10.0, 16.0}) painter.drawLine(QPointF(3, y), QPointF(17, y));
    } else if (name == QLatin1String("postAdd")) {
        painter.drawRoundedRect(QRectF(3, 3, 12, 14), 1.5, 1.5);
        painter.drawLine(QPointF(6, 7), QPointF(12, 7));
        painter.drawLine(QPointF(6, 11), QPointF(10, 11));
        painter.drawLine(QPointF(17, 12), QPointF(17, 18));
        painter.drawLine(QPointF(14, 15), QPointF(20, 15));
    } else {
        for (qreal y : {5.0, 10.0, 15.0}) painter.drawLine(QPointF(8, y), QPointF(17, y));
        // Five pixels on this grid, 6 after scaling. The digit boxes are 6 high and centred on the
        // rows: the first spans 2 to 8, round the row at y = 5.
        QFont digits = painter.font();
        digits.setPixelSize(5);
        painter.setFont(digits);
        painter.setPen(color);
        painter.drawText(QRectF(1, 2, 5, 6), Qt::AlignCenter, QStringLiteral("1"));
        painter.drawText(QRectF(1, 7, 5, 6), Qt::AlignCenter, QStringLiteral("2"));
        painter.drawText(QRectF(1, 12, 5, 6), Qt::AlignCenter, QStringLiteral("3"));
    }
    // Brings back the scale, pen, brush and font, so none of them leaks into what the caller draws
    // next.
    painter.restore();
    return true;
}

} // namespace

bool sharedLineIconCanvas(QPainter &painter, const QString &name, const QColor &color) {
    if (sharedLineIconOutline(painter, name, color)) return true;
    if (name != QLatin1String("focusFrame")) return false;
    // Four corners round a dot.
    const qreal a = 3.6;
    // Mirrors the near edge: 3.6 and 20.4 add up to 24, which centres the frame on the dot at (12,
    // 12).
    const qreal b = 20.4;
    const qreal arm = 4.8;
    painter.drawPolyline(QPolygonF({QPointF(a, a + arm), QPointF(a, a), QPointF(a + arm, a)}));
    painter.drawPolyline(QPolygonF({QPointF(b - arm, a), QPointF(b, a), QPointF(b, a + arm)}));
    painter.drawPolyline(QPolygonF({QPointF(b, b - arm), QPointF(b, b), QPointF(b - arm, b)}));
    painter.drawPolyline(QPolygonF({QPointF(a + arm, b), QPointF(a, b), QPointF(a, b - arm)}));
    // Set after the corners are drawn and left on the painter; it fills the dot.
    painter.setBrush(color);
    painter.drawEllipse(QPointF(12, 12), 2.4, 2.4);
    return true;
}

bool sharedLineIconReading(QPainter &painter, const QString &name) {
    // Positions here are shares of the grid size, so the text rows run from 4.32 to 19.68, a full
    // width of 15.36.
    constexpr qreal s = 24;
    constexpr qreal left = s * 0.18;
    constexpr qreal right = s * 0.82;
    constexpr qreal full = right - left;
    // Rows of text: each row's width a share of the full one, placed left, centred or right.
    const auto rows = [&](const QList<qreal> &widths, int align, qreal top, qreal gap) {
        for (int i = 0; i < widths.size(); ++i) {
            const qreal width = full * widths.at(i);
            // For a share of 0.6 the row is 9.216 wide: it starts at 7.392 when centred, at 10.464
            // when set right and at 4.32 when set left.
            const qreal x = align == 1 ? left + (full - width) / 2 : align == 2 ? right - width : left;
            painter.drawLine(QPointF(x, top + i * gap), QPointF(x + width, top + i * gap));
        }
    };
    if (name == QLatin1String("alignLeft") || name == QLatin1String("alignCenter") ||
        name == QLatin1String("alignRight") || name == QLatin1String("alignJustify")) {
        // Justified rows are all full width; the others alternate long and short, as the alignment
        // shows in the short ones. The four rows start at y = 6.24 and step by 3.84 to 17.76,
        // evenly about the middle.
        const QList<qreal> widths =
            name == QLatin1String("alignJustify") ? QList<qreal>{1, 1, 1, 1} : QList<qreal>{1, 0.6, 1, 0.6};
        const int align = name == QLatin1String("alignCenter") ? 1 : name == QLatin1String("alignRight") ? 2 : 0;
        rows(widths, align, s * 0.26, s * 0.16);
    } else if (name == QLatin1String("densitySmall") || name == QLatin1String("densityMedium") ||
               name == QLatin1String("densityLarge")) {
        // Small, medium and large: the rows further apart, the large one with a row fewer.
        const qreal gap = name.endsWith(QLatin1String("Small")) ? 0.12 : name.endsWith(QLatin1String("Medium")) ? 0.18 : 0.24;
        const int count = name.endsWith(QLatin1String("Large")) ? 3 : 4;
        // The top is worked out from the gap so the stack stays centred: three rows 0.24 apart
        // start at 0.5 - 0.24 = 0.26 and end at 0.74; four rows 0.12 apart run from 0.32 to 0.68.
        rows(QList<qreal>(count, 1.0), 0, s * (0.5 - gap * (count - 1) / 2), s * gap);
    } else if (name == QLatin1String("lineHeight") || name == QLatin1String("paragraphSpacing")) {
        // A double arrow beside three rows, closer for line height than for paragraphs.
        painter.drawLine(QPointF(s * 0.25, s * 0.2), QPointF(s * 0.25, s * 0.8));
        painter.drawLine(QPointF(s * 0.15, s * 0.3), QPointF(s * 0.25, s * 0.2));
        painter.drawLine(QPointF(s * 0.35, s * 0.3), QPointF(s * 0.25, s * 0.2));
        painter.drawLine(QPointF(s * 0.15, s * 0.7), QPointF(s * 0.25, s * 0.8));
        painter.drawLine(QPointF(s * 0.35, s * 0.7), QPointF(s * 0.25, s * 0.8));
        const bool line = name == QLatin1String("lineHeight");
        const qreal gap = line ? 0.2 : 0.3;
        for (int i = 0; i < 3; ++i) {
            const qreal y = s * (0.3 + i * gap * (line ? 1.0 : 0.67));
            painter.drawLine(QPointF(s * 0.48, y), QPointF(s * 0.85, y));
        }
    } else if (name == QLatin1String("speaker")) {
        QPainterPath body;
        body.moveTo(s * 0.15, s * 0.4);
        body.lineTo(s * 0.3, s * 0.4);
        body.lineTo(s * 0.5, s * 0.22);
        body.lineTo(s * 0.5, s * 0.78);
        body.lineTo(s * 0.3, s * 0.6);
        body.lineTo(s * 0.15, s * 0.6);
        body.closeSubpath();
        painter.drawPath(body);
        // A negative start angle lies below three o'clock, so both waves span 50 degrees either
        // side of it and open towards the speaker.
        painter.drawArc(QRectF(s * 0.45, s * 0.32, s * 0.22, s * 0.36), -50 * 16, 100 * 16);
        painter.drawArc(QRectF(s * 0.45, s * 0.2, s * 0.38, s * 0.6), -50 * 16, 100 * 16);
    } else if (name == QLatin1String("minus") || name == QLatin1String("plus")) {
        painter.drawLine(QPointF(s * 0.25, s * 0.5), QPointF(s * 0.75, s * 0.5));
        // "plus" is the "minus" stroke with an upright added, so the two line up when shown side
        // by side.
        if (name == QLatin1String("plus")) painter.drawLine(QPointF(s * 0.5, s * 0.25), QPointF(s * 0.5, s * 0.75));
    } else {
        return false;
    }
    return true;
}

bool sharedLineIconIsNotice(const QString &name) {
    // Repeats the names handled by sharedLineIconNotices() and has to be kept in step with it: a
    // glyph added there but not here would still be drawn, but with the wider pen. Built once, on
    // the first call.
    static const QStringList names = {
        QStringLiteral("bell"),      QStringLiteral("bellActive"), QStringLiteral("phone"),
        QStringLiteral("refresh"),   QStringLiteral("assignment"), QStringLiteral("group"),
        QStringLiteral("storefront"), QStringLiteral("piggyBank"), QStringLiteral("verifiedBadge"),
        QStringLiteral("currencyExchange"), QStringLiteral("doneAll"), QStringLiteral("markRead"),
        QStringLiteral("approve"),   QStringLiteral("reject")};
    return names.contains(name);
}

} // namespace inkvale

/*
 * Draws a fixed set of glyphs as vector shapes and passes every other name on to sharedLineIcon().
 * libraryIcon() prepares the pixmap, scale and pen, then libraryDrawGlyph() picks the shapes by
 * name, so coordinates stay in grid units at any icon size. The colour is baked into the pixmap,
 * which is why libraryBindIcon() draws anew after a theme change. A new glyph needs both a branch
 * in libraryDrawGlyph() and an entry in the name list of libraryIcon().
 */
#include "features/library/presentation/library_icons.h"

#include "app/theme_service.h"
#include "shared/presentation/shared_line_icons.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace inkvale {

namespace {

// The doorway, from 9.5 to 14.5, is a notch in the single outline, so it stays open when the house
// is filled.
QPainterPath libraryHouse() {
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

// The body narrows from 12 units at the top to 9.6 at the bottom, and starts half a unit below the
// lid line at 7.
QPainterPath libraryBin() {
    QPainterPath bin;
    bin.moveTo(6, 7.5);
    bin.lineTo(7.2, 20);
    bin.lineTo(16.8, 20);
    bin.lineTo(18, 7.5);
    bin.closeSubpath();
    return bin;
}

void libraryDrawBinLid(QPainter &painter) {
    painter.drawLine(QPointF(4, 7), QPointF(20, 7));
    // A polyline is neither closed nor filled, so the handle stays an open bracket even under a
    // solid brush.
    painter.drawPolyline(QPolygonF({QPointF(9.5, 7), QPointF(9.5, 4), QPointF(14.5, 4), QPointF(14.5, 7)}));
}

// Expects the caller's pen and a painter without a brush, so shapes come out as outlines unless a
// branch sets one. An unknown name draws nothing.
void libraryDrawGlyph(QPainter &painter, const QString &name, const QColor &color, bool filled) {
    if (name == QLatin1String("home")) {
        if (filled) painter.setBrush(color);
        painter.drawPath(libraryHouse());
    } else if (name == QLatin1String("archive")) {
        if (filled) painter.setBrush(color);
        painter.drawRoundedRect(QRectF(3.5, 4, 17, 4.5), 1, 1);
        QPainterPath box;
        box.moveTo(5, 8.5);
        box.lineTo(5, 20);
        box.lineTo(19, 20);
        box.lineTo(19, 8.5);
        // The outline form leaves the top open, because the lid's lower edge already runs there: 4
        // + 4.5 = 8.5.
        if (filled) box.closeSubpath();
        painter.drawPath(box);
        // The handle slot: a line, or a gap cut out of the solid box.
        if (filled) painter.setCompositionMode(QPainter::CompositionMode_Clear);
        // In Clear mode the stroke makes pixels transparent whatever the pen's colour, which needs
        // a target with an alpha channel. The mode is set back afterwards so that later drawing
        // paints again.
        painter.drawLine(QPointF(10, 12.5), QPointF(14, 12.5));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else if (name == QLatin1String("delete") || name == QLatin1String("autoDelete")) {
        if (name == QLatin1String("autoDelete")) {
            painter.save();
            // Shrinks the bin towards the upper left, its lid now running from 3.2 to 16, to make
            // room for the clock. The clock is drawn after restore(), at full scale.
            painter.scale(0.8, 0.8);
        }
        libraryDrawBinLid(painter);
        if (filled) painter.setBrush(color);
        painter.drawPath(libraryBin());
        if (!filled) {
            painter.drawLine(QPointF(10, 11), QPointF(10, 16.5));
            painter.drawLine(QPointF(14, 11), QPointF(14, 16.5));
        }
        if (name == QLatin1String("autoDelete")) {
            painter.restore();
            // A small clock at the lower right: kept for a time, then gone.
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QPointF(17.5, 17.5), 4.5, 4.5);
            painter.drawPolyline(QPolygonF({QPointF(17.5, 15.2), QPointF(17.5, 17.7), QPointF(19.2, 18.7)}));
        }
    } else if (name == QLatin1String("settings")) {
        QPainterPath gear;
        const int teeth = 8;
        // Sixteen steps of 22.5 degrees alternate between radius 9 (tooth) and 7 (gap). Each step
        // adds two points, 0.18 radians (about 10 degrees) to either side of its angle, which
        // gives flat teeth with steep flanks.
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
        // The dots are solid whether or not filled is asked for. With half the pen's width added,
        // each has a radius of 1.2 + 0.9 = 2.1 units.
        painter.setBrush(color);
        for (const double x : {6.0, 12.0, 18.0}) painter.drawEllipse(QPointF(x, 12), 1.2, 1.2);
    } else if (name == QLatin1String("addCircle")) {
        painter.drawEllipse(QPointF(12, 12), 9, 9);
        painter.drawLine(QPointF(12, 8), QPointF(12, 16));
        painter.drawLine(QPointF(8, 12), QPointF(16, 12));
    } else if (name == QLatin1String("folderOff")) {
        QPainterPath folder;
        folder.moveTo(3.5, 18.5);
        folder.lineTo(3.5, 6.5);
        folder.lineTo(9, 6.5);
        folder.lineTo(11, 8.5);
        folder.lineTo(20.5, 8.5);
        folder.lineTo(20.5, 18.5);
        folder.closeSubpath();
        painter.drawPath(folder);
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
    }
}

} // namespace

QIcon libraryIcon(const QString &name, const QColor &color, int size, bool filled) {
    static const QStringList own = {QStringLiteral("home"),     QStringLiteral("archive"),   QStringLiteral("delete"),
                                    QStringLiteral("settings"), QStringLiteral("moreHoriz"), QStringLiteral("addCircle"),
                                    QStringLiteral("folderOff"), QStringLiteral("autoDelete"), QStringLiteral("sweep")};
    // The list decides who draws: a name missing from it never reaches libraryDrawGlyph(). The
    // filled flag has no effect on shared icons.
    if (!own.contains(name)) return sharedLineIcon(name, color, size);
    // Twice the pixels at a device pixel ratio of 2: size 24 gives 48 by 48 pixels that still
    // measure 24 in painter units. The scale below is therefore size / 24, without the factor 2.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    // A new pixmap's content is undefined until filled, and the transparent fill also provides the
    // alpha channel that the archive glyph's cut-out relies on.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 24.0, size / 24.0);
    // The width is in grid units and scales with the glyph: 1.8 at size 24, 0.9 at size 12.
    QPen pen(color, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    libraryDrawGlyph(painter, name, color, filled);
    // The painter has to let go of the pixmap before the icon is made from it.
    painter.end();
    return QIcon(pixmap);
}

// The colour function is kept and called at every draw, so whatever it captures must live as long
// as the button. The button is also the connection's context, so the redraw ends with it. Binding
// one button twice keeps both connections, and the later one draws last.
void libraryBindIcon(QAbstractButton *button, const QString &name, std::function<QColor()> color, int size,
                     bool filled) {
    const auto draw = [button, name, color, size, filled] { button->setIcon(libraryIcon(name, color(), size, filled)); };
    draw();
    QObject::connect(ThemeService::instance(), &ThemeService::changed, button, draw);
}

void libraryBindIcon(QLabel *label, const QString &name, std::function<QColor()> color, int size, bool filled) {
    const auto draw = [label, name, color, size, filled] {
        // A label shows a pixmap rather than an icon, so one is taken out at the logical size.
        label->setPixmap(libraryIcon(name, color(), size, filled).pixmap(size, size));
    };
    draw();
    QObject::connect(ThemeService::instance(), &ThemeService::changed, label, draw);
}

} // namespace inkvale

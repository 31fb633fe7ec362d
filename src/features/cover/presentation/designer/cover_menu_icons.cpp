/*
 * Turns an icon name into a painted QIcon, and keeps a button's icon in step with the theme. A
 * chain of name tests picks a paint routine, which runs on the painter handed over by the shared
 * icon helper. The shapes are laid out on a 24 by 24 grid with its centre at (12, 12), and the
 * small helpers for letters, polygons and text lines use the same grid. A name that matches no
 * test falls through to the shared icon set, so a misspelt name is not caught here.
 */
#include "features/cover/presentation/designer/cover_menu_icons.h"

#include "app/theme_service.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_painted_line_icon.h"

#include <QAbstractButton>
#include <QFont>
#include <QPainterPath>
#include <QPointer>

#include <cmath>
#include <numbers>

namespace inkvale {

namespace {

// The pixel size counts in the painter's own units, so the letter grows with the 24-unit grid and
// not with the screen's point size. The pen is set here because text takes its colour from the
// pen.
void drawMenuIconLetter(QPainter &painter, const QColor &color, const QString &letter, bool bold, bool italic) {
    QFont font(QStringLiteral("sans-serif"));
    font.setPixelSize(17);
    font.setBold(bold);
    font.setItalic(italic);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, letter);
}

// With a positive innerRadius the outline alternates between two radii and becomes a star; with 0
// it is a regular polygon. Five corners and an inner radius give 10 points, 36 degrees apart, the
// odd ones on the inner circle.
QPainterPath menuIconPolygon(int corners, double radius, double innerRadius, QPointF centre) {
    QPainterPath path;
    const int points = innerRadius > 0 ? corners * 2 : corners;
    for (int i = 0; i < points; ++i) {
        const double r = (innerRadius > 0 && i % 2 == 1) ? innerRadius : radius;
        // Starting at minus a quarter turn puts the first corner straight above the centre, since
        // y grows downwards: radius 5 around (12, 8) starts at (12, 3).
        const double angle = -std::numbers::pi / 2 + i * 2 * std::numbers::pi / points;
        const QPointF point(centre.x() + r * std::cos(angle), centre.y() + r * std::sin(angle));
        if (i == 0) {
            path.moveTo(point);
        } else {
            path.lineTo(point);
        }
    }
    // The loop stops at the last corner, so the edge back to the first one comes from closing the
    // path.
    path.closeSubpath();
    return path;
}

void menuIconAlignLines(QPainter &painter, Qt::Alignment alignment) {
    const double widths[] = {16, 11, 16, 11};
    for (int i = 0; i < 4; ++i) {
        const double w = widths[i];
        // Left is the default; centre and right move each line within the span from 4 to 20. The
        // 11-wide lines start at 4, 6.5 or 9, while the 16-wide ones start at 4 in all three
        // cases.
        double x = 4;
        if (alignment == Qt::AlignHCenter) x = 12 - w / 2;
        if (alignment == Qt::AlignRight) x = 20 - w;
        painter.drawLine(QPointF(x, 6 + i * 4), QPointF(x + w, 6 + i * 4));
    }
}

} // namespace

QIcon coverMenuIcon(const QString &name, const QColor &color, int size) {
    // Captures by reference, which holds because each use returns before this function ends. The
    // paint lambdas take their own copy of the colour where they need it for a fill or a letter.
    const auto draw = [&](auto &&paint) { return sharedPaintedLineIcon(color, size, 1.8, paint); };
    if (name == QLatin1String("droplet")) {
        return draw([](QPainter &p) {
            QPainterPath drop;
            drop.moveTo(12, 3.5);
            drop.cubicTo(15, 8, 18.5, 11, 18.5, 14.5);
            drop.cubicTo(18.5, 18.2, 15.5, 20.5, 12, 20.5);
            drop.cubicTo(8.5, 20.5, 5.5, 18.2, 5.5, 14.5);
            drop.cubicTo(5.5, 11, 9, 8, 12, 3.5);
            p.drawPath(drop);
        });
    }
    if (name == QLatin1String("gradient")) {
        return draw([color](QPainter &p) {
            p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
            QLinearGradient fill(QPointF(4, 4), QPointF(20, 20));
            fill.setColorAt(0, color);
            // The far end keeps the same red, green and blue and loses only its alpha, so the fade
            // does not drift towards another hue on the way.
            QColor clear = color;
            clear.setAlphaF(0);
            fill.setColorAt(1, clear);
            // The fill sits one unit inside the frame on each side, which leaves the rounded
            // outline visible.
            p.fillRect(QRectF(5, 5, 14, 14), fill);
        });
    }
    if (name == QLatin1String("textSize")) {
        return draw([](QPainter &p) {
            p.drawLine(QPointF(3, 6), QPointF(13, 6));
            p.drawLine(QPointF(8, 6), QPointF(8, 19));
            p.drawLine(QPointF(13, 11), QPointF(21, 11));
            p.drawLine(QPointF(17, 11), QPointF(17, 19));
        });
    }
    if (name == QLatin1String("visibilityOff")) {
        return draw([](QPainter &p) {
            QPainterPath eye;
            eye.moveTo(2.5, 12);
            eye.cubicTo(6, 5.5, 18, 5.5, 21.5, 12);
            eye.cubicTo(18, 18.5, 6, 18.5, 2.5, 12);
            p.drawPath(eye);
            p.drawEllipse(QPointF(12, 12), 3, 3);
            p.drawLine(QPointF(4, 4), QPointF(20, 20));
        });
    }
    if (name == QLatin1String("subtitles")) {
        return draw([](QPainter &p) {
            p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
            p.drawLine(QPointF(6.5, 12.5), QPointF(10, 12.5));
            p.drawLine(QPointF(12.5, 12.5), QPointF(17.5, 12.5));
            p.drawLine(QPointF(6.5, 15.5), QPointF(13.5, 15.5));
            p.drawLine(QPointF(15.5, 15.5), QPointF(17.5, 15.5));
        });
    }
    if (name == QLatin1String("category")) {
        return draw([](QPainter &p) {
            p.drawPath(menuIconPolygon(3, 5, 0, QPointF(12, 8)));
            p.drawEllipse(QPointF(7, 17), 3.2, 3.2);
            p.drawRect(QRectF(14, 14, 6, 6));
        });
    }
    if (name == QLatin1String("arrowUp") || name == QLatin1String("arrowDown")) {
        const bool up = name == QLatin1String("arrowUp");
        return draw([up](QPainter &p) {
            // One drawing serves both arrows. The translate and the negative scale together map y
            // to 24 - y, so the tip at 4.5 lands on 19.5 for the downward arrow.
            if (!up) {
                p.translate(0, 24);
                p.scale(1, -1);
            }
            p.drawLine(QPointF(12, 19.5), QPointF(12, 4.5));
            p.drawLine(QPointF(6, 10.5), QPointF(12, 4.5));
            p.drawLine(QPointF(18, 10.5), QPointF(12, 4.5));
        });
    }
    if (name == QLatin1String("alignLeft")) return draw([](QPainter &p) { menuIconAlignLines(p, Qt::AlignLeft); });
    if (name == QLatin1String("alignCenter")) return draw([](QPainter &p) { menuIconAlignLines(p, Qt::AlignHCenter); });
    if (name == QLatin1String("alignRight")) return draw([](QPainter &p) { menuIconAlignLines(p, Qt::AlignRight); });
    if (name == QLatin1String("bold")) {
        return draw([color](QPainter &p) { drawMenuIconLetter(p, color, QStringLiteral("B"), true, false); });
    }
    if (name == QLatin1String("italic")) {
        return draw([color](QPainter &p) { drawMenuIconLetter(p, color, QStringLiteral("I"), false, true); });
    }
    if (name == QLatin1String("upper")) {
        return draw([color](QPainter &p) { drawMenuIconLetter(p, color, QStringLiteral("AA"), false, false); });
    }
    if (name == QLatin1String("shapeCircle")) return draw([](QPainter &p) { p.drawEllipse(QPointF(12, 12), 8, 8); });
    if (name == QLatin1String("shapeRect")) return draw([](QPainter &p) { p.drawRect(QRectF(4.5, 5.5, 15, 13)); });
    if (name == QLatin1String("shapeEllipse")) {
        return draw([color](QPainter &p) {
            // The brush is what sets this icon apart from "shapeCircle", which has the same centre
            // and radii but draws only the outline.
            p.setBrush(color);
            p.drawEllipse(QPointF(12, 12), 8, 8);
        });
    }
    if (name == QLatin1String("shapeRing") || name == QLatin1String("shapeArc")) {
        // Both names share the outer circle; "shapeArc" adds a filled dot in the middle.
        const bool dot = name == QLatin1String("shapeArc");
        return draw([dot, color](QPainter &p) {
            p.drawEllipse(QPointF(12, 12), 8, 8);
            if (!dot) return;
            p.setBrush(color);
            p.drawEllipse(QPointF(12, 12), 3.5, 3.5);
        });
    }
    if (name == QLatin1String("shapeWedge")) {
        return draw([](QPainter &p) {
            p.drawEllipse(QPointF(12, 12), 8, 8);
            p.drawLine(QPointF(12, 12), QPointF(12, 4));
            p.drawLine(QPointF(12, 12), QPointF(20, 12));
        });
    }
    if (name == QLatin1String("shapeStars")) {
        return draw([](QPainter &p) {
            // The large star has 5 points and the small one 4, each with its own inner radius, and
            // their centres are set apart so that both fit the grid.
            p.drawPath(menuIconPolygon(5, 6.5, 2.8, QPointF(10, 13)));
            p.drawPath(menuIconPolygon(4, 3.5, 1.3, QPointF(18.5, 6)));
        });
    }
    if (name == QLatin1String("shapeLine")) return draw([](QPainter &p) { p.drawLine(QPointF(4, 12), QPointF(20, 12)); });
    if (name == QLatin1String("shapeHexagon")) {
        return draw([](QPainter &p) { p.drawPath(menuIconPolygon(6, 8.5, 0, QPointF(12, 12))); });
    }
    return sharedLineIcon(name, color, size);
}

void coverBindMenuIcon(QAbstractButton *button, const QString &name, std::function<QColor()> color, int size) {
    // The lambda holds copies because it outlives this call. The colour is kept as a function and
    // called on each run, so a theme change yields the new scheme's colour; it must not be empty.
    const auto apply = [button, name, color, size] {
        button->setIcon(coverMenuIcon(name, color(), size));
        button->setIconSize(QSize(size, size));
    };
    apply();
    // With the button as the context object, Qt drops the connection when the button is destroyed,
    // so the raw pointer is not used after that.
    QObject::connect(ThemeService::instance(), &ThemeService::changed, button, apply);
}

} // namespace inkvale

/*
 * Reads a layer's JSON style into a plain value and paints that value into a box. fromStyle
 * derives each measure from one outer radius R, so a style without numbers still gives a complete
 * shape. paint follows the box it is handed, not `size`, while corner radius, line width and
 * letter size are used as computed and do not scale with the box. Star, polygon, arc and wedge are
 * built from points or arcs around the box centre, on the largest circle that fits.
 */
#include "features/cover/presentation/cover_shape_layer.h"

#include "features/cover/domain/cover_json_coercion.h"
#include "features/cover/presentation/cover_colors.h"
#include "shared/domain/text_rules.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace inkvale {

namespace {

// Screen y grows downwards, so growing angles turn clockwise and -90 is the top: radius 10 at -90
// gives (x, y - 10).
QPointF coverPolar(const QPointF &center, double radius, double degrees) {
    const double radians = degrees * std::numbers::pi / 180.0;
    return {center.x() + radius * std::cos(radians), center.y() + radius * std::sin(radians)};
}

// Radius of the largest circle that fits the box: 100 × 60 gives 30.
double coverRho(const QRectF &box) { return std::min(box.width(), box.height()) / 2.0; }

} // namespace

// With nothing given, R = 56, so W = 123.2, H = 67.2 and the rounded box gets a corner radius of
// 56 × 0.5 = 28.
CoverShapeLayer CoverShapeLayer::fromStyle(const Json &style) {
    const Json &extraValue = jsonMember(style, "extra");
    // Anything but an object is replaced by an empty one, so each lookup below falls back to its
    // default.
    const Json extra = extraValue.is_object() ? extraValue : Json::object();
    const double R = asDouble(jsonMember(extra, "outerRadius")).value_or(56.0);
    // Kept as optionals because the icon has defaults of its own and must know whether a width or
    // height was given.
    const std::optional<double> givenWidth = asDouble(jsonMember(extra, "width"));
    const std::optional<double> givenHeight = asDouble(jsonMember(extra, "height"));
    const double W = givenWidth.value_or(2.2 * R);
    const double H = givenHeight.value_or(1.2 * R);
    const double r = asDouble(jsonMember(extra, "radiusRate")).value_or(0.5);
    const double opacity = std::clamp(asDouble(jsonMember(style, "opacity")).value_or(1.0), 0.0, 1.0);

    CoverShapeLayer shape;
    shape.color = CoverColors::parseColor(jsonMember(jsonMember(style, "background"), "hex")).value_or(QColor(Qt::white));
    // The alpha is overwritten by the style's opacity, so an alpha parsed from the hex value has
    // no effect.
    shape.color.setAlphaF(float(opacity));
    const Json &name = jsonMember(style, "shape");
    const std::string kind = name.is_string() ? name.get<std::string>() : std::string("rect");
    if (kind == "ring") {
        shape.kind = Kind::ring;
        shape.size = {W, W};
        // The rate has a floor of 0.14: with R = 56, a rate of 0.5 gives a line of 28, and 0.05
        // gives 7.84 instead of 2.8.
        shape.lineWidth = R * std::max(r, 0.14);
    } else if (kind == "circle") {
        shape.kind = Kind::circle;
        shape.size = {W, W};
    } else if (kind == "ellipse") {
        shape.kind = Kind::ellipse;
        shape.size = {W, H};
    } else if (kind == "line") {
        shape.kind = Kind::line;
        // At least 3 high: the default H of 67.2 gives 10.08, but H = 10 would give 1.5 and is
        // raised to 3.
        shape.size = {W, std::max(0.15 * H, 3.0)};
        shape.cornerRadius = 2.0;
    } else if (kind == "icon") {
        shape.kind = Kind::icon;
        shape.size = {givenWidth.value_or(1.6 * R), givenHeight.value_or(1.6 * R)};
        shape.cornerRadius = 0.28 * R;
        const Json &icon = jsonMember(extra, "icon");
        const QString text = icon.is_string() && !icon.get_ref<const std::string &>().empty()
                                 ? json::toQString(icon.get<std::string>())
                                 : QStringLiteral("@");
        shape.letter = TextRules::graphemePrefix(text, 1).toUpper();
        // Falls back to R, not to the icon's default width of 1.6 R: with R = 56 the letter is
        // 24.64, and with a given width of 100 it is 44.
        shape.letterSize = 0.44 * givenWidth.value_or(R);
    } else if (kind == "star" || kind == "regularPolygon" || kind == "wedge") {
        shape.kind = kind == "star" ? Kind::star : kind == "wedge" ? Kind::wedge : Kind::regularPolygon;
        shape.size = {W, W};
    } else if (kind == "arc") {
        shape.kind = Kind::arc;
        shape.size = {W, W};
        shape.lineWidth = 0.12 * R;
    } else {
        shape.kind = Kind::rect;
        shape.size = {W, H};
        shape.cornerRadius = R * r;
    }
    return shape;
}

void CoverShapeLayer::paint(QPainter &painter, const QRectF &box) const {
    // Written as negated comparisons so that a NaN side is refused as well.
    if (!(box.width() > 0) || !(box.height() > 0)) return;
    // Each case leaves the switch with break, not return, so that the restore at the end runs and
    // the caller's pen, brush and font come back.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    switch (kind) {
    case Kind::rect:
    case Kind::line:
        painter.drawRoundedRect(box, std::max(0.0, cornerRadius), std::max(0.0, cornerRadius));
        break;
    case Kind::icon: {
        painter.drawRoundedRect(box, std::max(0.0, cornerRadius), std::max(0.0, cornerRadius));
        if (letterSize > 0) {
            QFont font;
            // The cap comes before the conversion to int so a huge value cannot overflow it, and
            // the floor of 1 is there because Qt refuses a pixel size of 0. 24.64 becomes 25.
            font.setPixelSize(std::max(1, int(std::round(std::min(letterSize, 1000.0)))));
            font.setWeight(QFont::Bold);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(box, Qt::AlignCenter, letter);
        }
        break;
    }
    case Kind::ring: {
        // The line lies inside the circle's edge.
        const double width = std::clamp(lineWidth, 0.0, coverRho(box));
        if (width <= 0) break;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(color, width));
        // A pen is centred on its path, so the ellipse is inset by half the width: in a 100 box a
        // line of 10 covers radii 40 to 50. At the clamp limit the ring becomes a full disc.
        painter.drawEllipse(box.adjusted(width / 2, width / 2, -width / 2, -width / 2));
        break;
    }
    case Kind::circle:
    case Kind::ellipse:
        painter.drawEllipse(box);
        break;
    case Kind::star:
        // The colour is passed on because these painters fill or stroke a path with it directly
        // and do not use the brush set above.
        starPainter(painter, box, color);
        break;
    case Kind::regularPolygon:
        polygonPainter(painter, box, color);
        break;
    case Kind::arc:
        arcPainter(painter, box, color, lineWidth);
        break;
    case Kind::wedge:
        wedgePainter(painter, box, color);
        break;
    }
    painter.restore();
}

// Ten points alternate between the outer radius and 0.38 of it. Outer ones start at the top and
// step by 72 degrees; each inner one lies 36 degrees further on, hence -54.
void starPainter(QPainter &painter, const QRectF &box, const QColor &color) {
    const QPointF c = box.center();
    const double rho = coverRho(box);
    QPainterPath path;
    for (int i = 0; i < 5; ++i) {
        const QPointF outer = coverPolar(c, rho, -90.0 + 72.0 * i);
        if (i == 0) path.moveTo(outer); else path.lineTo(outer);
        path.lineTo(coverPolar(c, 0.38 * rho, -54.0 + 72.0 * i));
    }
    path.closeSubpath();
    painter.fillPath(path, color);
}

void polygonPainter(QPainter &painter, const QRectF &box, const QColor &color, int sides) {
    const QPointF c = box.center();
    const double rho = coverRho(box);
    QPainterPath path;
    for (int i = 0; i < sides; ++i) {
        // 360.0 makes the division a floating-point one. Six sides give corners at -90, -30, 30
        // and so on.
        const QPointF corner = coverPolar(c, rho, -90.0 + 360.0 * i / sides);
        if (i == 0) path.moveTo(corner); else path.lineTo(corner);
    }
    path.closeSubpath();
    painter.fillPath(path, color);
}

void arcPainter(QPainter &painter, const QRectF &box, const QColor &color, double lineWidth) {
    const double rho = coverRho(box);
    const double width = std::clamp(lineWidth, 0.0, rho);
    if (width <= 0) return;
    // The stroke's outer edge meets the circle: rho 50 and width 10 give a path radius of 45.
    const double radius = rho - width / 2;
    const QPointF c = box.center();
    QPainterPath path;
    // Qt's angles grow counter-clockwise with y up: -90 on screen is +90 there.
    path.arcMoveTo(QRectF(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius), 90);
    // The negative sweep runs clockwise from the top past right and bottom to the left, leaving
    // the upper left quarter open.
    path.arcTo(QRectF(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius), 90, -270);
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    painter.strokePath(path, pen);
}

void wedgePainter(QPainter &painter, const QRectF &box, const QColor &color) {
    const double rho = coverRho(box);
    const QPointF c = box.center();
    const QRectF circle(c.x() - rho, c.y() - rho, 2 * rho, 2 * rho);
    // The path starts at the centre, so arcTo first draws a straight edge to the top of the circle
    // and closing adds the edge back. The upper left quarter is missing.
    QPainterPath path(c);
    path.arcTo(circle, 90, -270);
    path.closeSubpath();
    painter.fillPath(path, color);
}

} // namespace inkvale

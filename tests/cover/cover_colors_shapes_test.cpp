/*
 * Checks how loosely typed cover data becomes colours, gradients and shapes, down to painted
 * pixels. Small helpers parse JSON text and hand it to the code under test, so each expectation
 * sits next to its input. The colour tests go from single strings to lists and then to gradients
 * built from layers or CSS text. The shape tests first compare computed sizes, then paint onto a
 * transparent image and read alpha back, where zero means nothing was drawn.
 */
#include "shared/data/cover_legacy_catalog.h"
#include "features/cover/presentation/cover_colors.h"
#include "features/cover/presentation/cover_shape_layer.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

std::optional<QColor> parsed(const Json &value) { return CoverColors::parseColor(value); }
// Takes alpha in the top byte, as in 0xAARRGGBB; fromRgba keeps it, while building a QColor
// straight from the number would make it opaque.
QColor argb(quint32 value) { return QColor::fromRgba(value); }

TEST(CoverColorsTest, ColourStringsReadByTheirThreeRules) {
    // Six digits are opaque and eight carry alpha first. The hash may be missing or even trail the
    // digits, but three digits, a number, an empty string and non-hex letters give no colour.
    EXPECT_EQ(parsed(Json("#ff8800")), argb(0xffff8800));
    EXPECT_EQ(parsed(Json("80FF8800")), argb(0x80ff8800));
    EXPECT_EQ(parsed(Json("ff8800#")), argb(0xffff8800));
    EXPECT_FALSE(parsed(Json("#f80")));
    EXPECT_FALSE(parsed(Json(12345)));
    EXPECT_FALSE(parsed(Json("")));
    EXPECT_FALSE(parsed(Json("#zz8800")));

    const QList<QColor> list = CoverColors::_parseColorList(
        Json::parse(R"J(["rgba(300,0,0,2)", "rgb(1,2,3)", "blue", "#00ff00", "#nothex", "rgb( 10, 20, 30)", "rgba(10, 20, 30, 0.5)", 7])J"));
    // Unreadable entries are replaced, not dropped, so the list keeps one colour per input and
    // positions still match.
    ASSERT_EQ(list.size(), 8);
    // Channels wrap and alpha does not: 300 - 256 = 44, while an alpha of 2 ends at the full 255.
    EXPECT_EQ(list.at(0), QColor(44, 0, 0, 255));
    EXPECT_EQ(list.at(1), QColor(1, 2, 3, 255));
    EXPECT_EQ(list.at(2), CoverColors::unreadable);
    EXPECT_EQ(list.at(3), QColor(0, 255, 0));
    EXPECT_EQ(list.at(4), CoverColors::unreadable);
    // A space right after the bracket makes the entry unreadable, though spaces after the commas
    // are accepted, as the next entry shows.
    EXPECT_EQ(list.at(5), CoverColors::unreadable);
    // 0.5 × 255 = 127.5, rounded up to 128.
    EXPECT_EQ(list.at(6), QColor(10, 20, 30, 128));
    EXPECT_EQ(list.at(7), CoverColors::unreadable);

    EXPECT_EQ(CoverColors::_parseColorString(QStringLiteral("#80FF8800")), argb(0x80ff8800));
    EXPECT_EQ(CoverColors::_parseColorString(QStringLiteral("#ff8800")), argb(0xffff8800));
    // Three digits are not expanded as CSS would: the result is fully transparent, where
    // parseColor above gives no colour at all.
    EXPECT_EQ(CoverColors::_parseColorString(QStringLiteral("#abc")).alpha(), 0);
    EXPECT_EQ(CoverColors::_parseColorString(QStringLiteral("#xyz")), CoverColors::unreadable);
    EXPECT_EQ(CoverColors::_parseColorString(QStringLiteral("rgb(1, 2, 3)")), QColor(1, 2, 3));
}

TEST(CoverColorsTest, BackgroundGradientsComeFromLayersElseFromCss) {
    using Kind = CoverGradient::Kind;
    // One colour in the first layer falls through to the CSS text.
    const auto fallback = CoverColors::_backgroundGradientFor(Json::parse(
        R"J({"gradientLayers":[{"gradientType":"linear","colors":["#ffffff"]}],"gradient":{"text":"linear-gradient(#000000, #ffffff)"}})J"));
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->stops.size(), 2);

    const auto css = CoverColors::_backgroundGradientFor(
        Json::parse(R"J({"gradient":{"css":"linear-gradient(90deg, rgba(0,0,0,0.5), #ffffff)"}})J"));
    ASSERT_TRUE(css);
    EXPECT_EQ(css->kind, Kind::linear);
    // Points are fractions of the painted box, so 90 degrees runs from the middle of the top edge
    // to the middle of the bottom edge.
    EXPECT_EQ(css->start, QPointF(0.5, 0.0));
    EXPECT_EQ(css->end, QPointF(0.5, 1.0));
    // The hex colour takes the first stop, ahead of the rgba() colour written before it in the
    // text.
    EXPECT_EQ(css->stops.at(0).second, QColor(255, 255, 255));
    EXPECT_EQ(css->stops.at(1).second, QColor(0, 0, 0, 128));

    const auto radial = CoverColors::_backgroundGradientFor(
        Json::parse(R"J({"gradient":{"text":"radial-gradient(circle at 30% 70%, #000000, #ffffff)"}})J"));
    ASSERT_TRUE(radial);
    EXPECT_EQ(radial->kind, Kind::radial);
    EXPECT_DOUBLE_EQ(radial->center.x(), 0.3);
    EXPECT_DOUBLE_EQ(radial->center.y(), 0.7);
    // A gradient needs two colours; with one, or with no data, there is no result and the caller
    // must handle that.
    EXPECT_FALSE(CoverColors::_backgroundGradientFor(Json::parse(R"J({"gradient":{"text":"linear-gradient(#000000)"}})J")));
    EXPECT_FALSE(CoverColors::_backgroundGradientFor(Json::object()));

    struct Row {
        const char *layer;
        QPointF start;
        QPointF end;
    };
    // A named direction wins over an angle, as the toLeft row with angle 90 shows. Without a
    // direction the angle decides, and with neither the gradient runs left to right, the same as
    // angle 0.
    const Row rows[] = {
        {R"({"colors":["#000000","#ffffff"],"direction":"toTop"})", {0.5, 1.0}, {0.5, 0.0}},
        {R"({"colors":["#000000","#ffffff"],"direction":"toLeft","angle":90})", {1.0, 0.5}, {0.0, 0.5}},
        {R"({"colors":["#000000","#ffffff"],"angle":90})", {0.5, 0.0}, {0.5, 1.0}},
        {R"({"colors":["#000000","#ffffff"],"angle":0})", {0.0, 0.5}, {1.0, 0.5}},
        {R"({"colors":["#000000","#ffffff"]})", {0.0, 0.5}, {1.0, 0.5}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.layer);
        const auto gradient = CoverColors::_backgroundGradientFor(Json::object({{"gradientLayers", Json::array({Json::parse(row.layer)})}}));
        ASSERT_TRUE(gradient);
        EXPECT_NEAR(gradient->start.x(), row.start.x(), 1e-9);
        EXPECT_NEAR(gradient->start.y(), row.start.y(), 1e-9);
        EXPECT_NEAR(gradient->end.x(), row.end.x(), 1e-9);
        EXPECT_NEAR(gradient->end.y(), row.end.y(), 1e-9);
    }
    // Three stops beside two colours are ignored; one per colour is kept.
    const auto spread = CoverColors::_backgroundGradientFor(
        Json::parse(R"({"gradientLayers":[{"colors":["#000000","#ffffff"],"stops":[0,0.2,1]}]})"));
    // Were the three stops used, the second would be 0.2; spreading two colours evenly puts it at
    // 1.0.
    EXPECT_EQ(spread->stops.at(1).first, 1.0);
    const auto kept = CoverColors::_backgroundGradientFor(
        Json::parse(R"({"gradientLayers":[{"gradientType":"radial","colors":["#000000","#ffffff"],"stops":[0.2,0.6],"cx":0.3}]})"));
    EXPECT_EQ(kept->stops.at(0).first, 0.2);
    // The missing vertical centre falls back to the middle, 0.5.
    EXPECT_EQ(kept->center, QPointF(0.3, 0.5));

    GradientLayerData layer;
    layer.gradientType = QStringLiteral("linear");
    // The typed layer follows the string rule, not parseColor: the three-digit colour is kept as a
    // transparent stop instead of being refused.
    layer.colors = {QStringLiteral("#80FF8800"), QStringLiteral("#abc")};
    layer.direction = QStringLiteral("toBottom");
    const auto built = CoverColors::_buildGradientFromLayer(layer);
    ASSERT_TRUE(built);
    EXPECT_EQ(built->stops.at(0).second, argb(0x80ff8800));
    EXPECT_EQ(built->stops.at(1).second.alpha(), 0);
    EXPECT_EQ(built->end, QPointF(0.5, 1.0));
    layer.colors = {QStringLiteral("#000000")};
    EXPECT_FALSE(CoverColors::_buildGradientFromLayer(layer));

    // Painted over a box, the description keeps its ends there and pads beyond them.
    const QGradient qt = css->toQGradient(QRectF(0, 0, 100, 200));
    EXPECT_EQ(qt.type(), QGradient::LinearGradient);
    // The end at fractions (0.5, 1.0) of a 100 by 200 box lands on (50, 200).
    EXPECT_EQ(static_cast<const QLinearGradient &>(qt).finalStop(), QPointF(50, 200));
    EXPECT_EQ(qt.spread(), QGradient::PadSpread);
}

CoverShapeLayer shapeOf(const char *style) { return CoverShapeLayer::fromStyle(Json::parse(style)); }

TEST(CoverShapeLayerTest, ShapesTakeTheirSizesFromTheTable) {
    using Kind = CoverShapeLayer::Kind;
    const CoverShapeLayer plain = shapeOf("{}");
    EXPECT_EQ(plain.kind, Kind::rect);
    EXPECT_NEAR(plain.size.width(), 123.2, 1e-9);
    EXPECT_NEAR(plain.size.height(), 67.2, 1e-9);
    EXPECT_DOUBLE_EQ(plain.cornerRadius, 28);
    EXPECT_EQ(plain.color, QColor(Qt::white));
    // Shape names are case-sensitive, and an unknown one falls back to the rounded box.
    EXPECT_EQ(shapeOf(R"({"shape":"Circle"})").kind, Kind::rect);
    // Values of the wrong type are ignored one by one, so the result equals a shape with no style
    // at all.
    EXPECT_EQ(shapeOf(R"({"shape":5,"extra":"big","opacity":"x"})"), plain);

    const CoverShapeLayer half = shapeOf(R"({"opacity":0.5,"background":{"hex":"80FF0000"}})");
    EXPECT_EQ(half.color.rgb(), QColor(255, 0, 0).rgb());
    // The alpha of 0x80 in the hex text and the opacity of 0.5 do not multiply, which would give
    // about 64; the result is 128.
    EXPECT_EQ(half.color.alpha(), 128);

    // The ring's line is outer radius times rate with a floor of 14: 100 × 0.05 = 5 is raised to
    // 14, while 100 × 0.3 = 30 stands.
    EXPECT_DOUBLE_EQ(shapeOf(R"({"shape":"ring","extra":{"radiusRate":0.05,"outerRadius":100}})").lineWidth, 14);
    EXPECT_DOUBLE_EQ(shapeOf(R"({"shape":"ring","extra":{"radiusRate":0.3,"outerRadius":100}})").lineWidth, 30);
    // A height of 100 gives a thickness of 15; the same share of 10 would be 1.5, and the result
    // is 3.
    EXPECT_DOUBLE_EQ(shapeOf(R"({"shape":"line","extra":{"height":10}})").size.height(), 3);
    EXPECT_DOUBLE_EQ(shapeOf(R"({"shape":"line","extra":{"height":100}})").size.height(), 15);

    // The letter is the first character in upper case, with @ standing in for an empty or absent
    // icon.
    EXPECT_EQ(shapeOf(R"({"shape":"icon","extra":{"icon":"abc"}})").letter, QStringLiteral("A"));
    EXPECT_EQ(shapeOf(R"({"shape":"icon","extra":{"icon":""}})").letter, QStringLiteral("@"));
    const CoverShapeLayer icon = shapeOf(R"({"shape":"icon","extra":{"width":100}})");
    EXPECT_EQ(icon.letter, QStringLiteral("@"));
    // Width and height fall back separately: the given 100 is used and the height keeps its
    // default.
    EXPECT_NEAR(icon.size.width(), 100, 1e-9);
    EXPECT_NEAR(icon.size.height(), 89.6, 1e-9);
    EXPECT_DOUBLE_EQ(icon.letterSize, 44);

    const CoverShapeLayer arc = shapeOf(R"({"shape":"arc","extra":{"outerRadius":50}})");
    EXPECT_EQ(arc.size, QSizeF(110, 110));
    EXPECT_DOUBLE_EQ(arc.lineWidth, 6);
    // A star ignores the given height and stays square.
    EXPECT_EQ(shapeOf(R"({"shape":"star","extra":{"height":5}})").size, QSizeF(123.2, 123.2));
}

// The shape is painted into a box of the image's size, not of its own computed size, so the caller
// picks sizes that suit the probes.
QImage paintedShape(const char *style, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    CoverShapeLayer::fromStyle(Json::parse(style)).paint(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

TEST(CoverShapeLayerTest, PaintersDrawTheirOutlines) {
    // The odd side of 101 gives an exact middle column, 50, where the top and bottom corners of
    // the hexagon are expected.
    const QImage hexagon = paintedShape(R"({"shape":"regularPolygon","background":{"hex":"#000000"}})", {101, 101});
    EXPECT_GT(qAlpha(hexagon.pixel(50, 1)), 100);
    EXPECT_GT(qAlpha(hexagon.pixel(50, 99)), 100);
    EXPECT_EQ(qAlpha(hexagon.pixel(2, 2)), 0);

    for (const char *style : {R"({"shape":"arc","extra":{"outerRadius":50}})", R"({"shape":"wedge"})"}) {
        SCOPED_TRACE(style);
        const QImage image = paintedShape(style, {110, 110});
        int upperLeft = 0;
        int lowerRight = 0;
        // Counts painted pixels in two opposite quarters. The ranges skip the outer 5 pixels and
        // the band from 50 to 59, so smoothed edges near the axes do not disturb the counts.
        // Adding 55 to y moves the same rows into the lower half.
        for (int y = 5; y < 50; ++y) {
            for (int x = 5; x < 50; ++x) upperLeft += qAlpha(image.pixel(x, y)) > 0;
            for (int x = 60; x < 105; ++x) lowerRight += qAlpha(image.pixel(x, y + 55)) > 0;
        }
        EXPECT_EQ(upperLeft, 0);
        EXPECT_GT(lowerRight, 0);
    }
    // "Circle" is the rounded box: its corner region is filled where a circle's would be empty.
    const QImage box = paintedShape(R"({"shape":"Circle","extra":{"outerRadius":10,"width":100,"height":100}})", {100, 100});
    // Pixel (6, 6) is about 61 from the centre of the 100 box, outside a circle of radius 50, yet
    // a corner rounded by 10 still covers it.
    EXPECT_GT(qAlpha(box.pixel(6, 6)), 0);
    const QImage circle = paintedShape(R"({"shape":"circle","extra":{"outerRadius":10,"width":100}})", {100, 100});
    EXPECT_EQ(qAlpha(circle.pixel(6, 6)), 0);
    const QImage star = paintedShape(R"({"shape":"star"})", {100, 100});
    // The star has a point at the top and a gap at the bottom middle, so a flipped star would
    // fail.
    EXPECT_GT(qAlpha(star.pixel(50, 3)), 0);
    EXPECT_GT(qAlpha(star.pixel(50, 50)), 0);
    EXPECT_EQ(qAlpha(star.pixel(50, 95)), 0);
    // A box of no size draws nothing.
    const CoverShapeLayer negative = shapeOf(R"({"extra":{"width":-5}})");
    QImage nothing(10, 10, QImage::Format_ARGB32_Premultiplied);
    nothing.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is read.
        QPainter painter(&nothing);
        negative.paint(painter, QRectF(QPointF(0, 0), negative.size));
    }
    EXPECT_EQ(nothing.pixel(0, 0), 0u);
}

} // namespace

/*
 * Paints cover text effects into transparent images and judges them by their pixels. paintEffect()
 * turns a JSON style into an image, and strongest() and inkBox() reduce that image to one colour
 * or one rectangle that a test can compare. The blur is tested directly on a hand-made square,
 * through its total alpha and its symmetry. The last test covers breadth: effects combined with
 * shapes, a path shape's canvas size and a very long text.
 */
#include "features/cover/presentation/text_effects/cover_text_effect_painter.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace inkvale;

namespace {

QImage paintEffect(const char *style, const QString &text = QStringLiteral("H"), QColor base = Qt::black) {
    const CoverTextEffectInput input{text, Json::parse(style), base, Qt::AlignLeft};
    const QSizeF natural = coverTextEffectNaturalSize(input);
    // The extra 80 pixels leave a margin of 40 on each side of the text drawn at (40, 40).
    // Strokes, glows and shadows reach past the natural size and would be cut off without it,
    // which would falsify the ink box.
    QImage image((natural + QSizeF(80, 80)).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintCoverTextEffect(painter, {40, 40}, input);
    return image;
}

// The most opaque pixel's colour, and the bounding box of everything drawn.
QColor strongest(const QImage &image) {
    QRgb best = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The strict comparison keeps the first of equally opaque pixels in row order. A blank
            // image leaves the result fully transparent.
            if (qAlpha(image.pixel(x, y)) > qAlpha(best)) best = image.pixel(x, y);
        }
    }
    // The image stores premultiplied colours, so a half-transparent red has a red channel of about
    // 128. Dividing by alpha brings back 255, which lets the tests compare against the plain fill
    // colour.
    return QColor::fromRgba(qUnpremultiply(best));
}

QRect inkBox(const QImage &image) {
    // Starts as a null rectangle, which uniting ignores, so the first inked pixel sets the box.
    // With no ink the result stays empty, and the last test relies on that.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

TEST(CoverTextEffectPainterTest, FillAlphaIsReplacedByTheOpacity) {
    // The fill's own alpha of 0x80 would give about 128. Reading 255 shows that opacity 1 took its
    // place.
    const QColor opaque = strongest(paintEffect(R"({"fontSize":60,"fill":"#80FF0000","opacity":1})"));
    EXPECT_EQ(opaque.alpha(), 255);
    EXPECT_EQ(opaque.red(), 255);
    // With no fill in the style the base colour applies, black by default, hence the low red. Half
    // of 255 is 127.5, so one step either way is allowed.
    const QColor half = strongest(paintEffect(R"({"fontSize":60,"opacity":0.5})"));
    EXPECT_NEAR(half.alpha(), 128, 1);
    EXPECT_LT(half.red(), 8);
    // An unknown effect draws plain.
    EXPECT_EQ(strongest(paintEffect(R"({"fontSize":60,"effectPreset":"sparkle","fill":"#00ff00"})")), QColor(0, 255, 0));
}

TEST(CoverTextEffectPainterTest, TheLabelBackdropFallsBackToTheStrokeOnlyWhenNull) {
    const auto cornerColor = [](const char *style) {
        const QImage image = paintEffect(style, QStringLiteral("Hi"));
        const QRect box = inkBox(image);
        // Just inside the border, away from the letters.
        return QColor::fromRgba(qUnpremultiply(image.pixel(box.left() + 12, box.center().y())));
    };
    // The backdrop key is absent here, so the default colour with red 0x2b is expected and the
    // blue stroke is ignored. The second style sets the key to null, and that is what brings in
    // the stroke colour.
    const QColor filled = cornerColor(R"({"fontSize":40,"effectPreset":"label","strokeColor":"#0000ff","effectStrength":0})");
    EXPECT_NEAR(filled.red(), 0x2b, 3);
    // At α 0.92 over its own soft box shadow.
    EXPECT_NEAR(filled.alpha(), 239, 6);
    const QColor fromStroke =
        cornerColor(R"({"fontSize":40,"effectPreset":"label","strokeColor":"#0000ff","labelBackgroundColor":null,"effectStrength":0})");
    EXPECT_NEAR(fromStroke.blue(), 255, 8);
    EXPECT_LT(fromStroke.red(), 8);
}

TEST(CoverTextEffectPainterTest, TheStrokeGrowsTheInkByHalfItsWidthPerSide) {
    for (const double k : {0.0, 1.0}) {
        SCOPED_TRACE(k);
        const QByteArray strength = QByteArray::number(k);
        // The joined byte array is a temporary that lives until the end of the whole expression,
        // long enough for paintEffect() to parse the pointer it is given.
        const QRect plain = inkBox(paintEffect(QByteArray(R"({"fontSize":80,"effectStrength":)" + strength + "}").constData()));
        const QRect stroke = inkBox(paintEffect(
            QByteArray(R"({"fontSize":80,"effectPreset":"stroke","effectStrength":)" + strength + "}").constData()));
        // The stroke is centred on the outline, so half its width lies outside the letter. At
        // strength 1 that is (4.8 + 2) / 2 = 3.4 pixels, at strength 0 it is 1.
        const double half = (4.8 * k + 2) / 2;
        EXPECT_NEAR(plain.left() - stroke.left(), half, 1.5);
        EXPECT_NEAR(stroke.right() - plain.right(), half, 1.5);
        EXPECT_NEAR(stroke.bottom() - plain.bottom(), half, 1.5);
    }
}

TEST(CoverTextEffectPainterTest, TheBlurIsSymmetricAndKeepsItsAlphaMass) {
    QImage image(81, 81, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // An opaque 11 by 11 square covering 35 to 45, centred on pixel 40. The 35 clear pixels around
    // it give the blur room to spread, since alpha pushed over the edge would be missing from the
    // sum.
    for (int y = 35; y < 46; ++y) {
        for (int x = 35; x < 46; ++x) image.setPixel(x, y, qRgba(200, 100, 50, 255));
    }
    const auto mass = [](const QImage &picture) {
        double sum = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) sum += qAlpha(picture.pixel(x, y));
        }
        return sum;
    };
    const double before = mass(image);
    EXPECT_DOUBLE_EQ(coverBlurSigma(0), 0);
    EXPECT_NEAR(coverBlurSigma(10), 6.2735, 1e-9);
    coverBlurImage(image, coverBlurSigma(8));
    EXPECT_NEAR(mass(image), before, before * 0.01);
    // Columns 30 and 50 both lie 10 pixels from the centre and 5 outside the square. Exact
    // equality catches a blur that drifts even slightly to one side.
    EXPECT_EQ(image.pixel(30, 40), image.pixel(50, 40));
    EXPECT_EQ(image.pixel(40, 30), image.pixel(40, 50));
    EXPECT_LT(qAlpha(image.pixel(40, 40)), 255);
    EXPECT_GT(qAlpha(image.pixel(30, 40)), 0);
}

TEST(CoverTextEffectPainterTest, EveryEffectAndShapeDrawsSomething) {
    for (const char *effect : {"plain", "stroke", "doubleStroke", "gradient", "shadow", "neon", "glossy", "metallic",
                               "glitch", "sliced", "emboss", "label"}) {
        for (const char *shape : {"straight", "arcUp", "circle"}) {
            SCOPED_TRACE(std::string(effect) + "/" + shape);
            const QByteArray style = QByteArray(R"({"fontSize":30,"effectPreset":")") + effect +
                                     R"(","shapePreset":")" + shape + R"("})";
            EXPECT_FALSE(inkBox(paintEffect(style.constData(), QStringLiteral("Ab"))).isEmpty());
        }
    }
    // A path text takes its canvas; a huge text still paints within the device only.
    const CoverTextEffectInput wave{QStringLiteral("abc"), Json::parse(R"({"shapePreset":"wave"})"), Qt::black, Qt::AlignLeft};
    // The size does not come from measuring "abc": a path shape reports this fixed canvas.
    EXPECT_EQ(coverTextEffectNaturalSize(wave), QSizeF(260, 220));
    const CoverTextEffectInput huge{QString(100000, QLatin1Char('x')), Json::parse(R"({"effectPreset":"shadow"})"), Qt::black,
                                    Qt::AlignLeft};
    QImage page(100, 100, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::transparent);
    QPainter painter(&page);
    // The text is vastly wider than the 100 pixel page. The check is that this call returns, and
    // no pixel is compared afterwards.
    paintCoverTextEffect(painter, {0, 0}, huge);
    SUCCEED();
}

} // namespace

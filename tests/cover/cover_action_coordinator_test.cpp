/*
 * Feeds generated single-colour pictures to the cover drawing and checks pixels of the PNG that
 * comes back: red where the picture should land, dark canvas around it. It also draws a thumbnail
 * from a finished cover and expects an exception for bytes that do not decode.
 */
#include "features/cover/presentation/cover_action_coordinator.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

QByteArray encoded(QSize size, QColor colour, const char *format = "PNG") {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A picture lands whole and undistorted, centred on the dark canvas, whatever its size: wider,
// taller, larger or smaller than the cover.
TEST(CoverActionCoordinatorTest, APictureIsDrawnWholeAndCentredOnTheDarkCanvas) {
    const QColor dark(0x15, 0x15, 0x15);
    const QColor red(Qt::red);
    struct Case {
        const char *name;
        QSize source;
        QRect picture; // where the picture lands on the 512 x 768 cover
    };
    // The scale is the smaller of the two side ratios. For 300 x 1000 that is 768 / 1000, so the
    // width is 230 and the left edge (512 - 230) / 2 = 141. Small pictures are enlarged: 200 x 100
    // becomes 512 x 256.
    const Case cases[] = {
        {"square, larger", {1000, 1000}, {0, 128, 512, 512}},
        {"wide, smaller", {200, 100}, {0, 256, 512, 256}},
        {"tall, smaller", {100, 300}, {128, 0, 256, 768}},
        {"tall on one side only", {300, 1000}, {141, 0, 230, 768}},
        {"same shape", {512, 768}, {0, 0, 512, 768}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect expected = c.picture;
        const QImage cover = QImage::fromData(CoverActionCoordinator::_coverPng(encoded(c.source, red), 512, 768), "PNG");
        ASSERT_EQ(cover.size(), QSize(512, 768));
        // Inside the picture, a pixel in from each edge; outside, the canvas.
        const QRect inner = expected.adjusted(2, 2, -2, -2);
        for (const QPoint p : {inner.topLeft(), inner.bottomRight(), inner.center()}) {
            EXPECT_EQ(cover.pixelColor(p).rgb(), red.rgb()) << p.x() << "," << p.y();
        }
        // A picture that touches the top has no canvas above it to sample.
        if (expected.top() > 2) {
            EXPECT_EQ(cover.pixelColor(256, expected.top() - 2).rgb(), dark.rgb());
        }
        if (expected.left() > 2) {
            EXPECT_EQ(cover.pixelColor(expected.left() - 2, 384).rgb(), dark.rgb());
        }
        EXPECT_EQ(cover.pixelColor(cover.rect().bottomRight()).alpha(), 255);
    }
    // The thumbnail is made from the cover.
    const QByteArray cover = CoverActionCoordinator::_coverPng(encoded({1000, 1000}, red), 512, 768);
    const QImage thumbnail = QImage::fromData(CoverActionCoordinator::_coverPng(cover, 256, 384), "PNG");
    EXPECT_EQ(thumbnail.size(), QSize(256, 384));
    // The cover's 128 px band halves to 64, so row 20 is canvas and row 192 is the middle of the
    // picture.
    EXPECT_EQ(thumbnail.pixelColor(128, 20).rgb(), dark.rgb());
    EXPECT_EQ(thumbnail.pixelColor(128, 192).rgb(), red.rgb());
}

TEST(CoverActionCoordinatorTest, BytesThatAreNoPictureFail) {
    // Forty bytes keep the PNG signature and header, 33 bytes together, but no complete pixel
    // data, so the format is recognised and decoding still fails.
    for (const QByteArray &bytes : {QByteArray("not a picture"), QByteArray(), encoded({10, 10}, Qt::red).left(40)}) {
        EXPECT_THROW(CoverActionCoordinator::_coverPng(bytes, 512, 768), std::runtime_error);
    }
}

} // namespace

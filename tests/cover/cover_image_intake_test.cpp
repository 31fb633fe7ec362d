/*
 * Follows a cover picture from the file picker to an upload of limited size, and a finished PNG
 * back out to the device. A pick is typed by its bytes, the header check refuses huge declared
 * sizes before decoding, and the preprocessor scales and re-encodes to JPEG until the byte budget
 * is met. The calls are coroutines that the tests run to their end with blockingWait. Pictures are
 * made in memory: flat ones for checks of size, noise where the budget has to bite.
 */
#include "app/platform/app_tasks.h"
#include "app/shell/app_file_picker.h"
#include "shared/data/png_device_export.h"
#include "features/cover/data/cover_image_picker.h"
#include "features/cover/data/cover_image_preprocessor.h"
#include "shared/data/image_header_check.h"

#include "cover_test_picker.h"
#include "test_support.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace inkvale;

namespace {

// Quality -1 leaves the choice to Qt's writer for the format.
QByteArray encoded(const QImage &image, const char *format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// A flat colour compresses to very little, which keeps the tests about pixel sizes clear of the
// byte budget.
QImage plainImage(int width, int height, QColor color = QColor(40, 90, 160)) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Noise does not compress, so it drives both ladders.
QImage noiseImage(int width, int height, quint32 seed = 7) {
    QImage image(width, height, QImage::Format_RGB32);
    // The fixed seed gives the same pixels on each run, so the step at which the ladders stop does
    // not vary.
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        // The random bits fill the three colour bytes, and the top byte is set to ff as
        // Format_RGB32 expects.
        for (int x = 0; x < width; ++x) line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return image;
}

// Bytes that do not decode give a null image and so an empty size, which fails the comparison
// instead of crashing.
QSize sizeOf(const QByteArray &bytes) { return QImage::fromData(bytes).size(); }

// Returns the failure's message, or an empty string when preparing succeeds. Other kinds of
// exception are not caught here. The code and the text form are checked along the way for each
// failure.
QString failureOf(const CoverImagePreprocessor &preprocessor, const QByteArray &bytes) {
    try {
        blockingWait(preprocessor.prepare(bytes, QStringLiteral("x.png")));
    } catch (const CoverImageProcessingException &error) {
        EXPECT_EQ(error.code(), QStringLiteral("cover_image_processing"));
        EXPECT_EQ(error.toString(), QStringLiteral("CoverImageProcessingException: ") + error.message());
        return error.message();
    }
    return {};
}

quint32 pngCrc(const char *data, int length) {
    quint32 crc = 0xffffffffu;
    for (int i = 0; i < length; ++i) {
        crc ^= quint8(data[i]);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in just for a set bit, without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

// A well-formed PNG header that declares a size its data does not hold.
QByteArray pngDeclaring(int width, int height) {
    QByteArray png = encoded(plainImage(4, 4), "PNG");
    // After the 8-byte signature come the chunk's length and type, 4 bytes each, so the width sits
    // at 16 and the height at 20, both big-endian. Changing them makes the old CRC wrong, and a
    // decoder would reject the file for that instead.
    qToBigEndian<quint32>(quint32(width), png.data() + 16);
    qToBigEndian<quint32>(quint32(height), png.data() + 20);
    // The chunk's CRC covers its type and data: "IHDR" and 13 bytes from offset 12.
    qToBigEndian<quint32>(pngCrc(png.constData() + 12, 17), png.data() + 29);
    return png;
}

using test::ScriptedPicker;

// Sends one file through pickCoverImage. The result is empty when the file is refused.
std::optional<CoverPickedImage> pick(const QString &name, const QByteArray &bytes) {
    auto picker = std::make_shared<ScriptedPicker>();
    picker->next = PickedFile{name, QString(), bytes};
    return blockingWait(pickCoverImage(picker));
}

TEST(CoverImageIntakeTest, PickedFilesAreTypedByTheirContent) {
    const QByteArray png = encoded(plainImage(8, 8), "PNG");
    const QByteArray jpeg = encoded(plainImage(8, 8), "JPEG");
    struct Row {
        const char *name;
        QByteArray bytes;
        const char *mime;
    };
    // The first five rows hold bytes that are no picture, so the extension decides, in either case
    // of letters, with PNG for a missing or unknown one. In the last two the bytes win over a
    // wrong extension: photo.jpg holding a PNG is typed image/png.
    const Row rows[] = {
        {"photo", QByteArray("not an image"), "image/png"},
        {"IMG.JPEG", QByteArray("not an image"), "image/jpeg"},
        {"a.webp", QByteArray("??"), "image/webp"},
        {"a.GIF", QByteArray("??"), "image/gif"},
        {"odd.bin", QByteArray("??"), "image/png"},
        {"photo.jpg", png, "image/png"},
        {"cover.png", jpeg, "image/jpeg"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<CoverPickedImage> picked = pick(QString::fromLatin1(row.name), row.bytes);
        ASSERT_TRUE(picked);
        EXPECT_EQ(picked->mimeType, QLatin1String(row.mime));
        EXPECT_EQ(picked->bytes, row.bytes);
    }
    EXPECT_FALSE(pick(QStringLiteral("a.png"), QByteArray()));
    EXPECT_FALSE(pick(QStringLiteral("a.png"), QByteArray(int(coverPickMaxBytes) + 1, 'x')));
    // A scripted picker without a next file answers like a cancelled dialog.
    auto cancelled = std::make_shared<ScriptedPicker>();
    EXPECT_FALSE(blockingWait(pickCoverImage(cancelled)));

    // An SVG is taken as a PNG picture of long side 2048, aspect kept.
    const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100"><rect width="200" height="100" fill="#c00"/></svg>)";
    const std::optional<CoverPickedImage> drawn = pick(QStringLiteral("logo.svg"), svg);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->mimeType, QStringLiteral("image/png"));
    EXPECT_EQ(drawn->name, QStringLiteral("logo.png"));
    const QImage image = QImage::fromData(drawn->bytes, "PNG");
    // 200 by 100 grows by 10.24 to 2048 by 1024. The pixel read below lies inside the rectangle,
    // whose #c00 is short for #cc0000.
    EXPECT_EQ(image.size(), QSize(2048, 1024));
    EXPECT_EQ(image.pixelColor(1000, 500), QColor(0xcc, 0, 0));
    // One QtSvg cannot read stays as it is.
    const std::optional<CoverPickedImage> broken = pick(QStringLiteral("bad.svg"), QByteArray("<svg"));
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->mimeType, QStringLiteral("image/svg+xml"));
    EXPECT_EQ(broken->bytes, QByteArray("<svg"));
}

TEST(CoverImageIntakeTest, HeadersAreCheckedBeforeDecoding) {
    EXPECT_EQ(checkImageHeader(encoded(plainImage(30, 20), "PNG")), (ImageHeader{"png", QSize(30, 20)}));
    EXPECT_FALSE(checkImageHeader(QByteArray("garbage bytes")));
    // The data holds 4 by 4 pixels in each of these, so the verdict rests on the declared size.
    // 10000 by 10000 is exactly 100,000,000 pixels and passes; 10001 by 10000 is over.
    EXPECT_FALSE(checkImageHeader(pngDeclaring(50000, 50000)));
    EXPECT_TRUE(checkImageHeader(pngDeclaring(10000, 10000)));
    EXPECT_FALSE(checkImageHeader(pngDeclaring(10001, 10000)));
    // 25000 by 10 is just 250,000 pixels, so here it is the limit of 20000 per side that refuses
    // it.
    EXPECT_FALSE(checkImageHeader(pngDeclaring(25000, 10), {100'000'000, 20000}));
}

TEST(CoverImageIntakeTest, PreparedPicturesFitTheBoxAndTheBudget) {
    const CoverImagePreprocessor community = CoverImagePreprocessor::communityCover();
    EXPECT_EQ(community.targetBytes, 2 * 1024 * 1024);
    EXPECT_EQ(CoverImagePreprocessor::submissionCover().maxWidth, 1200);

    // 2400 by 900 shrinks to a third, 800 by 300. The file name loses its folders, its space
    // becomes an underscore and its extension becomes jpg.
    const ProcessedCoverImage wide = blockingWait(community.prepare(encoded(plainImage(2400, 900), "PNG"), QStringLiteral("C:\\photos\\My Photo.PNG")));
    EXPECT_EQ(sizeOf(wide.bytes), QSize(800, 300));
    EXPECT_EQ(wide.fileName, QStringLiteral("My_Photo.jpg"));
    EXPECT_EQ(wide.mimeType, QStringLiteral("image/jpeg"));
    // A picture already inside the box is not enlarged.
    EXPECT_EQ(sizeOf(blockingWait(community.prepare(encoded(plainImage(500, 400), "PNG"), QStringLiteral("a.png"))).bytes),
              QSize(500, 400));
    // A large JPEG decoded at reduced scale lands on the same fitted size.
    EXPECT_EQ(sizeOf(blockingWait(community.prepare(encoded(plainImage(4000, 2250), "JPEG"), QStringLiteral("a.jpg"))).bytes),
              QSize(800, 450));

    // baseName cuts folders at either kind of slash, then the last extension, and turns each
    // character it does not keep into an underscore. So a.b.c gives a.b, two spaces give two
    // underscores, and .png, with nothing left, gives cover.
    for (const auto &[name, base] : {std::pair{"C:\\photos\\My Photo.PNG", "My_Photo"}, std::pair{".png", "cover"},
                                     std::pair{"封面.webp", "__"}, std::pair{"dir/a.b.c", "a.b"}, std::pair{"  ", "__"}}) {
        EXPECT_EQ(CoverImagePreprocessor::baseName(QString::fromUtf8(name)), QString::fromLatin1(base)) << name;
    }

    // Noise through both ladders: 800 by 450 does not fit 128 KiB at quality 58, 640 wide at 72 does.
    CoverImagePreprocessor small = community;
    // The box stays as in the community preset, so an 800 wide picture enters the ladders
    // unscaled.
    small.targetBytes = 128 * 1024;
    const ProcessedCoverImage ladder = blockingWait(small.prepare(encoded(noiseImage(800, 450), "PNG"), QStringLiteral("n.png")));
    EXPECT_LE(ladder.bytes.size(), 128 * 1024);
    const QSize shrunk = sizeOf(ladder.bytes);
    EXPECT_EQ(shrunk.width(), 640);
    // At 640 wide the exact height is 360; the tolerance allows about six pixels of rounding.
    EXPECT_NEAR(double(shrunk.height()) / shrunk.width(), 450.0 / 800.0, 0.01);
    // 600 wide is already under the floor of the size ladder.
    small.targetBytes = 60 * 1024;
    // The message counts whole megabytes, so a budget of 60 KiB reads as 0 MB.
    EXPECT_EQ(failureOf(small, encoded(noiseImage(600, 400), "PNG")), QStringLiteral("Cover image exceeds 0 MB after resizing."));
}

TEST(CoverImageIntakeTest, BadUploadsFailWithTheirMessages) {
    const CoverImagePreprocessor community = CoverImagePreprocessor::communityCover();
    EXPECT_EQ(failureOf(community, QByteArray()), QStringLiteral("Cover image is empty."));
    EXPECT_EQ(failureOf(community, QByteArray("garbage, not a picture")), QStringLiteral("Cover image could not be decoded."));
    EXPECT_EQ(failureOf(community, pngDeclaring(50000, 50000)), QStringLiteral("Cover image could not be decoded."));
    const QByteArray png = encoded(plainImage(64, 64), "PNG");
    // Half the file still has its whole header, declaring 64 by 64, so here it is the cut picture
    // data that fails.
    EXPECT_EQ(failureOf(community, png.left(png.size() / 2)), QStringLiteral("Cover image could not be decoded."));

    // A PNG padded after its end chunk is still a PNG: exactly 20 MiB passes, one byte more fails.
    QByteArray padded = png;
    padded.append(QByteArray(int(community.maxInputBytes) - png.size(), '\0'));
    ASSERT_EQ(padded.size(), 20971520);
    EXPECT_EQ(failureOf(community, padded), QString());
    padded.append('\0');
    EXPECT_EQ(failureOf(community, padded), QStringLiteral("Cover image exceeds 20 MB."));
}

TEST(CoverImageIntakeTest, PreparingKeepsTheWindowResponsive) {
    int ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    // The timer fires on this thread's event loop, so ticks during the wait show that preparing
    // does not block it.
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    CoverImagePreprocessor small = CoverImagePreprocessor::submissionCover();
    // A tight budget on a large noise picture forces repeated encoding, which makes the work long
    // enough to measure.
    small.targetBytes = 200 * 1024;
    const QByteArray noise = encoded(noiseImage(2400, 1800), "PNG");
    QElapsedTimer clock;
    clock.start();
    blockingWait(small.prepare(noise, QStringLiteral("n.png")));
    // Ticks arrive while the worker runs; at least a third of the possible ones.
    EXPECT_GE(ticks, int(clock.elapsed() / 10 / 3));
    // Covers a run so short that the bound above rounds down to 0.
    EXPECT_GT(ticks, 0);
}

TEST(CoverImageIntakeTest, ExportsSuggestAPlainNameAndLeaveNothingBehindOnFailure) {
    // A blank name becomes cover.png, outer spaces go, and slashes, backslashes and line breaks
    // each become an underscore, while dots stay.
    EXPECT_EQ(exportPngFileName(QStringLiteral("  ")), QStringLiteral("cover.png"));
    EXPECT_EQ(exportPngFileName(QStringLiteral(" cover_../x.png ")), QStringLiteral("cover_.._x.png"));
    EXPECT_EQ(exportPngFileName(QStringLiteral("a\\b\nc.png")), QStringLiteral("a_b_c.png"));

    QTemporaryDir dir;
    QString suggested;
    // Makes a scripted save dialog that records the path it was offered and gives a fixed answer;
    // nullopt means cancelled.
    const auto pickInto = [&](std::optional<QString> answer) {
        return [&suggested, answer](QString path) -> QCoro::Task<std::optional<QString>> {
            suggested = path;
            co_return answer;
        };
    };
    const QString target = dir.filePath(QStringLiteral("out.png"));
    EXPECT_TRUE(blockingWait(exportPngToDeviceImpl(QByteArray("png"), QStringLiteral("   "), pickInto(target))));
    EXPECT_TRUE(suggested.endsWith(QStringLiteral("/cover.png")));
    EXPECT_EQ(test::readFile(target), QByteArray("png"));
    EXPECT_FALSE(blockingWait(exportPngToDeviceImpl(QByteArray("png"), QStringLiteral("cover_../x.png"), pickInto(std::nullopt))));
    EXPECT_TRUE(suggested.endsWith(QStringLiteral("/cover_.._x.png")));

    // Root can write into the folder whatever its mode, so this failure cannot be staged for root.
    if (::geteuid() != 0) {
        const QString locked = dir.filePath(QStringLiteral("locked"));
        QDir().mkpath(locked);
        ::chmod(locked.toLocal8Bit().constData(), 0555);
        EXPECT_ANY_THROW(blockingWait(exportPngToDeviceImpl(QByteArray("png"), QStringLiteral("a.png"),
                                                            pickInto(locked + QStringLiteral("/a.png")))));
        // Hidden files are listed too, so a leftover temporary file would show. The mode is put
        // back afterwards so that the temporary folder can be removed.
        EXPECT_TRUE(QDir(locked).entryList(QDir::Files | QDir::Hidden).isEmpty());
        ::chmod(locked.toLocal8Bit().constData(), 0755);
    }
    // A folder that is not a folder fails the same way, for root too.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    test::writeFile(blocker, "file");
    EXPECT_ANY_THROW(blockingWait(exportPngToDeviceImpl(QByteArray("png"), QStringLiteral("a.png"),
                                                        pickInto(blocker + QStringLiteral("/a.png")))));
    EXPECT_EQ(test::readFile(blocker), QByteArray("file"));
    // The two files are out.png and blocker; a third would be left over from a failed export. The
    // locked folder is not counted.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

} // namespace

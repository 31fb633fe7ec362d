#include "loopback_http_server.h"

#include "app/platform/app_tasks.h"
#include "shared/data/network_image_loader.h"
#include "test_support.h"

#include <QBuffer>
#include <QPainter>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace inkvale;
using test::LoopbackHttpServer;

namespace {

quint32 pngCrc(const char *data, int size) {
    quint32 crc = 0xFFFFFFFFu;
    for (int i = 0; i < size; ++i) {
        crc ^= quint8(data[i]);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header claims the given size; its pixel data is that of a 1 x 1 picture.
QByteArray pngClaiming(quint32 width, quint32 height) {
    QByteArray png = test::solidPng(Qt::red, 1, 1);
    // Signature (8), length (4), "IHDR" (4), then width and height; the chunk's CRC follows
    // its 13 bytes of data.
    qToBigEndian(width, png.data() + 16);
    qToBigEndian(height, png.data() + 20);
    qToBigEndian(pngCrc(png.constData() + 12, 17), png.data() + 29);
    return png;
}

QCoro::Task<> loadInto(NetworkImageLoader &loader, QString address, QImage &image) {
    QCoro::Task<QImage> load = loader.load(address);
    image = co_await std::move(load);
}

QCoro::Task<> fittedInto(NetworkImageLoader &loader, QString address, QSize box, QImage &image) {
    QCoro::Task<QImage> load = loader.loadFitted(address, box);
    image = co_await std::move(load);
}

QString failureCode(QCoro::Task<QByteArray> task) {
    try {
        blockingWait(std::move(task));
    } catch (const AppException &error) {
        return error.code();
    }
    return QStringLiteral("none");
}

TEST(NetworkImageLoaderTest, OnlyHttpsAddressesWithAHostAreFetched) {
    NetworkImagePolicy strict;
    NetworkImagePolicy loopback;
    loopback.allowLoopbackHttp = true;
    const struct {
        const char *address;
        bool strict;
        bool loopback;
    } rows[] = {
        {"https://covers.example/a.png", true, true},
        {"HTTPS://covers.example/a.png", true, true},
        {"http://covers.example/a.png", false, false},
        {"http://127.0.0.1:8080/a.png", false, true},
        {"http://[::1]/a.png", false, true},
        {"http://10.0.0.1/a.png", false, false},
        {"httpfoo", false, false},
        {"https:foo", false, false},
        {"https:///a.png", false, false},
        {"file:///etc/hostname", false, false},
        {"ftp://covers.example/a.png", false, false},
        {"/home/u/cover.png", false, false},
        {"https://user:secret@covers.example/a.png", false, false},
        {"", false, false},
    };
    for (const auto &row : rows) {
        const QString address = QString::fromUtf8(row.address);
        EXPECT_EQ(NetworkImageLoader::acceptedUrl(address, strict).has_value(), row.strict) << row.address;
        EXPECT_EQ(NetworkImageLoader::acceptedUrl(address, loopback).has_value(), row.loopback) << row.address;
    }
}

TEST(NetworkImageLoaderTest, DecodingRefusesUnknownFormatsAndOversizedPicturesBeforeReadingPixels) {
    const NetworkImagePolicy policy;
    QByteArray format;
    const QImage small = NetworkImageLoader::decode(test::solidPng(Qt::blue, 20, 10), policy, &format);
    EXPECT_EQ(small.size(), QSize(20, 10));
    EXPECT_EQ(format, QByteArray("png"));
    EXPECT_TRUE(NetworkImageLoader::decode("<html>not a picture</html>", policy).isNull());
    EXPECT_TRUE(NetworkImageLoader::decode(QByteArray(), policy).isNull());
    // 60,000 x 60,000 pixels would be 14 GB; the header alone refuses it.
    EXPECT_TRUE(NetworkImageLoader::decode(pngClaiming(60000, 60000), policy).isNull());
    EXPECT_TRUE(NetworkImageLoader::decode(pngClaiming(8193, 10), policy).isNull());
    // A vector picture is drawn into a bounded raster.
    const QImage vector = NetworkImageLoader::decode(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="100000" height="50000"><rect width="100%" height="100%" fill="#00f"/></svg>)",
        policy);
    EXPECT_EQ(vector.size(), QSize(512, 256));
}

// A picture in two colours, left half blue and right half yellow, encoded in the format.
QByteArray halvesPicture(int width, int height, const char *format) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, Qt::blue);
    painter.fillRect(width / 2, 0, width - width / 2, height, Qt::yellow);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 95);
    return bytes;
}

// Read to cover a box: the size scaledToFill gives, the picture's colours where they were, and
// the same refusals as a whole decode.
TEST(NetworkImageLoaderTest, AFittedDecodeReadsThePictureAtTheSizeThatCoversTheBox) {
    const NetworkImagePolicy policy;
    struct Row {
        const char *name;
        QByteArray bytes;
        QSize box;
        QSize expected;
    };
    const Row rows[] = {
        {"jpeg shrunk in the decoder", halvesPicture(600, 800, "JPEG"), QSize(120, 160), QSize(120, 160)},
        {"png into a square box", halvesPicture(600, 800, "PNG"), QSize(90, 90), QSize(90, 120)},
        {"small picture grown to the box", halvesPicture(30, 40, "PNG"), QSize(60, 80), QSize(60, 80)},
        {"exact size", halvesPicture(120, 160, "JPEG"), QSize(120, 160), QSize(120, 160)},
    };
    for (const Row &row : rows) {
        const QImage fitted = NetworkImageLoader::decodeFitted(row.bytes, policy, row.box);
        ASSERT_EQ(fitted.size(), row.expected) << row.name;
        EXPECT_EQ(fitted.format(), QImage::Format_RGB32) << row.name;
        const int y = fitted.height() / 2;
        EXPECT_LT(qAbs(fitted.pixelColor(fitted.width() / 4, y).blue() - 255), 24) << row.name;
        EXPECT_LT(qAbs(fitted.pixelColor(fitted.width() * 3 / 4, y).red() - 255), 24) << row.name;
        EXPECT_LT(fitted.pixelColor(fitted.width() * 3 / 4, y).blue(), 40) << row.name;
    }
    EXPECT_TRUE(NetworkImageLoader::decodeFitted(pngClaiming(60000, 60000), policy, QSize(120, 160)).isNull());
    EXPECT_TRUE(NetworkImageLoader::decodeFitted("<html>not a picture</html>", policy, QSize(120, 160)).isNull());
    EXPECT_TRUE(NetworkImageLoader::decodeFitted(halvesPicture(60, 80, "PNG"), policy, QSize()).isNull());
}

class NetworkImageLoaderFetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        policy.allowLoopbackHttp = true;
        loader.setPolicy(policy);
        server.route(QStringLiteral("/a.png"), [](const QHttpServerRequest &) {
            return LoopbackHttpServer::Reply{200, test::solidPng(Qt::green, 6, 8), "image/png"};
        });
        server.route(QStringLiteral("/cover.jpg"), [](const QHttpServerRequest &) {
            return LoopbackHttpServer::Reply{200, halvesPicture(600, 800, "JPEG"), "image/jpeg"};
        });
        server.route(QStringLiteral("/missing.png"), [](const QHttpServerRequest &) {
            return LoopbackHttpServer::Reply{404, "gone", "text/plain"};
        });
        server.route(QStringLiteral("/text.png"), [](const QHttpServerRequest &) {
            return LoopbackHttpServer::Reply{200, "<html>", "image/png"};
        });
        server.route(QStringLiteral("/huge.png"), [](const QHttpServerRequest &) {
            return LoopbackHttpServer::Reply{200, pngClaiming(60000, 60000), "image/png"};
        });
        server.route(QStringLiteral("/large.png"), [this](const QHttpServerRequest &) {
            QByteArray body = test::solidPng(Qt::red);
            body.append(policy.maxBytes, '\0');
            return LoopbackHttpServer::Reply{200, body, "image/png"};
        });
        server.route(QStringLiteral("/declared.png"), [](const QHttpServerRequest &) {
            // A head that declares 2 GB, then a picture's first bytes and silence.
            LoopbackHttpServer::Reply reply = LoopbackHttpServer::Reply::streamed({test::solidPng(Qt::red).left(16)}, 0, "image/png");
            reply.declaredLength = qint64(2) * 1024 * 1024 * 1024;
            reply.holdOpenAfterParts = true;
            return reply;
        });
        server.route(QStringLiteral("/to-loopback"), [this](const QHttpServerRequest &) {
            return LoopbackHttpServer::Reply{302, {}, "text/plain", {{"Location", (server.base() + QStringLiteral("/a.png")).toUtf8()}}};
        });
        server.route(QStringLiteral("/to-plain-http"), [](const QHttpServerRequest &) {
            return LoopbackHttpServer::Reply{302, {}, "text/plain", {{"Location", "http://images.example/a.png"}}};
        });
        server.route(QStringLiteral("/slow.png"), [](const QHttpServerRequest &) {
            return LoopbackHttpServer::Reply{200, test::solidPng(Qt::red), "image/png"};
        });
        server.setHeld(QStringLiteral("/slow.png"), true);
    }

    QString at(const char *path) const { return server.base() + QLatin1String(path); }

    LoopbackHttpServer server;
    NetworkImagePolicy policy;
    NetworkImageLoader loader;
};

TEST_F(NetworkImageLoaderFetchTest, AnswersThatAreNoUsablePictureFailWithTheirReason) {
    EXPECT_EQ(blockingWait(loader.fetch(at("/a.png"), policy)), test::solidPng(Qt::green, 6, 8));
    EXPECT_EQ(failureCode(loader.fetch(at("/missing.png"), policy)), QStringLiteral("network_image_status"));
    EXPECT_EQ(failureCode(loader.fetch(at("/large.png"), policy)), QStringLiteral("network_image_too_large"));
    EXPECT_EQ(failureCode(loader.fetch(at("/declared.png"), policy)), QStringLiteral("network_image_too_large"));
    EXPECT_EQ(blockingWait(loader.fetch(at("/to-loopback"), policy)), test::solidPng(Qt::green, 6, 8));
    EXPECT_EQ(failureCode(loader.fetch(at("/to-plain-http"), policy)), QStringLiteral("network_image_refused"));

    // Plain http is refused before anything is sent unless the policy allows the loopback.
    const int before = server.requests().size();
    EXPECT_EQ(failureCode(loader.fetch(at("/a.png"), NetworkImagePolicy())), QStringLiteral("network_image_refused"));
    EXPECT_EQ(failureCode(loader.fetch(QStringLiteral("httpfoo"), policy)), QStringLiteral("network_image_refused"));
    EXPECT_EQ(server.requests().size(), before);

    NetworkImagePolicy impatient = policy;
    impatient.timeoutMs = 100;
    EXPECT_EQ(failureCode(loader.fetch(at("/slow.png"), impatient)), QStringLiteral("network_image_timeout"));

    const auto cancellation = std::make_shared<NetworkImageCancellation>();
    QTimer::singleShot(20, cancellation.get(), [&] { cancellation->cancel(); });
    EXPECT_EQ(failureCode(loader.fetch(at("/slow.png"), policy, cancellation)), QStringLiteral("network_image_cancelled"));
}

TEST_F(NetworkImageLoaderFetchTest, LoadsShareOneRequestAndTheCacheAndGiveNothingForBadPictures) {
    QImage first;
    QImage second;
    detachTask(loadInto(loader, at("/a.png"), first));
    detachTask(loadInto(loader, at("/a.png"), second));
    ASSERT_TRUE(test::waitUntil([&] { return !first.isNull() && !second.isNull(); }));
    EXPECT_EQ(first.size(), QSize(6, 8));
    EXPECT_EQ(server.count(QStringLiteral("/a.png")), 1);
    EXPECT_EQ(blockingWait(loader.load(at("/a.png"))).size(), QSize(6, 8));
    EXPECT_EQ(loader.cached(at("/a.png"))->size(), QSize(6, 8));
    EXPECT_EQ(server.count(QStringLiteral("/a.png")), 1);

    for (const char *path : {"/missing.png", "/text.png", "/huge.png", "/large.png"}) {
        EXPECT_TRUE(blockingWait(loader.load(at(path))).isNull()) << path;
        EXPECT_FALSE(loader.cached(at(path))) << path;
    }
    EXPECT_TRUE(blockingWait(loader.load(QStringLiteral("file:///etc/hostname"))).isNull());
}

// A fitted load keeps only the small picture, by address and box: loads of one box share a
// request, another box is read again, and a full picture already kept is scaled, not fetched.
TEST_F(NetworkImageLoaderFetchTest, FittedLoadsAreKeptByAddressAndBox) {
    QImage first;
    QImage second;
    detachTask(fittedInto(loader, at("/cover.jpg"), QSize(120, 160), first));
    detachTask(fittedInto(loader, at("/cover.jpg"), QSize(120, 160), second));
    ASSERT_TRUE(test::waitUntil([&] { return !first.isNull() && !second.isNull(); }));
    EXPECT_EQ(first.size(), QSize(120, 160));
    EXPECT_EQ(server.count(QStringLiteral("/cover.jpg")), 1);
    ASSERT_TRUE(loader.cachedFitted(at("/cover.jpg"), QSize(120, 160)));
    EXPECT_FALSE(loader.cached(at("/cover.jpg"))) << "the full-size picture is not kept";
    EXPECT_FALSE(loader.cachedFitted(at("/cover.jpg"), QSize(60, 80)));
    EXPECT_EQ(blockingWait(loader.loadFitted(at("/cover.jpg"), QSize(60, 80))).size(), QSize(60, 80));
    EXPECT_EQ(server.count(QStringLiteral("/cover.jpg")), 2);

    ASSERT_FALSE(blockingWait(loader.load(at("/a.png"))).isNull());
    EXPECT_EQ(blockingWait(loader.loadFitted(at("/a.png"), QSize(12, 16))).size(), QSize(12, 16));
    EXPECT_EQ(server.count(QStringLiteral("/a.png")), 1);

    for (const char *path : {"/missing.png", "/text.png", "/huge.png", "/large.png"}) {
        EXPECT_TRUE(blockingWait(loader.loadFitted(at(path), QSize(120, 160))).isNull()) << path;
        EXPECT_FALSE(loader.cachedFitted(at(path), QSize(120, 160))) << path;
    }
    EXPECT_TRUE(blockingWait(loader.loadFitted(QStringLiteral("file:///etc/hostname"), QSize(120, 160))).isNull());
    EXPECT_TRUE(blockingWait(loader.loadFitted(at("/cover.jpg"), QSize())).isNull());
}

} // namespace

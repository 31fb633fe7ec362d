#include "app/platform/app_tasks.h"
#include "shared/data/cover_session_image_cache.h"
#include "shared/presentation/cover_picture_prefetch.h"
#include "shared/presentation/cover_resolved_image.h"
#include "loopback_http_server.h"
#include "test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

TEST(CoverResolvedImageTest, LocalFilesAreReadOnceThenServedFromTheCache) {
    test::TempDataRoot root;
    const QString path = root.file(QStringLiteral("bg.png"));
    test::writeFile(path, test::solidPng(Qt::blue));

    CoverResolvedImage first;
    first.setFallback(new QLabel(QStringLiteral("fallback")));
    first.setSource(path);
    ASSERT_TRUE(test::waitUntil([&] { return first.hasPicture(); }));
    EXPECT_EQ(first.picture().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_FALSE(first.findChild<QLabel *>()->isVisibleTo(&first));

    // Gone from disk: a later view still shows it, from the session cache.
    QFile::remove(path);
    CoverResolvedImage second;
    second.setSource(path);
    ASSERT_TRUE(test::waitUntil([&] { return second.hasPicture(); }));

    CoverResolvedImage missing;
    missing.setFallback(new QLabel(QStringLiteral("fallback")));
    missing.setSource(root.file(QStringLiteral("nothing.png")));
    test::waitUntil([] { return false; }, 100);
    EXPECT_FALSE(missing.hasPicture());
    EXPECT_TRUE(missing.findChild<QLabel *>()->isVisibleTo(&missing));
    EXPECT_FALSE(blockingWait(readPlatformCoverBinaryAsset(QStringLiteral("https://example.test/x.png"))).has_value());
}

// Only files inside the application-support folder are read, however the path names them.
TEST(CoverResolvedImageTest, LocalReadsStayInsideTheApplicationFolder) {
    test::TempDataRoot root;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QByteArray picture = test::solidPng(Qt::red);
    const QString inside = root.file(QStringLiteral("covers/w/c_bg.png"));
    QDir().mkpath(QFileInfo(inside).path());
    test::writeFile(inside, picture);
    const QString outside = elsewhere.filePath(QStringLiteral("secret.png"));
    test::writeFile(outside, picture);
    const QString linkOut = root.file(QStringLiteral("covers/w/link_bg.png"));
    ASSERT_TRUE(QFile::link(outside, linkOut));
    const QString linkIn = root.file(QStringLiteral("covers/w/alias_bg.png"));
    ASSERT_TRUE(QFile::link(inside, linkIn));
    const QString dotDot = root.file(QStringLiteral("covers/w/../../")) + QDir(root.path()).relativeFilePath(outside);

    const struct {
        const char *name;
        QString path;
        bool read;
    } rows[] = {
        {"inside", inside, true},
        {"a link that stays inside", linkIn, true},
        {"outside", outside, false},
        {"a link out", linkOut, false},
        {".. out", dotDot, false},
        {".. that comes back inside", root.file(QStringLiteral("covers/w/../w/c_bg.png")), true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(isCoverLocalReadAllowed(row.path), row.read);
        const std::optional<QByteArray> bytes = blockingWait(readPlatformCoverBinaryAsset(row.path));
        EXPECT_EQ(bytes.has_value(), row.read);
        if (row.read && bytes) {
            EXPECT_EQ(*bytes, picture);
        }
        // A view of a refused file shows nothing.
        EXPECT_EQ(blockingWait(resolveCoverImage(row.path)).isNull(), !row.read);
    }
}

TEST(CoverResolvedImageTest, AssetsAndOldCataloguePathsComeFromTheBundle) {
    CoverResolvedImage view;
    view.setSource(QStringLiteral("assets/images/cover/novel-backgrounds/moon-sky.webp"));
    ASSERT_TRUE(test::waitUntil([&] { return view.hasPicture(); }));
    EXPECT_GT(view.picture().width(), 100);

    CoverResolvedImage broken;
    broken.setSource(QStringLiteral("assets/cover/legacy/images/nothing-here.webp"));
    test::waitUntil([] { return false; }, 50);
    EXPECT_FALSE(broken.hasPicture());

    // Cached bytes that do not decode show the fallback.
    CoverSessionImageCache::put(QStringLiteral("/cached/garbage"), QByteArray("not an image"));
    CoverResolvedImage garbage;
    garbage.setSource(QStringLiteral("/cached/garbage"));
    test::waitUntil([] { return false; }, 50);
    EXPECT_FALSE(garbage.hasPicture());
}

// A picture decoded ahead on a worker is the one shown, whether the view comes while the
// decoding runs or after it; a source that names no bundled picture is not decoded ahead.
TEST(CoverResolvedImageTest, APrefetchedBundledPictureIsShownByLaterViews) {
    const QString source = QStringLiteral("assets/images/cover/novel-backgrounds/night-sky.webp");
    CoverResolvedImage decodedHere;
    decodedHere.setSource(source);
    ASSERT_TRUE(test::waitUntil([&] { return decodedHere.hasPicture(); }));

    prefetchBundledCoverPicture(source);
    CoverResolvedImage early;
    QSignalSpy finished(&early, &CoverResolvedImage::loadFinished);
    early.setSource(source);
    ASSERT_TRUE(test::waitUntil([&] { return early.hasPicture(); }));
    EXPECT_EQ(early.picture(), decodedHere.picture());
    EXPECT_EQ(finished.count(), 1);

    prefetchBundledCoverPicture(source);
    CoverResolvedImage late;
    late.setSource(source);
    ASSERT_TRUE(test::waitUntil([&] { return late.hasPicture(); }));
    EXPECT_EQ(late.picture(), decodedHere.picture());

    prefetchBundledCoverPicture(QStringLiteral("assets/cover/legacy/images/nothing-here.webp"));
    CoverResolvedImage missing;
    missing.setSource(QStringLiteral("assets/cover/legacy/images/nothing-here.webp"));
    test::waitUntil([] { return false; }, 50);
    EXPECT_FALSE(missing.hasPicture());
}

// Enlarged pictures are scaled as they are drawn and reduced ones from a kept copy: both
// cover or fit the box around its centre.
TEST(CoverResolvedImageTest, APictureCoversOrFitsItsBoxWhetherEnlargedOrReduced) {
    QImage halves(40, 20, QImage::Format_RGB32);
    halves.fill(Qt::red);
    for (int y = 0; y < 20; ++y) {
        for (int x = 20; x < 40; ++x) halves.setPixelColor(x, y, Qt::blue);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(halves.save(&buffer, "PNG"));
    CoverSessionImageCache::put(QStringLiteral("/cached/halves"), png);

    struct Row {
        const char *name;
        CoverResolvedImage::Fit fit;
        QSize box;
        QList<std::pair<QPoint, std::optional<QColor>>> probes; // none: nothing drawn there
    };
    const QList<Row> rows = {
        {"enlarged to cover", CoverResolvedImage::Fit::cover, {200, 50}, {{{5, 25}, Qt::red}, {{195, 25}, Qt::blue}}},
        {"enlarged to fit", CoverResolvedImage::Fit::contain, {200, 50}, {{{10, 25}, std::nullopt}, {{55, 25}, Qt::red}, {{145, 25}, Qt::blue}, {{190, 25}, std::nullopt}}},
        {"reduced to cover", CoverResolvedImage::Fit::cover, {20, 4}, {{{2, 2}, Qt::red}, {{18, 2}, Qt::blue}}},
        {"reduced to fit", CoverResolvedImage::Fit::contain, {20, 20}, {{{5, 2}, std::nullopt}, {{2, 10}, Qt::red}, {{18, 10}, Qt::blue}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CoverResolvedImage view;
        view.setFit(row.fit);
        view.resize(row.box);
        view.setSource(QStringLiteral("/cached/halves"));
        ASSERT_TRUE(test::waitUntil([&] { return view.hasPicture(); }));
        for (int pass = 0; pass < 2; ++pass) {
            const QImage shot = view.grab().toImage();
            for (const auto &[point, colour] : row.probes) {
                const QColor seen = shot.pixelColor(point);
                if (colour) {
                    EXPECT_EQ(seen, *colour) << point.x() << "," << point.y();
                } else {
                    EXPECT_NE(seen, QColor(Qt::red)) << point.x() << "," << point.y();
                    EXPECT_NE(seen, QColor(Qt::blue)) << point.x() << "," << point.y();
                }
            }
        }
    }
}

} // namespace

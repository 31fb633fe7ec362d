/*
 * A view is given a source path and shows the picture once it has been loaded from the session
 * cache, the application folder or the bundled assets. Loading may finish later, so the tests run
 * the event loop until hasPicture turns true, or for a fixed time where nothing should appear.
 * Further cases cover which local paths may be read, bundled pictures decoded ahead on a worker,
 * and drawing. The drawing checks compare pixels, since a picture may be kept in a compact form or
 * as a reduced copy.
 */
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
    // The view makes the label its child, which is why findChild finds it below and why the test
    // never deletes it.
    first.setFallback(new QLabel(QStringLiteral("fallback")));
    first.setSource(path);
    ASSERT_TRUE(test::waitUntil([&] { return first.hasPicture(); }));
    EXPECT_EQ(first.picture().pixelColor(0, 0), QColor(Qt::blue));
    // The view itself is never shown, so isVisible would be false in either case. isVisibleTo asks
    // whether the label would be visible if its parent were.
    EXPECT_FALSE(first.findChild<QLabel *>()->isVisibleTo(&first));

    // Gone from disk: a later view still shows it, from the session cache.
    QFile::remove(path);
    CoverResolvedImage second;
    second.setSource(path);
    ASSERT_TRUE(test::waitUntil([&] { return second.hasPicture(); }));

    CoverResolvedImage missing;
    missing.setFallback(new QLabel(QStringLiteral("fallback")));
    missing.setSource(root.file(QStringLiteral("nothing.png")));
    // There is no event to wait for when nothing should load, so this condition never holds and
    // the event loop simply runs for the full 100 ms. The result is ignored on purpose.
    test::waitUntil([] { return false; }, 100);
    EXPECT_FALSE(missing.hasPicture());
    EXPECT_TRUE(missing.findChild<QLabel *>()->isVisibleTo(&missing));
    // A web address is not a local file or a bundled asset, so this reader gives no bytes for it.
    EXPECT_FALSE(blockingWait(readPlatformCoverBinaryAsset(QStringLiteral("https://example.test/x.png"))).has_value());
}

// Only files inside the application-support folder are read, however the path names them.
TEST(CoverResolvedImageTest, LocalReadsStayInsideTheApplicationFolder) {
    test::TempDataRoot root;
    // A second temporary folder, apart from the data root, stands for the rest of the disk.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QByteArray picture = test::solidPng(Qt::red);
    const QString inside = root.file(QStringLiteral("covers/w/c_bg.png"));
    QDir().mkpath(QFileInfo(inside).path());
    test::writeFile(inside, picture);
    const QString outside = elsewhere.filePath(QStringLiteral("secret.png"));
    test::writeFile(outside, picture);
    const QString linkOut = root.file(QStringLiteral("covers/w/link_bg.png"));
    // The link lies inside the root but its target does not, so a check of the link's own path
    // would let it through.
    ASSERT_TRUE(QFile::link(outside, linkOut));
    const QString linkIn = root.file(QStringLiteral("covers/w/alias_bg.png"));
    ASSERT_TRUE(QFile::link(inside, linkIn));
    // The two steps up lead back to the root, and the relative path then climbs out of it to the
    // other folder. The text still begins with the root's path, so comparing beginnings is not
    // enough.
    const QString dotDot = root.file(QStringLiteral("covers/w/../../")) + QDir(root.path()).relativeFilePath(outside);

    // The flag says whether a path may be read, and the loop holds the permission check, the byte
    // reader and the image resolver to the same answer.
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
        // EXPECT does not stop the test, so the bytes are looked at only if they are really there.
        if (row.read && bytes) {
            EXPECT_EQ(*bytes, picture);
        }
        // A view of a refused file shows nothing.
        EXPECT_EQ(blockingWait(resolveCoverImage(row.path)).isNull(), !row.read);
    }
}

TEST(CoverResolvedImageTest, AssetsAndOldCataloguePathsComeFromTheBundle) {
    CoverResolvedImage view;
    // The older catalogue path has to be mapped to where the bundle keeps the picture. For
    // example, assets/images/cover/novel-backgrounds/concrete-texture.webp is found under
    // :/assets/cover/legacy/images/cover/novel-backgrounds/, as the texture test below shows.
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
    // This view loads without any decoding ahead and gives the reference picture for the two later
    // ones.
    CoverResolvedImage decodedHere;
    decodedHere.setSource(source);
    ASSERT_TRUE(test::waitUntil([&] { return decodedHere.hasPicture(); }));

    prefetchBundledCoverPicture(source);
    CoverResolvedImage early;
    // The spy is attached before the source is set, so a signal sent from within setSource would
    // be counted as well.
    QSignalSpy finished(&early, &CoverResolvedImage::loadFinished);
    early.setSource(source);
    ASSERT_TRUE(test::waitUntil([&] { return early.hasPicture(); }));
    EXPECT_EQ(early.picture(), decodedHere.picture());
    // Taking over the worker's picture must report the end of loading once, not once for the
    // worker and again for the view.
    EXPECT_EQ(finished.count(), 1);

    prefetchBundledCoverPicture(source);
    CoverResolvedImage late;
    late.setSource(source);
    ASSERT_TRUE(test::waitUntil([&] { return late.hasPicture(); }));
    EXPECT_EQ(late.picture(), decodedHere.picture());

    // Decoding ahead a picture that the bundle lacks must do no harm: the later view simply stays
    // without one.
    prefetchBundledCoverPicture(QStringLiteral("assets/cover/legacy/images/nothing-here.webp"));
    CoverResolvedImage missing;
    missing.setSource(QStringLiteral("assets/cover/legacy/images/nothing-here.webp"));
    test::waitUntil([] { return false; }, 50);
    EXPECT_FALSE(missing.hasPicture());
}

// A view closed while the picture it waits for is still being decoded ahead on a worker is
// never called back, and the picture still reaches the next view that asks for it.
TEST(CoverResolvedImageTest, AViewClosedWhileItsPrefetchedPictureDecodesIsNotCalledBack) {
    // The tests above do not use this picture, so they cannot have left it decoded already.
    const QString source = QStringLiteral("assets/images/cover/novel-backgrounds/sand-texture.webp");
    prefetchBundledCoverPicture(source);
    auto *closed = new CoverResolvedImage;
    QSignalSpy closedFinished(closed, &CoverResolvedImage::loadFinished);
    closed->setSource(source);
    // No events are processed between setSource and this delete, so a result sent to this thread
    // through the event loop finds the view gone.
    delete closed;

    CoverResolvedImage next;
    QSignalSpy finished(&next, &CoverResolvedImage::loadFinished);
    next.setSource(source);
    ASSERT_TRUE(test::waitUntil([&] { return next.hasPicture(); }));
    EXPECT_FALSE(next.picture().isNull());
    EXPECT_EQ(finished.count(), 1);
    // Read last, after the event loop has delivered the picture to the next view, so a late call
    // to the closed one would have shown up. The spy outlives its sender and can still be asked.
    EXPECT_EQ(closedFinished.count(), 0);
}

// Enlarged pictures are scaled as they are drawn and reduced ones from a kept copy: both
// cover or fit the box around its centre.
TEST(CoverResolvedImageTest, APictureCoversOrFitsItsBoxWhetherEnlargedOrReduced) {
    // Left half red, right half blue: a probe near either side shows whether the picture is placed
    // and scaled around the centre.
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
    // Into 200 by 50, covering scales the 40 by 20 picture by 5 to 200 by 100 and crops its
    // height, while fitting scales by 2.5 to 100 by 50 and leaves x below 50 and from 150 on
    // empty. The reduced rows scale by 0.5 to 20 by 10, cropped in a box 4 high and centred on
    // rows 5 to 14 in one 20 high.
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
        // Drawn twice, so that a copy kept from the first painting is also checked when it is used
        // again.
        for (int pass = 0; pass < 2; ++pass) {
            const QImage shot = view.grab().toImage();
            for (const auto &[point, colour] : row.probes) {
                const QColor seen = shot.pixelColor(point);
                if (colour) {
                    EXPECT_EQ(seen, *colour) << point.x() << "," << point.y();
                } else {
                    // The colour around the picture depends on the widget's background, so the
                    // check only rules out the picture's own two colours.
                    EXPECT_NE(seen, QColor(Qt::red)) << point.x() << "," << point.y();
                    EXPECT_NE(seen, QColor(Qt::blue)) << point.x() << "," << point.y();
                }
            }
        }
    }
}

// A grey texture of at most 256 colours is kept compact yet drawn as the full picture would
// be, wherever it is drawn and however much of it is repainted; callers outside the views still
// get the decoder's 32-bit pixels, and a picture of more colours is kept as decoded.
TEST(CoverResolvedImageTest, ACompactTextureDrawsTheSamePixelsAsTheDecodedOne) {
    const QString source = QStringLiteral("assets/images/cover/novel-backgrounds/concrete-texture.webp");
    QFile file(QStringLiteral(":/assets/cover/legacy/images/cover/novel-backgrounds/concrete-texture.webp"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QImage decoded = QImage::fromData(bytes);
    // The comparisons below rely on 32-bit pixels, so the test stops here if the decoder gives
    // another format.
    ASSERT_EQ(decoded.format(), QImage::Format_RGB32);
    // The session cache's bytes are decoded as they are, so that view draws the 32-bit picture.
    CoverSessionImageCache::put(QStringLiteral("/cached/concrete"), bytes);

    EXPECT_EQ(blockingWait(resolveCoverImage(source)), decoded);
    CoverResolvedImage compact;
    compact.setSource(source);
    CoverResolvedImage full;
    full.setSource(QStringLiteral("/cached/concrete"));
    ASSERT_TRUE(test::waitUntil([&] { return compact.hasPicture() && full.hasPicture(); }));
    // Indexed8 takes one byte a pixel plus a colour table, against four bytes for RGB32.
    ASSERT_EQ(compact.picture().format(), QImage::Format_Indexed8);
    // Turning the indexes back into colours must give exactly the decoded picture, so compacting
    // loses nothing.
    EXPECT_EQ(compact.picture().convertToFormat(QImage::Format_RGB32), decoded);
    ASSERT_EQ(full.picture().format(), QImage::Format_RGB32);

    const struct {
        const char *name;
        QSize box;
        CoverResolvedImage::Fit fit;
        double opacity;
        QRect repainted; // empty: the whole box
        qreal ratio = 1;
    } rows[] = {
        {"a window at a faint opacity", {1280, 820}, CoverResolvedImage::Fit::cover, 0.09, {}},
        {"a tall box, opaque", {700, 1400}, CoverResolvedImage::Fit::cover, 1.0, {}},
        {"fitted, with an odd size", {1533, 1001}, CoverResolvedImage::Fit::contain, 0.3, {}},
        {"a strip of it repainted", {1280, 820}, CoverResolvedImage::Fit::cover, 1.0, {37, 101, 500, 263}},
        {"on a screen of two device pixels a point", {1280, 820}, CoverResolvedImage::Fit::cover, 1.0, {}, 2},
        {"reduced", {400, 300}, CoverResolvedImage::Fit::cover, 1.0, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Both views are drawn through the same steps, so a difference can only come from the form
        // in which each keeps its picture.
        const auto draw = [&row](CoverResolvedImage &view) {
            view.resize(row.box);
            view.setFit(row.fit);
            view.setOpacity(row.opacity);
            // The canvas is sized in device pixels: a box of 1280 by 820 at a ratio of 2 needs
            // 2560 by 1640.
            QImage canvas(row.box * row.ratio, QImage::Format_RGB32);
            canvas.setDevicePixelRatio(row.ratio);
            canvas.fill(QColor(0xF6, 0xF1, 0xE7));
            const QRect area = row.repainted.isEmpty() ? QRect(QPoint(), row.box) : row.repainted;
            // The offset puts a partly repainted strip where it lies in the full box. Drawing
            // without the window background leaves the canvas colour in place, so faint opacities
            // blend with the same paper in both views.
            view.render(&canvas, area.topLeft(), QRegion(area), QWidget::DrawChildren);
            return canvas;
        };
        const QImage expected = draw(full);
        const QImage seen = draw(compact);
        int worst = 0;
        for (int y = 0; y < seen.height(); ++y) {
            const auto *a = reinterpret_cast<const QRgb *>(expected.constScanLine(y));
            const auto *b = reinterpret_cast<const QRgb *>(seen.constScanLine(y));
            for (int x = 0; x < seen.width(); ++x) {
                // Keeps the largest difference found in a single colour channel. The next check
                // allows none at all, not even a rounding step of 1.
                worst = std::max({worst, std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                  std::abs(qBlue(a[x]) - qBlue(b[x]))});
            }
        }
        EXPECT_EQ(worst, 0);
    }

    // This picture has too many colours for a table of 256, so it must stay in the decoder's
    // 32-bit format.
    CoverResolvedImage colourful;
    colourful.setSource(QStringLiteral("assets/images/cover/novel-backgrounds/night-sky.webp"));
    ASSERT_TRUE(test::waitUntil([&] { return colourful.hasPicture(); }));
    EXPECT_EQ(colourful.picture().format(), QImage::Format_RGB32);
}

} // namespace

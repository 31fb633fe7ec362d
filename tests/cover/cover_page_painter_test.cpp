/*
 * Cover drafts are built from JSON text, painted to images and checked by their pixels, along with
 * log lines and picture loading. Most checks go through draftOf and then capture, which paints at
 * the page's own size, or sized, which fits the page into a given output. The last two cases
 * depend on picture caches shared across the process, so they empty CoverPageImages first and wait
 * for pictures to arrive before judging what is painted.
 */
#include "app/platform/app_tasks.h"
#include "shared/data/cover_session_image_cache.h"
#include "features/cover/domain/cover_default_draft_factory.h"
#include "features/cover/domain/cover_legacy_json_adapter.h"
#include "features/cover/presentation/cover_page_painter.h"
#include "features/cover/presentation/cover_static_preview.h"
#include "shared/data/network_image_loader.h"
#include "shared/domain/app_exception.h"

#include "loopback_http_server.h"
#include "test_support.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

CoverDesignDraft draftOf(const QString &text) { return CoverLegacyJsonAdapter::fromJsonString(text); }
// The PNG bytes are decoded again, so the checks see the encoded pixels, alpha included. The ratio
// multiplies the page size: a 300 by 400 page at 2 gives 600 by 800.
QImage capture(const CoverDesignDraft &draft, double ratio = 1) {
    return QImage::fromData(CoverStaticPreviewCapture::capturePngBytes(draft, ratio), "PNG");
}
// Here w and h fix the output size whatever the page's proportions; room left over and see-through
// parts come out as the dark 0x151515.
QImage sized(const CoverDesignDraft &draft, int w, int h) {
    return QImage::fromData(CoverStaticPreviewCapture::captureSizedPng(draft, w, h), "PNG");
}

TEST(CoverPagePainterTest, PagesTakeTheirSizeAndFillsAsTheDraftSays) {
    const CoverDesignDraft base = CoverDefaultDraftFactory::create(QStringLiteral("Ann"), QStringLiteral("The Salt Road"),
                                                                   QStringLiteral("anonymous"));
    const QImage page = capture(base);
    EXPECT_EQ(page.size(), QSize(300, 400));
    EXPECT_EQ(page.pixelColor(5, 5), QColor(0xf8, 0xf1, 0xe7));
    EXPECT_EQ(capture(base, 2).size(), QSize(600, 800));
    // The title is drawn in the upper part, in black on paper.
    bool ink = false;
    // One row is scanned until a dark pixel turns up. The paper is far lighter than 100, so only a
    // glyph can end the scan early, and no exact letter shape or font is assumed.
    for (int x = 20; x < 280 && !ink; ++x) ink = page.pixelColor(x, 112).lightness() < 100;
    EXPECT_TRUE(ink);

    EXPECT_EQ(capture(draftOf(R"({"currentCover":{"design":{"width":600,"height":800}}})")).size(), QSize(600, 800));
    // With both sizes present, the design at the root wins over the one inside currentCover.
    EXPECT_EQ(capture(draftOf(R"({"design":{"width":300,"height":400},"currentCover":{"design":{"width":600,"height":800}}})")).size(),
              QSize(300, 400));

    const CoverDesignDraft hidden =
        draftOf(R"({"currentCover":{"background":{"layout":{"show":false},"style":{"color":{"hex":"#ff0000"}}}}})");
    // The hidden red fill must leave no trace: the plain capture is fully transparent here, while
    // the sized one is opaque and shows its dark backing.
    EXPECT_EQ(capture(hidden).pixel(150, 200), 0u);
    EXPECT_EQ(sized(hidden, 300, 400).pixelColor(150, 200), QColor(0x15, 0x15, 0x15));

    const QImage gradient = capture(draftOf(
        R"({"currentCover":{"background":{"style":{"color":{"hex":"#ff0000"},"gradientLayers":[{"colors":["#000000","#ffffff"],"direction":"toBottom"}]}}}})"));
    // The gradient hides the red fill. Over 400 rows from black to white, row 2 is about 2 of 255
    // and row 397 about 253, so both limits leave room for rounding.
    EXPECT_LT(gradient.pixelColor(150, 2).lightness(), 20);
    EXPECT_GT(gradient.pixelColor(150, 397).lightness(), 235);

    // The exception is caught by hand because its code and message are checked too, which
    // EXPECT_THROW cannot do.
    try {
        CoverStaticPreviewCapture::capturePngBytes(draftOf("{}"));
        ADD_FAILURE() << "a draft without a page captured";
    } catch (const AppException &error) {
        EXPECT_EQ(error.code(), QStringLiteral("cover_preview_not_ready"));
        EXPECT_EQ(error.message(), QStringLiteral("Cover preview boundary is not ready."));
    }
    EXPECT_THROW(CoverStaticPreviewCapture::captureSizedPng(base, 0, 10), AppException);
}

TEST(CoverPagePainterTest, LayersArePlacedFromThePageCentre) {
    const QString hiddenBackground = QStringLiteral(R"("background":{"layout":{"show":false}})");
    const QImage right = capture(draftOf(QStringLiteral(R"({"currentCover":{)") + hiddenBackground +
                                         R"(,"bgItems":[{"layout":{"transform":{"x":0.5}},"style":{"background":{"hex":"#000000"},"extra":{"width":100,"height":100,"radiusRate":0}}}]}})"));
    // An x of 0.5 moves the square by half the page width, from 150 to 300. Being 100 wide it
    // starts at 250, so 260 is covered and 240 is not.
    EXPECT_EQ(qAlpha(right.pixel(260, 200)), 255);
    EXPECT_EQ(qAlpha(right.pixel(240, 200)), 0);

    const QImage placeholder = capture(draftOf(QStringLiteral(R"({"currentCover":{)") + hiddenBackground +
                                               R"(,"title":{"image":""}}})"));
    // 0.66 × 300 by 0.26 × 400 around the centre, white at 35 %.
    EXPECT_NEAR(qAlpha(placeholder.pixel(150, 200)), 89, 1);
    // The box is 198 by 104, so it spans x 51 to 249 and y 148 to 252. The probes sit a few pixels
    // either side of its left and bottom edges: 55 and 47, then 250 and 256. An opacity of 0.35
    // gives an alpha of about 89.
    EXPECT_NEAR(qAlpha(placeholder.pixel(150 - 95, 200)), 89, 1);
    EXPECT_EQ(qAlpha(placeholder.pixel(150 - 103, 200)), 0);
    EXPECT_NEAR(qAlpha(placeholder.pixel(150, 200 + 50)), 89, 1);
    EXPECT_EQ(qAlpha(placeholder.pixel(150, 200 + 56)), 0);

    // The page scales by the smaller of 512/300 and 768/400, about 1.707, so it is about 683 high
    // and leaves bars of about 43 rows above and below. Rows 20 and 748 fall in the bars, rows 60
    // and 708 on the paper.
    const QImage bars = sized(CoverDefaultDraftFactory::create(QStringLiteral("A"), QStringLiteral("T"), QStringLiteral("x")), 512, 768);
    EXPECT_EQ(bars.size(), QSize(512, 768));
    EXPECT_EQ(bars.pixelColor(256, 20), QColor(0x15, 0x15, 0x15));
    EXPECT_EQ(bars.pixelColor(256, 748), QColor(0x15, 0x15, 0x15));
    EXPECT_EQ(bars.pixelColor(5, 60), QColor(0xf8, 0xf1, 0xe7));
    EXPECT_EQ(bars.pixelColor(5, 708), QColor(0xf8, 0xf1, 0xe7));
}

// A Qt message handler is a plain function and cannot capture a local list, so the target is
// passed through this pointer. While it is null, messages are dropped.
QStringList *capturedLines = nullptr;
void captureMessage(QtMsgType, const QMessageLogContext &context, const QString &message) {
    // The category arrives as a C string, so its text is compared, not its address.
    if (capturedLines && QLatin1String(context.category) == QLatin1String("inkvale.cover")) capturedLines->append(message);
}

TEST(CoverPagePainterTest, TheTextLayerLineGoesToItsOwnCategoryOnly) {
    QStringList lines;
    capturedLines = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    const CoverDesignDraft draft = draftOf(
        R"({"currentCover":{"title":{"text":"1234567890123456789012345","style":{"fill":"#ffffff"}},"author":{"text":"12345678901234567890"}}})");
    capture(draft);
    // The first capture runs without a filter rule and must log nothing, so the category's debug
    // output is off unless asked for.
    EXPECT_TRUE(lines.isEmpty());
    QLoggingCategory::setFilterRules(QStringLiteral("inkvale.cover.debug=true"));
    capture(draft);
    // Filter rules and the handler belong to the whole process. They are put back before the
    // ASSERT, which returns on failure, and the pointer is cleared before the list it names goes
    // away.
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    capturedLines = nullptr;
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0), QStringLiteral(R"(CoverStaticPreview._buildTextLayer: layer=title text="12345678901234567890..." fontFamily=null fill=#ffffff)"));
    // The title's 25 characters are cut to 20 plus dots, while the author's exactly 20 stay whole.
    // The closing quote straight after the last digit proves that no dots were added.
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral(R"(text="12345678901234567890" )")));
}

TEST(CoverPagePainterTest, ResourcesAreFetchedOnceAndTheWaitIsBounded) {
    CoverPageImages::clear();
    CoverSessionImageCache::clear();
    test::LoopbackHttpServer server;
    server.route(QStringLiteral("/red.png"), [](const QHttpServerRequest &) {
        return test::LoopbackHttpServer::Reply::text(200, test::solidPng(Qt::red), "image/png");
    });
    server.route(QStringLiteral("/broken.png"), [](const QHttpServerRequest &) {
        return test::LoopbackHttpServer::Reply::text(500, "no");
    });
    // This route never replies, so the wait below can only end through its own time limits.
    server.route(QStringLiteral("/silent.png"), [](const QHttpServerRequest &) { return test::LoopbackHttpServer::Reply::noAnswer(); });
    NetworkImagePolicy loopback;
    loopback.allowLoopbackHttp = true;
    NetworkImageLoader::shared().setPolicy(loopback);
    // A shared_ptr runs its deleter even for a null pointer, so the default policy comes back on
    // every way out of the test, a failed check included.
    const std::shared_ptr<void> restore(nullptr, [](void *) { NetworkImageLoader::shared().setPolicy(NetworkImagePolicy()); });

    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("blue.png"));
    test::writeFile(local, test::solidPng(Qt::blue));
    CoverSessionImageCache::put(local, test::readFile(local));
    // With the file gone, the picture can only come from the bytes just put in the session cache.
    QFile::remove(local);

    const QString red = server.base() + QStringLiteral("/red.png");
    // The red picture is named twice, as background and as a layer, and the layers give their
    // image both as a string and as an object. The four values go in with one arg call, so a
    // percent sign inside a path is not taken for a placeholder.
    const QString draftText = QStringLiteral(R"({"currentCover":{"background":{"style":{"image":{"image":"%1"}}},)"
                                             R"("bgItems":[{"image":"%1"},{"image":{"image":"%2"}},{"image":"%3"}],)"
                                             R"("banner":{"image":"%4"}}})")
                                  .arg(red, local, server.base() + QStringLiteral("/broken.png"),
                                       server.base() + QStringLiteral("/silent.png"));
    const CoverDesignDraft draft = draftOf(draftText);
    // Five references name four different pictures, so the repeated red one is counted once.
    EXPECT_EQ(CoverPagePainter::_collectLayerImagePaths(*coverCurrentPage(draft)).size(), 4);
    QObject owner;
    blockingWait(CoverStaticPreviewCapture::waitForResourcesReady(draft, QPointer<QObject>(&owner),
                                                                  {std::chrono::milliseconds(300), std::chrono::milliseconds(3000)}));
    EXPECT_EQ(server.count(QStringLiteral("/red.png")), 1);
    // A failed answer is not asked for again during the wait, and it does not keep the other
    // pictures from arriving.
    EXPECT_EQ(server.count(QStringLiteral("/broken.png")), 1);
    EXPECT_TRUE(CoverPageImages::find(red));
    EXPECT_TRUE(CoverPageImages::find(local));
    // The background picture is on the page.
    EXPECT_EQ(capture(draft).pixelColor(5, 5), QColor(Qt::red));

    // An owner gone before the wait starts ends it at once; no page needs no wait.
    CoverPageImages::clear();
    QPointer<QObject> gone;
    blockingWait(CoverStaticPreviewCapture::waitForResourcesReady(draft, gone));
    // The page images were emptied just before, yet the count has not moved, so the ended wait
    // sent no new request for this picture.
    EXPECT_EQ(server.count(QStringLiteral("/red.png")), 1);
    blockingWait(CoverStaticPreviewCapture::waitForResourcesReady(draftOf("{}"), QPointer<QObject>(&owner)));
}

TEST(CoverPagePainterTest, ThePreviewLoadsMissingPicturesAndRepaints) {
    CoverPageImages::clear();
    // Local pictures are read from the application's own folder only.
    test::TempDataRoot dir;
    const QString local = dir.file(QStringLiteral("green.png"));
    test::writeFile(local, test::solidPng(Qt::green));
    CoverStaticPreview preview(draftOf(QStringLiteral(R"({"currentCover":{"background":{"style":{"image":{"image":"%1"}}}}})").arg(local)));
    preview.resize(150, 400);
    // The 300 by 400 page is halved to fit a width of 150, which makes it 200 high and leaves 100
    // above and below.
    EXPECT_EQ(preview.pageRect(), QRectF(0, 100, 150, 200));
    // This grab paints the widget without showing it. Its result is thrown away, as the picture
    // may not have been loaded yet.
    preview.grab();
    ASSERT_TRUE(test::waitUntil([&] { return CoverPageImages::find(local).has_value(); }));
    const QImage shown = preview.grab().toImage();
    EXPECT_EQ(shown.pixelColor(75, 200), QColor(Qt::green));
}

} // namespace

/*
 * Checks which picture a library cover settles on: the stored thumbnail, a network image or the
 * genre fallback. The fixture builds a database with one work that has a saved cover and one that
 * has none, and a loopback server whose request counts show what the shared image loader really
 * fetched. Covers load asynchronously, so a check on the final picture first waits for loading to
 * end. The loader's policy and the asset bundle are shared by the process and are put back after
 * use. Further tests cover the edit badge and the drafts behind automatic and converted covers.
 */
#include "loopback_http_server.h"

#include "app/modular/app_registry.h"
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_tasks.h"
#include "shared/data/cover_legacy_catalog.h"
#include "features/cover/presentation/cover_designer_work_cover_draft_facade.h"
#include "features/cover/application/work_cover_draft_facade.h"
#include "features/library/library_app_module.h"
#include "features/cover/presentation/library_work_cover.h"
#include "features/story/data/story_workspace_repository.h"
#include "shared/data/network_image_loader.h"
#include "library_test_support.h"
#include "test_support.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using test::LoopbackHttpServer;
using Shown = LibraryWorkCover::Shown;

namespace {

// Only the header is changed; the pixel data still holds one pixel. The checksum has to match the
// new header, or a decoder could turn the file down for a bad CRC and the size itself would go
// untested.
QByteArray pngClaimingHugeSize() {
    // A 1 x 1 PNG with the IHDR of a 60,000 x 60,000 picture (CRC fixed up).
    QByteArray png = test::solidPng(Qt::red, 1, 1);
    const auto put = [&png](int at, quint32 value) {
        for (int i = 0; i < 4; ++i) png[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
    };
    // 60000 is 0xEA60, so each call writes the bytes 00 00 EA 60, high byte first. The eight-byte
    // signature, the chunk length and the type name come before the data, which puts the width at
    // 16 and the height at 20.
    put(16, 60000);
    put(20, 60000);
    quint32 crc = 0xFFFFFFFFu;
    // A PNG checksum covers the chunk's type and data but not its length: 4 + 13 bytes, so 12 to
    // 28, with the checksum itself stored at 29. It starts from all ones and is inverted at the
    // end.
    for (int i = 12; i < 29; ++i) {
        crc ^= quint8(png[i]);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    put(29, ~crc);
    return png;
}

// A real library (database, chapter and cover files) and a loopback server for network covers,
// which the shared loader may reach over plain http for the length of the test.
class LibraryWorkCoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtime = test::bootstrapLibrary();
        repository = runtime->services().get<StoryWorkspaceRepository>();
        NetworkImagePolicy policy;
        policy.allowLoopbackHttp = true;
        NetworkImageLoader::shared().setPolicy(policy);
        server.route(QStringLiteral("/a.png"), [](const QHttpServerRequest &) {
            return LoopbackHttpServer::Reply{200, test::solidPng(Qt::green, 6, 8), "image/png"};
        });
        server.route(QStringLiteral("/text.png"), [](const QHttpServerRequest &) {
            return LoopbackHttpServer::Reply{200, "<html>", "image/png"};
        });
        server.route(QStringLiteral("/huge.png"), [](const QHttpServerRequest &) {
            return LoopbackHttpServer::Reply{200, pngClaimingHugeSize(), "image/png"};
        });

        PlumetWorkDraft draft;
        draft.title = QStringLiteral("With cover");
        withCover = blockingWait(repository->createWork(draft));
        WorkCoverSave save;
        save.workId = withCover.id;
        save.coverId = QStringLiteral("c1");
        save.designJson = QStringLiteral("{}");
        save.imagePng = test::solidPng(Qt::blue, 30, 40);
        save.thumbnailPng = test::solidPng(Qt::blue, 3, 4);
        blockingWait(repository->saveWorkCover(save));
        // The copy from createWork predates the saved cover, so the work is read again; the tests
        // need the coverUri it has now.
        withCover = *blockingWait(repository->getWork(withCover.id));
        draft.title = QStringLiteral("Plain");
        plain = blockingWait(repository->createWork(draft));
        localPicture = root.file(QStringLiteral("picked.png"));
        // The file exists and is a valid picture, so a row that refuses its path does so because
        // of the address and not because of a failed read.
        test::writeFile(localPicture, test::solidPng(Qt::red));
    }
    void TearDown() override {
        NetworkImageLoader::shared().setPolicy(NetworkImagePolicy());
        blockingWait(runtime->dispose());
    }

    QString at(const char *path) const { return server.base() + QLatin1String(path); }
    // A cover with nothing to load passes at once. The result is false on a timeout, so the tests
    // assert it before they look at what is shown.
    static bool settle(const LibraryWorkCover &cover) {
        return test::waitUntil([&] { return !cover.isLoading(); });
    }

    test::TempDataRoot root;
    std::shared_ptr<AppRuntime> runtime;
    std::shared_ptr<StoryWorkspaceRepository> repository;
    LoopbackHttpServer server;
    PlumetWork withCover;
    PlumetWork plain;
    QString localPicture;
};

// Each row is one combination of repository, work and addresses, with the picture and the number
// of thumbnail reads expected. A read needs both a repository and an address that is not blank:
// the first row has a repository but only spaces and expects 0. With a repository and a network
// cover URI the thumbnail is still tried first, so that row expects 1 read and then the network
// image.
TEST_F(LibraryWorkCoverTest, TheDecisionTable) {
    const auto loopback = [this](const char *path) { return std::optional<QString>(at(path)); };
    const struct {
        const char *name;
        bool withRepository;
        QString workId;
        QString coverUri;
        std::optional<QString> coverImageUrl;
        Shown shown;
        int reads;
    } rows[] = {
        {"no address at all", true, plain.id, QStringLiteral("  "), QStringLiteral(" "), Shown::fallback, 0},
        {"stored thumbnail", true, withCover.id, withCover.coverUri, std::nullopt, Shown::thumbnail, 1},
        {"no thumbnail, network cover URI", true, plain.id, at("/a.png"), std::nullopt, Shown::networkImage, 1},
        {"no thumbnail, local cover URI", true, plain.id, localPicture, std::nullopt, Shown::fallback, 1},
        {"no thumbnail, image URL before URI", true, plain.id, localPicture, loopback("/a.png"), Shown::networkImage, 1},
        {"no repository, network cover URI only", false, plain.id, at("/a.png"), std::nullopt, Shown::fallback, 0},
        {"no repository, network image URL", false, plain.id, QString(), loopback("/a.png"), Shown::networkImage, 0},
        {"not found", false, plain.id, QString(), loopback("/missing.png"), Shown::fallback, 0},
        {"not a picture", false, plain.id, QString(), loopback("/text.png"), Shown::fallback, 0},
        {"huge dimensions", false, plain.id, QString(), loopback("/huge.png"), Shown::fallback, 0},
        {"httpfoo", false, plain.id, QString(), QStringLiteral("httpfoo"), Shown::fallback, 0},
        {"local file address", false, plain.id, QString(), QStringLiteral("file://") + localPicture, Shown::fallback, 0},
        {"local path", false, plain.id, QString(), localPicture, Shown::fallback, 0},
    };
    for (const auto &row : rows) {
        LibraryWorkCover cover({PlumetGenre::ebook, row.withRepository ? repository : nullptr, row.workId, row.coverUri,
                                row.coverImageUrl});
        ASSERT_TRUE(settle(cover)) << row.name;
        EXPECT_EQ(cover.shown(), row.shown) << row.name;
        EXPECT_EQ(cover.thumbnailReads(), row.reads) << row.name;
        EXPECT_EQ(cover.fallback()->genre(), PlumetGenre::ebook) << row.name;
        if (row.shown == Shown::thumbnail) {
            EXPECT_EQ(cover.picture()->image().pixelColor(0, 0), QColor(Qt::blue)) << row.name;
        }
        if (row.shown == Shown::networkImage) {
            EXPECT_EQ(cover.picture()->image().size(), QSize(6, 8)) << row.name;
        }
    }
    // Every network cover above was one request; refused addresses were never asked for.
    EXPECT_EQ(server.count(QStringLiteral("/a.png")), 1);
    EXPECT_EQ(server.requests().size(), 4);

    // Plain http is refused once the loader is back on its own rules.
    NetworkImageLoader::shared().setPolicy(NetworkImagePolicy());
    // /a.png was already fetched under the looser policy, and that must not let it through now.
    // The refusal is immediate: the fallback is there straight after construction, with no wait
    // and no new request.
    LibraryWorkCover plainHttp({PlumetGenre::ebook, nullptr, plain.id, QString(), at("/a.png")});
    EXPECT_EQ(plainHttp.shown(), Shown::fallback);
    EXPECT_FALSE(plainHttp.isLoading());
    EXPECT_EQ(server.requests().size(), 4);

    // The sample work's own picture from the assets, and the gradient when it cannot be read.
    const std::shared_ptr<AppAssetBundle> shipped = AppAssetBundle::shared();
    // The shared bundle is swapped before the covers are built, as they read the sample picture
    // while being constructed. The first bundle holds the picture, the second is empty, and the
    // shipped one goes back before the checks so that later tests find it.
    auto assets = std::make_shared<test::MapAssetBundle>();
    assets->put(QStringLiteral("assets/model_essays/shushan-cover.webp"), test::solidPng(Qt::darkGreen, 30, 40));
    AppAssetBundle::setShared(assets);
    LibraryWorkCover sample({PlumetGenre::longNovel, repository, QStringLiteral("essay-shushan"), QString(), std::nullopt});
    LibraryWorkCover englishSample({PlumetGenre::longNovel, nullptr, QStringLiteral("essay-shushan-en"), QString(), std::nullopt});
    AppAssetBundle::setShared(std::make_shared<test::MapAssetBundle>());
    LibraryWorkCover missingSample({PlumetGenre::longNovel, repository, QStringLiteral("essay-shushan"), QString(), std::nullopt});
    AppAssetBundle::setShared(shipped);
    // The sample picture belongs to the fallback, so shown() still reports fallback and no
    // thumbnail is read, although this cover has a repository. Both language ids lead to the same
    // file, read once for each of the two covers.
    EXPECT_EQ(sample.shown(), Shown::fallback);
    EXPECT_EQ(sample.thumbnailReads(), 0);
    EXPECT_TRUE(sample.fallback()->showsSamplePicture());
    EXPECT_TRUE(englishSample.fallback()->showsSamplePicture());
    EXPECT_FALSE(missingSample.fallback()->showsSamplePicture());
    EXPECT_EQ(assets->reads(QStringLiteral("assets/model_essays/shushan-cover.webp")), 2);
}

// A network picture is read at its box's size by the loader (kept by address and box), and the
// cover shows it only then, once, at the box it settled on; a new box asks again, and a second
// cover of that box takes the kept picture.
TEST_F(LibraryWorkCoverTest, ANetworkPictureIsShownScaledToItsBox) {
    server.route(QStringLiteral("/big.png"), [](const QHttpServerRequest &) {
        return LoopbackHttpServer::Reply{200, test::solidPng(Qt::darkCyan, 120, 160), "image/png"};
    });
    // Boxes are in logical pixels, the loader's kept pictures in device pixels: a 30 x 40 box at a
    // ratio of 2 is looked up as 60 x 80.
    const auto pixelsOf = [](const LibraryWorkCover &cover, QSize box) { return (QSizeF(box) * cover.devicePixelRatioF()).toSize(); };
    const auto keptFor = [&](const LibraryWorkCover &cover, QSize box) {
        return NetworkImageLoader::shared().cachedFitted(at("/big.png"), pixelsOf(cover, box));
    };
    LibraryWorkCover cover({PlumetGenre::ebook, nullptr, plain.id, QString(), at("/big.png")});
    cover.resize(30, 40);
    cover.show();
    ASSERT_TRUE(test::waitUntil([&] { return cover.shown() == Shown::networkImage && !cover.picture()->waitsForScaling(); }));
    EXPECT_FALSE(cover.isLoading());
    EXPECT_EQ(cover.picture()->image().size(), pixelsOf(cover, QSize(30, 40)));
    ASSERT_TRUE(keptFor(cover, QSize(30, 40)));
    EXPECT_EQ(cover.picture()->grab().toImage().pixelColor(15, 20), QColor(Qt::darkCyan));
    // Shown and laid out in one go: only the settled box was asked for.
    EXPECT_EQ(server.count(QStringLiteral("/big.png")), 1);

    cover.resize(45, 60);
    // The size is part of the wait: straight after resize() the picture may still have its old box
    // and report no pending scaling.
    ASSERT_TRUE(test::waitUntil([&] { return cover.picture()->size() == QSize(45, 60) && !cover.picture()->waitsForScaling(); }));
    EXPECT_TRUE(keptFor(cover, QSize(45, 60)));
    // The point (40, 55) lies outside the former 30 x 40 box, so a picture left at that size would
    // not cover it.
    EXPECT_EQ(cover.picture()->grab().toImage().pixelColor(40, 55), QColor(Qt::darkCyan));
    EXPECT_EQ(server.count(QStringLiteral("/big.png")), 2);

    LibraryWorkCover again({PlumetGenre::ebook, nullptr, plain.id, QString(), at("/big.png")});
    again.resize(45, 60);
    again.show();
    ASSERT_TRUE(test::waitUntil([&] {
        return again.shown() == Shown::networkImage && !again.isLoading() && !again.picture()->waitsForScaling();
    }));
    EXPECT_EQ(server.count(QStringLiteral("/big.png")), 2);

    // Laid out before its picture comes, a cover whose picture cannot be had settles on the genre cover.
    for (const char *path : {"/missing.png", "/text.png"}) {
        LibraryWorkCover broken({PlumetGenre::ebook, nullptr, plain.id, QString(), at(path)});
        broken.resize(45, 60);
        broken.show();
        ASSERT_TRUE(test::waitUntil([&] { return !broken.isLoading(); })) << path;
        EXPECT_EQ(broken.shown(), Shown::fallback) << path;
    }
}

// Follows one cover through a series of setInputs() calls, with thumbnailReads() as a running
// total over its life: 1 after construction, still 1 after equal inputs and a new genre, 2 after a
// new address and 3 after a new work.
TEST_F(LibraryWorkCoverTest, RebuildsReadTheThumbnailOnlyForANewRepositoryWorkOrAddress) {
    LibraryWorkCoverInputs inputs{PlumetGenre::longNovel, repository, withCover.id, withCover.coverUri, std::nullopt};
    LibraryWorkCover cover(inputs);
    EXPECT_EQ(cover.shown(), Shown::nothing);
    ASSERT_TRUE(settle(cover));
    ASSERT_EQ(cover.shown(), Shown::thumbnail);

    for (int i = 0; i < 3; ++i) cover.setInputs(inputs);
    inputs.genre = PlumetGenre::article;
    cover.setInputs(inputs);
    EXPECT_EQ(cover.thumbnailReads(), 1);
    EXPECT_FALSE(cover.isLoading());

    // A new cover address reads again, with the last thumbnail on screen meanwhile.
    inputs.coverUri = withCover.coverUri + QStringLiteral("?v=2");
    cover.setInputs(inputs);
    EXPECT_EQ(cover.thumbnailReads(), 2);
    EXPECT_TRUE(cover.isLoading());
    EXPECT_EQ(cover.shown(), Shown::thumbnail);
    ASSERT_TRUE(settle(cover));
    EXPECT_EQ(cover.shown(), Shown::thumbnail);

    // Another work forgets it: nothing until its own read ends (it has none: the fallback).
    inputs.workId = plain.id;
    cover.setInputs(inputs);
    EXPECT_EQ(cover.thumbnailReads(), 3);
    // Keeping the old thumbnail here, as for a new address, would show one work's cover on
    // another.
    EXPECT_EQ(cover.shown(), Shown::nothing);
    ASSERT_TRUE(settle(cover));
    EXPECT_EQ(cover.shown(), Shown::fallback);

    // A read replaced before it ends is never shown.
    inputs.workId = withCover.id;
    // Both changes happen before control returns to the event loop, so the first read has not been
    // delivered when the second replaces it.
    cover.setInputs(inputs);
    inputs.workId = plain.id;
    cover.setInputs(inputs);
    ASSERT_TRUE(settle(cover));
    // The condition is never true, so this just runs events for 100 ms, which gives the replaced
    // read time to deliver its result late.
    test::waitUntil([] { return false; }, 100);
    EXPECT_EQ(cover.shown(), Shown::fallback);
}

// The always flag alone is not enough: the last row sets it and still expects no badge, as that
// cover is neither tappable nor locked. A locked cover shows the badge on hover, with the
// forbidden cursor.
TEST_F(LibraryWorkCoverTest, TheEditBadgeFollowsThePointerOnlyWhereTheCoverCanBeTappedOrIsLocked) {
    const LibraryWorkCoverInputs inputs{PlumetGenre::longNovel, repository, plain.id, QString(), std::nullopt};
    const auto hover = [](LibraryCoverWithHoverEdit &cover, bool inside) {
        if (inside) {
            QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
            QApplication::sendEvent(&cover, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(&cover, &leave);
        }
    };
    int taps = 0;
    const struct {
        const char *name;
        bool tappable;
        bool always;
        bool locked;
        bool shownIdle;
        bool shownHovered;
        Qt::CursorShape cursor;
    } rows[] = {
        {"tappable", true, false, false, false, true, Qt::PointingHandCursor},
        {"always shown", true, true, false, true, true, Qt::PointingHandCursor},
        {"locked", false, false, true, false, true, Qt::ForbiddenCursor},
        {"plain", false, true, false, false, false, Qt::ArrowCursor},
    };
    for (const auto &row : rows) {
        // The lambda is wrapped because the two arms of the conditional need a common type;
        // nullptr then becomes an empty function, which leaves the cover without a tap.
        LibraryCoverWithHoverEdit cover(inputs, row.tappable ? std::function<void()>([&taps] { ++taps; }) : nullptr,
                                        row.always, row.locked, 84);
        cover.show();
        // The width given is 84 and the cover keeps 3:4, so the height is 84 * 4 / 3 = 112.
        EXPECT_EQ(cover.size(), QSize(84, 112)) << row.name;
        EXPECT_EQ(cover.badge()->objectName(), QStringLiteral("library-cover-edit-badge"));
        EXPECT_EQ(cover.badge()->isVisibleTo(&cover), row.shownIdle) << row.name;
        hover(cover, true);
        EXPECT_EQ(cover.badge()->isVisibleTo(&cover), row.shownHovered) << row.name;
        hover(cover, false);
        EXPECT_EQ(cover.badge()->isVisibleTo(&cover), row.shownIdle) << row.name;
        EXPECT_EQ(cover.cursor().shape(), row.cursor) << row.name;
        QTest::mouseClick(&cover, Qt::LeftButton, {}, QPoint(40, 50));
    }
    EXPECT_EQ(taps, 2);
}

} // namespace

// The automatic cover of a new work draws on the shipped novel layouts: image templates with
// previews among the assets, one of which the draft names.
TEST(LibraryWorkCoverTemplates, TheShippedNovelLayoutsGiveTheAutomaticCoverAnImageTemplate) {
    ASSERT_TRUE(ResourceAssetBundle::ensureRegistered());
    const auto bundle = std::make_shared<ResourceAssetBundle>();
    const auto catalog = std::make_shared<CoverLegacyCatalog>(bundle);
    const QList<CoverLegacyCatalogItem> layouts = blockingWait(catalog->loadNovelLayouts());
    QStringList images;
    for (const CoverLegacyCatalogItem &item : layouts) {
        if (item.data.value("templateKind", std::string()) != "image") continue;
        images << item.id;
        // A failed ASSERT ends the test here, which lets the second loop dereference
        // previewAssetPath for each id in images.
        ASSERT_TRUE(item.previewAssetPath) << item.id.toStdString();
        EXPECT_FALSE(bundle->load(*item.previewAssetPath).isEmpty()) << item.previewAssetPath->toStdString();
    }
    ASSERT_FALSE(images.isEmpty());
    CoverDesignerWorkCoverDraftFacade covers(catalog);
    // The choice is random, so the check below accepts the preview of any image layout and not one
    // fixed path.
    const WorkCoverDraft draft = blockingWait(covers.randomImageTemplateDraft(QStringLiteral("The Salt Road"), QString()));
    // The picked template's picture is the cover's background, under the title.
    QStringList pictures;
    for (const CoverLegacyCatalogItem &item : layouts) {
        if (images.contains(item.id)) pictures << *item.previewAssetPath;
    }
    const Json &page = draft.design["currentCover"];
    EXPECT_TRUE(pictures.contains(json::toQString(page["background"]["style"]["image"]["image"].get<std::string>())));
    EXPECT_EQ(page["title"]["text"], Json("The Salt Road"));
}

// Covers saved in the earlier plain format keep their picture, texts and sizes, now as a
// cover document that retitles like any other.
TEST(LibraryWorkCoverTemplates, PlainFormatCoversAreConvertedWithTheirPictureAndTexts) {
    CoverDesignerWorkCoverDraftFacade covers;
    const QString plain = QStringLiteral(
        R"({"format":"inkvale-plain-cover","version":1,"width":300,"height":400,"currentPage":0,"pages":[{"background":)"
        R"({"colors":["#123456","#abcdef"],"image":"/covers/w1/c1_bg.png"},"layers":[{"id":"title","type":"text","text":"旧题",)"
        R"("style":{"fontSize":30}},{"id":"author","type":"text","text":"某人","style":{"fontSize":14}}]}]})");
    const WorkCoverDraft draft = covers.fromDesignJson(plain);
    const Json &page = draft.design["currentCover"];
    EXPECT_EQ(page["title"]["text"], Json("旧题"));
    // The input says 30 and the check 30.0; Json compares numbers by value, so an integer or a
    // floating-point size passes.
    EXPECT_EQ(page["title"]["style"]["fontSize"], Json(30.0));
    EXPECT_EQ(page["title"]["style"]["fill"], Json("#FFFFFF"));
    EXPECT_EQ(page["author"]["text"], Json("某人"));
    EXPECT_EQ(page["background"]["style"]["image"]["image"], Json("/covers/w1/c1_bg.png"));
    EXPECT_FALSE(covers.toDesignJson(draft).contains(QStringLiteral("inkvale-plain-cover")));
    const std::optional<WorkCoverDraft> renamed = covers.withTitle(draft, QStringLiteral("新的题目"));
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->design["currentCover"]["title"]["text"], Json("新的题目"));

    QString colours = plain;
    // The removed text begins with its comma, so what is left is still valid JSON, with the two
    // colours as the only background.
    colours.replace(QStringLiteral(R"(,"image":"/covers/w1/c1_bg.png")"), QString());
    // Copied by value, as the draft it is taken from is a temporary that ends with this statement.
    const Json gradient = covers.fromDesignJson(colours).design["currentCover"]["background"]["style"];
    EXPECT_EQ(json::dump(gradient["gradientLayers"]),
              QStringLiteral(R"([{"gradientType":"linear","colors":["#123456","#abcdef"],"angle":45.0}])"));
    EXPECT_FALSE(gradient.contains("color"));
    try {
        // The text stops inside a string and cannot be parsed. ADD_FAILURE is reached only when
        // nothing is thrown.
        covers.fromDesignJson(QStringLiteral("{\"layers\": \"from a newer"));
        ADD_FAILURE() << "unreadable text read";
    } catch (const AppException &error) {
        EXPECT_EQ(error.code(), QStringLiteral("cover_design_unreadable"));
    }
}

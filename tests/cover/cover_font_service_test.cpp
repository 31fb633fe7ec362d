/*
 * Checks how CoverFontService looks fonts up and loads them on demand. The CoverFonts helper wires
 * a service to a catalogue and a RuntimeFontLoader that read from an in-memory bundle. A request
 * goes from the service to the loader, which reads the font file and registers it with Qt, while
 * the service moves the font's state and emits fontsChanged. Tests call initialize() before
 * expecting any font, then compare states, signals, file reads and registrations.
 */
#include "app/platform/app_tasks.h"
#include "features/cover/application/cover_font_service.h"
#include "shared/data/app_font_catalog.h"
#include "shared/data/runtime_font_loader.h"

#include "test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The shipped Caladea and Comic Neue files behind a catalogue of our own, counting every
// registration with Qt.
struct CoverFonts {
    // One bundle feeds both catalogues and the loader, and it counts reads per path.
    std::shared_ptr<test::MapAssetBundle> bundle = std::make_shared<test::MapAssetBundle>();
    std::unique_ptr<AppFontCatalog> catalog;
    // The loader reads its own copy of the catalogue, so its first load really waits.
    std::unique_ptr<AppFontCatalog> loaderCatalog;
    // The loader and the service hold plain pointers to what is declared above them. Members are
    // destroyed in reverse order, so the service goes first and the catalogues after the loader;
    // keep this order.
    std::unique_ptr<RuntimeFontLoader> loader;
    std::unique_ptr<CoverFontService> service;
    int registrations = 0;

    // The entries cover different cases: a system font, one named openkai without a file, two with
    // real files, one whose file is missing and one with no file at all. The handwriting font has
    // an id unlike its family, which lets a test tell the two apart.
    CoverFonts() {
        bundle->put(AppFontCatalog::assetPath, QByteArray(R"([
            {"id": "system-default", "name": "系统字体", "englishName": "System font", "family": "none", "isSystem": true},
            {"id": "openkai", "name": "开源阅读体", "family": "openkai"},
            {"id": "caladea", "name": "卡拉迪亚", "family": "caladea", "asset": "fonts/caladea.ttf"},
            {"id": "qingsongshouxietiyi", "name": "手写", "family": "comicneue", "asset": "fonts/comic.otf"},
            {"id": "broken", "name": "坏", "family": "brokenfamily", "asset": "fonts/missing.ttf"},
            {"id": "declared", "name": "无文件", "family": "declared"}
        ])"));
        // Registration goes to Qt's real font database, so the bytes have to come from real font
        // files.
        const ResourceAssetBundle shipped;
        bundle->put(QStringLiteral("fonts/caladea.ttf"), shipped.load(QStringLiteral("assets/cover/legacy/ttf/Caladea-Regular.ttf")));
        bundle->put(QStringLiteral("fonts/comic.otf"), shipped.load(QStringLiteral("assets/cover/legacy/ttf/ComicNeue-Regular.otf")));
        catalog = std::make_unique<AppFontCatalog>(bundle);
        loaderCatalog = std::make_unique<AppFontCatalog>(bundle);
        // Counts the call and then performs the normal registration. The function holds the
        // address of this struct, so a CoverFonts must stay where it was built.
        loader = std::make_unique<RuntimeFontLoader>(loaderCatalog.get(), bundle, [this](const QByteArray &bytes) {
            ++registrations;
            return RuntimeFontLoader::registerWithFontDatabase(bytes);
        });
        service = std::make_unique<CoverFontService>(catalog.get(), loader.get());
    }

    // The id must be in the catalogue and the service initialized, because the result is
    // dereferenced unchecked.
    CoverFontLoadState state(const QString &id) const { return service->getFont(id)->loadState; }
};

// A request that can run in the background. The id is passed by value because the coroutine may
// outlive the caller's temporary string; result and done must outlive the coroutine. done is set
// last, so once it is true the result is ready.
QCoro::Task<> requestFamily(CoverFontService *service, QString id, std::optional<QString> *result, bool *done) {
    *result = co_await service->getOrLoadFontFamily(id);
    *done = true;
}

TEST(CoverFontServiceTest, LookupsFollowTheCatalogueAndItsAliases) {
    CoverFonts fonts;
    // Before initialize() each lookup is simply empty, and a load gives no family instead of
    // failing.
    EXPECT_TRUE(fonts.service->fonts().isEmpty());
    EXPECT_FALSE(fonts.service->getFont(QStringLiteral("caladea")));
    EXPECT_FALSE(fonts.service->getFontByCode(QStringLiteral("none")));
    EXPECT_FALSE(blockingWait(fonts.service->getOrLoadFontFamily(QStringLiteral("caladea"))));

    blockingWait(fonts.service->initialize());
    QList<CoverFontItem> copy = fonts.service->fonts();
    ASSERT_EQ(copy.size(), 6);
    // fonts() hands out a list of its own: clearing it takes nothing from the service.
    copy.clear();
    EXPECT_EQ(fonts.service->fonts().size(), 6);

    EXPECT_EQ(fonts.service->getFont(QStringLiteral("openkaimedium"))->id, QStringLiteral("openkai"));
    // Ids are trimmed before the lookup, and an older name such as openkaimedium leads to openkai.
    EXPECT_EQ(fonts.service->getFont(QStringLiteral(" caladea "))->id, QStringLiteral("caladea"));
    EXPECT_FALSE(fonts.service->getFont(QStringLiteral("  ")));
    // A blank code means the system font, whereas a blank id, just above, finds nothing.
    for (const char *code : {"system-default", "none", "  ", ""}) {
        SCOPED_TRACE(code);
        const std::optional<CoverFontItem> item = fonts.service->getFontByCode(QString::fromLatin1(code));
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->isSystem);
    }
    // A code is compared with the family and not with the id: comicneue finds the entry called
    // qingsongshouxietiyi.
    EXPECT_EQ(fonts.service->getFontByCode(QStringLiteral("comicneue"))->id, QStringLiteral("qingsongshouxietiyi"));
    EXPECT_FALSE(fonts.service->getFontByCode(QStringLiteral("unknown")));

    // The system font needs no family and is marked loaded; the default reading font is there from the start.
    EXPECT_FALSE(blockingWait(fonts.service->getOrLoadFontFamily(QStringLiteral("system-default"))));
    EXPECT_EQ(fonts.state(QStringLiteral("system-default")), CoverFontLoadState::loaded);
    EXPECT_EQ(blockingWait(fonts.service->getOrLoadFontFamily(QStringLiteral("openkaimedium"))), QStringLiteral("openkai"));
    // Neither the system font nor openkai has cost a registration.
    EXPECT_EQ(fonts.registrations, 0);
}

TEST(CoverFontServiceTest, ConcurrentRequestsShareOneLoadAndOnePassageThroughLoading) {
    CoverFonts fonts;
    blockingWait(fonts.service->initialize());
    QList<CoverFontLoadState> seen;
    // Notes the state of caladea at each signal, so the list shows both the order and the number
    // of changes.
    QObject::connect(fonts.service.get(), &CoverFontService::fontsChanged,
                     [&] { seen.append(fonts.state(QStringLiteral("caladea"))); });

    std::optional<QString> first, second;
    bool firstDone = false, secondDone = false;
    detachTask(requestFamily(fonts.service.get(), QStringLiteral("caladea"), &first, &firstDone));
    // The second request starts while the first is still waiting. Its leading space makes sure
    // that requests are matched by the trimmed id.
    detachTask(requestFamily(fonts.service.get(), QStringLiteral(" caladea"), &second, &secondDone));
    // The state changes before the request first waits, so it is visible without running the event
    // loop.
    EXPECT_EQ(fonts.state(QStringLiteral("caladea")), CoverFontLoadState::loading);
    ASSERT_TRUE(test::waitUntil([&] { return firstDone && secondDone; }));
    EXPECT_EQ(first, QStringLiteral("caladea"));
    EXPECT_EQ(second, first);
    EXPECT_EQ(fonts.registrations, 1);
    // Exactly two signals for two requests: joining a running load does not announce it again.
    EXPECT_EQ(seen, (QList<CoverFontLoadState>{CoverFontLoadState::loading, CoverFontLoadState::loaded}));
    const CoverFontItem item = *fonts.service->getFont(QStringLiteral("caladea"));
    EXPECT_TRUE(item.cached);
    EXPECT_EQ(item.loadedFamily, QStringLiteral("caladea"));

    // Loaded fonts answer at once; by code goes through the same path.
    EXPECT_EQ(blockingWait(fonts.service->getOrLoadFontFamilyByCode(QStringLiteral("comicneue"))), QStringLiteral("comicneue"));
    EXPECT_EQ(blockingWait(fonts.service->getOrLoadFontFamily(QStringLiteral("caladea"))), QStringLiteral("caladea"));
    // One registration for caladea and one for comicneue; asking for caladea again added none.
    EXPECT_EQ(fonts.registrations, 2);
    EXPECT_FALSE(blockingWait(fonts.service->getOrLoadFontFamilyByCode(QStringLiteral("unknown"))));
}

TEST(CoverFontServiceTest, FailedLoadsAreAbsorbedAndAskedAgain) {
    CoverFonts fonts;
    blockingWait(fonts.service->initialize());
    EXPECT_FALSE(blockingWait(fonts.service->getOrLoadFontFamily(QStringLiteral("broken"))));
    EXPECT_EQ(fonts.state(QStringLiteral("broken")), CoverFontLoadState::failed);
    // The missing file was tried once, which is the failure the loader then remembers.
    EXPECT_EQ(fonts.bundle->reads(QStringLiteral("fonts/missing.ttf")), 1);
    // Created after the first failure, so it counts the second attempt alone: one signal for
    // loading and one for failed.
    QSignalSpy changes(fonts.service.get(), &CoverFontService::fontsChanged);
    // The loader answers its remembered failure: a new passage, still failed.
    EXPECT_FALSE(blockingWait(fonts.service->getOrLoadFontFamily(QStringLiteral("broken"))));
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(fonts.state(QStringLiteral("broken")), CoverFontLoadState::failed);

    // A declared font without a file never stays loading.
    EXPECT_FALSE(blockingWait(fonts.service->getOrLoadFontFamily(QStringLiteral("declared"))));
    // Having no file is not enough to count as loaded: openkai, also without one, gives its
    // family, but this font ends as failed.
    EXPECT_EQ(fonts.state(QStringLiteral("declared")), CoverFontLoadState::failed);
}

TEST(CoverFontServiceTest, AServiceDeletedDuringALoadStillAnswersItsCallers) {
    CoverFonts fonts;
    blockingWait(fonts.service->initialize());
    std::optional<QString> family;
    bool done = false;
    detachTask(requestFamily(fonts.service.get(), QStringLiteral("caladea"), &family, &done));
    // The load is still waiting at this point. Only the service goes away; the loader and the
    // catalogues live on in the helper, and the request must still finish with the family instead
    // of hanging.
    fonts.service.reset();
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_EQ(family, QStringLiteral("caladea"));
}

} // namespace

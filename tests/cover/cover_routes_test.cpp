/*
 * Opens cover pages by route location, clicks their controls and reads the workspace back to see
 * what was stored. The fixture boots the modules over a temporary data root and shows their router
 * in a window. Its helpers navigate, wait for a page to load, tap and wait for the save, and fetch
 * the stored design and metadata. Loading and saving are asynchronous, so a test waits for the
 * page's phase before it taps and for saveFinished before it compares. The first test does without
 * the fixture and checks what the module declares. Theme and asset bundle are shared by the whole
 * process, so the tests that replace them put them back at their end.
 */
#include "library_test_support.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include "app/app_appearance.h"
#include "app/modular/app_registry.h"
#include "app/theme_service.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_paths.h"
#include "app/platform/app_tasks.h"
#include "features/cover/cover_app_module.h"
#include "features/cover/domain/cover_default_draft_factory.h"
#include "features/cover/domain/cover_json_coercion.h"
#include "features/cover/domain/cover_legacy_json_adapter.h"
#include "features/cover/presentation/collection/cover_collection_page.h"
#include "features/cover/presentation/collection/cover_missing_work_page.h"
#include "features/cover/presentation/cover_page_painter.h"
#include "features/cover/presentation/cover_route_workflow.h"
#include "features/cover/presentation/cover_work_page.h"
#include "features/cover/presentation/settings/cover_settings_page.h"
#include "features/library/library_app_module.h"
#include "features/settings/settings_app_module.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QUuid>

#include <gtest/gtest.h>

namespace inkvale::test {
namespace {

// Anything but a string gives an empty QString. get<std::string>() would throw on a number, an
// object or null, and the test would stop before its EXPECT could show the two values.
QString textOf(const Json &value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// The current page's layer of the slot, as stored JSON.
Json storedSlot(const QString &designJson, const char *slot) {
    const Json design = json::parse(designJson);
    const Json &pages = jsonMember(design, "pages");
    // A design whose pages are absent, empty or not an array gives an empty object, because at(0)
    // would throw.
    if (!pages.is_array() || pages.empty()) return Json::object();
    // The page is taken by position, so this suits designs whose first page is the one being
    // edited.
    return jsonMember(pages.at(0), slot);
}

// Serves the named catalogue files from memory and everything else from the shipped assets.
class OverlayAssetBundle : public AppAssetBundle {
public:
    explicit OverlayAssetBundle(std::shared_ptr<AppAssetBundle> inner) : inner(std::move(inner)) {}
    QByteArray load(const QString &path) const override {
        const auto it = files.constFind(path);
        // The key has to equal the requested path, folder included. An entry with empty bytes
        // still counts as found and hides the shipped file.
        return it != files.constEnd() ? *it : inner->load(path);
    }
    // Public so that a test can hand the wrapped bundle back to setShared when it is done.
    std::shared_ptr<AppAssetBundle> inner;
    QHash<QString, QByteArray> files;
};

// Name and path become one string, such as "cover-home /cover/:workId", so a single list
// comparison covers both, along with the number of routes and their order.
QStringList routeNames(const QList<AppRouteSpec> &routes) {
    QStringList names;
    for (const AppRouteSpec &route : routes) names << route.name + QLatin1Char(' ') + route.path;
    return names;
}

TEST(CoverAppModuleTest, NineRoutesAManifestAndTheSettingsEntry) {
    LocaleScope locale(QStringLiteral("en"));
    CoverAppModule module;
    EXPECT_EQ(module.manifest().id, QStringLiteral("cover"));
    EXPECT_EQ(module.manifest().homeRoute, QStringLiteral("/cover-settings"));
    EXPECT_EQ(module.shellBranch(), 2);
    // Nothing is registered here, so routes and settings entry have to be built without a service
    // being at hand.
    AppServiceRegistry services;
    const QStringList expected = {
        "cover-home /cover/:workId",
        "cover-designer /cover/:workId/designer",
        "cover-collection-picture /collection-picture",
        "cover-collection-color /collection-color",
        "cover-collection-font /collection-font",
        "cover-collection-icon /collection-icon",
        "cover-collection-layout /collection-layout",
        "cover-settings /cover-settings",
        "cover-settings-simple /cover-settings-simple"};
    // Order counts too: the placeholder test below takes routes.first() and relies on it being
    // cover-home.
    EXPECT_EQ(routeNames(module.buildRoutes(services)), expected);

    const QList<AppSettingsContribution> contributions = module.buildSettingsContributions(services);
    // Stops the test on any other size, since first() on an empty list is undefined.
    ASSERT_EQ(contributions.size(), 1);
    const AppSettingsContribution &section = contributions.first();
    const AppLocalizations l10n = *AppLocalizations::of();
    EXPECT_EQ(section.id, QStringLiteral("cover.module"));
    EXPECT_EQ(section.titleBuilder(l10n), QStringLiteral("Modules"));
    EXPECT_EQ(section.group, AppSettingsGroup::modules);
    EXPECT_EQ(section.order, 110);
    ASSERT_EQ(section.items.size(), 1);
    const AppSettingsContributionItem &item = section.items.first();
    EXPECT_EQ(item.id, QStringLiteral("cover.settings"));
    EXPECT_EQ(item.titleBuilder(l10n), QStringLiteral("Cover designer"));
    EXPECT_EQ(item.subtitleBuilder(l10n), QStringLiteral("Export format, aspect ratio and guides"));
    EXPECT_EQ(item.icon, QStringLiteral("style_outlined"));
    // The entry points at its page by route name, not by path, so this must stay equal to a name
    // in the expected list above.
    EXPECT_EQ(item.routeName, QStringLiteral("cover-settings"));
}

// The library and cover modules on a real database and workspace folder, in a real router.
class CoverRoutesTest : public ::testing::Test {
protected:
    void SetUp() override { open({std::make_shared<LibraryAppModule>(), std::make_shared<CoverAppModule>()}, window); }
    // The window is a parameter so that a test can dispose of the first runtime and start again
    // with other modules in a window of its own.
    void open(QList<std::shared_ptr<AppModule>> modules, QWidget &host) {
        runtime = bootstrapModules(std::move(modules));
        showRouter(host, *runtime, QSize(1100, 800));
    }
    void TearDown() override {
        // A test that has already disposed of its runtime leaves the pointer null. Otherwise the
        // runtime ends here, while the window and the data folder still exist, and the events it
        // leaves behind are then run.
        if (runtime) blockingWait(runtime->dispose());
        settleEvents();
    }
    // Runs what is pending without waiting for time to pass. Deferred deletes are sent by hand
    // because processEvents() does not deliver them when no event loop is running, and pages that
    // were left would stay alive. Handling one event can post another, hence several passes. Work
    // that waits on the database needs waitUntil or blockingWait instead.
    static void settleEvents() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // Looked up in the current runtime on each call, so it follows a runtime that open() has
    // replaced.
    std::shared_ptr<StoryWorkspaceRepository> workspace() { return runtime->services().get<StoryWorkspaceRepository>(); }
    PlumetWork createWork(const QString &title) {
        PlumetWorkDraft draft;
        draft.title = title;
        draft.author = QStringLiteral("Lin");
        return blockingWait(workspace()->createWork(draft));
    }
    // Saves the design text as given, with no parsing on this side, so a test can store JSON that
    // no page would produce. The image is a real 64 by 96 render of a default draft, and the same
    // bytes serve as the thumbnail.
    void storeDesign(const QString &workId, const QString &json) {
        WorkCoverSave save;
        save.workId = workId;
        save.coverId = QStringLiteral("c1");
        save.designJson = json;
        save.imagePng = CoverStaticPreviewCapture::captureSizedPng(CoverDefaultDraftFactory::create({}, QStringLiteral("x")), 64, 96);
        save.thumbnailPng = save.imagePng;
        blockingWait(workspace()->saveWorkCover(save));
    }
    // Navigates, lets the old page go and the new one be built, then looks at the page on show.
    // Null means that the route led to a page of another type, which some tests expect.
    template <typename Page>
    Page *go(const QString &location) {
        runtime->router()->go(location);
        settleEvents();
        return currentRoutePageOf<Page>(*runtime);
    }
    // The work id goes into the query unescaped, so it must hold no characters with a meaning in a
    // URL. Returns null after a recorded failure when the route shows another page; callers check
    // for that with ASSERT.
    CoverCollectionPage *openCollection(const QString &kind, const QString &workId) {
        auto *page = go<CoverCollectionPage>(QStringLiteral("/collection-") + kind + QStringLiteral("?workId=") + workId);
        EXPECT_TRUE(page) << kind.toStdString();
        // A plain return, because the ASSERT macros work only in functions that return void.
        if (!page) return nullptr;
        // Ready alone is not enough: the tiles exist once the items are loaded too. Another phase,
        // such as missing, ends the wait without asking for items.
        EXPECT_TRUE(waitUntil([&] {
            return page->phase() != CoverCollectionPage::Phase::loading &&
                   (page->phase() != CoverCollectionPage::Phase::ready || page->itemsLoaded());
        }));
        settleEvents();
        return page;
    }
    // Clicks the control and waits for the save it starts.
    bool tapAndWait(CoverCollectionPage *page, QAbstractButton *control) {
        bool finished = false;
        // Connected before the click, so that a save which ends quickly is not missed. The
        // signal's bool is ignored: a true result from tapAndWait means that the save ended, not
        // that it succeeded, and the failed-save test depends on this.
        const QMetaObject::Connection connection =
            QObject::connect(page, &CoverCollectionPage::saveFinished, page, [&finished](bool) { finished = true; });
        QTest::mouseClick(control, Qt::LeftButton);
        const bool ended = waitUntil([&] { return finished; });
        // The lambda holds a reference to the local finished. If it stayed connected, the next
        // save on the same page would write to a variable that is gone.
        QObject::disconnect(connection);
        settleEvents();
        return ended;
    }
    Json metadata(const QString &workId) { return blockingWait(workspace()->readWorkCoverMetadata(workId)); }
    // No stored design reads as an empty string, so a comparison fails cleanly where value() would
    // throw.
    QString design(const QString &workId) { return blockingWait(workspace()->readWorkCoverDesignJson(workId)).value_or(QString()); }
    // Looks in the fixture's own window and joins the texts of all snack bars there with a bar, so
    // a failure prints every one of them.
    QString snack() const {
        QStringList texts;
        for (QLabel *label : window.findChildren<QLabel *>(QStringLiteral("appSnackBar"))) texts << label->text();
        return texts.join(QLatin1Char('|'));
    }

    // Members are destroyed in reverse order, so the data folder, declared first, goes last and
    // outlives the window and the runtime. It is also in place before SetUp boots the modules.
    TempDataRoot root;
    LocaleScope locale{QStringLiteral("en")};
    QWidget window;
    std::shared_ptr<AppRuntime> runtime;
};

TEST_F(CoverRoutesTest, WorkRoutesThePlaceholderAndBothSettingsRoutes) {
    const PlumetWork work = createWork(QStringLiteral("Snow"));
    // The plain address and the designer address must both lead to the same page type for the same
    // work.
    for (const QString &location : {QStringLiteral("/cover/") + work.id, QStringLiteral("/cover/") + work.id + QStringLiteral("/designer")}) {
        auto *page = go<CoverWorkPage>(location);
        ASSERT_TRUE(page) << location.toStdString();
        EXPECT_EQ(page->workId(), work.id);
        EXPECT_TRUE(waitUntil([&] { return page->phase() == CoverWorkPage::Phase::ready; }));
    }
    // A work id that is not one path segment reads nothing: the missing-work page.
    runtime->router()->goNamed(QStringLiteral("cover-home"), {{QStringLiteral("workId"), QStringLiteral("../x")}});
    settleEvents();
    // The refusal shows in the page type: no CoverWorkPage is built at all, so there is no phase
    // to wait for.
    EXPECT_FALSE(currentRoutePageOf<CoverWorkPage>(*runtime));
    auto *missing = currentRoutePageOf<CoverMissingWorkPage>(*runtime);
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->findChild<QLabel *>(QStringLiteral("cover-missing-work-text")));

    // Without a work id, the placeholder names the route's path.
    AppRouterState state;
    state.path = QStringLiteral("/cover/");
    const QList<AppRouteSpec> routes = CoverAppModule().buildRoutes(runtime->services());
    // Calls the builder directly with a state that carries no workId parameter. The unique_ptr may
    // delete the widget even if window is its parent, because a QObject leaves its parent when it
    // is destroyed.
    std::unique_ptr<QWidget> placeholder(routes.first().builder(&window, runtime->services(), state));
    ASSERT_TRUE(qobject_cast<CoverPlaceholderPage *>(placeholder.get()));
    const auto *title = placeholder->findChild<QLabel *>(QStringLiteral("cover-placeholder-title"));
    const auto *path = placeholder->findChild<QLabel *>(QStringLiteral("cover-placeholder-route"));
    ASSERT_TRUE(title && path);
    EXPECT_EQ(title->text(), QStringLiteral("Cover designer"));
    // Only the ending is compared; the wording before the colon is left open.
    EXPECT_TRUE(path->text().endsWith(QStringLiteral(": /cover/")));

    EXPECT_TRUE(go<CoverSettingsPage>(QStringLiteral("/cover-settings")));
    EXPECT_TRUE(go<CoverSettingsPage>(QStringLiteral("/cover-settings-simple")));
}

TEST_F(CoverRoutesTest, EveryKindSavesOneTapWithItsSourceAsAManualCover) {
    // One work takes all five taps, so each page opens on the design saved by the row before. The
    // checks after the loop therefore also show that the font and the icon came through the later
    // saves.
    const PlumetWork work = createWork(QStringLiteral("Snow"));
    const struct {
        const char *kind;
        const char *itemId;
    } rows[] = {{"picture", "sea-blue"}, {"color", "dawn"}, {"font", "caladea"}, {"icon", "star"}, {"layout", "top-title"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.kind);
        const QString kind = QString::fromLatin1(row.kind);
        const QString id = QString::fromLatin1(row.itemId);
        CoverCollectionPage *page = openCollection(kind, work.id);
        ASSERT_TRUE(page);
        ASSERT_EQ(page->phase(), CoverCollectionPage::Phase::ready);
        // A copy, since draft() leads to the edited draft once the tile has been tapped.
        const CoverDesignDraft before = *page->draft();
        auto *tile = page->findChild<QAbstractButton *>(QStringLiteral("cover-collection-") + kind + QLatin1Char('-') + id);
        ASSERT_TRUE(tile);
        EXPECT_FALSE(tile->accessibleName().isEmpty());
        ASSERT_TRUE(tapAndWait(page, tile));
        EXPECT_FALSE(page->saving());

        const Json stored = metadata(work.id);
        // For the first row this is "au-cover-008-picture-sea-blue": a fixed start, then the kind,
        // then the item id.
        EXPECT_EQ(textOf(jsonMember(stored, "source")), QStringLiteral("au-cover-008-") + kind + QLatin1Char('-') + id);
        EXPECT_EQ(textOf(jsonMember(stored, "coverSource")), QStringLiteral("manual"));
        EXPECT_FALSE(textOf(jsonMember(stored, "updatedAt")).isEmpty());
        const QString json = design(work.id);
        // Compact, and exactly the draft the page shows.
        EXPECT_FALSE(json.contains(QLatin1Char('\n')));
        EXPECT_EQ(CoverLegacyJsonAdapter::fromJsonString(json), *page->draft());
        // Without this, a tap that changed nothing would still pass the comparison above.
        EXPECT_NE(*page->draft(), before);
    }
    // The edits landed as each kind says.
    const QString json = design(work.id);
    // The font was the third tap and the layout the fifth, so the title's style must have kept its
    // family while the layout was applied.
    EXPECT_EQ(textOf(jsonMember(jsonMember(storedSlot(json, "title"), "style"), "fontFamily")), QStringLiteral("caladea"));
    EXPECT_TRUE(json.contains(QStringLiteral("star")));
}

TEST_F(CoverRoutesTest, TilesAreNamedInTheScreensLanguage) {
    const PlumetWork work = createWork(QStringLiteral("Snow"));
    const struct {
        const char *language;
        const char *kind;
        const char *tile;
        QString name;
    } rows[] = {
        {"en", "picture", "sea-blue", QStringLiteral("Blue sea")},
        {"en", "color", "ocean", QStringLiteral("Deep sea")},
        {"zh", "picture", "sea-blue", QStringLiteral("蓝海")},
        {"zh", "color", "ocean", QStringLiteral("深海")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.language) + " " + row.tile);
        // Set before the page is opened, so that the page is built in the row's language.
        LocaleScope scope{QString::fromLatin1(row.language)};
        CoverCollectionPage *page = openCollection(QString::fromLatin1(row.kind), work.id);
        ASSERT_TRUE(page);
        // The object name is made of kind and id and is the same in both languages, which lets one
        // lookup serve every row; the accessible name is the part that changes.
        auto *tile = page->findChild<QAbstractButton *>(QStringLiteral("cover-collection-%1-%2")
                                                            .arg(QString::fromLatin1(row.kind), QString::fromLatin1(row.tile)));
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->accessibleName(), row.name);
    }
}

TEST_F(CoverRoutesTest, TheColourCollectionOffersEightSolidColoursAboveTheGradients) {
    const PlumetWork work = createWork(QStringLiteral("Snow"));
    CoverCollectionPage *page = openCollection(QStringLiteral("color"), work.id);
    ASSERT_TRUE(page);
    QList<QAbstractButton *> solids;
    for (const QString &color : CoverCollectionPage::solidColors()) {
        auto *button = page->findChild<QAbstractButton *>(QStringLiteral("cover-color-solid-") + color);
        ASSERT_TRUE(button) << color.toStdString();
        EXPECT_EQ(button->accessibleName(), QStringLiteral("Solid color ") + color);
        solids << button;
    }
    EXPECT_EQ(CoverCollectionPage::solidColors().size(), 8);
    // Strictly growing x means that the buttons stand side by side in list order. x() is relative
    // to the parent, so the check supposes that they share one.
    for (qsizetype i = 1; i < solids.size(); ++i) EXPECT_GT(solids[i]->x(), solids[i - 1]->x());
    auto *gradient = page->findChild<QAbstractButton *>(QStringLiteral("cover-collection-color-dawn"));
    ASSERT_TRUE(gradient);
    // The gradient may sit in another container than the solid colours, so both positions are
    // mapped to the page first. A larger y is further down.
    EXPECT_GT(gradient->mapTo(page, QPoint()).y(), solids.first()->mapTo(page, QPoint()).y());

    // solids was filled in the order of solidColors(), so an index in one fits the other. The list
    // must hold white in exactly this spelling, or indexOf gives -1 and at() fails.
    auto *white = solids.at(CoverCollectionPage::solidColors().indexOf(QStringLiteral("#ffffff")));
    ASSERT_TRUE(tapAndWait(page, white));
    const Json stored = metadata(work.id);
    // A solid colour's hex text, hash sign included, stands where a catalogue item has its id.
    EXPECT_EQ(textOf(jsonMember(stored, "source")), QStringLiteral("au-cover-008-color-#ffffff"));
    EXPECT_EQ(textOf(jsonMember(stored, "coverSource")), QStringLiteral("manual"));
    const Json background = storedSlot(design(work.id), "background");
    EXPECT_EQ(textOf(jsonMember(jsonMember(jsonMember(background, "style"), "color"), "hex")), QStringLiteral("#ffffff"));
}

TEST_F(CoverRoutesTest, TheDefaultFontItemRemovesTheFamily) {
    // Wraps the bundle now in use, so paths that are not overridden still load and the same bundle
    // can be put back later.
    const auto overlay = std::make_shared<OverlayAssetBundle>(AppAssetBundle::shared());
    // Two lists of one item each, so both tiles the test taps are known to be there whatever the
    // shipped lists hold.
    overlay->files.insert(CoverLegacyCatalog::dataFolder + QStringLiteral("/zhfonts.json"), R"([{"id": "Font", "name": "Font"}])");
    overlay->files.insert(CoverLegacyCatalog::dataFolder + QStringLiteral("/gfonts.json"), R"([{"id": "caladea", "name": "Caladea"}])");
    // Shared before the page is opened, as the page has to read its catalogue from the overlay.
    AppAssetBundle::setShared(overlay);
    const PlumetWork work = createWork(QStringLiteral("Snow"));
    CoverCollectionPage *page = openCollection(QStringLiteral("font"), work.id);
    // From here until the bundle is restored, failures are carried along as null and false. An
    // ASSERT would leave the test at once, and the overlay would stay in place for the tests that
    // follow.
    auto *caladea = page ? page->findChild<QAbstractButton *>(QStringLiteral("cover-collection-font-caladea")) : nullptr;
    auto *standard = page ? page->findChild<QAbstractButton *>(QStringLiteral("cover-collection-font-Font")) : nullptr;
    const bool named = caladea && tapAndWait(page, caladea);
    // Read between the two taps, because the second save replaces this design.
    const QString withFamily = named ? design(work.id) : QString();
    const bool saved = standard && tapAndWait(page, standard);
    AppAssetBundle::setShared(overlay->inner);
    ASSERT_TRUE(named && saved);
    EXPECT_EQ(textOf(jsonMember(jsonMember(storedSlot(withFamily, "title"), "style"), "fontFamily")), QStringLiteral("caladea"));
    EXPECT_EQ(textOf(jsonMember(metadata(work.id), "source")), QStringLiteral("au-cover-008-font-Font"));
    for (const char *slot : {"title", "author"}) {
        const Json layer = storedSlot(design(work.id), slot);
        // The style object itself must remain and lose just the family. The check also gives the
        // next line its meaning, since contains() is false on anything that is not an object.
        EXPECT_TRUE(jsonMember(layer, "style").is_object()) << slot;
        EXPECT_FALSE(jsonMember(layer, "style").contains("fontFamily")) << slot;
    }
}

TEST_F(CoverRoutesTest, TheFirstSaveTakesANewUuidAndLaterSavesTheStoredId) {
    const PlumetWork work = createWork(QStringLiteral("Snow"));
    CoverCollectionPage *page = openCollection(QStringLiteral("icon"), work.id);
    ASSERT_TRUE(page);
    ASSERT_TRUE(tapAndWait(page, page->findChild<QAbstractButton *>(QStringLiteral("cover-collection-icon-star"))));
    const std::optional<StoryWorkCover> first = blockingWait(workspace()->getWorkCoverIndex(work.id));
    ASSERT_TRUE(first);
    // Text that is no UUID parses to a null one, whose version is not Random, so this checks the
    // form and the kind together.
    EXPECT_EQ(QUuid::fromString(first->coverId).version(), QUuid::Random);
    // The same tile again: an item that is already in place is still saved when it is tapped.
    ASSERT_TRUE(tapAndWait(page, page->findChild<QAbstractButton *>(QStringLiteral("cover-collection-icon-star"))));
    const std::optional<StoryWorkCover> second = blockingWait(workspace()->getWorkCoverIndex(work.id));
    ASSERT_TRUE(second);
    // The stored id was asked for, so the repository gave a fresh one grown from the work id.
    EXPECT_TRUE(second->coverId.startsWith(work.id + QLatin1Char('_'))) << second->coverId.toStdString();
}

TEST_F(CoverRoutesTest, TapsDuringASaveDoNothingAndDoneStaysAvailable) {
    const PlumetWork work = createWork(QStringLiteral("Snow"));
    CoverCollectionPage *page = openCollection(QStringLiteral("icon"), work.id);
    ASSERT_TRUE(page);
    auto *star = page->findChild<QAbstractButton *>(QStringLiteral("cover-collection-icon-star"));
    auto *other = page->findChild<QAbstractButton *>(QStringLiteral("cover-collection-icon-heart"));
    ASSERT_TRUE(star && other);
    bool finished = false;
    int saves = 0;
    QObject::connect(page, &CoverCollectionPage::saveFinished, page, [&](bool) {
        finished = true;
        ++saves;
    });
    // The save waits on the database, which answers only once the event loop runs again.
    QTest::mouseClick(star, Qt::LeftButton);
    // If the save had already ended, the taps below would be ordinary ones and prove nothing, so
    // the test stops here.
    ASSERT_TRUE(page->saving());
    const CoverDesignDraft held = *page->draft();
    QTest::mouseClick(other, Qt::LeftButton);
    // Goes past the button, which would swallow the click if it were disabled, so the page itself
    // has to refuse a second edit during a save.
    blockingWait(page->_applyCatalogItem(CoverLegacyCatalogItem{QStringLiteral("heart"), QStringLiteral("heart")}));
    EXPECT_EQ(*page->draft(), held);
    auto *done = page->findChild<QToolButton *>(QStringLiteral("cover-collection-done"));
    ASSERT_TRUE(done);
    // Checked before waiting, while the star's save is expected to be still under way.
    EXPECT_TRUE(done->isEnabled());
    EXPECT_EQ(done->accessibleName(), QStringLiteral("Done"));
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    settleEvents();
    // Counted after the events have settled, so a tap that had been put off rather than dropped
    // would show as a second save.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(textOf(jsonMember(metadata(work.id), "source")), QStringLiteral("au-cover-008-icon-star"));
    EXPECT_TRUE(other->isEnabled());

    // Done opens the work's designer in place of the stack.
    QTest::mouseClick(done, Qt::LeftButton);
    settleEvents();
    EXPECT_EQ(runtime->router()->currentLocation(), QStringLiteral("/cover/") + work.id);
    auto *designer = currentRoutePageOf<CoverWorkPage>(*runtime);
    ASSERT_TRUE(designer);
    // Nothing may lie under the designer, so going back cannot return to the collection page.
    EXPECT_FALSE(runtime->router()->canPop());
    EXPECT_TRUE(waitUntil([&] { return designer->phase() == CoverWorkPage::Phase::ready; }));
}

TEST_F(CoverRoutesTest, NoWorkIdAMissingWorkOrABadIdShowsTheMissingWorkPageAndWritesNothing) {
    auto *missing = go<CoverMissingWorkPage>(QStringLiteral("/collection-picture"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->findChild<QLabel *>(QStringLiteral("shared-feature-title"))->text(), QStringLiteral("Pictures"));
    EXPECT_EQ(missing->findChild<QLabel *>(QStringLiteral("cover-missing-work-text"))->text(), QStringLiteral("Work not found"));

    // %2F is an escaped slash, so the id reads "../x", the same id that the named route turns away
    // above.
    EXPECT_TRUE(go<CoverMissingWorkPage>(QStringLiteral("/collection-color?workId=..%2Fx")));
    EXPECT_FALSE(currentRoutePageOf<CoverCollectionPage>(*runtime));

    // This id is a valid path segment but belongs to no work. The route therefore opens the
    // collection page, and the page finds out for itself and ends in the missing phase.
    CoverCollectionPage *page = openCollection(QStringLiteral("color"), QStringLiteral("nope"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->phase(), CoverCollectionPage::Phase::missing);
    EXPECT_FALSE(page->findChild<QAbstractButton *>(QStringLiteral("cover-color-solid-#ffffff")));
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("cover-missing-work-text"))->text(), QStringLiteral("Work not found"));
    EXPECT_FALSE(blockingWait(workspace()->getWorkCoverIndex(QStringLiteral("nope"))));
    // Neither an index entry nor a folder may appear just because someone looked.
    EXPECT_FALSE(QDir(AppPaths::applicationSupportDirectory() + QStringLiteral("/plumet_workspace/covers/nope")).exists());
}

TEST_F(CoverRoutesTest, UnparsableAndPagelessDesignsOpenAsTheDefaultCover) {
    const PlumetWork work = createWork(QStringLiteral("Snow"));
    // The first text does not parse; the second parses but has no pages. Both must take the same
    // way out.
    for (const QString &stored : {QStringLiteral("{not json"), QStringLiteral("{}")}) {
        SCOPED_TRACE(stored.toStdString());
        // In the second round this also replaces the good design that the first round's tap saved.
        storeDesign(work.id, stored);
        CoverCollectionPage *page = openCollection(QStringLiteral("layout"), work.id);
        ASSERT_TRUE(page);
        ASSERT_EQ(page->phase(), CoverCollectionPage::Phase::ready);
        const CoverPageModel *cover = coverCurrentPage(*page->draft());
        ASSERT_TRUE(cover && cover->title && cover->title->textItem());
        // The title comes from the work, which shows that the default cover was made for this work
        // and is not an empty page.
        EXPECT_EQ(cover->title->textItem()->text, QStringLiteral("Snow"));
        // Nothing is written until a tap.
        EXPECT_EQ(design(work.id), stored);
        ASSERT_TRUE(tapAndWait(page, page->findChild<QAbstractButton *>(QStringLiteral("cover-collection-layout-classic"))));
        // The pointer leads into a temporary draft, so it is tested within the same expression and
        // not kept.
        EXPECT_TRUE(coverCurrentPage(CoverLegacyJsonAdapter::fromJsonString(design(work.id))));
    }
}

TEST_F(CoverRoutesTest, AFailedSaveSaysSoAndTheNextTapSaves) {
    const PlumetWork work = createWork(QStringLiteral("Snow"));
    // A file where the work's cover folder would go.
    const QString folder = AppPaths::applicationSupportDirectory() + QStringLiteral("/plumet_workspace/covers/") + work.id;
    // Creates just the parent folder. The file then takes the name of the work's own folder, so
    // that folder cannot be made and the save must fail.
    QDir().mkpath(QFileInfo(folder).path());
    writeFile(folder, "not a folder");
    CoverCollectionPage *page = openCollection(QStringLiteral("icon"), work.id);
    ASSERT_TRUE(page);
    auto *star = page->findChild<QAbstractButton *>(QStringLiteral("cover-collection-icon-star"));
    // True here although the save fails, because saveFinished is sent in that case too.
    ASSERT_TRUE(tapAndWait(page, star));
    EXPECT_FALSE(page->saving());
    EXPECT_TRUE(snack().startsWith(QStringLiteral("Couldn't save the cover ("))) << snack().toStdString();
    // A failed save may not leave an index entry for a cover that was not written.
    EXPECT_FALSE(blockingWait(workspace()->getWorkCoverIndex(work.id)));
    EXPECT_TRUE(star->isEnabled());

    // With the file gone the same page and tile are used again, so recovery must work without
    // reloading.
    QFile::remove(folder);
    ASSERT_TRUE(tapAndWait(page, star));
    EXPECT_TRUE(blockingWait(workspace()->getWorkCoverIndex(work.id)));
    EXPECT_EQ(textOf(jsonMember(metadata(work.id), "source")), QStringLiteral("au-cover-008-icon-star"));
}

TEST_F(CoverRoutesTest, CollectionPagesLookRightInBothThemesAndLanguages) {
    const PlumetWork work = createWork(QStringLiteral("Snow Letters"));
    for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
        // Applied before the pages are opened, with the background switched off, so the preset's
        // colours are what differs.
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = preset, .background = AppBackgroundSpec::noBackground()}));
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
            LocaleScope scope{language};
            const QString suffix = preset + QLatin1Char('-') + language;
            for (const QString &kind : {QStringLiteral("color"), QStringLiteral("picture")}) {
                CoverCollectionPage *page = openCollection(kind, work.id);
                ASSERT_TRUE(page);
                ASSERT_EQ(page->phase(), CoverCollectionPage::Phase::ready);
                // The condition cannot come true, so this is a pause in which events keep running
                // and the page can finish drawing. Its result is ignored on purpose.
                waitUntil([] { return false; }, 300);
                EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("cover-collection-title"))->text(),
                          appText(kind == QLatin1String("color") ? QStringLiteral("coverRouteCollectionColorTitle")
                                                                 : QStringLiteral("coverRouteCollectionPictureTitle")));
                for (QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
                    // Hidden buttons need no name, since nobody can reach them.
                    if (button->isVisible()) {
                        EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
                    }
                }
                // Kind, theme and language are all part of the name, as in
                // "cover-collection-color-warm_paper-en", so no two rounds share one.
                windowWithSheets(window, QStringLiteral("cover-collection-") + kind + QLatin1Char('-') + suffix);
            }
            go<CoverMissingWorkPage>(QStringLiteral("/collection-icon"));
            windowWithSheets(window, QStringLiteral("cover-collection-missing-") + suffix);
        }
    }
    // The theme service outlives the test, and the next one would otherwise start in the night
    // theme.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

TEST_F(CoverRoutesTest, TheSettingsPageLeadsToTheCoverSettings) {
    // SetUp has already booted two modules. That runtime must be gone before a second one opens
    // with the settings module added.
    blockingWait(runtime->dispose());
    runtime.reset();
    QWidget settingsWindow;
    open({std::make_shared<LibraryAppModule>(), std::make_shared<CoverAppModule>(), std::make_shared<SettingsAppModule>()},
         settingsWindow);
    const auto contributions = runtime->services().get<AppSettingsContributionRegistry>()->contributions;
    const auto cover = std::find_if(contributions.begin(), contributions.end(),
                                    [](const AppSettingsContribution &c) { return c.id == QLatin1String("cover.module"); });
    ASSERT_NE(cover, contributions.end());
    // Asked for as a plain QWidget because only the navigation matters; the page is fetched from
    // the router below.
    go<QWidget>(QStringLiteral("/settings"));
    // Made of "shortcut.", the section id "cover.module", a dot and the item id "cover.settings",
    // so it changes when either id does.
    const QString group = QStringLiteral("shortcut.cover.module.cover.settings");
    QWidget *page = runtime->router()->currentPage();
    ASSERT_TRUE(page);
    QAbstractButton *entry = nullptr;
    for (QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
        // Only the end of the object name is compared, as the settings page may put something of
        // its own in front.
        if (button->objectName().endsWith(group)) entry = button;
    }
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->accessibleName().isEmpty(), false);
    QTest::mouseClick(entry, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return currentRoutePageOf<CoverSettingsPage>(*runtime) != nullptr; }));
    // The router goes before the window that holds its view.
    blockingWait(runtime->dispose());
    // The null pointer tells TearDown that there is nothing left to dispose of.
    runtime.reset();
    settleEvents();
}

} // namespace
} // namespace inkvale::test

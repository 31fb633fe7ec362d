/*
 * Checks which services the library module registers, which routes it builds, and which page a
 * location leads to. The plain tests boot a runtime or fill a bare registry by hand, while the
 * LibraryRoutesTest fixture shows the router in a window and moves it with go(), which hands back
 * the current page if it has the expected type. The module is run in two modes: with chapter
 * storage, and with a store factory that yields a null pointer, after which the library routes
 * lead to an explaining page. A runtime is disposed at the end of its block or in TearDown, while
 * its temporary data root still exists.
 */
#include "library_test_support.h"
#include "shared_kit_test_support.h"

#include "app/modular/app_registry.h"
#include "app/navigation/app_route_page.h"
#include "app/navigation/app_route_stand_in_page.h"
#include "features/library/presentation/library_bond_edit_pages.h"
#include "features/library/presentation/library_bond_events_page.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_clipboard_service.h"
#include "data/database/app_database.h"
#include "data/database/database_connection.h"
#include "shared/domain/open_editor_registry.h"
#include "features/cloud_backup/cloud_backup_app_module.h"
#include "features/library/domain/library_workspace_capability.h"
#include "features/library/library_app_module.h"
#include "features/library/presentation/library_chapter_editor_page.h"
#include "features/library/presentation/library_chapter_route_arguments.h"
#include "features/library/presentation/library_archive_page.h"
#include "features/library/presentation/library_new_work_page.h"
#include "features/library/presentation/library_character_pages.h"
#include "features/library/presentation/library_search_page.h"
#include "features/library/presentation/library_work_page.h"
#include "features/library/presentation/library_genre_page.h"
#include "features/library/presentation/library_home_page.h"
#include "features/library/presentation/library_storage_unsupported_page.h"
#include "features/library/presentation/library_trash_page.h"
#include "features/cover/presentation/library_work_cover.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/story/presentation/story_graph_view_registry.h"
#include "shared/presentation/shared_managed_work_tile.h"
#include "test_support.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Registers what an earlier module could have: an open database (its disposer notes whether
// the database was still open when it ran) and a graph view registry with a view of its own.
class EarlierModule final : public AppModule {
public:
    AppManifest manifest() const override { return {QStringLiteral("earlier"), {}, QStringLiteral("/home"), {}}; }
    // The same branch number that the first test expects from the library module.
    int shellBranch() const override { return 2; }
    // The database is opened and made ready before it is registered, so a later module that looks
    // it up gets a working one. The members keep a second reference to both services, which lets
    // the test compare object identity and read results after the runtime has gone.
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override {
        database = co_await openAppDatabase();
        co_await database->ensureOpen();
        // The lambda captures this, so the module must outlive the disposal; the test holds it in
        // a shared pointer declared ahead of the runtime. The captures of a coroutine lambda live
        // in the lambda object and not in the coroutine frame, so that object has to last until
        // the close has finished. The database comes in by value and is therefore kept alive by
        // the frame.
        std::function<QCoro::Task<>(std::shared_ptr<AppDatabase>)> close =
            [this](std::shared_ptr<AppDatabase> opened) -> QCoro::Task<> {
            ++closes;
            // Read before the close that follows. False here would mean that something else had
            // closed the database first.
            openAtClose = !opened->isClosed();
            co_await opened->close();
        };
        registry.registerSingleton<AppDatabase>(database, close);
        auto custom = std::make_shared<StoryGraphViewContribution>();
        // A kind the library module does not bring along. Finding it later shows that this
        // registry was kept, and finding "faction" beside it shows that the library module added
        // its own views to it.
        custom->kind = QStringLiteral("custom");
        views = std::make_shared<StoryGraphViewRegistry>(QList<std::shared_ptr<const StoryGraphViewContribution>>{custom});
        registry.registerSingleton<StoryGraphViewRegistry>(views);
    }

    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<StoryGraphViewRegistry> views;
    // Counts runs of the disposer. Together with openAtClose it tells one proper close (1, true)
    // from a second disposer or an early close.
    int closes = 0;
    bool openAtClose = false;
};

// The constructor takes a factory for the chapter store. One that returns null puts the module in
// its unsupported mode, where it registers a capability with available set to false.
std::shared_ptr<LibraryAppModule> withoutChapterFiles() {
    return std::make_shared<LibraryAppModule>([] { return std::shared_ptr<ChapterDocumentStore>(); });
}

// Three separate blocks, so that no registry or data directory is carried from one case into the
// next. In each the data root is declared first and is thus destroyed last, after the runtime.
TEST(LibraryAppModuleTest, RegistrationsOnAFirstRunWithEarlierServicesAndWithoutChapterFiles) {
    {
        // First run: the module opens the one database (seed included) and closes it on dispose.
        test::TempDataRoot root;
        // The builder belongs to the class and outlives a single test. Clearing it first makes the
        // cover check further down prove that this bootstrap installed one.
        SharedManagedWorkTile::setCoverBuilder({});
        const auto library = std::make_shared<LibraryAppModule>();
        EXPECT_EQ(library->manifest().id, QStringLiteral("library"));
        EXPECT_EQ(library->manifest().homeRoute, QStringLiteral("/home"));
        EXPECT_EQ(library->shellBranch(), 2);
        const auto runtime = test::bootstrapModules({library, std::make_shared<CloudBackupAppModule>()});
        AppServiceRegistry &services = runtime->services();
        EXPECT_EQ(*services.get<LibraryWorkspaceCapability>(), LibraryWorkspaceCapability::supported());
        // Holding the shared pointer keeps the object alive past dispose(), so isClosed() can
        // still be asked at the end of the block. The editor registry is held for the same reason.
        const auto database = services.get<AppDatabase>();
        // Compares addresses: the repository must work on the registered database object itself,
        // not on a second connection to the same data.
        EXPECT_EQ(&services.get<StoryWorkspaceRepository>()->database(), database.get());
        EXPECT_TRUE(services.contains<StoryGraphViewRegistry>());
        for (const char *kind : {"rhythm_tree", "world", "power", "faction"}) {
            EXPECT_TRUE(services.get<StoryGraphViewRegistry>()->contributionFor(QLatin1String(kind))) << kind;
        }
        // The library has bond routes, yet no graph view is registered under this kind.
        EXPECT_FALSE(services.get<StoryGraphViewRegistry>()->contributionFor(QStringLiteral("bond")));
        // The management tiles of other features show the genre cover.
        SharedManagedWorkTileConfig tile;
        tile.genre = PlumetGenre::ebook;
        tile.footer = new QLabel;
        SharedManagedWorkTile managed(std::move(tile));
        // The search goes by type through the tile's children, so it succeeds only if the builder
        // installed during bootstrap made a cover for this tile.
        auto *cover = managed.findChild<LibraryWorkCover *>();
        ASSERT_TRUE(cover);
        EXPECT_EQ(cover->fallback()->genre(), PlumetGenre::ebook);
        const auto editors = services.get<OpenEditorRegistry>();
        // Runs the disposing coroutine to its end, so the two states below can be read at once.
        blockingWait(runtime->dispose());
        EXPECT_TRUE(database->isClosed());
        EXPECT_TRUE(editors->isDisposed());
    }
    {
        // Earlier services are kept: the same database with its single closing disposer, and the
        // same graph registry with its own view.
        test::TempDataRoot root;
        const auto earlier = std::make_shared<EarlierModule>();
        const auto runtime = test::bootstrapModules({earlier, std::make_shared<LibraryAppModule>()});
        AppServiceRegistry &services = runtime->services();
        // Equality of shared pointers compares the objects they point to, so a second database
        // opened on the same file would fail here.
        EXPECT_EQ(services.get<AppDatabase>(), earlier->database);
        EXPECT_EQ(&services.get<StoryWorkspaceRepository>()->database(), earlier->database.get());
        EXPECT_EQ(services.get<StoryGraphViewRegistry>(), earlier->views);
        EXPECT_TRUE(earlier->views->contributionFor(QStringLiteral("custom")));
        EXPECT_TRUE(earlier->views->contributionFor(QStringLiteral("faction")));
        blockingWait(runtime->dispose());
        // One run of the disposer that met an open database: the library module is expected
        // neither to close the borrowed database itself nor to add a closing disposer of its own.
        EXPECT_EQ(earlier->closes, 1);
        EXPECT_TRUE(earlier->openAtClose);
    }
    {
        // Without chapter files only the flag is there: no database is opened, and the modules
        // after it find no works to back up.
        test::TempDataRoot root;
        const auto runtime = test::bootstrapModules({withoutChapterFiles(), std::make_shared<CloudBackupAppModule>()});
        AppServiceRegistry &services = runtime->services();
        const auto capability = services.get<LibraryWorkspaceCapability>();
        EXPECT_FALSE(capability->available);
        EXPECT_EQ(capability->reason, QStringLiteral("chapter_document_store_unavailable"));
        EXPECT_FALSE(services.contains<AppDatabase>());
        EXPECT_FALSE(services.contains<StoryWorkspaceRepository>());
        EXPECT_FALSE(services.contains<StoryGraphViewRegistry>());
        EXPECT_FALSE(services.contains<OpenEditorRegistry>());
        // Disposal has to complete in this mode too, with no database or editor registry to take
        // down.
        blockingWait(runtime->dispose());
    }
}

// Keeps the order of the specs, so the comparisons below fix the order of the routes as well as
// their names.
QStringList routeNames(const QList<AppRouteSpec> &routes) {
    QStringList names;
    for (const AppRouteSpec &route : routes) names << route.name;
    return names;
}

TEST(LibraryAppModuleTest, NineteenRoutesOrTheSixteenThatExistWithoutChapterFiles) {
    const QStringList supported = {
        "library", "library-search", "library-genre", "library-work", "library-chapter", "library-archive",
        "library-trash", "library-model-essays", "library-new-work", "library-edit-work", "library-graph",
        "library-foreshadowing", "library-bond-relationship", "library-bond-relationship-edit",
        "library-bond-event-edit", "library-character-library", "library-character-create",
        "library-character-edit", "library-character-batch-create"};
    // Taking the three bond routes out of the nineteen leaves sixteen, with the order of the rest
    // unchanged.
    QStringList unsupported = supported;
    unsupported.removeAll(QStringLiteral("library-bond-relationship"));
    unsupported.removeAll(QStringLiteral("library-bond-relationship-edit"));
    unsupported.removeAll(QStringLiteral("library-bond-event-edit"));

    AppServiceRegistry services;
    // The registry is still empty here, so a missing capability counts as support and the full
    // list is built.
    EXPECT_EQ(routeNames(LibraryAppModule().buildRoutes(services)), supported);
    // The same registry now says unsupported. buildRoutes reads the capability from the registry
    // it is given, so a newly made module follows it without any bootstrap.
    services.registerSingleton<LibraryWorkspaceCapability>(
        std::make_shared<LibraryWorkspaceCapability>(LibraryWorkspaceCapability::unsupported()));
    EXPECT_EQ(routeNames(LibraryAppModule().buildRoutes(services)), unsupported);
}

class LibraryRoutesTest : public ::testing::Test {
protected:
    // Must run before go() and state(), which both use the runtime without a null check. The
    // backup module is booted as well, after the library.
    void open(std::shared_ptr<LibraryAppModule> library) {
        runtime = test::bootstrapModules({std::move(library), std::make_shared<CloudBackupAppModule>()});
        test::showRouter(window, *runtime, QSize(1000, 700));
    }
    void TearDown() override {
        // The runtime is null if a test ended before open().
        if (runtime) blockingWait(runtime->dispose());
    }

    // The page of that type the router shows after going to the location, or none.
    template <typename Page>
    Page *go(const QString &location) {
        runtime->router()->go(location);
        return test::currentRoutePageOf<Page>(*runtime);
    }
    // A copy of the state at this moment. Ask again after a navigation instead of keeping an
    // earlier one.
    AppRouterState state() const { return runtime->router()->currentState(); }

    // Members are destroyed from the last to the first, so the data root goes after the runtime
    // reference and the window that were built on it.
    test::TempDataRoot root;
    test::LocaleScope locale{QStringLiteral("en")};
    QWidget window;
    std::shared_ptr<AppRuntime> runtime;
};

TEST_F(LibraryRoutesTest, LocationsReachTheirRoutesWithTheirParameters) {
    open(std::make_shared<LibraryAppModule>());
    EXPECT_TRUE(go<LibraryWorkspaceHomePage>(QStringLiteral("/home")));

    const struct {
        const char *location;
        const char *name;
        QHash<QString, QString> path;
        QHash<QString, QString> query;
    } rows[] = {
        // No genre is stored as "poetry": the page that comes reads it as a long novel.
        {"/library/genre/poetry", "library-genre", {{"genre", "poetry"}}, {}},
    };
    for (const auto &row : rows) {
        LibraryGenrePage *genre = go<LibraryGenrePage>(QString::fromUtf8(row.location));
        ASSERT_TRUE(genre) << row.location;
        // Just the page replaces the unknown genre. The router state checked below still carries
        // the raw text "poetry" from the path.
        EXPECT_EQ(genre->genre(), PlumetGenre::longNovel);
        EXPECT_EQ(state().name, QString::fromUtf8(row.name)) << row.location;
        EXPECT_EQ(state().pathParameters, row.path) << row.location;
        EXPECT_EQ(state().queryParameters, row.query) << row.location;
    }
    // The relationship pages take the work, the graph, the lane and the event from the path.
    EXPECT_TRUE(go<LibraryBondEventEditPage>(QStringLiteral("/library/work/w1/graph/g1/relationship/l1/event/e1")));
    EXPECT_EQ(state().name, QStringLiteral("library-bond-event-edit"));
    // Four different values, so two swapped parameters would show. The comparison covers the whole
    // hash, so a surplus parameter fails as well.
    EXPECT_EQ(state().pathParameters, (QHash<QString, QString>{{QStringLiteral("workId"), QStringLiteral("w1")},
                                                               {QStringLiteral("graphId"), QStringLiteral("g1")},
                                                               {QStringLiteral("laneId"), QStringLiteral("l1")},
                                                               {QStringLiteral("eventId"), QStringLiteral("e1")}}));
    EXPECT_TRUE(go<LibraryBondRelationshipEditPage>(QStringLiteral("/library/work/w1/graph/g1/relationship/l1/edit")));
    EXPECT_TRUE(go<LibraryBondEventsPage>(QStringLiteral("/library/work/w1/graph/g1/relationship/l1")));
    // The character pages take the work and the character from the path.
    EXPECT_TRUE(go<LibraryCharacterBatchCreatePage>(QStringLiteral("/library/work/w1/characters/batch-new")));
    EXPECT_EQ(state().name, QStringLiteral("library-character-batch-create"));
    // The work id is the sole parameter: "batch-new" was matched as a fixed segment and not taken
    // for a character id.
    EXPECT_EQ(state().pathParameters, (QHash<QString, QString>{{QStringLiteral("workId"), QStringLiteral("w1")}}));
    EXPECT_TRUE(go<LibraryCharacterEditPage>(QStringLiteral("/library/work/w1/characters/c7/edit")));
    EXPECT_EQ(state().name, QStringLiteral("library-character-edit"));
    EXPECT_EQ(state().pathParameters, (QHash<QString, QString>{{QStringLiteral("workId"), QStringLiteral("w1")},
                                                               {QStringLiteral("characterId"), QStringLiteral("c7")}}));
    // The work page, with its tab.
    for (const auto &[location, query] : {std::pair{"/library/work/w1?tab=design", QHash<QString, QString>{{"tab", "design"}}},
                                          std::pair{"/library/work/w1", QHash<QString, QString>{}}}) {
        EXPECT_TRUE(go<LibraryWorkPage>(QString::fromUtf8(location))) << location;
        EXPECT_EQ(state().name, QStringLiteral("library-work")) << location;
        EXPECT_EQ(state().pathParameters.value(QStringLiteral("workId")), QStringLiteral("w1")) << location;
        // Without a tab in the location the hash stays empty. No default tab is written into the
        // router state.
        EXPECT_EQ(state().queryParameters, query) << location;
    }
    // The new and edit work page: an unknown genre is a long novel; editing without one waits
    // for the stored genre.
    const struct {
        const char *location;
        std::optional<PlumetGenre> genre;
    } forms[] = {
        {"/new-work/poetry", PlumetGenre::longNovel},
        {"/new-work/article", PlumetGenre::article},
        {"/edit-work/w1", std::nullopt},
        {"/edit-work/w1?genre=ebook", PlumetGenre::ebook},
    };
    for (const auto &form : forms) {
        // Not through the work tabs' cache: the edit page is the router's own.
        runtime->router()->go(QString::fromUtf8(form.location));
        // The form can be the router's page itself or sit inside another widget, so the children
        // are searched first and the page is tried after them. A null current page passes through
        // both steps and ends at the assertion.
        QWidget *current = runtime->router()->currentPage();
        const auto *page = current ? current->findChild<LibraryNewWorkPage *>() : nullptr;
        if (!page) page = qobject_cast<LibraryNewWorkPage *>(current);
        ASSERT_TRUE(page) << form.location;
        // The empty optional differs from longNovel, so a genre that is not yet known is told
        // apart from one that was given but not recognised.
        EXPECT_EQ(page->genre(), form.genre) << form.location;
    }
    EXPECT_TRUE(go<LibrarySearchPage>(QStringLiteral("/search")));
    EXPECT_TRUE(go<LibraryArchivePage>(QStringLiteral("/library/archive")));
    EXPECT_TRUE(go<LibraryTrashPage>(QStringLiteral("/library/trash")));
    EXPECT_EQ(state().name, QStringLiteral("library-trash"));
}

TEST_F(LibraryRoutesTest, TheChapterRouteReadsItsQueryAsTheEditorTakesIt) {
    open(std::make_shared<LibraryAppModule>());
    AppServiceRegistry &services = runtime->services();
    const struct {
        const char *query;
        // An empty optional means that the parameter is absent, an empty string that it was given
        // without content. "?editorAnnotation=" therefore expects QString(), and the row without a
        // query expects nullopt.
        std::optional<QString> annotation;
        // Text values are trimmed after decoding, wide spaces included: "%E3%80%80b1%20" is an
        // ideographic space, "b1" and a plain space, and comes out as "b1".
        std::optional<QString> bookmark;
        std::optional<QString> search;
        // Whole numbers are taken as they are, negative ones too, so "-3" gives -3. "abc" and
        // "1.5" are not whole numbers and count as absent.
        std::optional<qint64> offset;
        // In these rows the last position is restored unless an annotation, a bookmark or a search
        // was given, and even a blank one counts as given. An offset alone does not prevent it.
        bool restore;
    } rows[] = {
        {"", std::nullopt, std::nullopt, std::nullopt, std::nullopt, true},
        {"?editorSearch=%20night%20&editorSearchOffset=12", std::nullopt, std::nullopt, QStringLiteral("night"), 12, false},
        {"?editorSearchOffset=abc", std::nullopt, std::nullopt, std::nullopt, std::nullopt, true},
        {"?editorSearchOffset=12", std::nullopt, std::nullopt, std::nullopt, 12, true},
        {"?editorSearchOffset=-3", std::nullopt, std::nullopt, std::nullopt, -3, true},
        {"?editorSearchOffset=1.5", std::nullopt, std::nullopt, std::nullopt, std::nullopt, true},
        {"?editorAnnotation=", QString(), std::nullopt, std::nullopt, std::nullopt, false},
        {"?editorBookmark=%E3%80%80b1%20", std::nullopt, QStringLiteral("b1"), std::nullopt, std::nullopt, false},
        {"?editorSearch=%20%20", std::nullopt, std::nullopt, QString(), std::nullopt, false},
    };
    // One chapter per row: the desktop keeps a work's page of one path and only relocates it
    // when the query alone changes.
    int chapter = 0;
    for (const auto &row : rows) {
        // The counter rises before use, so the nine rows visit c1 to c9.
        const QString chapterId = QStringLiteral("c%1").arg(++chapter);
        const QString location = QStringLiteral("/library/work/w1/chapter/") + chapterId + QString::fromUtf8(row.query);
        const auto *page = go<LibraryChapterEditorPage>(location);
        ASSERT_TRUE(page) << row.query;
        EXPECT_EQ(state().name, QStringLiteral("library-chapter")) << row.query;
        const LibraryChapterRouteArguments &arguments = page->arguments();
        EXPECT_EQ(arguments.workId, QStringLiteral("w1"));
        EXPECT_EQ(arguments.chapterId, chapterId);
        EXPECT_EQ(arguments.initialAnnotationId, row.annotation) << row.query;
        EXPECT_EQ(arguments.initialBookmarkId, row.bookmark) << row.query;
        EXPECT_EQ(arguments.initialSearchQuery, row.search) << row.query;
        EXPECT_EQ(arguments.initialSearchOffset, row.offset) << row.query;
        EXPECT_EQ(arguments.restoreLastPosition(), row.restore) << row.query;
    }

    // The services: the registered ones, and a fresh in-memory reader state while none is.
    const auto arguments = LibraryChapterRouteArguments::fromRoute(services, state());
    EXPECT_EQ(arguments.repository, services.get<StoryWorkspaceRepository>());
    EXPECT_EQ(arguments.openEditorRegistry, services.get<OpenEditorRegistry>());
    EXPECT_EQ(arguments.clipboardService, services.get<AppClipboardService>());
    EXPECT_EQ(arguments.isDesktop, services.get<PlatformProfile>()->isDesktopPlatform());
    EXPECT_TRUE(std::dynamic_pointer_cast<MemoryReaderLocalStateRepository>(arguments.readerStateRepository));
    EXPECT_NE(LibraryChapterRouteArguments::fromRoute(services, state()).readerStateRepository,
              arguments.readerStateRepository);
    const auto stored = std::make_shared<MemoryReaderLocalStateRepository>();
    // Registered long after bootstrap, yet the next call must return this very object, so the
    // lookup has to happen on each call to fromRoute.
    services.registerSingleton<ReaderLocalStateRepository>(stored);
    EXPECT_EQ(LibraryChapterRouteArguments::fromRoute(services, state()).readerStateRepository, stored);

    // Without a platform profile, the workspace repository or the editor registry.
    AppServiceRegistry bare;
    bare.registerSingleton<StoryWorkspaceRepository>(services.get<StoryWorkspaceRepository>());
    bare.registerSingleton<AppClipboardService>(services.get<AppClipboardService>());
    // A missing profile reads as not being a desktop, and a missing editor registry as a null
    // pointer; neither is an error.
    const auto plain = LibraryChapterRouteArguments::fromRoute(bare, state());
    EXPECT_FALSE(plain.isDesktop);
    EXPECT_FALSE(plain.openEditorRegistry);
    AppServiceRegistry empty;
    // The call on the bare registry succeeded with just the repository and the clipboard service,
    // so at least one of those two is required.
    EXPECT_THROW(LibraryChapterRouteArguments::fromRoute(empty, state()), StateError);
}

TEST_F(LibraryRoutesTest, WithoutChapterFilesEveryLibraryRouteExplainsAndTheBondRoutesAreGone) {
    open(withoutChapterFiles());
    // A deep link to each of the sixteen paths; the first page has nothing to go back to.
    const char *locations[] = {"/home", "/search", "/library/genre/ebook", "/library/work/w1",
                               "/library/work/w1/chapter/c1?editorSearch=x", "/library/archive", "/library/trash",
                               "/library/model-essays", "/new-work/ebook", "/edit-work/w1", "/library/work/w1/graph/g1",
                               "/library/work/w1/foreshadowing", "/library/work/w1/characters",
                               "/library/work/w1/characters/new", "/library/work/w1/characters/c1/edit",
                               "/library/work/w1/characters/batch-new"};
    for (const char *location : locations) {
        auto *page = go<LibraryStorageUnsupportedPage>(QString::fromUtf8(location));
        ASSERT_TRUE(page) << location;
        // go() leaves no page underneath, so the way back is hidden for these direct visits.
        EXPECT_FALSE(page->backButton()->isVisible()) << location;
        EXPECT_FALSE(page->glyph()->pixmap().isNull());
        // The size is measured independently of the screen's scale: at a device pixel ratio of 2
        // the pixmap would hold 96 by 96 pixels and still count as 48 by 48.
        EXPECT_EQ(page->glyph()->pixmap().deviceIndependentSize(), QSizeF(48, 48));
    }
    // push() stacks the page on top of the last location of the loop, which is what gives the back
    // button somewhere to go.
    runtime->router()->push(QStringLiteral("/library/trash"));
    auto *pushed = test::currentRoutePageOf<LibraryStorageUnsupportedPage>(*runtime);
    ASSERT_TRUE(pushed);
    ASSERT_TRUE(test::waitUntil([&] { return pushed->backButton()->isVisible(); }));
    EXPECT_EQ(pushed->backButton()->accessibleName(), QStringLiteral("Back"));
    EXPECT_EQ(pushed->findChild<QLabel *>(QStringLiteral("libraryStorageUnsupportedTitle"))->text(),
              QStringLiteral("Library"));
    QTest::mouseClick(pushed->backButton(), Qt::LeftButton);
    // The final entry of the list above. Adding a location after it means changing this line too.
    EXPECT_EQ(runtime->router()->currentLocation(), QStringLiteral("/library/work/w1/characters/batch-new"));
    // With the bond routes left out of the route list these locations match nothing, so the
    // router's error page comes up and not the explaining library page.
    for (const char *location : {"/library/work/w1/graph/g1/relationship/l1", "/library/work/w1/graph/g1/relationship/l1/edit",
                                 "/library/work/w1/graph/g1/relationship/l1/event/e1"}) {
        EXPECT_TRUE(go<AppRouteErrorPage>(QString::fromUtf8(location))) << location;
    }
}

} // namespace

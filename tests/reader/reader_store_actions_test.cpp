/*
 * Drives a real ReaderPage inside a router and checks its store-side actions: the comment panels,
 * the store work item, favourite and follow, and the jumps to the sign-in, community and author
 * pages. Each test shapes a book from storeActionsBook, mounts it with the fixture's open, and
 * then fires bar commands through run or calls the page's own methods. Results are read back from
 * the page, its chrome inputs, the router's location, and the lists filled by StoreCalls and the
 * panel builder. Much of the work is asynchronous, so the tests wait for an outcome before they
 * check it.
 */
#include "features/online_store/data/online_store_repository.h"
#include "features/comments/presentation/comment_panel.h"
#include "features/reader/data/reader_content_source.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/reader/presentation/reader_chrome.h"
#include "features/reader/presentation/reader_comment_panels.h"
#include "features/reader/presentation/reader_page.h"
#include "features/stats/data/reading_stat_provider.h"
#include "features/stats/data/stats_repository.h"
#include "features/social_core/domain/user_session_controller.h"

#include "manual_clock.h"
#include "reader_page_harness.h"
#include "shared_kit_test_support.h"
#include "story_workspace_test_support.h"
#include "test_support.h"

#include "app/modular/app_service_registry.h"
#include "app/navigation/app_route_page.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "shared/domain/app_exception.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "online_store_repository_stub.h"

#include <gtest/gtest.h>

namespace inkvale::test {
namespace {

// The store's favourite and follow calls, scripted: the server's count, or a refusal.
class StoreCalls final : public OnlineStoreRepositoryStub {
public:
    // When set, this is the count that setFavorite writes into the item it returns; when empty,
    // both calls throw. 42 is far from the book's own 5, so a test can tell the server's figure
    // from a local 5 + 1 = 6.
    std::optional<qint64> serverCount = 42;
    // One entry per call, with the flag that was asked for. It is written before the refusal
    // check, so refused calls are listed too.
    QList<std::pair<QString, bool>> calls;

    // The item is taken by value, so the coroutine owns the copy it edits and returns. Because the
    // body is a coroutine, the exception is kept in the task and rises where the task is awaited,
    // not at the call.
    QCoro::Task<OnlineStoreWorkItem> setFavorite(OnlineStoreWorkItem item, bool favorite) override {
        calls << std::pair{QStringLiteral("favorite"), favorite};
        if (!serverCount) throw AppException(QStringLiteral("unauthorized"), QStringLiteral("sign in first"));
        item.isCollected = favorite;
        item.favoriteCount = *serverCount;
        co_return item;
    }
    // Here serverCount only decides whether the call is refused; the item's favoriteCount is left
    // as it came.
    QCoro::Task<OnlineStoreWorkItem> setAuthorFollow(OnlineStoreWorkItem item, bool follow) override {
        calls << std::pair{QStringLiteral("follow"), follow};
        if (!serverCount) throw AppException(QStringLiteral("unauthorized"), QStringLiteral("sign in first"));
        item.isAuthorFollowed = follow;
        co_return item;
    }
};

// The reader only hands a comment repository on: a token stands for one here.
std::shared_ptr<CommentRepository> repositoryToken() {
    // The returned pointer shares ownership of the int but is typed as a repository. It may be
    // stored, passed on and compared, but never dereferenced, since no repository object lives
    // there. Each call allocates its own int, so two live tokens never compare equal.
    const auto token = std::make_shared<int>(0);
    return std::shared_ptr<CommentRepository>(token, reinterpret_cast<CommentRepository *>(token.get()));
}

// The store item, author and community ids carry blanks at their ends, so the tests can see where
// an id is trimmed and where it is passed on as it stands. Tests change the returned copy to build
// their own cases.
ReaderBookSnapshot storeActionsBook() {
    ReaderBookSnapshot book;
    book.workId = QStringLiteral("store-work");
    book.title = QStringLiteral("Harbour Lights");
    book.accessMode = ReaderAccessMode::remoteStore;
    book.storeItemId = QStringLiteral("  item-7 ");
    book.authorId = QStringLiteral(" author-3 ");
    book.authorName = QStringLiteral("Wen Lu");
    book.communityId = QStringLiteral(" harbour ");
    book.communityName = QStringLiteral("Harbour readers");
    book.workKind = QStringLiteral("ebook");
    book.summary = QStringLiteral("Lamps along a wall.");
    book.favoriteCount = 5;
    // The target holds the ids without blanks, and its work id, remote-work-9, differs from the
    // book's store-work. An expectation on either one therefore shows which source a value was
    // taken from.
    book.commentTarget = CommentTarget::storeItem(QStringLiteral("item-7"), QStringLiteral("author-3"), book.title,
                                                  QStringLiteral("plumet"), QStringLiteral("harbour"),
                                                  QStringLiteral("rev-2"), QStringLiteral("remote-work-9"));
    // The chapters get the ids c1 and c2. Each holds three blocks of text and is marked as loaded.
    for (int i = 0; i < 2; ++i) {
        ReaderChapterSnapshot chapter;
        chapter.id = QStringLiteral("c%1").arg(i + 1);
        chapter.title = QStringLiteral("Chapter %1").arg(i + 1);
        chapter.content = QStringLiteral("Lamps came on.\n\nOne after another.\n\nThe tower.");
        chapter.isContentLoaded = true;
        book.chapters << chapter;
    }
    return book;
}

// A reader page inside a router that also knows the sign-in and community routes.
class ReaderStoreActionsTest : public ::testing::Test {
protected:
    // The default member initialisers have run by now, so the database, clock, session and panels
    // used here already exist. The statistics get a preferences object of their own and so share
    // no keys with the reader's preferences.
    ReaderStoreActionsTest() {
        AppPreferences::setShared(preferences);
        state = std::make_shared<DatabaseReaderLocalStateRepository>(fixture.database, clock);
        stats = std::make_shared<ReadingStatProvider>(std::make_shared<StatsRepository>(std::make_shared<MemoryAppPreferences>(), clock));
        registry->registerSingleton<UserSessionController>(session);
        // Records what it is given and returns a plain label. Tests can then compare the size and
        // last entry of two lists instead of looking inside a panel.
        panels->panel = [this](std::shared_ptr<CommentRepository> repository, CommentTarget target) -> QWidget * {
            panelRepositories << repository;
            panelTargets << target;
            return new QLabel(QStringLiteral("comments"));
        };
    }
    // Members are destroyed in reverse order of declaration, which would take the window before
    // the router. Calling close first keeps the order it needs.
    ~ReaderStoreActionsTest() override { close(); }

    // The order counts: an open sheet is rejected while its window still lives, then the router
    // goes, then the window that holds the router's view. A second call finds both pointers null
    // and does nothing.
    void close() {
        if (window) {
            if (AppSheetFrame *frame = AppSheetFrame::topmostIn(window.get())) frame->reject();
        }
        router.reset();
        window.reset();
    }

    // Replaces any earlier router and window, mounts the book in new ones and returns the page
    // once it has loaded. By default there is no store and no comment repository, but the panel
    // builders are present. The clock, preferences, session, local state and recorded panel lists
    // carry over between calls within one test, so counts keep growing after a second open.
    ReaderPage *open(ReaderBookSnapshot book, std::shared_ptr<OnlineStoreRepository> online = nullptr,
                     std::shared_ptr<CommentRepository> comments = nullptr, bool withPanels = true) {
        // Makes a route whose page is just a label with the route's name. The lambda keeps only
        // the pointer to that name, so callers must pass text that outlives the router, as string
        // literals do.
        const auto route = [](const char *name, const char *path) {
            return AppRouterRoute{QLatin1String(name), QLatin1String(path), false,
                                  [name](QWidget *, const AppRouterState &state) -> AppRoutePage * {
                                      return new AppRoutePage(state, new QLabel(QLatin1String(name)));
                                  }};
        };
        close();
        AppRouterConfig config;
        ReaderPageInputs inputs;
        // The id must be copied before the next line moves the book away; after that move the book
        // must not be read.
        inputs.workId = book.workId;
        inputs.contentSource = std::make_shared<StoreSource>(std::move(book));
        inputs.stateRepository = state;
        inputs.onlineStoreRepository = std::move(online);
        inputs.commentRepository = std::move(comments);
        ReaderPageServices services;
        services.clock = clock;
        services.readingStats = stats;
        services.preferences = preferences;
        // When panels are not wanted the field stays unset, which is how a test gets a reader
        // without a comment panel.
        if (withPanels) services.commentPanels = panels;
        config.rootRoutes = {
            AppRouterRoute{QStringLiteral("reader"), QStringLiteral("/reader"), false,
                           [this, inputs, services](QWidget *, const AppRouterState &state) -> AppRoutePage * {
                               // Runs when the router builds the route. The inputs and services
                               // were captured by value, so they do not depend on open still
                               // running. In this lambda state means the route's state and hides
                               // the fixture's repository of the same name.
                               page = new ReaderPage(inputs, services);
                               return new AppRoutePage(state, page);
                           }},
            route("user-login", "/user/login"),
            route("community-detail", "/community/:id"),
            route("community-author-profile", "/community/author/:authorId"),
        };
        config.initialLocation = QStringLiteral("/reader");
        config.services = registry;
        router = std::make_unique<AppRouter>(config);
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router->view());
        window->resize(480, 720);
        window->show();
        // The page is null until the route has been built, so it is tested before isLoaded. An
        // EXPECT is used because a GoogleTest ASSERT cannot stand in a function that returns a
        // value.
        EXPECT_TRUE(waitUntil([&] { return page && page->isLoaded(); }));
        readerSettle(*clock, page);
        return page;
    }

    // Each command is taken out of the bar first: an answer rebuilds the bar's inputs.
    void run(std::function<void()> ReaderChromeInputs::*command) {
        // The pointer to member lets one helper fire whichever bar command a test names. The
        // inputs are fetched anew on each call, so the command belongs to the bar as it is now.
        const std::function<void()> action = page->chrome()->inputs().*command;
        // Stops at a command that is not set, since calling an empty std::function throws. A
        // failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(action);
        action();
    }

    // Fixes the language for the whole test; the expected text "Quote: Lamps came on." depends on
    // it.
    LocaleScope locale{QStringLiteral("en")};
    WorkspaceFixture fixture;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1'800'000'000'000);
    std::shared_ptr<MemoryAppPreferences> preferences = std::make_shared<MemoryAppPreferences>();
    std::shared_ptr<DatabaseReaderLocalStateRepository> state;
    std::shared_ptr<ReadingStatProvider> stats;
    std::shared_ptr<AppServiceRegistry> registry = std::make_shared<AppServiceRegistry>();
    // The page reaches this object through the registry. Tests sign in or out by assigning its
    // current value, even while a page is open.
    std::shared_ptr<SettableSession> session = std::make_shared<SettableSession>();
    std::shared_ptr<ReaderCommentPanels> panels = std::make_shared<ReaderCommentPanels>();
    QList<std::shared_ptr<CommentRepository>> panelRepositories;
    QList<CommentTarget> panelTargets;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QWidget> window;
    // A QPointer does not own the page and turns null when the page is deleted. The wait in open
    // and the check behind the sign-in page both rely on that.
    QPointer<ReaderPage> page;
};

} // namespace

// Which repository serves the comment panel in each access mode, and whether the bar offers
// comments: a store book uses the route's server repository, a work being written the local
// annotations (built at each use), a published preview none; no panel builder, no panel.
TEST_F(ReaderStoreActionsTest, TheCommentRepositoryOfEachAccessMode) {
    // Two different tokens, so that comparing pointers shows which source a mode chose.
    const std::shared_ptr<CommentRepository> server = repositoryToken();
    const std::shared_ptr<CommentRepository> local = repositoryToken();
    int localBuilds = 0;
    // Counts the builds but returns the same token each time, so the expected pointer stays fixed
    // however often the page asks.
    panels->localAnnotations = [&](std::shared_ptr<ReaderLocalStateRepository> repository) {
        EXPECT_EQ(repository, state);
        ++localBuilds;
        return local;
    };
    // The target, the server repository and the panels are switched separately, and expected is
    // compared by pointer. The published preview is given both a target and a server, so its null
    // comes from the mode alone.
    const struct {
        const char *name;
        ReaderAccessMode mode;
        bool target;
        bool serverGiven;
        bool withPanels;
        std::shared_ptr<CommentRepository> expected;
    } cases[] = {
        {"store", ReaderAccessMode::remoteStore, true, true, true, server},
        {"store without a server repository", ReaderAccessMode::remoteStore, true, false, true, nullptr},
        {"store without a target", ReaderAccessMode::remoteStore, false, true, true, nullptr},
        {"authoring", ReaderAccessMode::authoring, true, false, true, local},
        {"published preview", ReaderAccessMode::publishedPreview, true, true, true, nullptr},
        {"no comment model", ReaderAccessMode::remoteStore, true, true, false, server},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ReaderBookSnapshot book = storeActionsBook();
        book.accessMode = c.mode;
        if (!c.target) book.commentTarget.reset();
        open(book, nullptr, c.serverGiven ? server : nullptr, c.withPanels);
        EXPECT_EQ(page->_activeCommentRepository(), c.expected);
        EXPECT_EQ(page->_supportsCommentPanel(), c.expected != nullptr);
        // Having a repository is not enough to offer comments. In the row "no comment model"
        // expected is the server token but withPanels is false, so the page supports a panel while
        // the bar offers none.
        const bool offered = c.expected && c.withPanels;
        EXPECT_EQ(page->_commentPanelAvailable(), offered);
        EXPECT_EQ(page->chrome()->inputs().commentsEnabled, offered);
        // In authoring mode the command also leads to the annotations tab, so whether it is set
        // says nothing about the panel.
        if (c.mode != ReaderAccessMode::authoring) {
            EXPECT_EQ(bool(page->chrome()->inputs().openComments), offered);
        }
    }
    // The checks above ask for the repository more than once on the same page. A source that was
    // built once and kept would leave the count at 1.
    EXPECT_GE(localBuilds, 2) << "the local source is built at each use";
}

// The panel's targets: the chapter, or the paragraph "<chapterId>#p<n>", each carrying the
// book's app, community, owner, revision and work ids and the book's title. A work being
// written gives its targets the work's id, so its local panel can find the annotations.
TEST_F(ReaderStoreActionsTest, CommentTargetsOfChaptersAndParagraphs) {
    const std::shared_ptr<CommentRepository> server = repositoryToken();
    // Opens the comments of c2, waits until the builder has recorded one more target, dismisses
    // the sheet and returns that target, or nothing on a timeout. The size is read before the task
    // starts, so a builder that runs at once is still counted. The task is detached so that the
    // test can go on and dismiss the sheet.
    const auto shown = [&](std::optional<int> paragraph) -> std::optional<CommentTarget> {
        const qsizetype before = panelTargets.size();
        detachTask(page, page->_showRemoteComments(QStringLiteral("c2"), paragraph), QStringLiteral("test"));
        if (!waitUntil([&] { return panelTargets.size() == before + 1; }, 3000)) return std::nullopt;
        if (AppSheetFrame *frame = AppSheetFrame::topmostIn(window.get())) frame->reject();
        // The next call looks for the topmost sheet, so this one has to be gone first.
        waitUntil([&] { return !AppSheetFrame::topmostIn(window.get()); }, 2000);
        return panelTargets.last();
    };
    open(storeActionsBook(), nullptr, server);
    const std::optional<CommentTarget> chapter = shown(std::nullopt);
    ASSERT_TRUE(chapter);
    EXPECT_EQ(panelRepositories.last(), server);
    EXPECT_EQ(chapter->kind, CommentTargetKind::chapter);
    EXPECT_EQ(chapter->id, QStringLiteral("c2"));
    EXPECT_EQ(chapter->chapterId, QStringLiteral("c2"));
    EXPECT_EQ(chapter->paragraphId, std::nullopt);
    // The sample chapter has only three blocks of text, so 12 lies past its end. The id is still
    // put together from the number as given: c2 and 12 make c2#p12.
    const std::optional<CommentTarget> paragraph = shown(12);
    ASSERT_TRUE(paragraph);
    EXPECT_EQ(paragraph->kind, CommentTargetKind::paragraph);
    EXPECT_EQ(paragraph->id, QStringLiteral("c2#p12"));
    EXPECT_EQ(paragraph->paragraphId, QStringLiteral("c2#p12"));
    EXPECT_EQ(paragraph->chapterId, QStringLiteral("c2"));
    // These values match the book's comment target and not the book's own fields: the owner has no
    // blanks around it, and the work is remote-work-9 instead of store-work.
    for (const CommentTarget &target : {*chapter, *paragraph}) {
        EXPECT_EQ(target.appId, QStringLiteral("plumet"));
        EXPECT_EQ(target.communityId, QStringLiteral("harbour"));
        EXPECT_EQ(target.ownerId, QStringLiteral("author-3"));
        EXPECT_EQ(target.revisionId, QStringLiteral("rev-2"));
        EXPECT_EQ(target.workId, QStringLiteral("remote-work-9"));
        EXPECT_EQ(target.title, QStringLiteral("Harbour Lights"));
    }
    // The bar's comments button opens the shown chapter's thread.
    run(&ReaderChromeInputs::openComments);
    // The two calls of shown recorded two targets, so the button's makes three. The page stands on
    // its first chapter, hence c1 and not the c2 used so far.
    ASSERT_TRUE(waitUntil([&] { return panelTargets.size() == 3; }, 3000));
    EXPECT_EQ(panelTargets.last().id, QStringLiteral("c1"));
    AppSheetFrame::topmostIn(window.get())->reject();

    panels->localAnnotations = [](std::shared_ptr<ReaderLocalStateRepository>) { return repositoryToken(); };
    ReaderBookSnapshot written = storeActionsBook();
    written.accessMode = ReaderAccessMode::authoring;
    // The book's own workId is still store-work here, so finding local-work in the panel's target
    // shows that the id comes from the comment target.
    written.commentTarget = CommentTarget::localWork(written.title, QStringLiteral("local-work"));
    open(written);
    // Paragraph 0 is a real paragraph and not the same as none: it gives c2#p0, where an empty
    // optional gives the plain chapter id c2.
    const std::optional<CommentTarget> local = shown(0);
    ASSERT_TRUE(local);
    EXPECT_EQ(local->workId, QStringLiteral("local-work"));
    EXPECT_EQ(local->id, QStringLiteral("c2#p0"));
    EXPECT_EQ(local->chapterId, QStringLiteral("c2"));
    // In authoring mode the bar's comments button still opens the annotations tab.
    run(&ReaderChromeInputs::openComments);
    // Three targets from the store book and one from shown(0) make four. The button adds no fifth,
    // because in this mode it does not call the panel builder.
    EXPECT_EQ(panelTargets.size(), 4);

    ReaderBookSnapshot preview = storeActionsBook();
    preview.accessMode = ReaderAccessMode::publishedPreview;
    preview.commentTarget.reset();
    open(preview, nullptr, server);
    // This can be awaited to its end because no sheet opens that the test would have to dismiss. A
    // server repository was passed in, so it is not a lack of one that keeps the panel away.
    blockingWait(page->_showRemoteComments(QStringLiteral("c1"), 1));
    EXPECT_EQ(panelTargets.size(), 4) << "a published preview has no panel";
}

// The store work item built from the book: only with a store, a store item id and an author
// id; trimmed ids, the comment target's work and revision, the genre of the work kind.
TEST_F(ReaderStoreActionsTest, TheStoreWorkItemOfABook) {
    const auto store = std::make_shared<StoreCalls>();
    open(storeActionsBook(), store);
    // The book is passed in as an argument, so the cases below can try changed books while the
    // page keeps showing the first one.
    const std::optional<OnlineStoreWorkItem> item = page->_buildRemoteStoreWorkItem(storeActionsBook());
    ASSERT_TRUE(item);
    // The book's store item id loses its blanks and fills both id and storeItemId.
    EXPECT_EQ(item->id, QStringLiteral("item-7"));
    EXPECT_EQ(item->storeItemId, QStringLiteral("item-7"));
    EXPECT_EQ(item->workId, QStringLiteral("remote-work-9"));
    EXPECT_EQ(item->revisionId, QStringLiteral("rev-2"));
    EXPECT_EQ(item->appId, QStringLiteral("plumet"));
    // The remote kind is novel although the book's kind is ebook; the book's kind goes into genre
    // and category instead.
    EXPECT_EQ(item->remoteWorkKind, QStringLiteral("novel"));
    EXPECT_EQ(item->authorId, QStringLiteral("author-3"));
    EXPECT_EQ(item->authorName, QStringLiteral("Wen Lu"));
    EXPECT_EQ(item->genre, OnlineStoreGenre::ebook);
    EXPECT_EQ(item->category, QStringLiteral("ebook"));
    // Unlike the store item and author ids, the community id keeps its blanks here. It is trimmed
    // only later, when the community page is opened.
    EXPECT_EQ(item->communityId, QStringLiteral(" harbour "));
    EXPECT_EQ(item->favoriteCount, 5);
    EXPECT_EQ(item->serialStatus, QStringLiteral("ongoing"));
    EXPECT_EQ(item->status, QStringLiteral("listed"));
    // The sample book sets no update time, and the item gets the start of the epoch, 0 ms.
    EXPECT_EQ(item->updatedAt.toMSecsSinceEpoch(), 0);

    // Each row changes one field of a new sample book, so rows do not affect one another. When
    // exists is false the remaining columns are left empty and never read.
    const struct {
        const char *name;
        std::function<void(ReaderBookSnapshot &)> change;
        bool exists;
        OnlineStoreGenre genre;
        QString category;
        QString authorName;
        QString workId;
    } cases[] = {
        {"medium short", [](ReaderBookSnapshot &b) { b.workKind = QStringLiteral("mediumShort"); }, true,
         OnlineStoreGenre::mediumShort, "mediumShort", "Wen Lu", "remote-work-9"},
        {"article", [](ReaderBookSnapshot &b) { b.workKind = QStringLiteral("article"); }, true, OnlineStoreGenre::article,
         "article", "Wen Lu", "remote-work-9"},
        {"other kind", [](ReaderBookSnapshot &b) { b.workKind = QStringLiteral("poem"); }, true, OnlineStoreGenre::longNovel,
         "poem", "Wen Lu", "remote-work-9"},
        {"no kind", [](ReaderBookSnapshot &b) { b.workKind.reset(); }, true, OnlineStoreGenre::longNovel, "novel", "Wen Lu",
         "remote-work-9"},
        {"blank author name", [](ReaderBookSnapshot &b) { b.authorName = QStringLiteral("  "); }, true,
         OnlineStoreGenre::ebook, "ebook", "author-3", "remote-work-9"},
        {"no comment target", [](ReaderBookSnapshot &b) { b.commentTarget.reset(); }, true, OnlineStoreGenre::ebook,
         "ebook", "Wen Lu", "store-work"},
        {"blank store item", [](ReaderBookSnapshot &b) { b.storeItemId = QStringLiteral(" "); }, false, {}, {}, {}, {}},
        {"no author", [](ReaderBookSnapshot &b) { b.authorId.reset(); }, false, {}, {}, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ReaderBookSnapshot book = storeActionsBook();
        c.change(book);
        const std::optional<OnlineStoreWorkItem> built = page->_buildRemoteStoreWorkItem(book);
        ASSERT_EQ(built.has_value(), c.exists);
        if (!built) continue;
        // A kind without a genre of its own falls back to longNovel but keeps its word as the
        // category: poem gives longNovel and "poem". With no kind at all the category is "novel".
        EXPECT_EQ(built->genre, c.genre);
        EXPECT_EQ(built->category, c.category);
        // A name made only of blanks counts as missing, and the trimmed author id takes its place:
        // two spaces give author-3.
        EXPECT_EQ(built->authorName, c.authorName);
        // The work id comes from the comment target when there is one, otherwise from the book:
        // without a target, remote-work-9 becomes store-work.
        EXPECT_EQ(built->workId, c.workId);
    }
    open(storeActionsBook());
    EXPECT_FALSE(page->_buildRemoteStoreWorkItem(storeActionsBook())) << "no store, no item";
}

// Favourite and follow from the bar's community menu: signed in, the server's count and the
// new flag show; a refusal while signed out opens the sign-in page and while signed in shows
// the retry notice, the book unchanged both times; the community and author routes get the
// trimmed community id and the author id.
TEST_F(ReaderStoreActionsTest, FavouriteFollowAndTheCommunityPages) {
    const auto store = std::make_shared<StoreCalls>();
    session->current = {UserSessionStatus::authenticated, UserIdentity{UserIdentityKind::authenticated, QStringLiteral("u1")},
                        QStringLiteral("token")};
    open(storeActionsBook(), store);
    // Used only for the check on the next line. Later checks fetch the inputs again, since each
    // answer rebuilds them.
    const ReaderChromeInputs &bar = page->chrome()->inputs();
    ASSERT_TRUE(bar.toggleFavorite && bar.toggleFollow && bar.openCommunity && bar.openAuthor);
    run(&ReaderChromeInputs::toggleFavorite);
    ASSERT_TRUE(waitUntil([&] { return page->book()->isCollected; }));
    EXPECT_EQ(page->book()->favoriteCount, 42);
    EXPECT_TRUE(page->chrome()->inputs().collected);
    // The flag sent is the state that is wanted, not the present one: the book was not collected,
    // so the call asks for true.
    EXPECT_EQ(store->calls.last(), (std::pair{QStringLiteral("favorite"), true}));
    run(&ReaderChromeInputs::toggleFollow);
    ASSERT_TRUE(waitUntil([&] { return page->book()->isAuthorFollowed; }));
    EXPECT_TRUE(page->chrome()->inputs().authorFollowed);

    // Signed in, the server refuses: the retry notice, nothing changed.
    store->serverCount.reset();
    // A copy by value, because the page's book may be replaced. It is collected and followed by
    // now, so the refused toggle asks for false and the book must still say true.
    const ReaderBookSnapshot before = *page->book();
    run(&ReaderChromeInputs::toggleFavorite);
    // The notice is found by its object name and must also be visible; its mere presence in the
    // window is not enough.
    ASSERT_TRUE(waitUntil([&] {
        auto *snack = window->findChild<QLabel *>(QStringLiteral("appSnackBar"));
        return snack && snack->isVisible();
    }));
    EXPECT_EQ(*page->book(), before);
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/reader"));

    // Signed out: the sign-in page above the reader.
    session->current = {};
    run(&ReaderChromeInputs::toggleFavorite);
    ASSERT_TRUE(waitUntil([&] { return router->currentLocation().startsWith(QStringLiteral("/user/login")); }));
    // The sign-in page is pushed above the reader and does not replace it, so the page pointer
    // must still be set.
    EXPECT_TRUE(page);
    EXPECT_EQ(page->book()->isCollected, before.isCollected);
    // Back to the reader, so that the next command starts from there and the location checks stay
    // simple.
    router->pop();

    run(&ReaderChromeInputs::openCommunity);
    // The book's " harbour " is trimmed before it goes into the path.
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/community/harbour"));
    router->pop();
    run(&ReaderChromeInputs::openAuthor);
    // The author id is passed on with its blanks. It is read from the path parameters, where it
    // stands in decoded form, and not from the location string.
    EXPECT_EQ(router->currentState().pathParameters.value(QStringLiteral("authorId")), QStringLiteral(" author-3 "));
    router->pop();

    // A store book without an author: the favourite is offered but does nothing; no follow,
    // no author page.
    ReaderBookSnapshot anonymous = storeActionsBook();
    anonymous.authorId.reset();
    // The store would accept a call again, so an empty list below means that no call was made, not
    // that one was refused.
    store->serverCount = 42;
    store->calls.clear();
    open(anonymous, store);
    // The favourite command is set whenever the store is there, but the work item it would send
    // needs an author id, so running it ends before the store is reached.
    ASSERT_TRUE(page->chrome()->inputs().toggleFavorite);
    EXPECT_FALSE(page->chrome()->inputs().toggleFollow);
    EXPECT_FALSE(page->chrome()->inputs().openAuthor);
    run(&ReaderChromeInputs::toggleFavorite);
    // There is no event to wait for when nothing should happen, so a short fixed pause gives an
    // unwanted call time to show up.
    QTest::qWait(20);
    EXPECT_TRUE(store->calls.isEmpty());
    EXPECT_FALSE(page->book()->isCollected);
}

// A work being written: the comments sheet lists the author's own annotations of the work,
// whichever chapter or paragraph it opens on, with their quoted passage and no composer.
TEST_F(ReaderStoreActionsTest, AWorkBeingWrittenShowsItsAnnotationsAsComments) {
    *panels = commentReaderPanels();
    ReaderBookSnapshot written = storeActionsBook();
    written.accessMode = ReaderAccessMode::authoring;
    // The book, its comment target and the note must all carry the same work id, or the panel
    // would look for notes under another work.
    written.workId = QStringLiteral("local-work");
    written.commentTarget = CommentTarget::localWork(written.title, QStringLiteral("local-work"));
    ReaderAnnotationSnapshot note;
    note.id = QStringLiteral("note-1");
    note.workId = QStringLiteral("local-work");
    note.chapterId = QStringLiteral("c1");
    note.chapterTitle = QStringLiteral("Chapter 1");
    note.anchor.chapterId = note.chapterId;
    note.anchor.paragraphIndex = 0;
    note.selectedText = QStringLiteral("Lamps came on.");
    note.body = QStringLiteral("Foreshadow the tower here.");
    note.createdAt = note.updatedAt = 1'700'000'000'000;
    // Stored and awaited before the page opens, so the note is in the database when the panel asks
    // for it.
    blockingWait(state->upsertAnnotation(note));
    open(written);
    // The sheet opens on c2, paragraph 1, while the note sits on c1, paragraph 0, and it must be
    // listed all the same. The recording builder was replaced for this test, so the result is
    // looked up by widget name instead of in panelTargets.
    detachTask(page, page->_showRemoteComments(QStringLiteral("c2"), 1), QStringLiteral("test"));
    QLabel *quote = nullptr;
    // The object name ends with the note's id, so finding the label shows that this very note was
    // loaded. The pointer is assigned inside the condition and used after the wait.
    ASSERT_TRUE(waitUntil([&] { return (quote = window->findChild<QLabel *>(QStringLiteral("comment-quote-note-1"))); }));
    EXPECT_EQ(quote->text(), QStringLiteral("Quote: Lamps came on."));
    EXPECT_TRUE(window->findChild<QWidget *>(QStringLiteral("comment-locate-note-1")));
    // The composer widget exists in this mode too; it is hidden, not left out.
    EXPECT_TRUE(window->findChild<QWidget *>(QStringLiteral("comment-panel-composer"))->isHidden());
}

} // namespace inkvale::test

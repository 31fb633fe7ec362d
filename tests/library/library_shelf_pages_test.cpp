/*
 * Runs the archive, trash and genre pages and their shared list body with real database, chapter
 * and cover files, and checks lists, menus, dialogs, settings and navigation. Tests usually create
 * works, set their status and time by SQL, open a page and wait for its list; menu choices then go
 * through helpers that wait for the end of the run. Closing and reopening the runtime keeps the
 * data, which serves as a restart. A recording closer can replace the desktop shell's, and a
 * further fixture runs the whole application. Lists update asynchronously, so results are mostly
 * polled for.
 */
#include "library_test_support.h"
#include "loopback_http_server.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include "app/desktop/desktop_tabs_controller.h"
#include "app/desktop/desktop_workspace_shell.h"
#include "app/modular/app_registry.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_paths.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "data/database/app_database.h"
#include "shared/domain/library_open_work_closer.h"
#include "features/library/library_app_module.h"
#include "features/library/presentation/library_archive_page.h"
#include "features/library/presentation/library_genre_page.h"
#include "features/library/presentation/library_labels.h"
#include "l10n/app_localizations.h"
#include "features/library/presentation/library_page_frame.h"
#include "features/library/presentation/library_trash_page.h"
#include "features/library/presentation/library_widgets.h"
#include "features/library/presentation/library_work_card_view.h"
#include "features/cover/presentation/library_work_cover.h"
#include "features/library/presentation/library_work_list_body.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/settings/settings_app_module.h"
#include "features/story/data/story_workspace_repository.h"
#include "shared/presentation/one_time_page_notice_card.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/shared_work_card_list.h"

#include <QAbstractButton>
#include <QDirIterator>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Says which works it was asked to close, and refuses those it is told to.
class RecordingWorkCloser : public LibraryOpenWorkCloser {
public:
    QCoro::Task<bool> closeOpenWork(QString workId) override {
        // The request is noted before the answer, so a refused work also appears in `asked`.
        asked << workId;
        co_return !refused.contains(workId);
    }
    QStringList asked;
    // Tests keep the shared pointer and may change this list between two steps, for example to let
    // a refused work go later.
    QStringList refused;
};

// The library and settings modules over a real database, chapter and cover files, with
// seeded settings and the router in a window.
class LibraryShelfPagesTest : public ::testing::Test {
protected:
    void SetUp() override { open(); }
    void TearDown() override { close(); }

    // Bootstraps the modules, seeds the settings and only then shows the router, so the pages are
    // built with the stored settings. It can be called again after close() on the same data
    // folder.
    void open(std::shared_ptr<RecordingWorkCloser> closer = nullptr) {
        runtime = test::bootstrapModules({std::make_shared<LibraryAppModule>(), std::make_shared<SettingsAppModule>()});
        AppServiceRegistry &services = runtime->services();
        const auto stored = services.get<AppSettingsRepository>();
        // The notifier starts from what the repository holds, which is how a second open() sees
        // choices saved before close().
        settings()->seed(stored, blockingWait(stored->load()));
        window = std::make_unique<QWidget>();
        test::showRouter(*window, *runtime, QSize(1280, 800));
        // In place of the desktop workspace's, which its shell registers as it is built.
        if (closer) services.registerSingleton<LibraryOpenWorkCloser>(closer);
    }
    // Does nothing without a runtime, so TearDown may follow an explicit close. The window goes
    // first, because its widgets use services that the dispose ends.
    void close() {
        if (!runtime) return;
        window.reset();
        blockingWait(runtime->dispose());
        runtime.reset();
    }

    StoryWorkspaceRepository &works() const { return *runtime->services().get<StoryWorkspaceRepository>(); }
    std::shared_ptr<AppSettingsNotifier> settings() const { return runtime->services().get<AppSettingsNotifier>(); }
    AppRouter &router() const { return *runtime->router(); }

    PlumetWork create(const QString &title, PlumetGenre genre = PlumetGenre::longNovel, const QString &summary = {},
                      const QString &source = QStringLiteral("user")) {
        PlumetWorkDraft draft;
        draft.title = title;
        draft.genre = genre;
        draft.summary = summary;
        draft.sourceType = source;
        return blockingWait(works().createWork(draft));
    }
    // Names story_works as changed, so lists that watch the table run their query again after a
    // direct write.
    void exec(const QString &sql, const SqlArgs &args = {}) {
        blockingWait(works().database().execute(sql, args, {TableUpdate::any(QStringLiteral("story_works"))}));
    }
    // Status and change time set directly, so the order of the lists is known.
    void setState(const QString &workId, const QString &status, qint64 updatedAt) {
        exec(QStringLiteral("UPDATE story_works SET status = ?, updated_at = ? WHERE id = ?"),
             {SqlValue(status), SqlValue(updatedAt), SqlValue(workId)});
    }
    // Tells the state as the repository reads it: "gone" without a row, then trash before
    // archived, and "draft" for what remains.
    QString status(const QString &workId) {
        const auto work = blockingWait(works().getWork(workId));
        if (!work) return QStringLiteral("gone");
        return work->trashedAt ? QStringLiteral("trash") : work->isArchived ? QStringLiteral("archived") : QStringLiteral("draft");
    }

    // Goes to the location and returns the current route's page as the wanted type. A wrong page
    // gives a failure and a null pointer, so callers assert before using it.
    template <typename Page>
    Page *go(const QString &location) {
        router().go(location);
        auto *page = test::currentRoutePageOf<Page>(*runtime);
        EXPECT_TRUE(page) << location.toStdString();
        return page;
    }
    // A body of its own in the window's router page, for the genre mode.
    LibraryWorkListBody *body(LibraryWorkListBodyConfig config) {
        // The repository is filled in here, so a test's configuration needs just its mode and
        // content.
        config.repository = runtime->services().get<StoryWorkspaceRepository>();
        auto *built = new LibraryWorkListBody(std::move(config));
        // The host is a child of the window and is raised above the router's page. Deleting the
        // host removes the body with it.
        auto *host = new QWidget(window.get());
        host->setGeometry(0, 0, 600, 800);
        (new QVBoxLayout(host))->addWidget(built);
        host->show();
        host->raise();
        return built;
    }
    // A body whose first list hasn't arrived gives an empty result, the same as an empty list;
    // shows() tells the two apart.
    static QStringList ids(const LibraryWorkListBody &body) {
        QStringList result;
        for (const PlumetWork &work : body.works().value_or(QList<PlumetWork>())) result << work.id;
        return result;
    }
    // Asks for an existing list as well as equal ids. Otherwise waiting for an empty list would
    // succeed before the first query had answered.
    static bool shows(const LibraryWorkListBody &body, const QStringList &expected) {
        return test::waitUntil([&] { return body.works() && ids(body) == expected; });
    }
    static QMenu *shownMenu(QToolButton *button) {
        // An earlier menu of the button may still wait for its deletion.
        for (QMenu *menu : button->findChildren<QMenu *>(QStringLiteral("work-actions-menu"))) {
            if (menu->isVisible()) return menu;
        }
        return nullptr;
    }
    // The list may rebuild its rows while the watch catches up on a loaded machine, so the
    // click goes to the row's current button until its menu shows.
    static QMenu *openMenu(LibraryWorkListBody &body, const QString &workId) {
        // Stays null when no menu shows within the 5000 ms limit; callers check for that.
        QMenu *menu = nullptr;
        test::waitUntil([&] {
            QToolButton *button = body.actionsButton(workId);
            if (!button) return false;
            // Clicks only while no menu is visible, so an open menu isn't clicked again on the
            // next poll.
            if (!shownMenu(button)) QTest::mouseClick(button, Qt::LeftButton);
            menu = shownMenu(button);
            return menu != nullptr;
        }, 5000);
        return menu;
    }
    // Gives "name=text" for each menu entry, such as "work-action-restore=Restore", so one
    // comparison covers names, labels and order.
    static QStringList entries(LibraryWorkListBody &body, const QString &workId) {
        QStringList names;
        QMenu *menu = openMenu(body, workId);
        if (!menu) return names;
        for (QAction *action : menu->actions()) names << action->objectName() + QLatin1Char('=') + action->text();
        // Closed again, so that a later look at the same button doesn't take this menu for a new
        // one.
        menu->close();
        return names;
    }
    // Chooses an entry of the work's menu and waits for its run to end.
    void choose(LibraryWorkListBody &body, const QString &workId, const QString &entry,
                const std::function<void()> &whileAsking = {}) {
        // The spy exists before the entry is triggered, so a run that ends at once is counted too.
        QSignalSpy finished(&body, &LibraryWorkListBody::actionFinished);
        QMenu *menu = openMenu(body, workId);
        ASSERT_TRUE(menu) << workId.toStdString();
        auto *action = menu->findChild<QAction *>(entry);
        ASSERT_TRUE(action) << entry.toStdString();
        action->trigger();
        // An entry that asks a question needs its answer here; the wait below would otherwise run
        // out with the dialog still open. A failed ASSERT leaves just this helper, and the calling
        // test goes on.
        if (whileAsking) whileAsking();
        ASSERT_TRUE(test::waitUntil([&] { return finished.count() == 1; }));
    }
    // Waits for a sheet to appear over the window and returns null if none does.
    AppSheetFrame *dialog() const {
        AppSheetFrame *frame = nullptr;
        test::waitUntil([&] { return (frame = AppSheetFrame::topmostIn(window.get())) != nullptr; });
        return frame;
    }
    // Waits for the dialog and clicks the button with that object name. As a void function it can
    // use ASSERT, which protects the two pointers.
    void answer(const char *button) const {
        AppSheetFrame *frame = dialog();
        ASSERT_TRUE(frame);
        auto *pressed = frame->findChild<QPushButton *>(QLatin1String(button));
        ASSERT_TRUE(pressed);
        QTest::mouseClick(pressed, Qt::LeftButton);
    }
    // A hidden snack bar counts as no message, so an empty text means that nothing is being shown.
    QString snackText() const {
        auto *snack = window->findChild<QLabel *>(QStringLiteral("appSnackBar"));
        return snack && snack->isVisible() ? snack->text() : QString();
    }
    static QString workFolder(const QString &workId) {
        return AppPaths::applicationSupportDirectory() + QStringLiteral("/plumet_workspace/works/") + workId;
    }

    // Declared first and so destroyed last. It isn't touched by close(), which is why a reopened
    // runtime finds the same files and database.
    test::TempDataRoot root;
    test::LocaleScope locale{QStringLiteral("en")};
    std::shared_ptr<AppRuntime> runtime;
    std::unique_ptr<QWidget> window;
};

TEST_F(LibraryShelfPagesTest, EachModeWatchesItsListWithItsEmptyTextAndMenu) {
    const PlumetWork active = create(QStringLiteral("Active"));
    const PlumetWork ebook = create(QStringLiteral("Ebook"), PlumetGenre::ebook);
    const PlumetWork archived = create(QStringLiteral("Archived"));
    const PlumetWork trashed = create(QStringLiteral("Trashed"));
    setState(archived.id, QStringLiteral("archived"), 1000);
    setState(trashed.id, QStringLiteral("trash"), 1000);

    // One row for each mode and genre under test. The two active rows show that long novels and
    // e-books don't mix, and the short fiction row has no work, so its empty text is checked
    // instead of a menu.
    const struct {
        LibraryWorkListMode mode;
        PlumetGenre genre;
        QStringList works;
        const char *emptyText;
        QStringList menu;
    } rows[] = {
        {LibraryWorkListMode::active, PlumetGenre::longNovel, {active.id}, nullptr,
         {"work-action-archive=Archive", "work-action-trash=Move to trash"}},
        {LibraryWorkListMode::active, PlumetGenre::ebook, {ebook.id}, nullptr,
         {"work-action-archive=Archive", "work-action-trash=Move to trash"}},
        {LibraryWorkListMode::active, PlumetGenre::mediumShort, {}, "Nothing in Short fiction yet", {}},
        {LibraryWorkListMode::archive, PlumetGenre::longNovel, {archived.id}, nullptr,
         {"work-action-restore=Restore", "work-action-trash=Move to trash"}},
        {LibraryWorkListMode::trash, PlumetGenre::longNovel, {trashed.id}, nullptr,
         {"work-action-restore=Restore", "work-action-delete=Delete permanently"}},
    };
    for (const auto &row : rows) {
        LibraryWorkListBodyConfig config;
        config.mode = row.mode;
        config.genre = row.genre;
        LibraryWorkListBody *list = body(std::move(config));
        // Until the first list the count reads 0 over the empty state.
        EXPECT_FALSE(list->works());
        EXPECT_EQ(list->countLine()->text(), QStringLiteral("0 works"));
        EXPECT_FALSE(list->emptyState()->isHidden());
        ASSERT_TRUE(shows(*list, row.works)) << int(row.mode) << ids(*list).join(' ').toStdString();
        // One work takes the singular: "1 work", but "0 works" for the short fiction row.
        EXPECT_EQ(list->countLine()->text(),
                  row.works.size() == 1 ? QStringLiteral("1 work") : QStringLiteral("%1 works").arg(row.works.size()));
        EXPECT_EQ(list->emptyState()->isHidden(), !row.works.isEmpty());
        if (row.emptyText) {
            EXPECT_EQ(list->emptyState()->text(), QString::fromUtf8(row.emptyText));
        }
        for (const QString &id : row.works) {
            EXPECT_TRUE(list->findChild<QWidget *>(QStringLiteral("work-card-") + id)) << id.toStdString();
            // Opens the real menu of the row; the archive and the trash share the restore entry
            // but differ in the second one.
            EXPECT_EQ(entries(*list, id), row.menu) << int(row.mode);
        }
        // Deletes the host with its body, so it doesn't lie over the body of the next row.
        delete list->parentWidget();
    }

    // Empty archive and trash texts.
    setState(archived.id, QStringLiteral("draft"), 2000);
    // With both works back to draft, the archive and the trash are truly empty and their texts can
    // be read.
    setState(trashed.id, QStringLiteral("draft"), 2000);
    for (const auto &[mode, text] : {std::pair{LibraryWorkListMode::archive, "No archived works"},
                                     std::pair{LibraryWorkListMode::trash, "The trash is empty"}}) {
        LibraryWorkListBodyConfig config;
        config.mode = mode;
        LibraryWorkListBody *list = body(std::move(config));
        // Waits for a delivered empty list. The empty state also shows before the first answer, so
        // its text alone wouldn't prove that the query ran.
        ASSERT_TRUE(shows(*list, {}));
        EXPECT_EQ(list->emptyState()->text(), QString::fromUtf8(text));
        // An empty list has no card view at all, rather than one without cards.
        EXPECT_FALSE(list->cardList());
    }
}

TEST_F(LibraryShelfPagesTest, RowsAndCellsShowSummaryTagsAndChapterCounts) {
    // Has a summary on purpose: rows of the article genre have no summary line, even when a text
    // is stored.
    const PlumetWork article = create(QStringLiteral("Article"), PlumetGenre::article, QStringLiteral("Not shown"));
    const PlumetWork bare = create(QStringLiteral("Bare"));
    // Three spaces are not an empty summary. The row shows them as they are, while the work
    // without a summary gets "No introduction yet".
    const PlumetWork blank = create(QStringLiteral("Blank"), PlumetGenre::longNovel, QStringLiteral("   "));
    const PlumetWork sample = create(QStringLiteral("Sample"), PlumetGenre::longNovel, QStringLiteral("About"),
                                     QStringLiteral("model_essay"));
    blockingWait(works().addChapter(QStringLiteral("One"), bare.id));
    // Read again after the chapter was added, because `bare` itself dates from before it. The
    // copies are taken before the works go to the trash and later feed the fixed list.
    const QList<PlumetWork> fixed = {*blockingWait(works().getWork(article.id)), *blockingWait(works().getWork(bare.id)),
                                     *blockingWait(works().getWork(blank.id)), *blockingWait(works().getWork(sample.id))};
    // Equal times give the four works no order to rely on, so the wait below counts them instead
    // of comparing ids.
    for (const PlumetWork &work : {article, bare, blank, sample}) setState(work.id, QStringLiteral("trash"), 1000);

    LibraryWorkListBodyConfig config;
    config.mode = LibraryWorkListMode::trash;
    LibraryWorkListBody *list = body(std::move(config));
    ASSERT_TRUE(test::waitUntil([&] { return list->works() && list->works()->size() == 4; }));
    const auto summaryOf = [&](const QString &id) -> QString {
        auto *row = list->findChild<QWidget *>(QStringLiteral("work-card-") + id);
        if (!row) return QStringLiteral("<no row>");
        auto *summary = row->findChild<SharedText *>(QStringLiteral("sharedWorkSummary"));
        return summary ? summary->text() : QStringLiteral("<none>");
    };
    EXPECT_EQ(summaryOf(article.id), QStringLiteral("<none>"));
    EXPECT_EQ(summaryOf(bare.id), QStringLiteral("No introduction yet"));
    EXPECT_EQ(summaryOf(blank.id), QStringLiteral("   "));
    // Reads tags by their accessible names. It uses the row without a check, so the row must
    // already be built.
    const auto tagsOf = [&](const QString &id) {
        QStringList tags;
        auto *row = list->findChild<QWidget *>(QStringLiteral("work-card-") + id);
        for (QWidget *tag : row->findChildren<QWidget *>(QStringLiteral("library-work-tag"))) tags << tag->accessibleName();
        return tags;
    };
    // The sample tag comes before the chapter count, and a work without chapters reads "0/0
    // chapters".
    EXPECT_EQ(tagsOf(sample.id), QStringList({"Sample works", "0/0 chapters"}));
    EXPECT_EQ(tagsOf(bare.id), QStringList({"1/1 chapters"}));

    // The grid: two columns, the chapter count beside the title, the menu over the cover.
    list->setGrid(true);
    ASSERT_TRUE(list->cardList());
    EXPECT_EQ(list->cardList()->config().mode, WorkCardMode::grid);
    EXPECT_EQ(list->cardList()->gridGeometry().columns, 2);
    // The grid's cells are built on a later pass of the event loop.
    SharedWorkGridCard *cell = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        return (cell = list->findChild<SharedWorkGridCard *>(QStringLiteral("work-card-") + bare.id)) != nullptr;
    }));
    // The grid cell writes the count as "1 chapter", while the row's tag for the same work says
    // "1/1 chapters".
    EXPECT_EQ(cell->metaText()->text(), QStringLiteral("1 chapter"));
    // The menu button is looked for inside the cover box, which proves that it lies over the cover
    // and not beside the title.
    EXPECT_TRUE(cell->coverBox()->findChild<QToolButton *>(QStringLiteral("work-actions-") + bare.id));

    // The fixed list keeps its order and shows neither a grid nor a menu.
    LibraryWorkListBodyConfig staticConfig;
    staticConfig.mode = LibraryWorkListMode::staticList;
    staticConfig.fixedWorks = fixed;
    // The wish for a grid is ignored by a fixed list, both in the configuration here and through
    // setGrid below.
    staticConfig.grid = true;
    LibraryWorkListBody *samples = body(std::move(staticConfig));
    EXPECT_FALSE(samples->isGrid());
    samples->setGrid(true);
    EXPECT_FALSE(samples->isGrid());
    // The order is that of the given list: article, bare, blank, sample.
    EXPECT_EQ(ids(*samples), QStringList({article.id, bare.id, blank.id, sample.id}));
    EXPECT_TRUE(samples->findChildren<QToolButton *>().isEmpty());
    EXPECT_EQ(samples->countLine()->text(), QStringLiteral("4 works"));
    // A fixed list without works falls back to its own empty text.
    LibraryWorkListBodyConfig none;
    none.mode = LibraryWorkListMode::staticList;
    EXPECT_EQ(body(std::move(none))->emptyState()->text(), QStringLiteral("Sample works to read, study and take apart"));
}

TEST_F(LibraryShelfPagesTest, AnEqualListChangesNothingAndARebuildReadsNoThumbnailAgain) {
    // Stays active at first, so that saving its text touches the database without changing what
    // the trash contains.
    const PlumetWork open = create(QStringLiteral("Being written"));
    const PlumetWork covered = create(QStringLiteral("Covered"));
    WorkCoverSave save;
    save.workId = covered.id;
    save.coverId = QStringLiteral("c1");
    save.designJson = QStringLiteral("{}");
    save.imagePng = test::solidPng(Qt::blue, 30, 40);
    save.thumbnailPng = test::solidPng(Qt::blue, 3, 4);
    blockingWait(works().saveWorkCover(save));
    setState(covered.id, QStringLiteral("trash"), 1000);
    const PlumetChapter chapter = blockingWait(works().addChapter(QStringLiteral("One"), open.id));

    auto *page = go<LibraryTrashPage>(QStringLiteral("/library/trash"));
    ASSERT_TRUE(page);
    LibraryWorkListBody *list = page->body();
    // The trash holds just the covered work, which gives the comparisons below a known start.
    ASSERT_TRUE(shows(*list, {covered.id}));
    const auto coverOf = [&](const QString &workId) -> LibraryWorkCover * {
        auto *row = list->findChild<QWidget *>(QStringLiteral("work-card-") + workId);
        return row ? row->findChild<LibraryWorkCover *>() : nullptr;
    };
    LibraryWorkCover *cover = coverOf(covered.id);
    ASSERT_TRUE(cover);
    // The thumbnail must be on show before anything else changes; the count of 1 read further down
    // relies on that.
    ASSERT_TRUE(test::waitUntil([&] { return cover->shown() == LibraryWorkCover::Shown::thumbnail; }));
    // Kept as a pointer to compare by identity: an unchanged list must leave the very same card
    // view in place.
    const LibraryWorkCardView *shown = list->cardList();
    QSignalSpy rebuilt(list, &LibraryWorkListBody::contentChanged);

    // Saves of the open work re-run the trash's query; the list is the same.
    for (int i = 0; i < 3; ++i) {
        blockingWait(works().saveChapterMarkdownDocument(chapter.id, QStringLiteral("text %1").arg(i)));
    }
    // There is no event to wait for when nothing should happen, so a short pause gives an unwanted
    // rebuild the time to show up.
    QTest::qWait(50);
    EXPECT_EQ(rebuilt.count(), 0);
    EXPECT_EQ(list->cardList(), shown);

    // A real change rebuilds the cards and keeps the cover with its thumbnail.
    setState(open.id, QStringLiteral("trash"), 2000);
    ASSERT_TRUE(shows(*list, {open.id, covered.id}));
    // The same widget, not an equal one: the rebuild takes the cover over into the new cards, so
    // its thumbnail is read once in all.
    EXPECT_EQ(coverOf(covered.id), cover);
    EXPECT_EQ(cover->thumbnailReads(), 1);
    EXPECT_EQ(cover->shown(), LibraryWorkCover::Shown::thumbnail);
    page->viewToggle()->click();
    ASSERT_TRUE(test::waitUntil([&] { return list->isGrid(); }));
    // Changing to the grid also keeps the cover and reads nothing again, although rows turn into
    // cells.
    EXPECT_EQ(cover->thumbnailReads(), 1);
    EXPECT_EQ(coverOf(covered.id), cover);
    EXPECT_TRUE(test::waitUntil([&] { return cover->isVisible(); }));
}

TEST_F(LibraryShelfPagesTest, ArchiveRestoreTrashAndDeleteForGoodThroughTheMenusWithRealFiles) {
    const PlumetWork kept = create(QStringLiteral("Kept"));
    const PlumetWork gone = create(QStringLiteral("Gone"));
    const PlumetChapter chapter = blockingWait(works().addChapter(QStringLiteral("One"), gone.id));
    // Saving text gives the work a folder on disk, so the later check of its removal has something
    // to prove.
    blockingWait(works().saveChapterMarkdownDocument(chapter.id, QStringLiteral("Body")));
    WorkCoverSave save;
    save.workId = gone.id;
    save.coverId = QStringLiteral("c1");
    save.designJson = QStringLiteral("{}");
    save.imagePng = test::solidPng(Qt::red, 30, 40);
    save.thumbnailPng = test::solidPng(Qt::red, 3, 4);
    blockingWait(works().saveWorkCover(save));
    const QString covers = AppPaths::applicationSupportDirectory() + QStringLiteral("/plumet_workspace/covers/") + gone.id;
    // The saved cover left three files. They must survive a cancelled deletion and be gone after a
    // confirmed one.
    ASSERT_EQ(QDir(covers).entryList(QDir::Files).size(), 3);
    ASSERT_TRUE(QDir(workFolder(gone.id)).exists());
    setState(kept.id, QStringLiteral("archived"), 1000);
    setState(gone.id, QStringLiteral("archived"), 2000);

    auto *archive = go<LibraryArchivePage>(QStringLiteral("/library/archive"));
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->frame()->titleText(), QStringLiteral("Archive"));
    // Newest first: `gone` at 2000 stands before `kept` at 1000.
    ASSERT_TRUE(shows(*archive->body(), {gone.id, kept.id}));
    choose(*archive->body(), kept.id, QStringLiteral("work-action-restore"));
    EXPECT_EQ(status(kept.id), QStringLiteral("draft"));
    ASSERT_TRUE(shows(*archive->body(), {gone.id}));
    // Moving to the trash asks no question, so no answer is passed; the run ends by itself.
    choose(*archive->body(), gone.id, QStringLiteral("work-action-trash"));
    ASSERT_TRUE(shows(*archive->body(), {}));

    auto *trash = go<LibraryTrashPage>(QStringLiteral("/library/trash"));
    ASSERT_TRUE(trash);
    ASSERT_TRUE(shows(*trash->body(), {gone.id}));
    // Cancelled or dismissed, the question deletes nothing.
    choose(*trash->body(), gone.id, QStringLiteral("work-action-delete"), [&] { answer("library-confirm-cancel"); });
    choose(*trash->body(), gone.id, QStringLiteral("work-action-delete"), [&] {
        AppSheetFrame *frame = dialog();
        ASSERT_TRUE(frame);
        // Closes the dialog without pressing a button. This ends the run like a cancel does, so
        // choose() still gets its signal.
        frame->reject();
    });
    // Checked after both the cancel and the dismissal: the row, and then the three cover files,
    // are still there.
    EXPECT_EQ(status(gone.id), QStringLiteral("trash"));
    EXPECT_EQ(QDir(covers).entryList(QDir::Files).size(), 3);

    // The confirmed deletion takes the row, the cover files and the chapter folder, while the
    // restored work stays a draft.
    choose(*trash->body(), gone.id, QStringLiteral("work-action-delete"), [&] { answer("library-confirm-delete"); });
    EXPECT_EQ(status(gone.id), QStringLiteral("gone"));
    ASSERT_TRUE(shows(*trash->body(), {}));
    EXPECT_TRUE(QDir(covers).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(QDir(workFolder(gone.id)).exists());
    EXPECT_EQ(status(kept.id), QStringLiteral("draft"));
    // Success shows no message; the snack bar is for failures.
    EXPECT_TRUE(snackText().isEmpty());

    // A tapped work opens its page by name and keeps its status.
    setState(kept.id, QStringLiteral("trash"), 3000);
    ASSERT_TRUE(shows(*trash->body(), {kept.id}));
    // Clicks the card itself and not its menu button. The work opens although it lies in the
    // trash, and stays there.
    QTest::mouseClick(trash->body()->findChild<QWidget *>(QStringLiteral("work-card-") + kept.id), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return router().currentState().name == QLatin1String("library-work"); }));
    EXPECT_EQ(router().currentLocation(), QStringLiteral("/library/work/") + kept.id);
    EXPECT_EQ(status(kept.id), QStringLiteral("trash"));
}

TEST_F(LibraryShelfPagesTest, TheViewChoiceIsSharedAndTheNoticeStaysClosed) {
    auto *archive = go<LibraryArchivePage>(QStringLiteral("/library/archive"));
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->viewToggle()->accessibleName(), QStringLiteral("Grid view"));
    // The toggle is named after the view it leads to, so it reads "Grid view" over a list and
    // "List view" over a grid.
    archive->viewToggle()->click();
    ASSERT_TRUE(test::waitUntil([&] { return archive->body()->isGrid(); }));
    EXPECT_EQ(archive->viewToggle()->accessibleName(), QStringLiteral("List view"));

    auto *trash = go<LibraryTrashPage>(QStringLiteral("/library/trash"));
    ASSERT_TRUE(trash);
    // The page was opened after the toggle on another page and starts as a grid without a click of
    // its own.
    EXPECT_TRUE(trash->body()->isGrid());
    // Both buttons are there with an empty trash too.
    EXPECT_TRUE(trash->clearButton()->isVisible());
    EXPECT_TRUE(trash->viewToggle()->isVisible());
    EXPECT_EQ(trash->clearButton()->accessibleName(), QStringLiteral("Empty trash"));

    ASSERT_TRUE(trash->notice());
    auto *dismiss = trash->notice()->findChild<QToolButton *>(QStringLiteral("oneTimePageNoticeClose"));
    EXPECT_EQ(dismiss->accessibleName(), QStringLiteral("Close"));
    QTest::mouseClick(dismiss, Qt::LeftButton);
    // The dismissed notice is removed and not just hidden: the accessor returns null.
    ASSERT_TRUE(test::waitUntil([&] { return !trash->notice(); }));
    // The list now starts the body.
    EXPECT_TRUE(test::waitUntil([&] { return trash->listScroll()->y() == 12; })) << trash->listScroll()->y();

    const auto stored = runtime->services().get<AppSettingsRepository>();
    // The dismissal is saved in the background. The restart below has to wait for it, or it could
    // load the old value.
    ASSERT_TRUE(test::waitUntil([&] { return !blockingWait(stored->load()).showTrashRetentionNoticeCard; }));
    // Closes and reopens on the same data, so both the dismissed notice and the grid choice must
    // come from storage.
    close();
    open();
    auto *again = go<LibraryTrashPage>(QStringLiteral("/library/trash"));
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->notice());
    EXPECT_TRUE(again->body()->isGrid());
}

// The article page must leave out an archived article, a sample article and a long novel, and list
// its two drafts newest first.
TEST_F(LibraryShelfPagesTest, AGenrePageListsItsGenreOnlyAndItsToggleSwitchesTheOtherListPages) {
    const PlumetWork verses = create(QStringLiteral("Verses"), PlumetGenre::article);
    setState(verses.id, QStringLiteral("draft"), 1000);
    const PlumetWork poem = create(QStringLiteral("Odes"), PlumetGenre::article);
    setState(poem.id, QStringLiteral("draft"), 2000);
    setState(create(QStringLiteral("Old verse"), PlumetGenre::article).id, QStringLiteral("archived"), 3000);
    const PlumetWork saga = create(QStringLiteral("Saga"), PlumetGenre::longNovel);
    create(QStringLiteral("Sample verse"), PlumetGenre::article, {}, QStringLiteral("model_essay"));

    auto *page = go<LibraryGenrePage>(QStringLiteral("/library/genre/article"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->genre(), PlumetGenre::article);
    // `poem` was changed at 2000 and `verses` at 1000, so the one created later leads here.
    EXPECT_TRUE(shows(*page->body(), {poem.id, verses.id}));
    EXPECT_EQ(page->frame()->titleText(), plumetGenreLabel(PlumetGenre::article, *AppLocalizations::of(page)));
    EXPECT_EQ(page->createButton()->accessibleName(), QStringLiteral("Create work"));
    EXPECT_FALSE(page->viewToggle()->accessibleName().isEmpty());

    // An unknown or missing genre shows the long novels.
    auto *unknown = go<LibraryGenrePage>(QStringLiteral("/library/genre/poetry"));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->genre(), PlumetGenre::longNovel);
    EXPECT_TRUE(shows(*unknown->body(), {saga.id}));
    // A null path falls back in the same way as an unknown one; a known genre is spelled with a
    // hyphen, as in "medium-short".
    EXPECT_EQ(LibraryGenrePage::genreOfPath(QString()), PlumetGenre::longNovel);
    EXPECT_EQ(LibraryGenrePage::genreOfPath(QStringLiteral("medium-short")), PlumetGenre::mediumShort);

    // The toggle is the setting every list page reads.
    unknown->viewToggle()->click();
    // Waits for the page and for the setting, since the archive page opened next takes its view
    // from the setting.
    ASSERT_TRUE(test::waitUntil([&] { return unknown->body()->isGrid() && settings()->value().preferGridView; }));
    auto *archive = go<LibraryArchivePage>(QStringLiteral("/library/archive"));
    ASSERT_TRUE(archive);
    EXPECT_TRUE(archive->body()->isGrid());
    // The way back: switching to the list on the archive page must also reach the genre page
    // opened after it.
    archive->viewToggle()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !archive->body()->isGrid(); }));
    auto *again = go<LibraryGenrePage>(QStringLiteral("/library/genre/article"));
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->body()->isGrid());

    // The create button opens the new-work page of the genre.
    again->createButton()->click();
    EXPECT_TRUE(test::waitUntil([&] { return router().currentLocation() == QStringLiteral("/new-work/article"); }))
        << router().currentLocation().toStdString();
}

TEST_F(LibraryShelfPagesTest, FailuresSaySoAndLeaveTheListAsStored) {
    // Three works at 1000, 2000 and 3000 show newest first, while clearing goes through them from
    // the oldest.
    const PlumetWork first = create(QStringLiteral("First"));
    const PlumetWork second = create(QStringLiteral("Second"));
    const PlumetWork third = create(QStringLiteral("Third"));
    setState(first.id, QStringLiteral("trash"), 1000);
    setState(second.id, QStringLiteral("trash"), 2000);
    setState(third.id, QStringLiteral("trash"), 3000);
    auto *trash = go<LibraryTrashPage>(QStringLiteral("/library/trash"));
    ASSERT_TRUE(trash);
    ASSERT_TRUE(shows(*trash->body(), {third.id, second.id, first.id}));

    // Makes the database refuse a change of status to 'draft', which is what a restore writes.
    // Setting any other status still works.
    exec(QStringLiteral("CREATE TRIGGER refuse_restore BEFORE UPDATE OF status ON story_works WHEN NEW.status = 'draft' "
                        "BEGIN SELECT RAISE(ABORT, 'restore refused'); END"));
    choose(*trash->body(), third.id, QStringLiteral("work-action-restore"));
    EXPECT_TRUE(snackText().startsWith(QStringLiteral("Restore failed: "))) << snackText().toStdString();
    // The message carries the database's own reason after the fixed beginning.
    EXPECT_TRUE(snackText().contains(QStringLiteral("restore refused"))) << snackText().toStdString();
    EXPECT_EQ(status(third.id), QStringLiteral("trash"));

    // The clearing deletes the oldest first and stops at the second.
    exec(QStringLiteral("CREATE TRIGGER refuse_second BEFORE DELETE ON story_works WHEN OLD.id = '%1' "
                        "BEGIN SELECT RAISE(ABORT, 'cannot delete'); END")
             .arg(second.id));
    QSignalSpy cleared(trash, &LibraryTrashPage::clearFinished);
    QTest::mouseClick(trash->clearButton(), Qt::LeftButton);
    answer("library-confirm-delete");
    // The signal marks the end of the run, whether or not it succeeded.
    ASSERT_TRUE(test::waitUntil([&] { return cleared.count() == 1; }));
    // Traced in time order: the first (1000) is deleted, the second (2000) is refused, and the
    // third (3000) isn't reached. The message therefore counts 1 work.
    EXPECT_EQ(status(first.id), QStringLiteral("gone"));
    EXPECT_EQ(status(second.id), QStringLiteral("trash"));
    EXPECT_EQ(status(third.id), QStringLiteral("trash"));
    EXPECT_TRUE(snackText().startsWith(
        QStringLiteral("Emptying the trash stopped after 1 work was deleted for good; the rest are still in the trash.")))
        << snackText().toStdString();
    // The list shows what is stored: the two works left, without the one that was deleted before
    // the stop.
    ASSERT_TRUE(shows(*trash->body(), {third.id, second.id}));
}

TEST_F(LibraryShelfPagesTest, ClearingAsksEvenWhenEmptyAndOnlyATrueAnswerDeletes) {
    auto *trash = go<LibraryTrashPage>(QStringLiteral("/library/trash"));
    ASSERT_TRUE(trash);
    // Waits until the trash is known to be empty, so the click below really tests clearing without
    // works.
    ASSERT_TRUE(shows(*trash->body(), {}));
    QSignalSpy cleared(trash, &LibraryTrashPage::clearFinished);
    QTest::mouseClick(trash->clearButton(), Qt::LeftButton);
    AppSheetFrame *frame = dialog();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->findChild<QLabel *>(QStringLiteral("library-confirm-body"))->text(),
              QStringLiteral("Delete every work in the trash for good? This can't be undone."));
    // Confirming with nothing to delete still runs to its end and shows no message.
    answer("library-confirm-delete");
    ASSERT_TRUE(test::waitUntil([&] { return cleared.count() == 1; }));
    EXPECT_TRUE(snackText().isEmpty());

    const PlumetWork work = create(QStringLiteral("Stays"));
    setState(work.id, QStringLiteral("trash"), 1000);
    ASSERT_TRUE(shows(*trash->body(), {work.id}));
    QTest::mouseClick(trash->clearButton(), Qt::LeftButton);
    answer("library-confirm-cancel");
    // A cancelled clearing finishes too, so the count goes from 1 to 2; the dismissal below brings
    // it to 3.
    ASSERT_TRUE(test::waitUntil([&] { return cleared.count() == 2; }));
    QTest::mouseClick(trash->clearButton(), Qt::LeftButton);
    ASSERT_TRUE(dialog());
    dialog()->reject();
    ASSERT_TRUE(test::waitUntil([&] { return cleared.count() == 3; }));
    // One check for both ways of declining, since either would have left the status "gone".
    EXPECT_EQ(status(work.id), QStringLiteral("trash"));
}

TEST_F(LibraryShelfPagesTest, AWorkIsClosedFirstAndOneThatCannotBeStaysAsItIs) {
    // SetUp opened the runtime with the shell's closer, so it is closed and opened again with the
    // recording one.
    close();
    auto closer = std::make_shared<RecordingWorkCloser>();
    open(closer);
    const PlumetWork writing = create(QStringLiteral("Open"));
    const PlumetWork stuck = create(QStringLiteral("Unsaved"));
    setState(writing.id, QStringLiteral("archived"), 1000);
    setState(stuck.id, QStringLiteral("archived"), 2000);
    // Refuses just this work, as if it couldn't be closed; the other one is let go.
    closer->refused << stuck.id;

    auto *archive = go<LibraryArchivePage>(QStringLiteral("/library/archive"));
    ASSERT_TRUE(archive);
    ASSERT_TRUE(shows(*archive->body(), {stuck.id, writing.id}));
    choose(*archive->body(), stuck.id, QStringLiteral("work-action-trash"));
    // The work was asked for and refused, so the move didn't take place and the status stays
    // archived.
    EXPECT_EQ(closer->asked, QStringList({stuck.id}));
    EXPECT_EQ(status(stuck.id), QStringLiteral("archived"));
    choose(*archive->body(), writing.id, QStringLiteral("work-action-trash"));
    EXPECT_EQ(status(writing.id), QStringLiteral("trash"));

    // Clearing closes every work first; one refusal keeps the whole trash.
    setState(writing.id, QStringLiteral("trash"), 2500);
    // Puts `stuck` (3000) before `writing` (2500), so the refusal comes with the first work asked.
    setState(stuck.id, QStringLiteral("trash"), 3000);
    auto *trash = go<LibraryTrashPage>(QStringLiteral("/library/trash"));
    ASSERT_TRUE(trash);
    ASSERT_TRUE(shows(*trash->body(), {stuck.id, writing.id}));
    // Emptied so that the comparison below sees the clearing's requests alone.
    closer->asked.clear();
    QSignalSpy cleared(trash, &LibraryTrashPage::clearFinished);
    QTest::mouseClick(trash->clearButton(), Qt::LeftButton);
    answer("library-confirm-delete");
    ASSERT_TRUE(test::waitUntil([&] { return cleared.count() == 1; }));
    // The refusal stops the asking at once: `writing` isn't asked for, and it isn't deleted
    // either.
    EXPECT_EQ(closer->asked, QStringList({stuck.id}));
    EXPECT_EQ(status(writing.id), QStringLiteral("trash"));
    closer->refused.clear();
    closer->asked.clear();
    QTest::mouseClick(trash->clearButton(), Qt::LeftButton);
    answer("library-confirm-delete");
    ASSERT_TRUE(test::waitUntil([&] { return cleared.count() == 2; }));
    // Now each work is asked for, in the order of the list and before either is gone.
    EXPECT_EQ(closer->asked, QStringList({stuck.id, writing.id}));
    EXPECT_EQ(status(writing.id), QStringLiteral("gone"));
    EXPECT_EQ(status(stuck.id), QStringLiteral("gone"));
}

TEST_F(LibraryShelfPagesTest, DeletingARowNamedDotDotTouchesNothingOutsideItsFolder) {
    // A real work with a chapter has a folder beside the one that a deletion by id would compute.
    const PlumetWork neighbour = create(QStringLiteral("Neighbour"));
    blockingWait(works().addChapter(QStringLiteral("One"), neighbour.id));
    const QString workspace = AppPaths::applicationSupportDirectory() + QStringLiteral("/plumet_workspace");
    // The path works/.. leads to plumet_workspace itself, so one marker file lies there and
    // another in the works folder.
    test::writeFile(workspace + QStringLiteral("/keep.txt"), "keep");
    test::writeFile(workspace + QStringLiteral("/works/keep.txt"), "keep");
    // Written by SQL to give the row the id '..', which the file paths of a work are built from.
    exec(QStringLiteral("INSERT INTO story_works (id, title, status, created_at, updated_at) VALUES "
                        "('..', 'Dot dot', 'trash', 1, 5000)"));

    auto *trash = go<LibraryTrashPage>(QStringLiteral("/library/trash"));
    ASSERT_TRUE(trash);
    ASSERT_TRUE(shows(*trash->body(), {QStringLiteral("..")}));
    choose(*trash->body(), QStringLiteral(".."), QStringLiteral("work-action-delete"), [&] { answer("library-confirm-delete"); });
    ASSERT_TRUE(shows(*trash->body(), {}));
    // The row itself is deleted like any other, and the marker files and the neighbour's folder
    // and chapter stay.
    EXPECT_EQ(status(QStringLiteral("..")), QStringLiteral("gone"));
    EXPECT_TRUE(QFile::exists(workspace + QStringLiteral("/keep.txt")));
    EXPECT_TRUE(QFile::exists(workspace + QStringLiteral("/works/keep.txt")));
    EXPECT_TRUE(QDir(workFolder(neighbour.id)).exists());
    EXPECT_EQ(blockingWait(works().listChapters(neighbour.id)).size(), 1);
}

TEST_F(LibraryShelfPagesTest, ALongTrashScrollsBelowTheNotice) {
    // At 899 wide the rail is hidden, and at 600 high the 14 works don't fit, so the list has to
    // scroll.
    window->resize(899, 600);
    for (int i = 0; i < 14; ++i) {
        const PlumetWork work = create(QStringLiteral("Work %1").arg(i));
        setState(work.id, QStringLiteral("trash"), 1000 + i);
    }
    auto *trash = go<LibraryTrashPage>(QStringLiteral("/library/trash"));
    ASSERT_TRUE(trash);
    ASSERT_TRUE(test::waitUntil([&] { return trash->body()->works() && trash->body()->works()->size() == 14; }));
    EXPECT_FALSE(trash->frame()->showsRail());
    ASSERT_TRUE(trash->notice());
    // The notice stays; the list scrolls under it to its last work.
    QScrollBar *bar = trash->listScroll()->verticalScrollBar();
    // A maximum above 0 means that the list has been laid out and is taller than its view.
    ASSERT_TRUE(test::waitUntil([&] { return bar->maximum() > 0; }));
    // The oldest work, "Work 0", is the last one in the list.
    const QString last = trash->body()->works()->last().id;
    QWidget *row = nullptr;
    const QRect visible = trash->listScroll()->viewport()->rect();
    // The last row is built once it comes near the view; the end of the list then settles.
    ASSERT_TRUE(test::waitUntil([&] {
        // Scrolls to the end on each poll, because building rows near the end can change the
        // height and with it the maximum.
        bar->setValue(bar->maximum());
        row = trash->body()->findChild<QWidget *>(QStringLiteral("work-card-") + last);
        return row && row->isVisible() &&
               visible.contains(QRect(row->mapTo(trash->listScroll()->viewport(), QPoint()), row->size()));
    }));
    // Together with the next check: the list was scrolled while the notice above it stayed in
    // view.
    EXPECT_GT(bar->value(), 0);
    EXPECT_TRUE(trash->notice()->isVisible());
}

// Only the works near the view have a row or cell; scrolling builds the others in place, keyed,
// named and with their menu, without rows running into each other where short and tall rows mix.
TEST_F(LibraryShelfPagesTest, ALongTrashBuildsOnlyTheWorksNearTheView) {
    const int count = 120;
    for (int i = 0; i < count; ++i) {
        // Articles have no summary and long summaries take two lines: rows of several heights.
        const PlumetGenre genre = i % 3 == 0 ? PlumetGenre::article : PlumetGenre::longNovel;
        // Three kinds of rows take turns: an article, a long novel with a long summary and a long
        // novel without one.
        const QString summary = i % 3 == 1 ? QStringLiteral("A long winter letter. ").repeated(12) : QString();
        const PlumetWork work = create(QStringLiteral("Work %1").arg(i), genre, summary);
        setState(work.id, QStringLiteral("trash"), 1000 + i);
    }
    for (const bool grid : {false, true}) {
        blockingWait(settings()->updatePreferGridView(grid));
        // Leaves the trash page first, so that the next visit starts from another page after the
        // view setting has changed.
        router().go(QStringLiteral("/"));
        auto *trash = go<LibraryTrashPage>(QStringLiteral("/library/trash"));
        ASSERT_TRUE(trash);
        LibraryWorkListBody *list = trash->body();
        ASSERT_TRUE(test::waitUntil([&] { return list->works() && list->works()->size() == count && list->cardList(); }));
        ASSERT_EQ(list->isGrid(), grid);
        LibraryWorkCardView *view = list->cardList();
        ASSERT_TRUE(test::waitUntil([&] { return view->builtCount() > 0; }));
        QTest::qWait(20);
        // For 120 works the limit is 30 built cards.
        EXPECT_LT(view->builtCount(), count / 4) << grid;
        // The height is that of the whole list at this width, although most cards don't exist yet.
        EXPECT_EQ(view->height(), view->heightForWidth(view->width())) << grid;

        QScrollBar *bar = trash->listScroll()->verticalScrollBar();
        const QString last = list->works()->last().id;
        QWidget *row = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            // Set again on each poll, since newly built cards may correct the height and move the
            // end.
            bar->setValue(bar->maximum());
            row = list->findChild<QWidget *>(QStringLiteral("work-card-") + last);
            // A grid cell may be taller than the view: some of it shows.
            return row && row->isVisible() && !row->visibleRegion().isEmpty();
        })) << grid;
        EXPECT_EQ(row->accessibleName(), list->works()->last().title);
        EXPECT_LT(view->builtCount(), count);
        // Built rows keep their order and their gaps.
        QWidget *previous = nullptr;
        // Goes through all positions, including those without a card.
        for (qsizetype i = 0; i < count; ++i) {
            QWidget *card = view->card(i);
            if (!card) {
                // After a gap there is no direct neighbour to measure against, so the distance is
                // checked just between two adjacent built rows.
                previous = nullptr;
                continue;
            }
            EXPECT_EQ(card->objectName(), QStringLiteral("work-card-") + list->works()->at(i).id);
            if (previous && !grid) {
                // QRect::bottom() is the last line inside the card, hence the 1; the 12 is the
                // space between rows. A card at y 0 and 80 high has bottom 79, so the next one
                // starts at 92.
                EXPECT_EQ(card->y(), previous->geometry().bottom() + 1 + 12) << i;
            }
            previous = card;
        }
        if (!grid) {
            // Once the page has taken the corrected height, the list ends with its last row.
            EXPECT_TRUE(test::waitUntil([&] { return view->card(count - 1)->geometry().bottom() + 1 == view->height(); }))
                << view->card(count - 1)->geometry().bottom() + 1 << " " << view->height();
        }
        // The menu of a row built by the scroll works like any other.
        EXPECT_EQ(entries(*list, last), QStringList({"work-action-restore=Restore", "work-action-delete=Delete permanently"}));
    }
}


// Pictures of both pages in a language (saved when INKVALE_SCREENSHOT_DIR is set): list and
// grid, empty and full, 1280 and 899 wide, in the light preset and in "night_voyage".
class LibraryShelfPicturesTest : public LibraryShelfPagesTest {
protected:
    // Fills the trash with five works and leaves the archive empty, then takes both pages in two
    // presets, two widths and two views: 16 pictures for a language. The expected title shows that
    // the language is really in force.
    void takePictures(const QString &language, const QString &trashTitle) {
        const QStringList titles = {QStringLiteral("雪夜来信"), QStringLiteral("The Lighthouse Keeper"),
                                    QStringLiteral("长河落日"), QStringLiteral("Paper Boats"), QStringLiteral("山海旧事")};
        QStringList trashed;
        for (int i = 0; i < titles.size(); ++i) {
            // "Paper Boats" at index 3 is the article. The summaries fall on indexes 1 and 3, and
            // an article row doesn't show its own.
            const PlumetWork work = create(titles[i], i == 3 ? PlumetGenre::article : PlumetGenre::longNovel,
                                           i % 2 ? QStringLiteral("A quiet story about leaving home.") : QString());
            setState(work.id, QStringLiteral("trash"), 1000 + i);
            trashed << work.id;
        }
        for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
            AppAppearanceState appearance = AppAppearanceState::defaults();
            appearance.presetId = preset;
            ThemeService::instance()->apply(appearance);
            for (const int width : {1280, 899}) {
                window->resize(width, 720);
                for (const bool grid : {false, true}) {
                    // Waits for the setting to be stored before the page is opened, so the page
                    // starts in the wanted view.
                    blockingWait(settings()->updatePreferGridView(grid));
                    auto *trash = go<LibraryTrashPage>(QStringLiteral("/library/trash"));
                    ASSERT_TRUE(trash);
                    ASSERT_TRUE(test::waitUntil([&] { return trash->body()->works() && trash->body()->works()->size() == 5; }));
                    EXPECT_EQ(trash->frame()->titleText(), trashTitle);
                    EXPECT_EQ(trash->frame()->showsRail(), width >= 900);
                    // Cards may be built on a later pass of the event loop, so a short pause comes
                    // before the picture.
                    QTest::qWait(30);
                    const QString mode = grid ? QStringLiteral("grid") : QStringLiteral("list");
                    const QString name = QStringLiteral("library-%1-%2-%3-%4").arg(language, preset).arg(width).arg(mode);
                    EXPECT_FALSE(test::screenshot(*window, name + QStringLiteral("-trash-full")).isNull());
                    auto *archive = go<LibraryArchivePage>(QStringLiteral("/library/archive"));
                    ASSERT_TRUE(archive);
                    ASSERT_TRUE(test::waitUntil([&] { return archive->body()->works().has_value(); }));
                    QTest::qWait(30);
                    EXPECT_FALSE(test::screenshot(*window, name + QStringLiteral("-archive-empty")).isNull());
                }
            }
        }
        // The theme belongs to the whole process and would otherwise carry over into the next
        // test.
        ThemeService::instance()->apply(AppAppearanceState::defaults());
    }
};

TEST_F(LibraryShelfPicturesTest, InEnglish) { takePictures(QStringLiteral("en"), QStringLiteral("Trash")); }

class LibraryShelfChinesePicturesTest : public LibraryShelfPicturesTest {
protected:
    // Base members are constructed first, so this scope comes after the English one and takes
    // effect before SetUp runs. It ends first as well.
    test::LocaleScope chinese{QStringLiteral("zh")};
};

TEST_F(LibraryShelfChinesePicturesTest, InChinese) { takePictures(QStringLiteral("zh"), QStringLiteral("回收站")); }

} // namespace

namespace {

// The whole application: the rail leads between the pages, to the user and settings pages.
class LibraryShelfReachTest : public ::testing::Test {
protected:
    // Starts the default registry with all its modules, so the pages stand in the real desktop
    // shell and not in a window with two modules.
    void SetUp() override {
        AppRegistry registry = buildDefaultAppRegistry();
        runtime = blockingWait(registry.bootstrap());
        test::showRouter(window, *runtime, QSize(1280, 800));
    }
    void TearDown() override {
        window.close();
        blockingWait(runtime->dispose());
    }
    // Waits until the current route has a page of this type and returns null if it doesn't come,
    // so callers assert on the result.
    template <typename Page>
    Page *shown() {
        Page *page = nullptr;
        test::waitUntil([&] { return (page = test::currentRoutePageOf<Page>(*runtime)) != nullptr; });
        return page;
    }
    QString location() const { return runtime->router()->currentLocation(); }
    static QStringList unnamedControls(QWidget *page) {
        QStringList unnamed;
        for (QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
            // isVisibleTo asks whether the button would show together with the page, which leaves
            // out controls that are hidden on their own.
            if (button->isVisibleTo(page) && button->accessibleName().isEmpty()) {
                // Adds the class name, since a button without an accessible name may lack an
                // object name too.
                unnamed << button->objectName() + QLatin1Char('/') + QString::fromUtf8(button->metaObject()->className());
            }
        }
        return unnamed;
    }

    test::TempDataRoot root;
    test::LocaleScope locale{QStringLiteral("en")};
    std::shared_ptr<AppRuntime> runtime;
    QWidget window;
};

TEST_F(LibraryShelfReachTest, TheRailLeadsBetweenThePagesAndEveryControlIsNamed) {
    auto repository = runtime->services().get<StoryWorkspaceRepository>();
    PlumetWorkDraft draft;
    draft.title = QStringLiteral("Shelved");
    const PlumetWork archived = blockingWait(repository->createWork(draft));
    blockingWait(repository->archiveWork(archived.id));
    draft.title = QStringLiteral("Thrown away");
    const PlumetWork trashed = blockingWait(repository->createWork(draft));
    // In the repository deleteWork is the move to the trash: the work is expected on the trash
    // page below.
    blockingWait(repository->deleteWork(trashed.id));

    runtime->router()->go(QStringLiteral("/library/trash"));
    auto *trash = shown<LibraryTrashPage>();
    ASSERT_TRUE(trash);
    ASSERT_TRUE(test::waitUntil([&] { return trash->body()->works() && trash->body()->works()->size() == 1; }));
    EXPECT_TRUE(trash->frame()->showsRail());
    EXPECT_TRUE(unnamedControls(trash).isEmpty()) << unnamedControls(trash).join(' ').toStdString();

    QTest::mouseClick(trash->frame()->rail()->findChild<QToolButton *>(QStringLiteral("nav-archive")), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return location() == QLatin1String("/library/archive"); }));
    auto *archive = shown<LibraryArchivePage>();
    ASSERT_TRUE(archive);
    ASSERT_TRUE(test::waitUntil([&] { return archive->body()->works() && archive->body()->works()->size() == 1; }));
    EXPECT_TRUE(unnamedControls(archive).isEmpty()) << unnamedControls(archive).join(' ').toStdString();
    archive->viewToggle()->click();
    ASSERT_TRUE(test::waitUntil([&] { return archive->body()->isGrid(); }));
    // Checked a second time because the grid has other controls than the list.
    EXPECT_TRUE(unnamedControls(archive).isEmpty()) << unnamedControls(archive).join(' ').toStdString();

    // The current page's destination goes there again.
    QTest::mouseClick(archive->frame()->rail()->findChild<QToolButton *>(QStringLiteral("nav-archive")), Qt::LeftButton);
    EXPECT_EQ(location(), QStringLiteral("/library/archive"));
    // Fetched again, since going to the route may have built a new page and the old pointer may no
    // longer be good.
    archive = shown<LibraryArchivePage>();
    ASSERT_TRUE(archive);

    QTest::mouseClick(archive->frame()->rail()->findChild<QToolButton *>(QStringLiteral("open-user-rail")), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return runtime->router()->currentState().name == QLatin1String("user-profile"); }));
    // Returns from the profile to the archive, whose page is then looked up afresh before the next
    // rail click.
    runtime->router()->pop();
    archive = shown<LibraryArchivePage>();
    ASSERT_TRUE(archive);
    QTest::mouseClick(archive->frame()->rail()->findChild<QToolButton *>(QStringLiteral("open-settings-rail")), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return runtime->router()->currentState().name == QLatin1String("settings"); }));
    runtime->router()->pop();
    archive = shown<LibraryArchivePage>();
    ASSERT_TRUE(archive);
    QTest::mouseClick(archive->frame()->rail()->findChild<QToolButton *>(QStringLiteral("nav-trash")), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return location() == QLatin1String("/library/trash"); }));
}

TEST_F(LibraryShelfReachTest, MovingAWorkOpenInATabClosesTheTabFirst) {
    auto *shell = window.findChild<DesktopWorkspaceShell *>();
    ASSERT_TRUE(shell);
    auto repository = runtime->services().get<StoryWorkspaceRepository>();
    PlumetWorkDraft draft;
    draft.title = QStringLiteral("Open in a tab");
    const PlumetWork work = blockingWait(repository->createWork(draft));
    // Opens the work in a tab of the shell, and the next check makes sure that the tab exists
    // before anything tries to close it.
    blockingWait(shell->_openWork(work));
    ASSERT_TRUE(shell->tabs()->hasWork(work.id));
    // Put in the archive so that the archive page offers a menu for it, with the entry that moves
    // it to the trash.
    blockingWait(repository->archiveWork(work.id));

    runtime->router()->go(QStringLiteral("/library/archive"));
    auto *archive = shown<LibraryArchivePage>();
    ASSERT_TRUE(archive);
    ASSERT_TRUE(test::waitUntil([&] { return archive->body()->works() && archive->body()->works()->size() == 1; }));
    // Created before the menu is opened, so the end of the run can't be missed.
    QSignalSpy finished(archive->body(), &LibraryWorkListBody::actionFinished);
    QTest::mouseClick(archive->body()->actionsButton(work.id), Qt::LeftButton);
    auto *menu = archive->body()->actionsButton(work.id)->findChild<QMenu *>(QStringLiteral("work-actions-menu"));
    ASSERT_TRUE(menu);
    menu->findChild<QAction *>(QStringLiteral("work-action-trash"))->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return finished.count() == 1; }));
    // No closer was registered by the test, so the tab is closed through the one the shell brings
    // along.
    EXPECT_FALSE(shell->tabs()->hasWork(work.id));
    // Closing the tab was only the first half; the move to the trash must have happened as well.
    EXPECT_TRUE(blockingWait(repository->getWork(work.id))->trashedAt.has_value());
}

} // namespace


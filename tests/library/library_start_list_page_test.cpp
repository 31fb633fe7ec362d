/*
 * Runs the whole application and drives its start list the way a user would. The fixture boots a
 * runtime, shows its router in a window and hands out the page at the home route. The tests then
 * change works through the repository or by clicking, and watch the router location, the list's
 * cards and rows, and the chapter page. Loading and navigation finish in the event loop, so widget
 * state is mostly polled with waitUntil, while repository tasks are run to their end with
 * blockingWait. Repository writes made behind the page need a refresh() or the page showing again
 * before the list has them.
 */
#include "library_test_support.h"
#include "shared_kit_test_support.h"

#include "app/app_appearance.h"
#include "app/desktop/desktop_workspace_shell.h"
#include "app/platform/platform_profile.h"
#include "app/shell/shell_services.h"
#include "app/theme_service.h"
#include "features/library/application/chapter_editor_repository.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "app/modular/app_registry.h"
#include "app/navigation/app_route_page.h"
#include "app/navigation/app_route_stand_in_page.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_tasks.h"
#include "features/cloud_backup/application/cloud_backup_editor_registry.h"
#include "features/editor/domain/editor_state.h"
#include "features/editor/domain/editor_transaction.h"
#include "features/library/application/chapter_editor_content.h"
#include "features/library/presentation/library_chapter_editor_page.h"
#include "features/library/presentation/library_start_list_page.h"
#include "features/library/presentation/library_widgets.h"
#include "features/library/presentation/library_work_card.h"
#include "features/story/data/story_workspace_repository.h"
#include "test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The whole application's runtime on an empty data folder, its router in a window. The list is
// the home of the phone and tablet profile (the desktop's home slot holds the bookshelf), so the
// runtime starts with that profile.
class LibraryStartListTest : public ::testing::Test {
protected:
    // The profile has to be in place before bootstrap() runs, as it decides which home page is
    // built, so it is swapped inside the services factory. A fatal failure in here skips the test
    // body, but TearDown still runs.
    void SetUp() override {
        AppRegistry registry = buildDefaultAppRegistry();
        registry.shellServicesFactory = []() -> QCoro::Task<ShellServiceBundle> {
            ShellServiceBundle bundle = co_await ShellServices::create();
            // Starts from a blank profile and not from the detected one, so the machine running
            // the test has no say in the layout.
            bundle.platformProfile = PlatformProfile{};
            bundle.platformProfile.isAndroid = true;
            co_return bundle;
        };
        runtime = blockingWait(registry.bootstrap());
        test::showRouter(window, *runtime, QSize(1100, 760));
        // Without a desktop shell in the window the phone profile took hold; with one, home()
        // would not find the list.
        ASSERT_FALSE(window.findChild<DesktopWorkspaceShell *>());
    }
    // The window closes while the runtime is still alive, then the runtime is disposed. The
    // pointer is tested because SetUp can stop before bootstrap() has delivered a runtime.
    void TearDown() override {
        window.close();
        if (runtime) blockingWait(runtime->dispose());
    }

    // The list the author sees at the router's home.
    LibraryStartListPage *home() const { return test::currentRoutePageOf<LibraryStartListPage>(*runtime); }
    // Gives an empty string both when there is no snack bar and when it is hidden, so an old
    // message that is no longer on screen does not count.
    QString snackText() const {
        auto *snack = window.findChild<QLabel *>(QStringLiteral("appSnackBar"));
        return snack && snack->isVisible() ? snack->text() : QString();
    }
    // Returns a plain reference with no share in the ownership, so it must not be used after
    // TearDown has disposed the runtime.
    StoryWorkspaceRepository &works() const { return *runtime->services().get<StoryWorkspaceRepository>(); }
    // A long novel with its first chapter, as the new-work page stores one, shown by the list.
    PlumetWork createWorkWithChapter(LibraryStartListPage *page) {
        // The chapter needs the id of the stored work, so the work is created first. These writes
        // go straight to the repository, which is why the page is refreshed afterwards. Callers
        // still wait for the cards and chapter rows themselves.
        PlumetWorkDraft draft;
        draft.title = QStringLiteral("Untitled work");
        draft.genre = PlumetGenre::longNovel;
        const PlumetWork work = blockingWait(works().createWork(draft));
        blockingWait(works().addChapter(QStringLiteral("Chapter 1"), work.id));
        blockingWait(page->refresh());
        return work;
    }

    // Members are destroyed from the bottom up: the window, the runtime, the locale and then the
    // data folder. Keep the folder first, so that it outlives the runtime whose files lie in it.
    test::TempDataRoot root;
    test::LocaleScope locale{QStringLiteral("en")};
    std::shared_ptr<AppRuntime> runtime;
    QWidget window;
};

// Follows one work from the empty list to a saved chapter and back. The same page pointer is
// compared after each return, so the list has to survive underneath the pages pushed over it and
// not be built anew.
TEST_F(LibraryStartListTest, AFreshInstallOpensTheNewWorkPageAndReachesAChapterRouteAndBack) {
    LibraryStartListPage *page = home();
    ASSERT_TRUE(page) << runtime->router()->currentLocation().toStdString();
    EXPECT_EQ(runtime->router()->currentLocation(), QStringLiteral("/home"));
    ASSERT_TRUE(test::waitUntil([&] { return page->emptyState()->isVisible(); }));
    EXPECT_EQ(page->emptyState()->text(), QStringLiteral("No recent works"));
    EXPECT_EQ(page->createButton()->accessibleName(), QStringLiteral("Create work"));

    // Creating goes through the new-work page for a long novel.
    QTest::mouseClick(page->createButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return runtime->router()->currentState().name == QLatin1String("library-new-work"); }));
    // The first check compares with the location the router itself builds from the route name, the
    // next one with a literal ending, so a genre missing from both sides would still be noticed.
    EXPECT_EQ(runtime->router()->currentLocation(),
              runtime->router()->namedLocation(QStringLiteral("library-new-work"),
                                               {{QStringLiteral("genre"), QStringLiteral("long-novel")}}));
    EXPECT_TRUE(runtime->router()->currentLocation().endsWith(QStringLiteral("/long-novel")));
    // Opening the new-work page stores nothing by itself: no card appears until a work is really
    // created.
    EXPECT_TRUE(page->cards().isEmpty());
    ASSERT_TRUE(runtime->router()->maybePop());
    ASSERT_TRUE(test::waitUntil([&] { return home() == page && page->isVisible(); }));

    createWorkWithChapter(page);
    // The size test comes first and guards first(), which must not be called on an empty list. The
    // rows are asked for by work id and can arrive later than the card.
    ASSERT_TRUE(test::waitUntil([&] {
        return page->cards().size() == 1 && page->chapterRows(page->cards().first()->work().id).size() == 1;
    }));
    EXPECT_FALSE(page->emptyState()->isVisible());
    LibraryWorkCard *card = page->cards().first();
    const PlumetWork work = card->work();
    EXPECT_EQ(work.title, QStringLiteral("Untitled work"));
    EXPECT_EQ(work.primaryGenre, QStringLiteral("long-novel"));
    EXPECT_EQ(card->objectName(), QStringLiteral("work-card-") + work.id);
    QPushButton *row = page->chapterRows(work.id).first();
    EXPECT_EQ(row->accessibleName(), QStringLiteral("Chapter 1"));

    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return runtime->router()->currentState().name == QLatin1String("library-chapter"); }));
    // The helper returns only the work, so the chapter id for the expected location is read back
    // from the repository.
    const QString chapterId = blockingWait(works().listChapters(work.id)).first().id;
    EXPECT_EQ(runtime->router()->currentLocation(), QStringLiteral("/library/work/%1/chapter/%2").arg(work.id, chapterId));
    auto *editor = test::currentRoutePageOf<LibraryChapterEditorPage>(*runtime);
    ASSERT_TRUE(editor);
    // The route is current before the chapter text has loaded. Until the body reaches the editor
    // state there is no content to type into.
    ASSERT_TRUE(test::waitUntil([&] { return editor->bodyState() == LibraryChapterEditorPage::BodyState::editor; }));
    EXPECT_EQ(editor->backButton()->accessibleName(), QStringLiteral("Back"));

    // What is typed is dirty for the registry at once, and saved by the autosave.
    const auto registry = runtime->services().get<CloudBackupEditorRegistry>();
    EditorState *state = editor->content()->editorState();
    EditorTransaction transaction;
    // Inserts at the start of the first top-level block. The five characters are the whole text of
    // the chapter, and the word count at the end relies on that.
    transaction.insertText(NodePath{0}, 0, QStringLiteral("一二三四五"));
    ASSERT_TRUE(state->apply(std::move(transaction)));
    // Read directly after apply(), with no event processing in between; a wait here would give the
    // autosave time to turn the status clean again. The registry is asked by work id, not by
    // chapter id.
    EXPECT_EQ(registry->saveStatus(work.id), CloudBackupEditorSaveStatus::dirty);
    ASSERT_TRUE(test::waitUntil([&] { return registry->saveStatus(work.id) == CloudBackupEditorSaveStatus::clean; }));

    // Words written show when the list is back.
    QTest::mouseClick(editor->backButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return home() == page; }));
    // Each Chinese character counts as one word, so 一二三四五 gives 5. No refresh() is called here:
    // the list has to pick up the new count by itself.
    ASSERT_TRUE(test::waitUntil([&] { return page->cards().first()->work().wordCount == 5; }));
}

// Under another page the list builds no cards and reads no chapters (on the desktop it is never
// shown at all); it builds and reads them once it shows again.
TEST_F(LibraryStartListTest, AHiddenListReadsItsWorksChaptersOnceItShows) {
    LibraryStartListPage *page = home();
    ASSERT_TRUE(page);
    // Pushing keeps the list alive below the new page, so the pointer taken above stays usable
    // while the list is hidden.
    runtime->router()->pushNamed(QStringLiteral("library-new-work"), {{QStringLiteral("genre"), QStringLiteral("long-novel")}});
    ASSERT_TRUE(test::waitUntil([&] { return !page->isVisible(); }));
    PlumetWorkDraft draft;
    draft.title = QStringLiteral("Behind");
    const PlumetWork work = blockingWait(works().createWork(draft));
    blockingWait(works().addChapter(QStringLiteral("One"), work.id));
    // That something does not happen cannot be polled for, so the event loop simply runs for 100
    // ms, time enough for an eager list to show its cards. A shorter pause would weaken the two
    // checks that follow.
    QTest::qWait(100);
    EXPECT_TRUE(page->cards().isEmpty());
    EXPECT_TRUE(page->chapterRows(work.id).isEmpty());
    ASSERT_TRUE(runtime->router()->maybePop());
    // Nothing refreshes the page by hand, so becoming visible is what has to trigger the reading.
    ASSERT_TRUE(test::waitUntil([&] { return page->isVisible() && page->chapterRows(work.id).size() == 1; }));
    ASSERT_EQ(page->cards().size(), 1);
    EXPECT_EQ(page->cards().first()->work().id, work.id);
}

// A work made on the new-work page has no chapter yet; the list is how it gets its first one.
TEST_F(LibraryStartListTest, AWorkWithoutChaptersGetsItsFirstOneAndOpensIt) {
    LibraryStartListPage *page = home();
    ASSERT_TRUE(page);
    PlumetWorkDraft draft;
    draft.title = QStringLiteral("Night Road");
    draft.genre = PlumetGenre::longNovel;
    const PlumetWork work = blockingWait(works().createWork(draft));
    blockingWait(page->refresh());
    QPushButton *add = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        // The button's object name ends in the work id, which ties it to this work. The pointer is
        // assigned inside the lambda, so it is still at hand for the click after the wait.
        add = page->findChild<QPushButton *>(QStringLiteral("library-start-add-chapter-") + work.id);
        return add != nullptr;
    }));
    EXPECT_TRUE(page->chapterRows(work.id).isEmpty());
    EXPECT_EQ(add->accessibleName(), QStringLiteral("Add chapter"));

    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return runtime->router()->currentState().name == QLatin1String("library-chapter"); }));
    // One click has to store exactly one chapter and then open that same one; the id in the
    // location is compared with the stored chapter for this reason.
    const QList<PlumetChapter> chapters = blockingWait(works().listChapters(work.id));
    ASSERT_EQ(chapters.size(), 1);
    EXPECT_EQ(chapters.first().title, QStringLiteral("Chapter 1"));
    EXPECT_EQ(runtime->router()->currentLocation(),
              QStringLiteral("/library/work/%1/chapter/%2").arg(work.id, chapters.first().id));
}

// The chapter is deleted in the repository without a refresh, so the list still holds a row for it
// when it is opened.
TEST_F(LibraryStartListTest, AChapterThatIsGoneSaysSoAndLeavesTheList) {
    LibraryStartListPage *page = home();
    ASSERT_TRUE(page);
    createWorkWithChapter(page);
    ASSERT_TRUE(test::waitUntil([&] { return page->cards().size() == 1; }));
    const QString workId = page->cards().first()->work().id;
    ASSERT_TRUE(test::waitUntil([&] { return page->chapterRows(workId).size() == 1; }));
    const QString chapterId = blockingWait(works().listChapters(workId)).first().id;
    blockingWait(works().deleteChapter(chapterId));

    // Can be awaited here because a missing chapter opens no route. With an existing chapter the
    // task would last until the chapter page is left.
    blockingWait(page->openChapter(workId, chapterId));
    EXPECT_EQ(snackText(), QStringLiteral("Chapter not found"));
    EXPECT_EQ(runtime->router()->currentLocation(), QStringLiteral("/home"));
    // The outdated row is gone as soon as openChapter() has returned, with no refresh() by the
    // test.
    EXPECT_TRUE(page->chapterRows(workId).isEmpty());
}

} // namespace

namespace {

// Lets layouts, deferred deletions and repaints run before a picture is taken.
void settleForPicture() {
    // Several rounds are run, because handling one batch of events can post the next: a deletion
    // changes a layout, and the layout asks for a repaint.
    for (int i = 0; i < 5; ++i) {
        // Deferred deletions are sent explicitly, since processEvents() alone may leave them
        // queued and the old widgets would show in the picture.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

} // namespace

// The start list and the chapter page with a kept draft on offer, in the light and the night
// theme, in English and Chinese (pictures when INKVALE_SCREENSHOT_DIR is set): the page's
// texts follow the language and its writing area the theme's surface.
TEST_F(LibraryStartListTest, TheListAndTheChapterPageFollowThemeAndLanguage) {
    LibraryStartListPage *page = home();
    ASSERT_TRUE(page);
    createWorkWithChapter(page);
    ASSERT_TRUE(test::waitUntil([&] { return page->cards().size() == 1; }));
    const QString workId = page->cards().first()->work().id;
    const QString chapterId = blockingWait(works().listChapters(workId)).first().id;
    blockingWait(works().saveChapterMarkdownDocument(chapterId, QStringLiteral("潮水退去，码头上只剩下一盏灯。\n\nThe tide went out."),
                                                     QStringLiteral("潮水退去"), 12));
    // A second chapter repository over the same story repository, so the page finds what is
    // written here. The draft's text differs from the saved document, which gives the page
    // something to offer.
    ChapterEditorRepository chapters(runtime->services().get<StoryWorkspaceRepository>());
    blockingWait(chapters.writeRecoveryDraft(chapterId, workId, QStringLiteral("# Chapter 1\n\n潮水退去。")));

    for (const QString &preset : {QStringLiteral("default"), QStringLiteral("night_voyage")}) {
        // "default" is only a label for traces and file names and is replaced by the preset id of
        // the default appearance; "night_voyage" is used as the id itself.
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = preset == QLatin1String("default") ? AppAppearanceState::defaults().presetId : preset,
             .background = AppBackgroundSpec::noBackground()}));
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
            // Adds the pass, such as "night_voyage-zh", to each failure message inside the loop.
            SCOPED_TRACE((preset + QLatin1Char('-') + language).toStdString());
            // The language is set in two places, the application's override and the message
            // runtime, and the second is awaited so the texts are there before the pages are
            // looked at.
            AppLanguage::setOverride(QLocale(language));
            blockingWait(LocalizationRuntime::current()->setLocale(language));
            const QString suffix = preset + QLatin1Char('-') + language;
            runtime->router()->go(QStringLiteral("/home"));
            ASSERT_TRUE(test::waitUntil([&] { return home() && home()->chapterRows(workId).size() == 1; }));
            settleForPicture();
            test::screenshot(window, QStringLiteral("library-start-list-") + suffix);

            // Opening waits until the chapter is left again.
            detachTask(home()->openChapter(workId, chapterId));
            LibraryChapterEditorPage *editor = nullptr;
            // The page is looked up anew in each poll, as it does not exist at first. The draft
            // bar is part of the condition because it belongs in the picture.
            ASSERT_TRUE(test::waitUntil([&] {
                editor = test::currentRoutePageOf<LibraryChapterEditorPage>(*runtime);
                return editor && editor->bodyState() == LibraryChapterEditorPage::BodyState::editor &&
                       editor->recoveryDraftBar()->isVisible();
            }));
            settleForPicture();
            const QImage picture = test::screenshot(window, QStringLiteral("library-chapter-page-") + suffix);
            EXPECT_FALSE(picture.isNull());
            EXPECT_EQ(editor->backButton()->text(), language == QLatin1String("en") ? QStringLiteral("Back") : QStringLiteral("返回"));
            // Samples one pixel in the middle of the width, 4 pixels above the lower edge: in an
            // image 800 by 600 that is (400, 596), well below two short paragraphs. rgb() leaves
            // transparency out of the comparison.
            const QImage body = editor->bodySlot()->grab().toImage();
            EXPECT_EQ(body.pixelColor(body.width() / 2, body.height() - 4).rgb(), SharedSchemeColors::current().surface.rgb());
            // Ends the detached task and brings the list back for the next pass. That pass waits
            // for the draft bar again, so leaving the page must not use up the recovery draft.
            editor->_goBack();
            ASSERT_TRUE(test::waitUntil([&] { return home() != nullptr && home()->isVisible(); }));
        }
    }
    // The theme service is shared by the whole process, so the default appearance is put back for
    // the tests that follow.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
    AppLanguage::setOverride(QLocale(QStringLiteral("en")));
}

/*
 * These tests drive a whole desktop shell with its router, repository and editor registry, and
 * check where the author ends up. Most follow one path: works are made, opened through the shell,
 * and then left, closed or quit while an editor reports unsaved text. Leaving first flushes the
 * editors of the work, and a save that fails or hangs brings up the recovery dialog, whose answer
 * decides whether the move goes on. Steps that end without an answer are waited for directly;
 * those that need a click or a released save run detached while the test acts. Scripted editors
 * stand in for real ones where a save must succeed, fail or hang on command. The last tests cover
 * window bounds, dragging and the names of the controls.
 */
#include "app/desktop/desktop_bookmark_bar.h"
#include "app/desktop/desktop_bookshelf_home.h"
#include "app/desktop/desktop_save_recovery.h"
#include "app/desktop/desktop_tabs_controller.h"
#include "app/desktop/desktop_window_resize_grips.h"
#include "app/desktop/desktop_work_page_stack.h"
#include "app/desktop/desktop_work_route_cache.h"
#include "app/desktop/desktop_workspace_shell.h"
#include "app/desktop/desktop_workspace_store.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "desktop_workspace_test_support.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/editor/presentation/slatework_editor_shell.h"
#include "features/library/application/chapter_editor_content.h"
#include "features/story/data/writing_session_store.h"
#include "features/library/presentation/library_chapter_editor_page.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/text_rules.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDirIterator>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

using Save = ScriptedEditor::Save;
constexpr auto dirty = OpenEditorSaveStatus::dirty;
constexpr auto clean = OpenEditorSaveStatus::clean;

// A dialog that is hidden but not yet deleted counts as gone, so waiting for nullptr works as soon
// as it closes.
QWidget *recoveryDialog(QWidget &window) {
    auto *dialog = window.findChild<QWidget *>(QStringLiteral("desktop-save-recovery-dialog"));
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

// Answers the recovery dialog once it shows.
bool answerRecovery(QWidget &window, const QString &button) {
    if (!waitUntil([&] { return recoveryDialog(window) != nullptr; }, 5000)) return false;
    auto *pressed = recoveryDialog(window)->findChild<QPushButton *>(button);
    // A wrong button name ends in false instead of a crash, and the caller's assertion stops the
    // test there.
    if (!pressed) return false;
    pressed->click();
    // Waiting until the dialog has gone keeps a later call from finding the same one and clicking
    // it twice.
    return waitUntil([&] { return recoveryDialog(window) == nullptr; }, 5000);
}

// Each test gets a new instance and with it its own fixture, so works, tabs and location do not
// carry over between tests.
class DesktopWorkspaceShellTest : public ::testing::Test {
protected:
    DesktopWorkspaceFixture f;
};

TEST_F(DesktopWorkspaceShellTest, AnEmptyDataFolderOpensOnTheHomeSlot) {
    DesktopWorkspaceShell *shell = f.shell();
    ASSERT_TRUE(shell);
    EXPECT_EQ(f.location(), QStringLiteral("/home"));
    ASSERT_TRUE(shell->homePage());
    EXPECT_TRUE(qobject_cast<DesktopBookshelfHome *>(shell->homePage()));
    EXPECT_EQ(shell->shownContent()->objectName(), QStringLiteral("desktop-home-scope"));
    EXPECT_TRUE(shell->homePage()->isVisible());
    EXPECT_EQ(shell->bar()->height(), DesktopBookmarkBar::barHeight);
    EXPECT_TRUE(shell->bar()->homeTab()->isActive());
    EXPECT_TRUE(f.tabIds().isEmpty());
}

TEST_F(DesktopWorkspaceShellTest, OpeningWorksPicksTheirChapterAndKeepsAtMostThreeTabs) {
    DesktopWorkspaceShell *shell = f.shell();
    const PlumetWork alpha = f.makeWork(QStringLiteral("Alpha"), {{"One", PlumetChapterKind::chapter},
                                                                 {"Two", PlumetChapterKind::chapter}});
    const PlumetWork echo = f.makeWork(QStringLiteral("Echo"), {{"E1", PlumetChapterKind::chapter},
                                                               {"E2", PlumetChapterKind::chapter},
                                                               {"Notes", PlumetChapterKind::appendix}});
    // Without a chapter of kind chapter the last entry is taken whatever its kind, here the
    // appendix at index 1.
    const PlumetWork bravo = f.makeWork(QStringLiteral("Bravo"), {{"Preface", PlumetChapterKind::preface},
                                                                 {"Appendix", PlumetChapterKind::appendix}});
    const PlumetWork charlie = f.makeWork(QStringLiteral("Charlie"));
    const QString alphaOne = f.chapterId(alpha.id, 0);
    const QString echoOne = f.chapterId(echo.id, 0);
    const QString echoTwo = f.chapterId(echo.id, 1);
    const QString bravoAppendix = f.chapterId(bravo.id, 1);
    // Alpha also has a later chapter, Two. Opening at One therefore shows that the writing session
    // goes before the rule of the last chapter.
    blockingWait(WritingSessionStore::write({alpha.id, alphaOne}));
    // The session's chapter was deleted: the last chapter of kind chapter opens.
    blockingWait(WritingSessionStore::write({echo.id, echoTwo}));
    // Deleted only after the session was written, so that the session points at a chapter that no
    // longer exists.
    blockingWait(f.repository()->deleteChapter(echoTwo));

    const QString limit = QStringLiteral("Up to 3 works can be open at once. Close a work tab first.");
    // The rows build on each other in one shell and must keep their order: three works fill the
    // tabs, the fourth is refused with location and tabs unchanged, and Alpha opens although the
    // limit is reached because it already has a tab.
    const struct {
        const char *name;
        PlumetWork work;
        QString location;
        QStringList tabs;
        QString message;
    } rows[] = {
        {"session chapter", alpha, chapterLocation(alpha.id, alphaOne), {alpha.id}, {}},
        {"deleted session chapter", echo, chapterLocation(echo.id, echoOne), {alpha.id, echo.id}, {}},
        {"preface and appendix only", bravo, chapterLocation(bravo.id, bravoAppendix), {alpha.id, echo.id, bravo.id}, {}},
        {"fourth work", charlie, chapterLocation(bravo.id, bravoAppendix), {alpha.id, echo.id, bravo.id}, limit},
        {"already open with three tabs", alpha, chapterLocation(alpha.id, alphaOne), {alpha.id, echo.id, bravo.id}, {}},
    };
    for (const auto &row : rows) {
        // Without this the limit message of the fourth row would still be there when the fifth
        // expects none.
        f.clearMessage();
        blockingWait(shell->_openWork(row.work));
        EXPECT_TRUE(f.waitForLocation(row.location)) << row.name << ": " << f.location().toStdString();
        EXPECT_EQ(f.tabIds(), row.tabs) << row.name;
        EXPECT_EQ(f.message(), row.message) << row.name;
        // The active work is held against the location itself, so the two cannot drift apart
        // unnoticed, even after a refused open.
        EXPECT_EQ(shell->tabs()->activeWorkId(), DesktopTabsController::workIdForLocation(f.location())) << row.name;
    }

    // The bar shows the tabs with their titles; the shown work's pages are its own stack.
    DesktopBookmarkBar *bar = shell->bar();
    ASSERT_TRUE(bar->workTab(alpha.id));
    EXPECT_TRUE(waitUntil([&] { return bar->workTab(alpha.id)->text() == QStringLiteral("Alpha"); }));
    EXPECT_TRUE(bar->workTab(alpha.id)->isActive());
    EXPECT_FALSE(bar->workTab(echo.id)->isActive());
    EXPECT_FALSE(bar->homeTab()->isActive());
    EXPECT_EQ(shell->shownContent()->objectName(), QStringLiteral("desktop-work-scope-") + alpha.id);
    DesktopWorkPageStack *alphaStack = shell->workStack(alpha.id);
    ASSERT_TRUE(alphaStack && alphaStack->isVisible());
    EXPECT_FALSE(shell->workStack(echo.id)->isVisible());

    // A location of a fourth work is refused and goes back to the active tab.
    f.runtime->router()->go(workLocation(charlie.id));
    EXPECT_TRUE(f.waitForLocation(chapterLocation(alpha.id, alphaOne)));
    EXPECT_EQ(f.message(), limit);
    // A refused location must not be remembered either, or the route cache would hold pages for a
    // work that has no tab.
    EXPECT_TRUE(f.runtime->services().get<DesktopWorkRouteCache>()->entriesOf(charlie.id).isEmpty());
    EXPECT_EQ(f.tabIds(), QStringList({alpha.id, echo.id, bravo.id}));

    // Closing a background tab keeps the location; then a work without chapters opens bare.
    blockingWait(shell->_closeWork(bravo.id));
    EXPECT_EQ(f.tabIds(), QStringList({alpha.id, echo.id}));
    EXPECT_EQ(f.location(), chapterLocation(alpha.id, alphaOne));
    blockingWait(shell->_openWork(charlie));
    EXPECT_TRUE(f.waitForLocation(workLocation(charlie.id)));
    EXPECT_EQ(f.tabIds(), QStringList({alpha.id, echo.id, charlie.id}));

    // Closing the active tab shows the tab that takes its place.
    blockingWait(shell->_closeWork(charlie.id));
    EXPECT_TRUE(f.waitForLocation(chapterLocation(echo.id, echoOne)));
    EXPECT_EQ(f.tabIds(), QStringList({alpha.id, echo.id}));
    // Home and back: the work keeps its page.
    QPointer<QWidget> echoPage = shell->workStack(echo.id)->currentWidget();
    blockingWait(shell->_navigateAway(QStringLiteral("/home")));
    EXPECT_EQ(shell->shownContent()->objectName(), QStringLiteral("desktop-home-scope"));
    blockingWait(shell->_navigateAway(shell->tabs()->locationFor(echo.id)));
    EXPECT_EQ(f.location(), chapterLocation(echo.id, echoOne));
    EXPECT_TRUE(echoPage);
    EXPECT_EQ(shell->workStack(echo.id)->currentWidget(), echoPage.data());
}

TEST_F(DesktopWorkspaceShellTest, LeavingAWorkWaitsForItsEditorsAndStaysWhenTheAuthorStays) {
    DesktopWorkspaceShell *shell = f.shell();
    const PlumetWork alpha = f.makeWork(QStringLiteral("Alpha"), {{"One", PlumetChapterKind::chapter}});
    const PlumetWork bravo = f.makeWork(QStringLiteral("Bravo"), {{"One", PlumetChapterKind::chapter}});
    // Bravo first, then Alpha, which leaves Alpha active and Bravo as the background tab that is
    // closed at the end.
    blockingWait(shell->_openWork(bravo));
    blockingWait(shell->_openWork(alpha));
    const QString alphaLocation = chapterLocation(alpha.id, f.chapterId(alpha.id, 0));
    ASSERT_EQ(f.location(), alphaLocation);

    // A dirty editor that saves lets the switch go on once it has saved.
    {
        // The block ends this editor's life before the failing one is made for the same work, so
        // the two are never asked together.
        ScriptedEditor saving(*f.registry(), alpha.id, dirty, Save::succeeds);
        // A direct wait is enough, as a save that succeeds needs no answer from the author.
        blockingWait(shell->_navigateAway(QStringLiteral("/home")));
        EXPECT_EQ(saving.flushes, 1);
        EXPECT_EQ(f.location(), QStringLiteral("/home"));
    }
    blockingWait(shell->_navigateAway(alphaLocation));
    ASSERT_EQ(f.location(), alphaLocation);

    ScriptedEditor failing(*f.registry(), alpha.id, dirty, Save::fails);
    // A switch whose save fails asks; staying keeps the chapter without a message.
    auto switched = test::startDetached(shell->_navigateAway(QStringLiteral("/home")));
    ASSERT_TRUE(answerRecovery(f.window, QStringLiteral("desktop-save-recovery-stay")));
    EXPECT_TRUE(waitUntil([&] { return *switched; }));
    EXPECT_EQ(f.location(), alphaLocation);
    EXPECT_EQ(f.message(), QString());

    // Closing the active tab while its save fails keeps the tab.
    auto closed = test::startDetached(shell->_closeWork(alpha.id));
    ASSERT_TRUE(answerRecovery(f.window, QStringLiteral("desktop-save-recovery-stay")));
    EXPECT_TRUE(waitUntil([&] { return *closed; }));
    // Both tabs are still there in the same order, so a cancelled close neither removes the tab
    // nor moves it.
    EXPECT_EQ(f.tabIds(), QStringList({bravo.id, alpha.id}));
    EXPECT_EQ(f.location(), alphaLocation);

    // A background tab is closed once its editors have saved; the location stays.
    ScriptedEditor background(*f.registry(), bravo.id, dirty, Save::succeeds);
    blockingWait(shell->_closeWork(bravo.id));
    EXPECT_EQ(background.flushes, 1);
    EXPECT_EQ(f.tabIds(), QStringList({alpha.id}));
    EXPECT_EQ(f.location(), alphaLocation);
}

TEST_F(DesktopWorkspaceShellTest, AnOpenDuringARunningFlushIsRefusedAndTheFirstStops) {
    // A minute is far longer than the test needs, so the hanging save is ended by release() and
    // not by the limit, which would bring up the recovery dialog.
    DesktopSaveRecovery::setFlushLimit(std::chrono::milliseconds(60000));
    DesktopWorkspaceShell *shell = f.shell();
    const PlumetWork alpha = f.makeWork(QStringLiteral("Alpha"));
    const PlumetWork bravo = f.makeWork(QStringLiteral("Bravo"));
    const PlumetWork charlie = f.makeWork(QStringLiteral("Charlie"));
    blockingWait(shell->_openWork(alpha));
    ASSERT_EQ(f.location(), workLocation(alpha.id));
    ScriptedEditor slow(*f.registry(), alpha.id, dirty, Save::hangs);

    auto first = test::startDetached(shell->_openWork(bravo));
    // One counted flush means that the first open now hangs in the save, which is the state the
    // next two calls have to meet.
    ASSERT_TRUE(waitUntil([&] { return slow.flushes == 1; }));
    // The second intent's flush answers false at once: it does nothing but raise the revision.
    blockingWait(shell->_openWork(charlie));
    blockingWait(shell->_navigateAway(QStringLiteral("/home")));
    EXPECT_EQ(slow.flushes, 1);
    slow.release();
    ASSERT_TRUE(waitUntil([&] { return *first; }));
    // The save went well, yet the first open does not go on: later intents came in while it
    // waited. Nobody moves, and Bravo gets no tab.
    EXPECT_EQ(f.location(), workLocation(alpha.id));
    EXPECT_EQ(f.tabIds(), QStringList({alpha.id}));
}

// Both works have a chapter, so ending on the plain work location is due to their state and not to
// a lack of chapters.
TEST_F(DesktopWorkspaceShellTest, ArchivedAndTrashedWorksOpenOnTheirOwnPageNeverInAnEditor) {
    DesktopWorkspaceShell *shell = f.shell();
    const PlumetWork shelved = f.makeWork(QStringLiteral("Shelved"), {{"One", PlumetChapterKind::chapter}});
    const PlumetWork binned = f.makeWork(QStringLiteral("Binned"), {{"One", PlumetChapterKind::chapter}});
    blockingWait(f.repository()->archiveWork(shelved.id));
    blockingWait(f.repository()->deleteWork(binned.id));
    for (const PlumetWork &work : {shelved, binned}) {
        blockingWait(shell->_openWork(work));
        EXPECT_TRUE(f.waitForLocation(workLocation(work.id))) << work.title.toStdString();
        // Asking the router for the chapter directly must lead back to the work's own page, so the
        // rule does not depend on how the location was reached.
        f.runtime->router()->go(chapterLocation(work.id, f.chapterId(work.id, 0)));
        EXPECT_TRUE(f.waitForLocation(workLocation(work.id))) << work.title.toStdString();
        blockingWait(shell->_closeWork(work.id));
    }
}

// Dialog locations are passed to the shell like any other, but the workspace keeps the last
// location beneath them: same tab, same widget, same workspaceLocation(). One of the two carries a
// query, which must not hide that it belongs to a dialog.
TEST_F(DesktopWorkspaceShellTest, AnAuthDialogLocationChangesNothingUnderIt) {
    DesktopWorkspaceShell *shell = f.shell();
    const PlumetWork alpha = f.makeWork(QStringLiteral("Alpha"));
    blockingWait(shell->_openWork(alpha));
    QWidget *shown = shell->shownContent();
    for (const QString &modal : {QStringLiteral("/user/login?from=%2Fhome"), QStringLiteral("/login")}) {
        shell->setCurrentLocation(modal);
        EXPECT_EQ(shell->workspaceLocation(), workLocation(alpha.id)) << modal.toStdString();
        EXPECT_EQ(shell->tabs()->activeWorkId(), alpha.id);
        EXPECT_EQ(shell->shownContent(), shown);
    }
    // Both paths begin with /user/, so that prefix alone does not make a location a dialog.
    EXPECT_TRUE(DesktopWorkspaceShell::isDesktopAuthModalLocation(QStringLiteral("/user/dev-auth-entry")));
    EXPECT_FALSE(DesktopWorkspaceShell::isDesktopAuthModalLocation(QStringLiteral("/user/profile")));
}

// status × outcome × draft × button → result, clipboard, message
TEST_F(DesktopWorkspaceShellTest, TheRecoveryDialogDecidesBetweenStayingAndCopying) {
    const QString draft = QStringLiteral("# Draft\n\nUnsaved words.");
    const QString copied = QStringLiteral("Markdown draft copied. You can paste it into a safe place.");
    const QString copyFailed = QStringLiteral("Clipboard copy failed. The chapter remains open.");
    // A row without a button expects no dialog at all. Of the others, only copying with a
    // clipboard that accepts gives true: "fails, copy" ends with the draft held and a message,
    // while "clipboard refuses" clicks the same button and ends with false and nothing held.
    const struct {
        const char *name;
        OpenEditorSaveStatus status;
        Save save;
        std::optional<QString> draft;
        bool clipboardRefuses;
        const char *button; // none when no dialog should show
        bool copyEnabled;
        bool result;
        int flushes;
        std::optional<QString> clipboard;
        QString message;
    } rows[] = {
        {"clean is not flushed", clean, Save::fails, draft, false, nullptr, false, true, 0, std::nullopt, {}},
        {"saves in time", dirty, Save::succeeds, draft, false, nullptr, false, true, 1, std::nullopt, {}},
        {"failed status that saves", OpenEditorSaveStatus::failed, Save::succeeds, draft, false, nullptr, false, true, 1, std::nullopt, {}},
        {"fails, copy", dirty, Save::fails, draft, false, "desktop-save-recovery-copy-leave", true, true, 1, draft, copied},
        {"fails, stay", dirty, Save::fails, draft, false, "desktop-save-recovery-stay", true, false, 1, std::nullopt, {}},
        {"hangs, blank draft", dirty, Save::hangs, QStringLiteral(" \n "), false, "desktop-save-recovery-stay", false, false, 1, std::nullopt, {}},
        {"hangs, no draft", OpenEditorSaveStatus::saving, Save::hangs, std::nullopt, false, "desktop-save-recovery-stay", false, false, 1, std::nullopt, {}},
        {"clipboard refuses", dirty, Save::fails, draft, true, "desktop-save-recovery-copy-leave", true, false, 1, std::nullopt, copyFailed},
    };
    int n = 0;
    for (const auto &row : rows) {
        // A fresh id for each row (w1, w2 and so on). No work with such an id is made: the
        // function is called directly and asks the registry for the editors under that id.
        const QString workId = QStringLiteral("w%1").arg(++n);
        f.clearMessage();
        auto clipboard = std::make_shared<MemoryClipboard>();
        // The clipboard is handed in, so a refusal can be played and the system clipboard is left
        // out of it.
        clipboard->refuses = row.clipboardRefuses;
        ScriptedEditor editor(*f.registry(), workId, row.status, row.save, row.draft);
        // Detached, since the rows with a button finish only after the click below.
        auto result = test::startDetached(flushDesktopEditorOrRecover(f.shell(), f.registry(), workId, clipboard));
        if (row.button) {
            ASSERT_TRUE(waitUntil([&] { return recoveryDialog(f.window) != nullptr; }, 5000)) << row.name;
            QWidget *dialog = recoveryDialog(f.window);
            // Copying is offered only for a draft with something in it: the row with " \n " has a
            // draft and still finds the button disabled, like the row with none.
            EXPECT_EQ(dialog->findChild<QPushButton *>(QStringLiteral("desktop-save-recovery-copy-leave"))->isEnabled(),
                      row.copyEnabled)
                << row.name;
            ASSERT_TRUE(answerRecovery(f.window, QString::fromLatin1(row.button))) << row.name;
        }
        // For the rows without a button this is also the check that no dialog came up, as an
        // unanswered one would keep the result from arriving.
        ASSERT_TRUE(waitUntil([&] { return result->has_value(); }, 5000)) << row.name;
        EXPECT_EQ(**result, row.result) << row.name;
        EXPECT_EQ(editor.flushes, row.flushes) << row.name;
        EXPECT_EQ(clipboard->held, row.clipboard) << row.name;
        EXPECT_EQ(f.message(), row.message) << row.name;
        // Lets a save that still hangs come to its end before the editor goes out of scope with
        // this row.
        editor.release();
    }
}

TEST_F(DesktopWorkspaceShellTest, ClosingTheWindowFlushesEveryWorkInOrderOnceThenHidesOrQuits) {
    // Long enough that the hanging saves below end by release() alone, which lets the test look at
    // the state between two flushes.
    DesktopSaveRecovery::setFlushLimit(std::chrono::milliseconds(60000));
    DesktopWorkspaceShell *shell = f.shell();
    // The chapter is needed at the end of the test, where the recovery file is named after it.
    const PlumetWork alpha = f.makeWork(QStringLiteral("Alpha"), {{"One", PlumetChapterKind::chapter}});
    const PlumetWork bravo = f.makeWork(QStringLiteral("Bravo"));
    blockingWait(shell->_openWork(alpha));
    blockingWait(shell->_openWork(bravo));
    int quits = 0;
    // Replaces the real quit, so the test goes on afterwards and can count how often it was asked
    // for.
    shell->setQuitApplication([&] { ++quits; });

    // With a tray icon: two closes, one flush per work in tab order, one hide.
    shell->setHasTrayIcon(true);
    ScriptedEditor first(*f.registry(), alpha.id, dirty, Save::hangs);
    ScriptedEditor second(*f.registry(), bravo.id, dirty, Save::hangs);
    // The second close comes while the first has not finished and must join it. If it started a
    // round of its own, a work would be flushed twice.
    f.window.close();
    f.window.close();
    ASSERT_TRUE(waitUntil([&] { return first.flushes == 1; }));
    // Bravo is not asked while Alpha still saves, which shows that the works are flushed one after
    // the other. The window stays visible meanwhile, as it may hide only after the last save.
    EXPECT_EQ(second.flushes, 0);
    EXPECT_TRUE(f.window.isVisible());
    first.release();
    ASSERT_TRUE(waitUntil([&] { return second.flushes == 1; }));
    second.release();
    ASSERT_TRUE(waitUntil([&] { return !f.window.isVisible(); }));
    EXPECT_EQ(first.flushes, 1);
    EXPECT_EQ(quits, 0);
    // The workspace has been stored by the time the window is hidden, with both tabs and Bravo,
    // the last one opened, as the active work.
    const auto stored = blockingWait(DesktopWorkspaceStore().read());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->tabs.size(), 2);
    EXPECT_EQ(stored->activeWorkId, bravo.id);

    // Without one: a quit that comes during the close shares its flush, then the process quits.
    f.window.show();
    shell->setHasTrayIcon(false);
    // The same editor is used again, so its status and behaviour are set back. Its counter is not:
    // the next flush is the second.
    first.status = dirty;
    first.save = Save::hangs;
    f.window.close();
    ASSERT_TRUE(waitUntil([&] { return first.flushes == 2; }));
    // The request arrives while the close is held up by Alpha's save. Its answer is the result of
    // that shared close, so the count stays at 2 and there is a single quit.
    auto quitAnswer = test::startDetached(shell->_handleMacLifecycleCall({QStringLiteral("requestQuit"), {}}));
    first.release();
    ASSERT_TRUE(waitUntil([&] { return quitAnswer->has_value() && quits == 1; }));
    EXPECT_EQ(**quitAnswer, MethodResult::success(true));
    EXPECT_EQ(first.flushes, 2);

    // A work that cannot be saved: the author stays, the window stays, nothing quits.
    DesktopSaveRecovery::setFlushLimit(std::chrono::milliseconds(60));
    first.status = dirty;
    first.save = Save::fails;
    f.window.close();
    // Staying ends the whole close and not just the save of this one work: a message tells so, and
    // the quit count remains at the 1 from before.
    ASSERT_TRUE(answerRecovery(f.window, QStringLiteral("desktop-save-recovery-stay")));
    EXPECT_TRUE(waitUntil([&] { return f.message() == QStringLiteral("A work could not be saved. Closing was cancelled."); }));
    EXPECT_TRUE(f.window.isVisible());
    EXPECT_EQ(quits, 1);

    // Copying the draft goes on, and the draft is also kept beside its chapter: the clipboard
    // may empty with the process.
    // The cancelled close ends a moment after its message, and a close meanwhile joins it: the
    // author closes again until the recovery asks.
    ASSERT_TRUE(waitUntil([&] {
        // Closes only while no dialog shows, so that no close is sent to a window that already
        // asks.
        if (!recoveryDialog(f.window)) f.window.close();
        return recoveryDialog(f.window) != nullptr;
    }));
    ASSERT_TRUE(answerRecovery(f.window, QStringLiteral("desktop-save-recovery-copy-leave")));
    ASSERT_TRUE(waitUntil([&] { return quits == 2; }));
    // The work's draft joins every open editor of it: the chapter page's and this one.
    const std::optional<QString> joined = f.registry()->draftMarkdown(alpha.id);
    ASSERT_TRUE(joined);
    EXPECT_TRUE(joined->endsWith(*first.draft));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), *joined);
    const QString name = f.chapterId(alpha.id, 0) + QStringLiteral(".recovery.md");
    // Searched for by name through all folders below the root. The path found must also contain
    // the work's id, which ties the draft to its work.
    QDirIterator files(f.root.path(), {name}, QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(files.hasNext());
    const QString recovery = files.next();
    EXPECT_TRUE(recovery.contains(alpha.id)) << recovery.toStdString();
    EXPECT_EQ(QString::fromUtf8(readFile(recovery)), *joined);
}

// From the moment the window closes or the program quits, a real chapter editor takes no
// keys: one typed as the close starts is saved, the ones sent as each save ends are refused,
// nothing is reported as a failed save, and the file holds what the editor took. The editor
// takes keys again once the window is back (from the tray, or activated after a quit that
// did not end the program).
TEST_F(DesktopWorkspaceShellTest, KeysTypedWhileClosingOrQuittingAreRefusedAndWhatCameBeforeIsSaved) {
    DesktopSaveRecovery::setFlushLimit(std::chrono::milliseconds(60000));
    DesktopWorkspaceShell *shell = f.shell();
    const PlumetWork work = f.makeWork(QStringLiteral("Alpha"), {{QStringLiteral("One"), PlumetChapterKind::chapter}});
    blockingWait(shell->_openWork(work));
    const QString chapterId = f.chapterId(work.id, 0);
    ASSERT_TRUE(f.waitForLocation(chapterLocation(work.id, chapterId)));
    LibraryChapterEditorPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The page can exist before its editor does, so the wait is for the body state as well.
        // Content and view are taken from it only afterwards.
        page = f.window.findChild<LibraryChapterEditorPage *>();
        return page && page->bodyState() == LibraryChapterEditorPage::BodyState::editor;
    }, 5000));
    ChapterEditorContent *content = page->content();
    BlockEditorView *view = page->editorShell()->editorView();
    int quits = 0;
    shell->setQuitApplication([&] { ++quits; });
    // The caret stands before the first character, so each key the editor takes lands at the front
    // of the text. The expected text is built the same way, by prepending.
    content->editorState()->updateSelection(TextSelection::caret(NodePath{0}, 0));

    const struct {
        const char *name;
        bool tray;
        bool quit;
    } rows[] = {
        {"close, hidden to the tray", true, false},
        {"close, the program quits", false, false},
        {"quit", false, true},
    };
    // Kept across the rows, which all type into the same chapter: one more "b" each, so "bbb"
    // after the third. A single "a" in the text would mean that a refused key got through.
    QString expected;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        shell->setHasTrayIcon(row.tray);
        const int quitsBefore = quits;
        int typed = 0;
        bool dialogSeen = false;
        bool closing = true;
        const QMetaObject::Connection connection =
            QObject::connect(content, &ChapterEditorContent::saveStateChanged, view, [&](bool saving, bool pending) {
                dialogSeen = dialogSeen || recoveryDialog(f.window);
                // Acts only when a save has just ended, with nothing saving and nothing pending,
                // while the close is still running. The limit of three keeps the keys from going
                // on without end.
                if (!closing || saving || pending || typed >= 3) return;
                ++typed;
                // Posted and not sent, so the key arrives after this signal has been handled, in
                // the middle of the close. The event queue takes ownership of the event, which is
                // why it is made with new.
                QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier,
                                                                QStringLiteral("a")));
            });
        // Typed before the close begins, so this key must be taken and saved, unlike those posted
        // above.
        QTest::keyClick(view, Qt::Key_B);
        expected.prepend(QLatin1Char('b'));
        std::shared_ptr<std::optional<MethodResult>> answer;
        if (row.quit) {
            answer = test::startDetached(shell->_handleMacLifecycleCall({QStringLiteral("requestQuit"), {}}));
        } else {
            f.window.close();
        }
        // Each kind of ending has its own sign: an answered request, a hidden window, or one more
        // quit than before. The dialog is looked for on every turn, as it might show only briefly.
        const bool finished = waitUntil([&] {
            dialogSeen = dialogSeen || recoveryDialog(f.window);
            if (row.quit) return answer->has_value();
            return row.tray ? !f.window.isVisible() : quits > quitsBefore;
        }, 20000);
        // Set before the assertion, so that a save which ends from here on posts no more keys.
        closing = false;
        ASSERT_TRUE(finished);
        // The handler refers to variables of this row and must not be called once they are gone.
        QObject::disconnect(connection);
        // At least one key has to have been sent during the close, otherwise the missing "a"
        // further down would prove nothing.
        EXPECT_GE(typed, 1);
        EXPECT_FALSE(dialogSeen);
        EXPECT_EQ(f.message(), QString());
        if (row.quit) {
            EXPECT_EQ(**answer, MethodResult::success(true));
        }
        // The condition is never true, so this simply runs the event loop for 50 ms and gives a
        // late key or save the time to show up.
        test::waitUntil([] { return false; }, 50);
        EXPECT_EQ(f.registry()->saveStatus(work.id), clean);
        const QString text = content->editorState()->document().nodeAt(NodePath{0})->plainText();
        EXPECT_EQ(text, expected);
        const std::optional<QString> stored = blockingWait(f.repository()->getChapterMarkdownDocument(chapterId));
        ASSERT_TRUE(stored);
        // Trimmed, so that blank space around the stored Markdown does not count as a difference
        // from the plain text of the block.
        EXPECT_EQ(TextRules::trim(*stored), text);
        if (row.tray) {
            f.window.show();
        } else {
            // The quit was only counted, so the window and its editor still exist. The editor has
            // to stay locked until the window is activated, and the event sent here plays that
            // part.
            EXPECT_FALSE(content->editorState()->isEditable());
            QEvent activate(QEvent::WindowActivate);
            QCoreApplication::sendEvent(&f.window, &activate);
        }
        EXPECT_TRUE(waitUntil([&] { return content->editorState()->isEditable(); }, 5000));
        // Typing moved the caret behind the "b". The next row prepends again, so it goes back to
        // the front.
        content->editorState()->updateSelection(TextSelection::caret(NodePath{0}, 0));
    }
}

TEST_F(DesktopWorkspaceShellTest, WindowBoundsAreStoredOnlyForANormalWindowOfUsefulSize) {
    DesktopWorkspaceShell *shell = f.shell();
    auto preferences = std::make_shared<MemoryAppPreferences>();
    // Preferences of its own that start empty, so a missing value means that nothing was stored
    // since this line.
    shell->setWindowPreferences(preferences);
    const auto number = [&](const char *key) { return preferences->value(QString::fromLatin1(key)); };
    // The rows are steps of one sequence, each starting from the window the last one left. Width
    // 850 is not stored and 1200 is; from then on the stored width stays at 1200, although the
    // window is maximized and later fills the screen.
    const struct {
        const char *name;
        std::function<void()> act;
        std::optional<QVariant> width;
        std::optional<QVariant> maximized;
        bool fullScreenFlag;
        const char *maximizeTip;
    } rows[] = {
        {"too small", [&] { f.window.resize(850, 700); }, std::nullopt, std::nullopt, false, "Maximize"},
        {"normal", [&] { f.window.resize(1200, 800); }, QVariant(1200.0), std::nullopt, false, "Maximize"},
        {"maximized", [&] { shell->_toggleWindowMaximize(); }, QVariant(1200.0), QVariant(true), true, "Restore"},
        {"restored", [&] { shell->_toggleWindowMaximize(); }, QVariant(1200.0), QVariant(false), false, "Maximize"},
        {"full screen", [&] { f.window.showFullScreen(); }, QVariant(1200.0), QVariant(false), true, "Restore"},
        {"full screen restored by the button", [&] { shell->_toggleWindowMaximize(); }, QVariant(1200.0), QVariant(false), false, "Maximize"},
    };
    for (const auto &row : rows) {
        row.act();
        QCoreApplication::processEvents();
        EXPECT_EQ(number("desktop.window.width.v1"), row.width) << row.name;
        EXPECT_EQ(number("desktop.window.maximized.v1"), row.maximized) << row.name;
        // The flag is true for a maximized window as well as for full screen, and the button then
        // offers to restore. The stored maximized value tells them apart: it stays false in full
        // screen.
        EXPECT_EQ(shell->windowFullScreen(), row.fullScreenFlag) << row.name;
        EXPECT_EQ(shell->bar()->maximizeButton()->toolTip(), QString::fromLatin1(row.maximizeTip)) << row.name;
        // The resizing border only where the window can be resized.
        for (auto *grip : shell->findChildren<DesktopWindowResizeGrip *>()) {
            EXPECT_EQ(grip->isVisible(), !row.fullScreenFlag) << row.name;
        }
    }
    // The height of the normal window, checked after all steps: neither the 700 of the window that
    // was too small nor a maximized or full screen height has replaced it.
    EXPECT_EQ(number("desktop.window.height.v1"), QVariant(800.0));
}

// Where the window system neither moves nor resizes the window itself (as here), the pointer does.
TEST_F(DesktopWorkspaceShellTest, TheBarMovesTheFramelessWindowAndItsBorderResizesIt) {
    DesktopWorkspaceShell *shell = f.shell();
    f.window.move(100, 80);
    // Plays one drag as press, a single move and release. The global point is worked out once at
    // the start, because the target moves along with its window and mapping again would count the
    // distance twice.
    const auto drag = [](QWidget *target, QPoint local, QPoint by) {
        const QPoint global = target->mapToGlobal(local);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        QMouseEvent move(QEvent::MouseMove, local + by, global + by, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, local + by, global + by, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
    };
    DesktopBookmarkBar *bar = shell->bar();
    const QPoint empty(bar->width() / 2, 4);
    // The point must lie on the bar itself and not on a tab or button, as only the empty part is
    // meant to move the window.
    ASSERT_EQ(bar->childAt(empty), nullptr);
    const QRect before = f.window.geometry();
    drag(bar, empty, QPoint(40, 30));
    // The whole geometry is compared, so the window has to move by (40, 30) and keep its size.
    EXPECT_EQ(f.window.geometry(), before.translated(40, 30));

    DesktopWindowResizeGrip *right = nullptr;
    for (auto *grip : shell->findChildren<DesktopWindowResizeGrip *>()) {
        // An exact comparison, so a grip that covers the right edge together with another one is
        // passed over.
        if (grip->edges() == Qt::RightEdge) right = grip;
    }
    ASSERT_TRUE(right);
    EXPECT_EQ(right->cursor().shape(), Qt::SizeHorCursor);
    EXPECT_EQ(right->width(), DesktopWindowResizeGrips::border);
    const QSize size = f.window.size();
    drag(right, QPoint(2, 100), QPoint(50, 0));
    // Pulling the right border 50 to the right adds 50 to the width and leaves the height alone.
    EXPECT_EQ(f.window.size(), size + QSize(50, 0));

    QMouseEvent twice(QEvent::MouseButtonDblClick, empty, bar->mapToGlobal(empty), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &twice);
    EXPECT_TRUE(f.window.isMaximized());
}

TEST_F(DesktopWorkspaceShellTest, EveryControlOfTheBarIsNamedInEitherLanguage) {
    DesktopWorkspaceShell *shell = f.shell();
    // The title is itself 作品. The English list has "Work" and no 作品, while the Chinese one has 作品.
    const PlumetWork blank = f.makeWork(QStringLiteral("作品"));
    blockingWait(shell->_openWork(blank));
    const auto names = [&] {
        QStringList result;
        for (QAbstractButton *button : shell->bar()->findChildren<QAbstractButton *>()) {
            // Asks whether the button would show if the bar did, so buttons hidden within the bar
            // are left out of the list.
            if (!button->isVisibleTo(shell->bar())) continue;
            EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
            result << button->accessibleName();
        }
        // Sorted here and in both expected lists, so only the set of names counts and not the
        // order in which the children are found.
        result.sort();
        return result;
    };
    // A work without chapters: its actions say what they wait for.
    QStringList english = {"Close window", "Close work", "Home", "Maximize", "Minimize", "Work", "Academy",
                           "Create a chapter to preview", "Create a chapter to publish", "Me",
                           "Scan to continue on phone", "Settings"};
    english.sort();
    EXPECT_EQ(names(), english);
    // The language changes under the same shell, which is not built again. The controls already on
    // the bar have to take the new names themselves.
    AppLanguage::setOverride(QLocale(QStringLiteral("zh")));
    blockingWait(LocalizationRuntime::current()->setLocale(QStringLiteral("zh")));
    QStringList chinese = {"关闭作品", "关闭窗口", "最大化", "最小化", "首页", "作品", "书院", "创建章节后可阅读",
                           "创建章节后可发表", "我的", "扫码接力写作（同步到手机）", "设置"};
    chinese.sort();
    EXPECT_EQ(names(), chinese);
}

} // namespace

/*
 * Opens the reader preview from the book button in the top bar and checks where it appears, which
 * chapter it shows and who has the keyboard. Each test goes to a chapter through the router, waits
 * for the button to become usable and clicks it, since both the button and the reader page get
 * ready asynchronously. Focus is part of what is tested, so the tests that open the preview
 * activate the window first. One test holds a save open to see what happens to a press meanwhile,
 * and the last leaves out the reader module.
 */
#include "app/desktop/desktop_bookmark_bar.h"
#include "app/desktop/desktop_workspace_shell.h"
#include "app/platform/app_tasks.h"
#include "features/reader/presentation/reader_chrome.h"
#include "features/reader/presentation/reader_page.h"
#include "features/reader/reader_app_module.h"
#include "features/story/data/story_workspace_repository.h"

#include "desktop_workspace_test_support.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace inkvale::test {
namespace {

// Looks the page up again on each pass, because it is created some time after the click and
// finding it is not enough: it must also be visible and have its book loaded. Callers check for
// null before using it.
ReaderPage *openPreview(DesktopWorkspaceFixture &f) {
    ReaderPage *page = nullptr;
    waitUntil([&] {
        page = f.window.findChild<ReaderPage *>();
        return page && page->isVisible() && page->isLoaded();
    }, 10000);
    return page;
}

// With the reader, a chapter of a work tab opens in the phone-shaped preview at that
// chapter; its back button closes it.
TEST(DesktopReaderPreviewTest, TheTopBarBookOpensThisChapterInThePreview) {
    DesktopWorkspaceFixture f({std::make_shared<ReaderAppModule>()});
    const PlumetWork work = f.makeWork(QStringLiteral("Alpha"), {{"One", PlumetChapterKind::chapter}, {"Two", PlumetChapterKind::chapter}});
    // The second chapter, so a preview that simply began at the start of the book would fail the
    // check on the chapter id.
    const QString chapter = f.chapterId(work.id, 1);
    blockingWait(f.repository()->saveChapterMarkdownDocument(chapter, QStringLiteral("第二章的正文")));
    f.window.activateWindow();
    // Qt reports a focus widget only while one of the application's windows is active, so the
    // focus checks below depend on this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    const QString location = chapterLocation(work.id, chapter);
    f.runtime->router()->go(location);
    ASSERT_TRUE(f.waitForLocation(location));
    // The chapter's text has the keyboard before the preview opens.
    QPointer<QWidget> before;
    // Remembers the exact widget that has the keyboard, because the end of the test expects focus
    // to return to it and not merely to the window. The QPointer turns null if that widget is
    // deleted in the meantime.
    ASSERT_TRUE(waitUntil([&] {
        before = QApplication::focusWidget();
        return before && before->window() == &f.window && before->isVisible();
    }, 5000));
    QToolButton *read = f.shell()->bar()->actionButton(QStringLiteral("desktop-top-read"));
    ASSERT_TRUE(waitUntil([&] { return read->isVisible() && read->isEnabled(); }, 5000));
    EXPECT_EQ(read->accessibleName(), QStringLiteral("Reader preview"));
    QTest::mouseClick(read, Qt::LeftButton);
    ReaderPage *page = openPreview(f);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->book()->chapters.at(page->chapterIndex()).id, chapter);
    // The preview is to begin at the chapter it was opened for, so stored reading progress must
    // not move it elsewhere.
    EXPECT_FALSE(page->inputs().restoreProgress);
    // Beside its button and below the window's top bar.
    QWidget *panel = f.window.findChild<QWidget *>(QStringLiteral("desktop-reader-phone-preview"));
    ASSERT_TRUE(panel);
    // Moves the panel's rectangle into window coordinates, since the bar and the button are mapped
    // to the same system for the comparisons below.
    const QRect placed(panel->mapTo(&f.window, QPoint(0, 0)), panel->size());
    EXPECT_GE(placed.top(), f.shell()->bar()->mapTo(&f.window, QPoint(0, f.shell()->bar()->height())).y())
        << "the preview covers the top bar";
    // QRect::right() is the last column inside the rectangle, so a strict comparison lets the
    // panel touch the button without covering it. A panel at x 100 with width 200 has right() 299
    // and passes for a button at 300.
    EXPECT_LT(placed.right(), read->mapTo(&f.window, QPoint(0, 0)).x());
    // Closing may hide the page or delete it. The guard makes both cases testable without touching
    // a dead pointer.
    QPointer<ReaderPage> guarded(page);
    // The back button belongs to the chrome, so the chrome is made visible before the click. The
    // current inputs are copied and only visible is changed, which leaves the rest as the page had
    // set them.
    page->chrome()->setInputs([&] {
        ReaderChromeInputs inputs = page->chrome()->inputs();
        inputs.visible = true;
        return inputs;
    }());
    page->chrome()->button(QStringLiteral("reader-chrome-back"))->click();
    EXPECT_TRUE(waitUntil([&] { return !guarded || !guarded->isVisible(); }, 5000));
    EXPECT_TRUE(waitUntil([&] { return before && QApplication::focusWidget() == before; }, 5000))
        << "the keyboard is not back where it was";
}

// A press on the book while a save of the chapter is still running (a hand-off asked for one)
// waits for that save instead of being dropped; a second press opens no second preview.
TEST(DesktopReaderPreviewTest, APressDuringASaveStillOpensOnePreview) {
    DesktopWorkspaceFixture f({std::make_shared<ReaderAppModule>()});
    const PlumetWork work = f.makeWork(QStringLiteral("Alpha"), {{"One", PlumetChapterKind::chapter}});
    f.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    const QString location = chapterLocation(work.id, f.chapterId(work.id, 0));
    f.runtime->router()->go(location);
    ASSERT_TRUE(f.waitForLocation(location));
    QToolButton *read = f.shell()->bar()->actionButton(QStringLiteral("desktop-top-read"));
    ASSERT_TRUE(waitUntil([&] { return read->isVisible() && read->isEnabled(); }, 5000));
    // Stands in for the open editor with unsaved text and a save that does not end until release()
    // is called, so the test controls how long the save runs.
    ScriptedEditor editor(*f.registry(), work.id, OpenEditorSaveStatus::dirty, ScriptedEditor::Save::hangs);
    const std::shared_ptr<std::optional<bool>> running = startDetached(f.shell()->_flushCurrentWork());
    // The presses must fall inside the save, so the test first makes sure that the flush has
    // reached the editor.
    ASSERT_TRUE(waitUntil([&] { return editor.flushes == 1; }, 5000));
    // Both presses come while the save hangs: the first has to be remembered, the second must not
    // add another request.
    QTest::mouseClick(read, Qt::LeftButton);
    QTest::mouseClick(read, Qt::LeftButton);
    // Released within the fixture's save limit of 60 ms, before any rescue dialog.
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.window.findChild<ReaderPage *>()) << "the preview opened before the save ended";
    editor.release();
    ASSERT_TRUE(openPreview(f)) << "the press was lost";
    // The result stays empty until the detached flush ends, so value_or(false) demands both that
    // it has finished and that it succeeded.
    EXPECT_TRUE(running->value_or(false));
    // A second preview that must not come gives no signal to wait for, so the test allows it a
    // fixed time to turn up before counting.
    QTest::qWait(300);
    EXPECT_EQ(f.window.findChildren<ReaderPage *>().size(), 1);
}

// Paging back from the first page of a chapter opens the previous one at its end: the keys
// go on turning pages there and Escape still closes the preview.
TEST(DesktopReaderPreviewTest, AKeyThatTurnsIntoAnotherChapterKeepsTheKeyboard) {
    DesktopWorkspaceFixture f({std::make_shared<ReaderAppModule>()});
    const PlumetWork work = f.makeWork(QStringLiteral("Alpha"), {{"One", PlumetChapterKind::chapter},
                                                                 {"Two", PlumetChapterKind::chapter},
                                                                 {"Three", PlumetChapterKind::chapter}});
    QStringList paragraphs;
    // Thirty paragraphs are meant to spread each chapter over more than two pages; the waits below
    // insist on that before a key is sent.
    for (int i = 0; i < 30; ++i) paragraphs << QStringLiteral("The bells rang over the harbour while the carts waited, line %1.").arg(i);
    for (int i = 0; i < 3; ++i) {
        blockingWait(f.repository()->saveChapterMarkdownDocument(f.chapterId(work.id, i), paragraphs.join(QStringLiteral("\n\n"))));
    }
    f.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    // Index 2 is the last of three chapters, so paging back from its first page has a chapter to
    // go to.
    const QString location = chapterLocation(work.id, f.chapterId(work.id, 2));
    f.runtime->router()->go(location);
    ASSERT_TRUE(f.waitForLocation(location));
    QToolButton *read = f.shell()->bar()->actionButton(QStringLiteral("desktop-top-read"));
    ASSERT_TRUE(waitUntil([&] { return read->isVisible() && read->isEnabled(); }, 5000));
    QTest::mouseClick(read, Qt::LeftButton);
    ReaderPage *page = openPreview(f);
    ASSERT_TRUE(page);
    // Evaluated anew on each call and satisfied by any widget inside the page, because turning
    // into another chapter may move the focus within the reader.
    const auto keyboardInReader = [&] { return page->isAncestorOf(QApplication::focusWidget()); };
    ASSERT_TRUE(waitUntil([&] { return page->pageCount() > 2 && keyboardInReader(); }, 10000));
    // Sends the key to whatever has the focus at that moment, as a real keyboard would. Aiming at
    // the page itself would hide a lost focus.
    const auto key = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
    key(Qt::Key_PageUp);
    // Waits for the new chapter's layout too: the last page is known only once its pages have been
    // counted. More than two pages also ensures that one step back stays inside this chapter.
    ASSERT_TRUE(waitUntil([&] { return page->chapterIndex() == 1 && page->pageCount() > 2 && page->pageIndex() == page->pageCount() - 1; }, 10000))
        << "chapter " << page->chapterIndex() << " page " << page->pageIndex() << " of " << page->pageCount();
    ASSERT_TRUE(waitUntil(keyboardInReader, 3000)) << "the keyboard left the reader for "
                                                   << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    // Read after the layout has settled. With five pages last is 4, Page Up must lead to 3 and
    // Page Down back to 4.
    const int last = page->pageIndex();
    key(Qt::Key_PageUp);
    EXPECT_TRUE(waitUntil([&] { return page->pageIndex() == last - 1; }, 5000)) << "Page Up does not turn the page";
    key(Qt::Key_PageDown);
    EXPECT_TRUE(waitUntil([&] { return page->pageIndex() == last; }, 5000)) << "Page Down does not turn the page";
    QPointer<ReaderPage> guarded(page);
    key(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !guarded || !guarded->isVisible(); }, 5000)) << "Escape does not close the preview";
}

TEST(DesktopReaderPreviewTest, WithoutTheReaderTheBookStaysOff) {
    // Built without the reader module, which is the only difference in setup that matters here.
    DesktopWorkspaceFixture f;
    const PlumetWork work = f.makeWork(QStringLiteral("Alpha"), {{"One", PlumetChapterKind::chapter}});
    const QString location = chapterLocation(work.id, f.chapterId(work.id, 0));
    f.runtime->router()->go(location);
    ASSERT_TRUE(f.waitForLocation(location));
    QToolButton *read = f.shell()->bar()->actionButton(QStringLiteral("desktop-top-read"));
    // Nothing announces that a button stays off, so a fixed wait gives a late change the time to
    // show itself.
    QTest::qWait(200);
    // Either hidden or disabled is accepted; only a button that could be clicked fails.
    EXPECT_FALSE(read->isVisible() && read->isEnabled());
}

} // namespace
} // namespace inkvale::test

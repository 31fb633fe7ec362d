/*
 * Opens works in the running desktop workspace and checks what their tab then holds: the work
 * page, its menu, its chapter list and the frame around them. The tests create a work through the
 * fixture, open it through the shell, wait for the expected location and then look up the page in
 * that work's page stack. Loading goes on in the event loop, so page state is polled before it is
 * read. The deletion and cover tests also drive a dialog or panel whose task stays pending until
 * the test answers or closes it.
 */
#include "app/desktop/desktop_work_page_stack.h"
#include "app/desktop/desktop_work_workspace_frame.h"
#include "features/cover/presentation/cover_ai_options_sheet.h"
#include "app/desktop/desktop_workspace_shell.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_tasks.h"
#include "desktop_workspace_test_support.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/library/presentation/library_archive_page.h"
#include "features/library/application/chapter_editor_content.h"
#include "features/library/presentation/library_chapter_editor_page.h"
#include "features/library/presentation/library_page_frame.h"
#include "features/library/presentation/library_work_chapter_list.h"
#include "features/library/presentation/library_work_page.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Shares one running workspace per test, a way to open a work up to its loaded page, and a hit
// test for widgets that might be covered.
class DesktopWorkPageTabTest : public ::testing::Test {
protected:
    // Opens the work as the bookshelf opens it and waits for its loaded page in its tab.
    LibraryWorkPage *openLoaded(const PlumetWork &work) {
        blockingWait(f.shell()->_openWork(work));
        // The stack is looked up only after the location has arrived. A work whose location does
        // not arrive gives null, which callers turn into a failed assertion.
        if (!f.waitForLocation(workLocation(work.id))) return nullptr;
        DesktopWorkPageStack *stack = f.shell()->workStack(work.id);
        LibraryWorkPage *page = nullptr;
        waitUntil([&] {
            QWidget *current = stack ? stack->currentWidget() : nullptr;
            page = current ? qobject_cast<LibraryWorkPage *>(current) : nullptr;
            // The stack's current widget may be the work page itself or a wrapper around it, so
            // the cast is tried first and the descendants after it.
            if (current && !page) page = current->findChild<LibraryWorkPage *>();
            // The chapter list is an optional: it has a value once it has been read, also when the
            // work has no chapters. Testing for a value instead of for entries lets an empty work
            // count as loaded.
            return page && page->loadState() == LibraryWorkPage::LoadState::loaded && page->chapterList() &&
                   page->chapterList()->chapters().has_value();
        }, 5000);
        return page;
    }
    // True when a click at the widget's centre reaches the widget itself.
    bool reachable(QWidget *widget) {
        // childAt works in the window's coordinates and returns the innermost visible child at the
        // point. An overlay on top would be found in place of the widget. A hit on one of the
        // widget's own children still counts, since it lies inside the widget.
        const QPoint centre = widget->mapTo(&f.window, widget->rect().center());
        QWidget *hit = f.window.childAt(centre);
        return hit && (hit == widget || widget->isAncestorOf(hit));
    }

    DesktopWorkspaceFixture f;
};

TEST_F(DesktopWorkPageTabTest, AWorkWithoutChaptersOpensOnItsPageInItsTab) {
    DesktopWorkspaceShell *shell = f.shell();
    ASSERT_TRUE(shell);
    const PlumetWork work = f.makeWork(QStringLiteral("Blank Pages"));
    // As the bookshelf's card opens it.
    blockingWait(shell->_openWork(work));
    ASSERT_TRUE(f.waitForLocation(workLocation(work.id))) << f.location().toStdString();
    EXPECT_EQ(f.tabIds(), QStringList{work.id});
    DesktopWorkPageStack *stack = shell->workStack(work.id);
    ASSERT_TRUE(stack);
    // The tab's page is the work page of that work, loaded, with its empty chapter list.
    LibraryWorkPage *page = nullptr;
    // The same look-up as in openLoaded, but a timeout fails the test here, before the page
    // pointer is used below.
    ASSERT_TRUE(waitUntil([&] {
        QWidget *current = stack->currentWidget();
        page = current ? qobject_cast<LibraryWorkPage *>(current) : nullptr;
        if (current && !page) page = current->findChild<LibraryWorkPage *>();
        return page && page->loadState() == LibraryWorkPage::LoadState::loaded && page->chapterList() &&
               page->chapterList()->chapters().has_value();
    }, 5000));
    EXPECT_EQ(page->workId(), work.id);
    EXPECT_EQ(page->work()->title, QStringLiteral("Blank Pages"));
    // isVisibleTo asks whether the page would be seen if the window were shown, so the answer does
    // not depend on the window itself being on screen.
    EXPECT_TRUE(page->isVisibleTo(&f.window));
    EXPECT_TRUE(page->findChild<QPushButton *>(QStringLiteral("work-empty-add-chapter")));
    EXPECT_EQ(shell->shownContent()->objectName(), QStringLiteral("desktop-work-scope-") + work.id);
}

// At its bare location an empty work shows its own page with the ways to a first chapter;
// the frame's landing stays out of the way, also once the frame has looked for a chapter.
TEST_F(DesktopWorkPageTabTest, NothingLiesOverAnEmptyWorksPage) {
    const PlumetWork work = f.makeWork(QStringLiteral("Blank Pages"));
    LibraryWorkPage *page = openLoaded(work);
    ASSERT_TRUE(page);
    DesktopWorkWorkspaceFrame *frame = f.shell()->workFrame(work.id);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->autoOpenLastChapter());
    EXPECT_TRUE(frame->showsPage());
    // Runs the event loop for a moment, so the landing is judged after the frame's delayed work
    // and not only in its first state.
    QTest::qWait(50);
    auto *landing = frame->findChild<QWidget *>(QStringLiteral("desktop-work-empty-landing"));
    // The landing exists even while it is hidden. Finding it first keeps the next check from
    // passing merely because the name matched nothing.
    ASSERT_TRUE(landing);
    EXPECT_FALSE(landing->isVisible());
    for (const QString &name : {QStringLiteral("work-empty-add-chapter"), QStringLiteral("work-empty-import")}) {
        SCOPED_TRACE(name.toStdString());
        auto *button = page->findChild<QPushButton *>(name);
        ASSERT_TRUE(button);
        EXPECT_TRUE(button->isVisible());
        // isVisible stays true for a widget that lies under another one, so the hit test is what
        // shows that nothing covers the button.
        EXPECT_TRUE(reachable(button));
    }
}

// The work menu, shown once the page has loaded, is on screen at its full size and takes a click.
TEST_F(DesktopWorkPageTabTest, TheWorkMenuIsPlacedWhenItAppears) {
    const PlumetWork work = f.makeWork(QStringLiteral("Blank Pages"));
    LibraryWorkPage *page = openLoaded(work);
    ASSERT_TRUE(page);
    auto *menu = page->findChild<QToolButton *>(QStringLiteral("library-work-menu-button"));
    ASSERT_TRUE(menu);
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    // A button that has just become visible may still wait for its layout. The posted events have
    // to run before its region is measured.
    QCoreApplication::processEvents();
    // visibleRegion is clipped by the parents, so a menu button that is partly cut off would give
    // less than 40 by 40 here even if its own size were right.
    EXPECT_EQ(menu->visibleRegion().boundingRect().size(), QSize(40, 40));
    EXPECT_TRUE(reachable(menu));
}

// The library's navigation belongs to the library's own pages; inside a work's tab the page
// sits right beside the chapter column.
TEST_F(DesktopWorkPageTabTest, AWorkTabShowsNoLibraryNavigation) {
    const PlumetWork work = f.makeWork(QStringLiteral("Blank Pages"));
    LibraryWorkPage *page = openLoaded(work);
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->frame());
    EXPECT_FALSE(page->frame()->showsRail());
    EXPECT_FALSE(page->frame()->rail()->isVisible());
    const QWidget *column = f.shell()->workFrame(work.id)->chapterColumn();
    // The point at x = width is the column's right edge. Both edges are mapped into the window's
    // coordinates, because the column and the page body have different parents and their own x
    // values cannot be compared.
    const int columnRight = column->mapTo(&f.window, QPoint(column->width(), 0)).x();
    const QWidget *body = page->frame()->body();
    const int bodyLeft = body->mapTo(&f.window, QPoint(0, 0)).x();
    // A hidden rail could still leave its space empty. A gap smaller than the rail's width shows
    // that no room is kept for it.
    EXPECT_LT(bodyLeft - columnRight, LibraryPageFrame::railWidth);

    // The same window still shows it on the library's own pages.
    f.runtime->router()->go(QStringLiteral("/library/archive"));
    ASSERT_TRUE(f.waitForLocation(QStringLiteral("/library/archive")));
    LibraryPageFrame *archive = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        const auto *archivePage = f.window.findChild<LibraryArchivePage *>();
        // The archive's frame is accepted only once its page is visible, so a page that has been
        // built but not yet shown keeps the poll going.
        archive = archivePage && archivePage->isVisible() ? archivePage->findChild<LibraryPageFrame *>() : nullptr;
        return archive != nullptr;
    }, 5000));
    EXPECT_TRUE(archive->showsRail());
}

// Deleting a chapter on the work page leaves the work's tab, the other tab and the editor of
// another chapter (with its unsaved words) alone.
TEST_F(DesktopWorkPageTabTest, DeletingAChapterClosesOnlyThatChaptersEditor) {
    DesktopWorkspaceShell *shell = f.shell();
    const PlumetWork other = f.makeWork(QStringLiteral("Bravo"), {{QStringLiteral("B1"), PlumetChapterKind::chapter}});
    const PlumetWork work = f.makeWork(QStringLiteral("Alpha"), {{QStringLiteral("One"), PlumetChapterKind::chapter},
                                                                 {QStringLiteral("Two"), PlumetChapterKind::chapter}});
    // The opening order fixes the tab order checked at the end: the other work first, then the
    // work whose chapter is deleted.
    blockingWait(shell->_openWork(other));
    blockingWait(shell->_openWork(work));
    const QString one = f.chapterId(work.id, 0);
    const QString two = f.chapterId(work.id, 1);
    // The work was opened at its bare location, yet the shell ends up at its last regular chapter.
    // With chapters at index 0 and 1 that is "Two", so its editor exists without a click.
    ASSERT_TRUE(f.waitForLocation(chapterLocation(work.id, two))) << f.location().toStdString();
    // Searches all pages of the stack, not only the current one, because the editor has to be
    // found while the work page lies on top. Gives null when no editor holds that chapter.
    const auto editorOf = [&](const QString &chapterId) -> LibraryChapterEditorPage * {
        for (QWidget *page : shell->workStack(work.id)->pages()) {
            auto *editor = qobject_cast<LibraryChapterEditorPage *>(page);
            if (!editor && page) editor = page->findChild<LibraryChapterEditorPage *>();
            if (editor && editor->arguments().chapterId == chapterId) return editor;
        }
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] {
        LibraryChapterEditorPage *editor = editorOf(two);
        return editor && editor->bodyState() == LibraryChapterEditorPage::BodyState::editor;
    }, 5000));
    // A QPointer turns null when its widget is destroyed. That makes the later check a real test
    // of whether this very editor survived.
    QPointer<LibraryChapterEditorPage> editor = editorOf(two);
    blockingWait(shell->_navigateAway(workLocation(work.id)));
    ASSERT_TRUE(f.waitForLocation(workLocation(work.id)));
    LibraryWorkPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QWidget *current = shell->workStack(work.id)->currentWidget();
        page = current ? qobject_cast<LibraryWorkPage *>(current) : nullptr;
        if (current && !page) page = current->findChild<LibraryWorkPage *>();
        return page && page->chapterList() && page->chapterList()->chapters() &&
               page->chapterList()->chapters()->size() == 2;
    }, 5000));
    QPointer<QPushButton> lastConfirm;
    // The deletion waits for its confirmation dialog, so it is started detached: waiting for it
    // here would block before the button could be clicked. The result is false when no dialog
    // appears or the deletion does not finish within five seconds.
    const auto removeChapter = [&](int index) {
        const PlumetChapter chapter = page->chapterList()->chapters()->at(index);
        auto deleting = startDetached(page->chapterList()->deleteChapter(chapter));
        QPushButton *confirm = nullptr;
        if (!waitUntil([&] {
                confirm = nullptr;
                for (QPushButton *button : f.window.findChildren<QPushButton *>(QStringLiteral("library-confirm-delete"))) {
                    // Skips the button of the previous deletion, which may still be visible while
                    // its dialog closes. With several matches the last one found is taken.
                    if (button->isVisible() && button != lastConfirm) confirm = button;
                }
                return confirm != nullptr;
            }, 5000)) {
            return false;
        }
        lastConfirm = confirm;
        confirm->click();
        return waitUntil([&] { return *deleting; }, 5000);
    };
    // The editor of "Two" has words not yet written when "One" goes.
    EditorState *state = editor->content()->editorState();
    EditorTransaction typing;
    // The text goes in at the start of the first node through the editor state. No keyboard focus
    // is needed, which matters because the work page is in front.
    typing.insertText(NodePath{0}, 0, QStringLiteral("Unsaved words."));
    ASSERT_TRUE(state->apply(std::move(typing)));
    ASSERT_TRUE(removeChapter(0));
    EXPECT_FALSE(blockingWait(f.repository()->getChapter(one)).has_value());
    EXPECT_EQ(f.tabIds(), (QStringList{other.id, work.id}));
    EXPECT_EQ(f.location(), workLocation(work.id));
    EXPECT_EQ(f.message(), QString::fromUtf8("Deleted \u201cOne\u201d"));
    EXPECT_TRUE(editor);
    // Comparing the pointers shows that the editor was kept, not closed and built again for the
    // same chapter, which would have lost the unsaved words.
    EXPECT_EQ(editorOf(two), editor.data());
}

// The frame's cover menu runs the cover designer's coordinator: it checks the AI service and the
// story, then hosts the options beside the rail.
TEST_F(DesktopWorkPageTabTest, TheFramesCoverSourcesReachTheCoverCoordinator) {
    PlumetWorkDraft draft;
    draft.title = QStringLiteral("Night Harbour");
    // Sixty characters are enough for the story check: the second request below gets past it with
    // this summary.
    draft.summary = QString(60, QChar(u'x'));
    const PlumetWork work = blockingWait(f.repository()->createWork(draft));
    ASSERT_TRUE(openLoaded(work));
    DesktopWorkWorkspaceFrame *frame = f.shell()->workFrame(work.id);
    ASSERT_TRUE(frame);
    // Without a configured service the request ends with a message and opens no panel, so it can
    // be waited for directly.
    blockingWait(frame->_openCoverSource(QStringLiteral("ai")));
    EXPECT_EQ(f.message(), appText(QStringLiteral("aiErrorBackendNotConfigured")));
    EXPECT_FALSE(frame->coverPanel());

    AiPromptConfigStore::installBackendUrlResolver([] { return QStringLiteral("http://127.0.0.1:9"); });
    // The flag is shared with the detached task, so it stays valid even if that task ends after a
    // failed assertion has left the test.
    auto done = std::make_shared<bool>(false);
    // This task lasts until the panel is closed and cannot be waited for here. Frame and flag are
    // passed as parameters because a coroutine keeps its parameters, while captures would vanish
    // with the temporary lambda at its first suspension.
    detachTask([](QPointer<DesktopWorkWorkspaceFrame> frame, std::shared_ptr<bool> done) -> QCoro::Task<> {
        co_await frame->_openCoverSource(QStringLiteral("ai"));
        *done = true;
    }(frame, done));
    EXPECT_TRUE(waitUntil([&] { return frame->coverPanel() != nullptr; }));
    // The resolver is static state shared with other tests. It is cleared before the next
    // assertion that could leave the test, which is also why the check above is an EXPECT.
    AiPromptConfigStore::installBackendUrlResolver({});
    ASSERT_TRUE(frame->coverPanel());
    EXPECT_EQ(frame->coverPanel()->objectName(), QStringLiteral("desktop-cover-ai-dialog"));
    EXPECT_TRUE(frame->coverPanel()->findChild<CoverAiOptionsSheet *>());
    // Closing the panel lets the pending request finish. The flag then shows that the coroutine
    // did not stay suspended.
    frame->_closeCoverPanel(false);
    EXPECT_TRUE(waitUntil([&] { return *done; }));
}

} // namespace

/*
 * Runs the real chapter editor page inside a writing mode scope, with a recording controller in
 * the workspace's place, and checks the traffic both ways. Focus, selection and typing in the
 * editor arrive at the controller as event strings, while the controller's focus flag reaches the
 * block renderer. The page also registers its chapter tools with the controller and withdraws them
 * when destroyed. Loading is asynchronous, so both tests wait for the editor state and the shell
 * before touching either.
 */
#include "app/desktop/desktop_writing_mode_scope.h"
#include "app/platform/app_tasks.h"
#include "chapter_content_fixture.h"
#include "shared/domain/open_editor_registry.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/editor/presentation/novel_block_renderer.h"
#include "features/editor/presentation/slatework_editor_shell.h"
#include "features/library/presentation/chapter_editor_body.h"
#include "features/library/presentation/library_chapter_editor_page.h"
#include "recording_desktop_writing.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

// Inside the workspace the chapter page hands its editor the writing modes: focus, selection
// shape and typing reach them, their focus flag dims the other blocks, and the novel blocks
// read as prose.
TEST(ChapterPageWritingModes, ThePageFollowsTheWorkspaceModes) {
    ChapterContentFixture f;
    const QString id = f.addChapter(QStringLiteral("T"), QStringLiteral("# 第一章\n\n@张三（低声）：“你来了。”\n\nFog."));
    // Declared before the scope, so it outlives the scope that is given a pointer to it. The focus
    // flag is set before the page exists, which tests that the page picks up the current state and
    // not just later changes.
    RecordingWritingModeController modes;
    modes.setFocusMode(true);
    LibraryChapterRouteArguments arguments;
    arguments.repository = f.workspace;
    arguments.workId = f.work.id;
    arguments.chapterId = id;
    arguments.openEditorRegistry = std::make_shared<OpenEditorRegistry>();
    arguments.isDesktop = true;
    auto *page = new LibraryChapterEditorPage(arguments, f.repository, f.clock);
    DesktopWritingModeScope scope(&modes, page);
    scope.resize(900, 640);
    scope.show();
    ASSERT_TRUE(ChapterContentFixture::settle([&] {
        return page->bodyState() == LibraryChapterEditorPage::BodyState::editor && page->editorShell();
    }));
    ChapterEditorBody *body = page->editorBody();
    EXPECT_EQ(body->parameters().writingModeController, &modes);
    EXPECT_TRUE(body->novelRenderer()->focusDimming());
    BlockEditorView *view = page->editorShell()->editorView();
    EditorState *state = page->content()->editorState();
    ASSERT_EQ(state->document().root().children.at(1).type, QStringLiteral("dialogue_paragraph"));
    EXPECT_FALSE(view->document()->findBlock(view->projector().entryStart(1)).layout()->formats().isEmpty());

    // A widget has keyboard focus only while its window is active, so the scope's window is
    // activated before the view asks for focus.
    QApplication::setActiveWindow(&scope);
    view->setFocus();
    ASSERT_TRUE(ChapterContentFixture::settle([&] { return modes.events.contains(QStringLiteral("focus:1")); }));
    // The event's digit is 1 for a caret and 0 for a range. Offset 3 in "Fog." is just before the
    // full stop; the range 0 to 2 used later covers "Fo".
    state->updateSelection(TextSelection::caret({2}, 3));
    EXPECT_TRUE(modes.events.contains(QStringLiteral("selection:1")));
    ASSERT_TRUE(ChapterContentFixture::settle([&] { return page->editorShell()->interceptedKeyboardService(); }));
    // Starts the count afresh, so the two typed events below can only come from the two keys.
    modes.events.clear();
    QTest::keyClicks(view, QStringLiteral("ab"));
    EXPECT_EQ(modes.events.count(QStringLiteral("typed:1")), 2);
    state->updateSelection(TextSelection::inBlock({2}, 0, 2));
    EXPECT_TRUE(modes.events.contains(QStringLiteral("selection:0")));
    EXPECT_TRUE(page->content()->editorHasFocus());

    // Switching focus mode off stops the dimming.
    modes.setFocusMode(false);
    EXPECT_FALSE(body->novelRenderer()->focusDimming());
    // The typed letters may still be waiting to be saved, so the save is finished while the page
    // and the fixture are alive.
    blockingWait(page->content()->flushPendingSave());
    scope.hide();
}

// The rail reaches the shown chapter's more actions through the tools the page registers, and
// a page that goes away takes its tools with it.
TEST(ChapterPageWritingModes, TheShownPageHandsTheRailItsMoreActions) {
    ChapterContentFixture f;
    const QString id = f.addChapter(QStringLiteral("T"), QStringLiteral("Fog."));
    RecordingWritingModeController modes;
    LibraryChapterRouteArguments arguments;
    arguments.repository = f.workspace;
    arguments.workId = f.work.id;
    arguments.chapterId = id;
    arguments.openEditorRegistry = std::make_shared<OpenEditorRegistry>();
    arguments.isDesktop = true;
    auto *page = new LibraryChapterEditorPage(arguments, f.repository, f.clock);
    DesktopWritingModeScope scope(&modes, page);
    scope.resize(900, 640);
    scope.show();
    ASSERT_TRUE(ChapterContentFixture::settle([&] {
        return page->bodyState() == LibraryChapterEditorPage::BodyState::editor && page->editorShell();
    }));
    ASSERT_EQ(modes.toolsOwner, page);
    ASSERT_TRUE(modes.chapterTools.onMoreActions);
    modes.chapterTools.onMoreActions(QRect(700, 40, 1, 1));
    QMenu *menu = nullptr;
    ASSERT_TRUE(ChapterContentFixture::settle([&] {
        menu = page->findChild<QMenu *>(QStringLiteral("chapter-editor-more-menu"));
        return menu && menu->isVisible();
    }));
    menu->close();
    blockingWait(page->content()->flushPendingSave());
    // Deleted while the scope and the controller are still alive, so the withdrawal of the tools
    // can be seen in the controller.
    delete page;
    EXPECT_EQ(modes.toolsOwner, nullptr);
    EXPECT_FALSE(modes.chapterTools.onMoreActions);
}

/*
 * Drives the workspace window with mouse clicks and key presses and checks where the keyboard is
 * after panels, sheets, dialogs and tab changes. The fixture brings a chapter on screen and its
 * text into focus; the tests then open and close something, let pending events run and type. Keys
 * go to QApplication::focusWidget() instead of a named widget, so focus left in the wrong place
 * shows up as text missing from the chapter. This depends on the window being active, because Qt
 * has no focus widget otherwise. The last test builds its own workspace, since it needs an empty
 * chapter that was never clicked.
 */
#include "app/desktop/desktop_bookmark_bar.h"
#include "app/desktop/desktop_chapter_tree.h"
#include "app/desktop/desktop_overlay_panels.h"
#include "app/desktop/desktop_work_right_rail.h"
#include "app/desktop/desktop_work_workspace_frame.h"
#include "app/desktop/desktop_workspace_shell.h"
#include "app/desktop/desktop_writing_mode_controller.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/editor/presentation/slatework_editor_shell.h"
#include "features/library/presentation/library_chapter_editor_page.h"
#include "features/story/data/story_repository.h"
#include "features/story/domain/foreshadowing.h"
#include "desktop_workspace_test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextFrame>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// The chapter page's text in the workspace window, written into as the author does: keys go
// to whatever holds the keyboard.
class DesktopFocusReturnTest : public ::testing::Test {
public:
    // The window is activated before anything asks for focus, and the route is awaited before the
    // page is looked for. The click goes to the viewport, which is the widget that receives the
    // mouse in a scrolling view. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        work = f.makeWork(QStringLiteral("Alpha"), {{"One", PlumetChapterKind::chapter}});
        f.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
        f.runtime->router()->go(chapterLocation(work.id, f.chapterId(work.id, 0)));
        ASSERT_TRUE(f.waitForLocation(chapterLocation(work.id, f.chapterId(work.id, 0))));
        ASSERT_TRUE(waitUntil([&] { return editor() && editor()->isVisible(); }, 5000));
        QTest::mouseClick(editor()->viewport(), Qt::LeftButton, {}, QPoint(40, 20));
        ASSERT_TRUE(waitUntil([&] { return editor()->hasFocus(); }));
    }

    // Looks the view up anew on each call, because going to another route can replace the page.
    // Hidden pages are passed over, and the result is null while no visible page has its editor
    // shell, so polling callers test for null first.
    BlockEditorView *editor() const {
        for (auto *page : f.window.findChildren<LibraryChapterEditorPage *>()) {
            SlateworkEditorShell *shell = page->isVisible() ? page->editorShell() : nullptr;
            if (shell) return shell->editorView();
        }
        return nullptr;
    }
    DesktopWorkWorkspaceFrame *frame() const { return f.shell()->workFrame(work.id); }
    // Keys to the focused widget, as a keyboard sends them; none is lost for want of a target.
    void type(const QString &text) {
        // The target is asked for again at each character, since a key may move the focus. The
        // text must stay within Latin-1: toLatin1() gives 0 for other characters.
        for (const QChar c : text) {
            QWidget *target = QApplication::focusWidget();
            ASSERT_TRUE(target) << "no widget has the keyboard";
            QTest::keyClick(target, c.toLatin1());
        }
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // A failed ASSERT in this helper or in type() leaves the helper alone; the calling test
        // carries on with the failure recorded.
        QWidget *target = QApplication::focusWidget();
        ASSERT_TRUE(target) << "no widget has the keyboard";
        QTest::keyClick(target, key, modifiers);
    }
    // Lets closing widgets really go away. Deferred deletions are sent explicitly, because
    // processEvents() called outside a running event loop does not deliver them. Several rounds
    // are needed since a deletion or focus change can post further events.
    static void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // Public, like the helpers, because the lambdas in the tests reach them through a
    // DesktopFocusReturnTest reference, which would not give a derived test class access to
    // protected members.
    DesktopWorkspaceFixture f;
    PlumetWork work;
};

// Whatever the author opened over the text and closed again, the next keys land in the text.
TEST_F(DesktopFocusReturnTest, TheKeyboardGoesBackToTheTextAfterEachOverlayCloses) {
    // Each row opens something and closes it again by itself; the loop below does the checking. An
    // ASSERT that fails inside a row's lambda ends that lambda only, and the loop still goes on to
    // its focus check.
    struct Row {
        const char *name;
        std::function<void(DesktopFocusReturnTest &)> openAndClose;
    };
    // Waits for the panel to be active and for its content to exist, then settles, so the focus
    // has moved before a following Escape is sent to whatever holds it.
    const auto openPanel = [](DesktopFocusReturnTest &t, DesktopWorkPanel which) {
        QTest::mouseClick(t.frame()->rail()->buttonFor(which), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return t.frame()->activePanel() == which && t.frame()->panelContent(); }));
        settle();
    };
    // Serves both chords: with Shift for the palette, without it for the quick switch. The cast
    // shows that the search field took the keyboard by itself, and Escape is then sent from there.
    const auto openPalette = [](DesktopFocusReturnTest &t, Qt::KeyboardModifiers modifiers) {
        t.press(Qt::Key_P, modifiers);
        ASSERT_TRUE(waitUntil([&] { return AppSheetFrame::topmostIn(&t.f.window) != nullptr; }));
        settle();
        auto *search = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_TRUE(search) << "the palette's search field has no focus";
        t.press(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return AppSheetFrame::topmostIn(&t.f.window) == nullptr; }));
    };
    const QList<Row> rows{
        {"rail panel, Escape",
         [&](DesktopFocusReturnTest &t) {
             openPanel(t, DesktopWorkPanel::foreshadowing);
             t.press(Qt::Key_Escape);
         }},
        {"rail panel, close button",
         [&](DesktopFocusReturnTest &t) {
             openPanel(t, DesktopWorkPanel::bookAnalysis);
             // The content may be null if opening failed. The guarded lookup turns that into a
             // failed ASSERT instead of a crash.
             QWidget *panel = t.frame()->panelContent();
             auto *close = panel ? panel->findChild<QPushButton *>(QStringLiteral("desktop-work-panel-close")) : nullptr;
             ASSERT_TRUE(close);
             QTest::mouseClick(close, Qt::LeftButton);
         }},
        {"editor settings, immersion",
         [&](DesktopFocusReturnTest &t) {
             openPanel(t, DesktopWorkPanel::editorSettings);
             QWidget *panel = t.frame()->panelContent();
             auto *immerse = panel ? panel->findChild<QPushButton *>(QStringLiteral("desktop-enter-immersive")) : nullptr;
             ASSERT_TRUE(immerse);
             // Here the panel is left by entering immersion, not by a close button; the loop takes
             // the window out of immersion after its checks.
             QTest::mouseClick(immerse, Qt::LeftButton);
         }},
        {"command palette, Escape", [&](DesktopFocusReturnTest &t) { openPalette(t, Qt::ControlModifier | Qt::ShiftModifier); }},
        {"quick switch, Escape", [&](DesktopFocusReturnTest &t) { openPalette(t, Qt::ControlModifier); }},
        {"home and back to the work's tab",
         [&](DesktopFocusReturnTest &t) {
             // Kept so that the work's tab has to lead back to the same chapter, not merely to the
             // same work.
             const QString here = t.f.location();
             QTest::mouseClick(t.f.shell()->bar()->homeTab(), Qt::LeftButton);
             ASSERT_TRUE(t.f.waitForLocation(QStringLiteral("/home")));
             settle();
             QTest::mouseClick(t.f.shell()->bar()->workTab(t.work.id), Qt::LeftButton);
             ASSERT_TRUE(t.f.waitForLocation(here));
         }},
    };
    // Grows with each row, "ab c" after the first and "ab cab c" after the second, because all
    // rows write into one chapter. Comparing the whole text also catches a stray key that an
    // overlay let through.
    QString expected;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        row.openAndClose(*this);
        settle();
        // Focus may come back some events after the overlay has closed, so it gets up to two
        // seconds. On failure the message names the class of the widget that has it.
        ASSERT_TRUE(waitUntil([&] { return editor() && editor()->hasFocus(); }, 2000))
            << "the keyboard is on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        type(QStringLiteral("ab c"));
        expected += QStringLiteral("ab c");
        EXPECT_EQ(editor()->toPlainText(), expected);
        // Saved before the next overlay, whose flush would otherwise wait on this save.
        ASSERT_TRUE(waitUntil([&] { return f.registry()->saveStatus(work.id) == OpenEditorSaveStatus::clean; }, 5000));
        // Runs after every row, although one row alone enters immersion, so the next row starts
        // from the ordinary window.
        f.shell()->writingModes()->exitImmersive();
        settle();
    }
}

// The sheets the foreshadowing board opens over the chapter: closed by Escape or their cancel,
// the keyboard is back on the card's button; answered, the board builds its cards again and the
// button is gone, so the keyboard goes to the chapter's text and what is typed next lands there.
TEST_F(DesktopFocusReturnTest, BoardSheetsGiveTheKeyboardBackEvenWhenTheirButtonIsRebuilt) {
    // The entry is stored before the board is opened, so its card is there to be found. Its id
    // ends the object names of the card's buttons.
    const std::shared_ptr<StoryRepository> story = f.repository()->sharedStoryRepository();
    ForeshadowingDraft draft;
    draft.workId = work.id;
    draft.description = QStringLiteral("The red door");
    draft.plant.chapterId = f.chapterId(work.id, 0);
    draft.plant.excerpt = QStringLiteral("A red door");
    const QString entryId = blockingWait(story->createForeshadowingBlock(draft)).id;

    // The return value of close decides which half of the loop applies: false expects the same
    // button to have the focus, true expects it to be gone.
    struct Row {
        const char *name;
        const char *opener;    // the card's button, with the entry's id after it
        const char *sheet;     // the sheet's surface
        // Closes the sheet; true when it was answered and the board builds its cards again.
        std::function<bool(DesktopFocusReturnTest &, AppSheetFrame *)> close;
    };
    const auto escape = [](DesktopFocusReturnTest &t, AppSheetFrame *) {
        t.press(Qt::Key_Escape);
        return false;
    };
    const auto cancel = [](DesktopFocusReturnTest &, AppSheetFrame *sheet) {
        // The lambda returns a bool, and ASSERT needs a void function. Hence the EXPECT followed
        // by a check before the click.
        auto *button = sheet->findChild<QPushButton *>(QStringLiteral("foreshadowing-dialog-cancel"));
        EXPECT_TRUE(button);
        if (button) QTest::mouseClick(button, Qt::LeftButton);
        return false;
    };
    // The confirmed row has to stay last. It changes the entry's status, and the rebuilt card no
    // longer has the button that the rows before it press.
    const QList<Row> rows{
        {"payoff sheet, Escape", "foreshadowing-paid-off-", "foreshadowing-payoff-sheet", escape},
        {"reason sheet, Escape", "foreshadowing-abandon-", "foreshadowing-reason-sheet", escape},
        {"reason sheet, cancel", "foreshadowing-abandon-", "foreshadowing-reason-sheet", cancel},
        {"reason sheet, confirmed", "foreshadowing-abandon-", "foreshadowing-reason-sheet",
         [](DesktopFocusReturnTest &t, AppSheetFrame *sheet) {
             // The reason is typed without a click into the field, so the sheet must have given it
             // the keyboard when it opened.
             auto *reason = qobject_cast<QPlainTextEdit *>(QApplication::focusWidget());
             EXPECT_TRUE(reason && sheet->isAncestorOf(reason)) << "the reason field has no focus";
             t.type(QStringLiteral("cut"));
             auto *confirm = sheet->findChild<QPushButton *>(QStringLiteral("foreshadowing-dialog-confirm"));
             EXPECT_TRUE(confirm);
             if (confirm) QTest::mouseClick(confirm, Qt::LeftButton);
             return true;
         }},
    };
    QTest::mouseClick(frame()->rail()->buttonFor(DesktopWorkPanel::foreshadowing), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return frame()->activePanel() == DesktopWorkPanel::foreshadowing && frame()->panelContent(); }));
    // Taken from the editor as it stands, so the later comparison counts just what this test
    // types.
    QString expected = editor()->toPlainText();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString openerName = QString::fromLatin1(row.opener) + entryId;
        QPushButton *opener = nullptr;
        // The button is searched for at each poll, since the board may still be building its
        // cards. It must be visible too, as it is clicked right after.
        ASSERT_TRUE(waitUntil([&] {
            opener = frame()->panelContent()->findChild<QPushButton *>(openerName);
            return opener && opener->isVisible();
        }, 5000));
        QTest::mouseClick(opener, Qt::LeftButton);
        AppSheetFrame *sheet = nullptr;
        // A sheet on top is not enough: it must contain the surface named in the row, or the wrong
        // dialog could be closed.
        ASSERT_TRUE(waitUntil([&] {
            sheet = AppSheetFrame::topmostIn(&f.window);
            return sheet && sheet->findChild<QWidget *>(QString::fromLatin1(row.sheet));
        }, 5000));
        settle();
        // Becomes null when the button is destroyed, where the plain pointer would dangle. It has
        // to be made before the sheet closes, since an answer may delete the button.
        const QPointer<QPushButton> guarded(opener);
        const bool answered = row.close(*this, sheet);
        ASSERT_TRUE(waitUntil([&] { return AppSheetFrame::topmostIn(&f.window) == nullptr; }));
        if (!answered) {
            settle();
            // Compares the object itself, so a new button of the same name would not pass for the
            // one that was pressed.
            EXPECT_EQ(QApplication::focusWidget(), guarded.data()) << "the keyboard is not back on the card's button";
            // A key press acts there: Space opens the sheet again, Escape closes it.
            press(Qt::Key_Space);
            ASSERT_TRUE(waitUntil([&] { return AppSheetFrame::topmostIn(&f.window) != nullptr; }, 3000));
            settle();
            press(Qt::Key_Escape);
            ASSERT_TRUE(waitUntil([&] { return AppSheetFrame::topmostIn(&f.window) == nullptr; }));
            settle();
            continue;
        }
        // The card was built again with its new status: the button that opened the sheet is gone.
        ASSERT_TRUE(waitUntil([&] { return !guarded && frame()->panelContent()->findChild<QWidget *>(
                                                           QStringLiteral("foreshadowing-reopen-") + entryId); }, 5000));
        // The focus moves on when the old button goes away, so pending events run before it is
        // checked. The check is an ASSERT because the keys typed next would otherwise land in some
        // other widget.
        settle();
        ASSERT_TRUE(editor()->hasFocus()) << "the keyboard is on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        type(QStringLiteral("xyz"));
        expected += QStringLiteral("xyz");
        EXPECT_EQ(editor()->toPlainText(), expected);
    }
}

// The tree's title dialog takes the typed title at once and Enter creates the chapter; a
// utility dialog leaves on Escape, as the shortcut help says.
TEST_F(DesktopFocusReturnTest, DialogsTakeTheFirstKeysAndEscapeClosesThem) {
    auto *tree = frame()->findChild<DesktopChapterTree *>();
    ASSERT_TRUE(tree);
    QTest::mouseClick(tree->addChapterButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return AppSheetFrame::topmostIn(&f.window) != nullptr; }, 5000));
    settle();
    // Selects whatever title is already filled in, so that "Dawn" replaces it. No click goes into
    // the field first.
    press(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("Dawn"));
    press(Qt::Key_Return);
    // Read back from the repository, not from the tree, so the chapter is known to be stored. Two
    // are expected: the one from SetUp and the new one at the end.
    ASSERT_TRUE(waitUntil([&] {
        const QList<PlumetChapter> chapters = blockingWait(f.repository()->listChapters(work.id));
        return chapters.size() == 2 && chapters.last().title == QStringLiteral("Dawn");
    }, 5000));

    QTest::mouseClick(f.shell()->bar()->actionButton(QStringLiteral("desktop-top-settings")), Qt::LeftButton);
    QWidget *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dialog = f.window.findChild<QWidget *>(QStringLiteral("desktop-utility-dialog-settings"));
        return dialog && dialog->isVisible();
    }, 5000));
    settle();
    // Sent to the widget that has the focus after opening, with no click into the dialog. The wait
    // then asks for the topmost sheet and leaves the dialog pointer alone, as the dialog may be
    // deleted by then.
    press(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return AppSheetFrame::topmostIn(&f.window) == nullptr; }, 3000));
}

} // namespace

// A new, empty chapter opens ready for typing: the caret is in the text and the paragraph
// placeholder is drawn, before anything was typed.
TEST(DesktopEmptyChapterTest, OpensWithItsPlaceholderAndTheCaret) {
    DesktopWorkspaceFixture f;
    const PlumetWork work = f.makeWork(QStringLiteral("Alpha"), {{"One", PlumetChapterKind::chapter}});
    f.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    const QString location = chapterLocation(work.id, f.chapterId(work.id, 0));
    f.runtime->router()->go(location);
    ASSERT_TRUE(f.waitForLocation(location));
    LibraryChapterEditorPage *page = nullptr;
    // Picks the page by its visible editor view and keeps the page itself, whose content is needed
    // at the end.
    ASSERT_TRUE(waitUntil([&] {
        for (auto *candidate : f.window.findChildren<LibraryChapterEditorPage *>()) {
            SlateworkEditorShell *shell = candidate->isVisible() ? candidate->editorShell() : nullptr;
            if (shell && shell->editorView()->isVisible()) page = candidate;
        }
        return page != nullptr;
    }, 5000));
    BlockEditorView *view = page->editorShell()->editorView();
    // Nothing has been clicked, so the page must have put the focus into the text on its own.
    ASSERT_TRUE(waitUntil([&] { return view->hasFocus(); })) << "the caret is not in the text";

    // The placeholder's grey ink on the first line.
    const auto placeholderInk = [view] {
        const QImage shown = view->viewport()->grab().toImage();
        // The caret's rectangle at the start of the document is very narrow; it is widened by 400
        // pixels to the right and by 4 above and below to take in the line. Both it and the
        // grabbed image use viewport coordinates.
        const QRect firstLine = view->cursorRect(QTextCursor(view->document())).adjusted(0, -4, 400, 4);
        int grey = 0;
        // The bounds are cut to the image, because the widened rectangle can reach past its edges
        // and pixelColor() needs a position inside.
        for (int y = std::max(0, firstLine.top()); y < std::min(shown.height(), firstLine.bottom()); ++y) {
            for (int x = std::max(0, firstLine.left()); x < std::min(shown.width(), firstLine.right()); ++x) {
                const QColor pixel = shown.pixelColor(x, y);
                // Each channel must lie between 131 and 189. A pixel of (150, 155, 165) counts,
                // while black text and white paper do not.
                if (std::abs(pixel.red() - 160) < 30 && std::abs(pixel.green() - 160) < 30 &&
                    std::abs(pixel.blue() - 160) < 30) {
                    ++grey;
                }
            }
        }
        return grey;
    };
    EXPECT_GT(placeholderInk(), 20) << "no placeholder on the first line";
    // New page margins (typewriter mode's room at the end) keep the empty line laid out.
    QTextFrameFormat margins = view->document()->rootFrame()->frameFormat();
    // Adds to the margin already there and keeps the rest of the frame's format, so the new room
    // at the end is the single change.
    margins.setBottomMargin(margins.bottomMargin() + 120);
    view->setPageFrameFormat(margins);
    // Lets the layout and repaint run before the next grab, so that the image shows the state
    // after the new margins.
    QCoreApplication::processEvents();
    EXPECT_GT(placeholderInk(), 20) << "the placeholder went with new margins";

    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Hi"));
    // Read from the page's document model, not from the view, so the keys are known to have
    // reached the chapter's content. The path {0} is its first block, the paragraph that showed
    // the placeholder.
    EXPECT_EQ(page->content()->editorState()->document().nodeAt({0})->plainText(), QStringLiteral("Hi"));
}

// The comment panel over a local work in the running program: a note the author adds in the
// reader is listed there with its quote, it cannot be answered, deleting it asks first, and once
// the sheet closes the keyboard is back where it was.
#include "e2e_demo_session.h"
#include "context_story_fixture.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/shell/app_sheet.h"
#include "features/comments/presentation/comment_panel.h"
#include "features/reader/presentation/reader_content_view.h"
#include "features/reader/presentation/reader_page.h"
#include "features/reader/presentation/reader_page_widget.h"
#include "features/reader/presentation/reader_paged_chapter_view.h"
#include "features/reader/presentation/reader_selection_toolbar.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;

namespace reader_comments_panel_test {

using e2e::Look;

// The parameter is the look, a preset with a language flag, and the suite at the bottom gives the
// values to run.
class ReaderCommentsPanelTest : public ::testing::TestWithParam<Look> {};

// Null stands for "not ready yet": no content view, no paged view, a hidden page or a page without
// laid-out lines. That lets waits poll it, and callers ask again after a change instead of keeping
// the pointer.
ReaderPageWidget *shownPage(ReaderPage *reader) {
    ReaderPagedChapterView *paged = reader->contentView() ? reader->contentView()->pagedView() : nullptr;
    ReaderPageWidget *shown = paged ? paged->pageWidget(reader->pageIndex()) : nullptr;
    return shown && shown->isVisible() && shown->lineCount() > 0 ? shown : nullptr;
}

// The pointer drags over the first eight characters of the page's first line; the toolbar it offers.
ReaderSelectionToolbar *selectOnPage(ReaderPageWidget *page) {
    const QPointF from = page->characterPoint(0, 0) + QPointF(1, page->lineBox(0).height() / 2);
    const QPointF to = page->characterPoint(0, 8) + QPointF(1, page->lineBox(0).height() / 2);
    QTest::mousePress(page, Qt::LeftButton, {}, from.toPoint());
    // A move names no button as its cause and carries the held one in the buttons state, which is
    // how Qt tells a drag from a hover. It has to arrive between the press and the release.
    QMouseEvent drag(QEvent::MouseMove, to, page->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page, &drag);
    QTest::mouseRelease(page, Qt::LeftButton, {}, to.toPoint());
    ReaderSelectionToolbar *toolbar = nullptr;
    test::waitUntil([&] { return (toolbar = page->toolbar()) && toolbar->isVisible(); }, 5000);
    return toolbar;
}

// The name is looked up afresh on each poll, so a widget built or replaced during the wait is
// still found. A null root, or a widget that stays hidden, yields null once the time is up.
template <class T>
T *shownIn(QWidget *root, const QString &name, int timeoutMs = 10000) {
    T *found = nullptr;
    test::waitUntil([&] {
        found = root ? root->findChild<T *>(name) : nullptr;
        return found && found->isVisible();
    }, timeoutMs);
    return found && found->isVisible() ? found : nullptr;
}

// The stages build on one another: the single note made at the start must survive the cancel and
// the tap, and is removed by the confirmation at the end.
TEST_P(ReaderCommentsPanelTest, ANoteIsListedAsALocalCommentAndDeletingItAsksFirst) {
    const Look look = GetParam();
    const QString tag = e2e::lookTag(look);
    test::ContextStory story;
    test::FakeBackEnd backEnd;
    const QString work = story.newWork(QStringLiteral("Lantern Harbour"));
    // The work and its chapter exist before the demo session starts, so the top bar has something
    // to read when the window comes up.
    story.addChapter(work, QStringLiteral("Harbour 1"),
                     QStringLiteral("Lin pushes the door open and the lantern swings on its hook.\n\n"
                                    "The harbour master keeps the ledger under the counter."));

    // Declared after the story and the back end, so it is destroyed before them.
    e2e::DemoSession demo(backEnd);
    ASSERT_TRUE(demo.start());
    demo.applyLook(look.preset, look.chinese);
    MainLoomWindow *window = demo.window.get();
    ASSERT_TRUE(e2e::waitObject(window, QStringLiteral("desktop-top-read")));

    // The top bar reads the work; the reader opens in its layer.
    e2e::click(e2e::waitEnabled(window, QStringLiteral("desktop-top-read")));
    QPointer<ReaderPage> reader;
    ASSERT_TRUE(test::waitUntil([&] {
        AppSheetFrame *layer = AppSheetFrame::topmostIn(window);
        reader = layer ? layer->findChild<ReaderPage *>() : nullptr;
        return reader && reader->isLoaded() && shownPage(reader);
    }, 20000)) << "the reader did not open";
    // The call is a switch, not a "hide": made while the bars are already hidden it would bring
    // them back, hence the check first.
    if (reader->chromeVisible()) reader->_toggleChrome();
    ASSERT_TRUE(test::waitUntil([&] { return !reader->chromeVisible() && shownPage(reader); }, 5000));

    // A note through the annotation composer.
    ReaderSelectionToolbar *toolbar = selectOnPage(shownPage(reader));
    ASSERT_TRUE(toolbar) << "a selection offers no toolbar";
    QToolButton *note = toolbar->button(QStringLiteral("reader-selection-note"));
    ASSERT_TRUE(note);
    e2e::click(note);
    // Closing the composer may delete its input. The guarded pointer turns null then, and the wait
    // after saving accepts either a deleted or a hidden input.
    const QPointer<QWidget> input = e2e::waitObject(window, QStringLiteral("reader-annotation-input"));
    ASSERT_TRUE(input) << "the annotation composer did not open";
    input->setFocus(Qt::MouseFocusReason);
    const QString body = QStringLiteral("The lantern matters later");
    QTest::keyClicks(input, body);
    e2e::click(e2e::waitEnabled(window, QStringLiteral("reader-save-annotation")));
    ASSERT_TRUE(test::waitUntil([&] { return reader->annotations().size() == 1; }, 5000)) << "the note was not kept";
    ASSERT_TRUE(test::waitUntil([&] { return !input || !input->isVisible(); }, 5000));
    // Held by value: its id names the widgets looked up below, also after the reader's list has
    // been emptied.
    const ReaderAnnotationSnapshot kept = reader->annotations().first();

    // The text again: the toolbar opens the comments.
    QPointer<AppSheetFrame> sheet;
    // The sheet and panel are shared by the lambdas below and set anew by openComments. Being
    // guarded, they turn null when their widget is deleted.
    QPointer<CommentPanel> panel;
    // Selects the same text again and opens the sheet from the toolbar. The pointers are cleared
    // first so that an earlier sheet cannot pass for the new one. It returns false at the first
    // step that fails, so callers must assert the result before using the panel.
    const auto openComments = [&] {
        sheet = nullptr;
        panel = nullptr;
        if (!test::waitUntil([&] { return shownPage(reader) != nullptr; }, 5000)) return false;
        // The page without its bars, as the reader leaves it after a tap in its middle.
        if (!reader) return false;
        if (reader->chromeVisible()) reader->_toggleChrome();
        if (!test::waitUntil([&] { return reader && !reader->chromeVisible() && shownPage(reader); }, 5000)) return false;
        ReaderSelectionToolbar *again = selectOnPage(shownPage(reader));
        QToolButton *comments = again ? again->button(QStringLiteral("reader-selection-comments")) : nullptr;
        EXPECT_TRUE(comments) << "the toolbar offers no comments over a local work";
        if (!comments) return false;
        // The button holds the keyboard when it is pressed, so the sheet opens from a focused
        // control and keyboardIsBack can test where the focus lands afterwards.
        comments->setFocus(Qt::TabFocusReason);
        e2e::click(comments);
        const bool shown = test::waitUntil([&] {
            sheet = AppSheetFrame::topmostIn(window);
            panel = sheet ? sheet->findChild<CommentPanel *>() : nullptr;
            // findChild also returns hidden widgets, so the loading placeholder has to be gone
            // from the panel, not merely invisible, before the list is examined.
            return panel && panel->isVisible() && !panel->findChild<QWidget *>(QStringLiteral("comment-panel-loading"));
        }, 10000);
        EXPECT_TRUE(shown) << "the comments sheet did not open";
        // The sheet may be null when the wait failed; testing shown first keeps it from being
        // dereferenced.
        EXPECT_TRUE(shown && sheet->findChild<QWidget *>(QStringLiteral("reader-comments")));
        return shown;
    };
    // Once the sheet has closed the keyboard is back in the reader, not lost behind its layer.
    const auto keyboardIsBack = [&] {
        // A sheet that was deleted and one that is merely hidden both count as closed.
        const bool closed = test::waitUntil([&] { return !sheet || !sheet->isVisible(); }, 5000);
        EXPECT_TRUE(closed) << "the sheet stayed open";
        const bool back = test::waitUntil([&] {
            QWidget *now = QApplication::focusWidget();
            // isAncestorOf is false for the widget itself, so a reader that holds the focus
            // directly is compared separately.
            return now && reader && (reader == now || reader->isAncestorOf(now));
        }, 3000);
        EXPECT_TRUE(back) << "the keyboard is on "
                          << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        return closed && back;
    };
    ASSERT_TRUE(openComments());

    // The note with its quote and location icon; the local notice stands where a composer would.
    const QString tile = QStringLiteral("comment-tile-") + kept.id;
    ASSERT_TRUE(shownIn<QWidget>(panel, tile)) << "the note is not listed";
    auto *content = shownIn<QLabel>(panel, QStringLiteral("comment-content-") + kept.id);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->text(), body);
    auto *quote = shownIn<QLabel>(panel, QStringLiteral("comment-quote-") + kept.id);
    ASSERT_TRUE(quote) << "the note shows no quote";
    // The label must contain the selected text rather than equal it, which leaves room for marks
    // around the quote.
    EXPECT_TRUE(quote->text().contains(kept.selectedText)) << quote->text().toStdString();
    EXPECT_TRUE(shownIn<QWidget>(panel, QStringLiteral("comment-locate-") + kept.id)) << "no location icon";
    auto *notice = shownIn<QLabel>(panel, QStringLiteral("comment-panel-notice-text"));
    ASSERT_TRUE(notice) << "the local notice is not shown";
    // The expected text comes from the message key, so the comparison holds in both languages the
    // suite runs in.
    EXPECT_EQ(notice->text(), appText(MessageKeys::commentLocalAnnotationNotice));
    QWidget *composer = panel->findChild<QWidget *>(QStringLiteral("comment-panel-composer"));
    // Either no composer at all or a hidden one will do.
    EXPECT_TRUE(!composer || !composer->isVisible()) << "a local work offers a composer";
    e2e::windowPicture(*window, QStringLiteral("reader-comments-") + tag);

    // Delete asks first: cancel keeps the note.
    const auto askToDelete = [&](const QString &answer) -> QPushButton * {
        // Triggers the menu's delete action directly, without opening the menu, and returns the
        // button of the question without pressing it. The answer completes the button's name:
        // "cancel" looks for comment-delete-confirm-cancel.
        auto *more = shownIn<QToolButton>(panel, QStringLiteral("comment-menu-") + kept.id);
        QAction *remove = more && more->menu() ? more->menu()->findChild<QAction *>(QStringLiteral("delete")) : nullptr;
        EXPECT_TRUE(remove && remove->isEnabled()) << "the note's menu offers no delete";
        if (!remove) return nullptr;
        remove->trigger();
        QPushButton *button = nullptr;
        test::waitUntil([&] {
            AppSheetFrame *top = AppSheetFrame::topmostIn(window);
            // The question must be a frame of its own above the comments sheet; while that sheet
            // is still topmost the poll goes on.
            button = top && top != sheet ? top->findChild<QPushButton *>(QStringLiteral("comment-delete-confirm-") + answer) : nullptr;
            return button && button->isVisible();
        }, 5000);
        EXPECT_TRUE(button) << "delete did not ask";
        return button;
    };
    QPushButton *cancel = askToDelete(QStringLiteral("cancel"));
    ASSERT_TRUE(cancel);
    e2e::windowPicture(*window, QStringLiteral("reader-comments-delete-") + tag);
    e2e::click(cancel);
    // The comments sheet being topmost again shows that the question has closed; counting the
    // notes before that could pass too early.
    ASSERT_TRUE(test::waitUntil([&] { return AppSheetFrame::topmostIn(window) == sheet; }, 5000));
    EXPECT_EQ(reader->annotations().size(), 1);
    EXPECT_TRUE(shownIn<QWidget>(panel, tile)) << "cancel removed the note";

    // A tap on the note closes the sheet.
    e2e::click(shownIn<QWidget>(panel, tile));
    ASSERT_TRUE(keyboardIsBack());
    // Closing by a tap must leave the note in place, since the next stage deletes it.
    EXPECT_EQ(reader->annotations().size(), 1);

    // Confirming removes it from the panel, and from the page once the sheet is closed with Escape.
    ASSERT_TRUE(openComments());
    // openComments has set the panel to the new sheet's, so the same note id finds the new tile's
    // menu.
    QPushButton *confirm = askToDelete(QStringLiteral("delete"));
    ASSERT_TRUE(confirm);
    e2e::click(confirm);
    // A timeout of 0 leaves the polling to the outer wait. With the default, one inner look could
    // last 10 seconds and outrun the outer limit of 5.
    EXPECT_TRUE(test::waitUntil([&] { return shownIn<QWidget>(panel, QStringLiteral("comment-panel-empty"), 0); }, 5000))
        << "the deleted note is still listed";
    QWidget *focused = nullptr;
    // The key is sent to a given widget, so the test first makes sure that the focused one lies
    // inside the sheet. Otherwise Escape would go to whatever else had the keyboard and prove
    // nothing about the sheet.
    ASSERT_TRUE(test::waitUntil([&] {
        focused = QApplication::focusWidget();
        return focused && sheet->isAncestorOf(focused);
    }, 3000)) << "the comments sheet does not hold the keyboard";
    QTest::keyClick(focused, Qt::Key_Escape);
    ASSERT_TRUE(keyboardIsBack());
    // Polled, because the reader's own list may catch up a little after the panel's.
    EXPECT_TRUE(test::waitUntil([&] { return reader->annotations().isEmpty(); }, 5000)) << "the reader still shows the note";
}

// Two runs: warm_paper with the Chinese flag off, night_voyage with it on. The look's tag goes
// into the picture names.
INSTANTIATE_TEST_SUITE_P(Looks, ReaderCommentsPanelTest,
                         ::testing::Values(Look{"warm_paper", false}, Look{"night_voyage", true}));

} // namespace reader_comments_panel_test

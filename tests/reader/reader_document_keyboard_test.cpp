/*
 * Sends key and mouse events to an article open in the scrolled reader and checks what is
 * selected, scrolled and stored. The fixture starts the library and reader modules, saves one
 * chapter and opens it by route. Tests then read the selection from the view and the annotations
 * from the local state repository, under the work id the fixture keeps. The chapter text must be
 * saved before the route is pushed, and the view is used only after the wait for it to load and
 * scroll.
 */
#include "app/navigation/app_router.h"
#include "app/shell/app_sheet.h"
#include "features/library/library_app_module.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/reader/presentation/reader_annotation_composer_sheet.h"
#include "features/reader/presentation/reader_content_view.h"
#include "features/reader/presentation/reader_document_view.h"
#include "features/reader/presentation/reader_page.h"
#include "features/reader/presentation/reader_selection_toolbar.h"
#include "features/reader/reader_app_module.h"
#include "features/story/data/story_workspace_repository.h"

#include "library_test_support.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QApplication>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace inkvale::test {
namespace {

// An article read in the scrolled reader, opened through the router as the work page opens it.
class ReaderDocumentKeyboardTest : public ::testing::Test {
protected:
    // The runtime has to exist before the router is shown. The window is then activated because Qt
    // reports a focus widget only in an active window, and press() sends its keys to that widget.
    void SetUp() override {
        runtime = bootstrapModules({std::make_shared<LibraryAppModule>(), std::make_shared<ReaderAppModule>()});
        showRouter(window, *runtime, QSize(900, 700));
        window.activateWindow();
    }
    // An open sheet is rejected first, so a test that stopped halfway leaves none over the closing
    // window. The wait lets the runtime finish its disposal before the members are destroyed.
    void TearDown() override {
        if (AppSheetFrame *frame = AppSheetFrame::topmostIn(&window)) frame->reject();
        window.close();
        blockingWait(runtime->dispose());
    }
    StoryWorkspaceRepository &works() const { return *runtime->services().get<StoryWorkspaceRepository>(); }

    // The article's one chapter holds `markdown`; the reader is open on it with the keyboard.
    ReaderDocumentView *openArticle(const QString &markdown) {
        PlumetWorkDraft draft;
        draft.title = QStringLiteral("Notes");
        draft.genre = PlumetGenre::article;
        workId = blockingWait(works().createWork(draft)).id;
        QList<PlumetChapter> chapters = blockingWait(works().listChapters(workId));
        // A new work without chapters gets one here, since chapters.first() below needs an entry.
        if (chapters.isEmpty()) chapters << blockingWait(works().addChapter(QStringLiteral("Body"), workId));
        blockingWait(works().saveChapterMarkdownDocument(chapters.first().id, markdown));
        runtime->router()->pushNamed(QStringLiteral("reader-chapter"),
                                     {{QStringLiteral("workId"), workId}, {QStringLiteral("chapterId"), chapters.first().id}});
        ReaderDocumentView *document = nullptr;
        // Each poll looks the page up again and refreshes both pointers. A scroll range above zero
        // shows that the text is laid out taller than the view, which the scrolling steps depend
        // on. After a timeout the last value found is returned.
        waitUntil([&] {
            reader = currentRoutePageOf<ReaderPage>(*runtime);
            document = reader && reader->isLoaded() ? reader->contentView()->documentView() : nullptr;
            return document && document->isVisible() && document->verticalScrollBar()->maximum() > 0;
        }, 15000);
        if (document && !document->hasFocus()) reader->setFocus(Qt::OtherFocusReason);
        return document;
    }
    // The text the reader sees selected.
    static QString shownSelection(ReaderDocumentView *document) {
        return document->textCursor().selectedText();
    }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    // Members are destroyed in reverse order, so the data root, declared first, outlives the
    // window and the runtime.
    TempDataRoot root;
    LocaleScope locale{QStringLiteral("en")};
    QWidget window;
    std::shared_ptr<AppRuntime> runtime;
    QString workId;
    // Not owned here; openArticle() sets it on each poll, and it is null while no reader page is
    // the current route.
    ReaderPage *reader = nullptr;
};

QString article() {
    // The asterisks are markup and must neither show in a selection nor count in offsets. The
    // picture stands between the two paragraphs, so moving down has to pass over it.
    QString markdown = QStringLiteral("Opening words.\n\n![a picture](resource:assets/missing.png)\n\n"
                                      "*Second* paragraph.\n\n");
    // Enough further text for the column to scroll.
    for (int i = 0; i < 60; ++i) markdown += QStringLiteral("Filler line %1.\n\n").arg(i);
    return markdown;
}

// The selection keys act in the scrolled column as on a page, the picture between the
// paragraphs holding nothing to select; the plain arrows and the page keys still scroll.
TEST_F(ReaderDocumentKeyboardTest, ShiftWithTheArrowsSelectsWhilePlainKeysScroll) {
    ReaderDocumentView *document = openArticle(article());
    ASSERT_TRUE(document);
    ASSERT_EQ(QApplication::focusWidget(), document) << "the scrolled column does not take the keyboard";
    QScrollBar *bar = document->verticalScrollBar();
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // The whole selection expected after the key; an empty string means none.
        const char *selected;
        // -1 up, 0 still, 1 down.
        int scroll;
    };
    // The rows form one sequence, each starting from the selection the row before left, so they
    // cannot be reordered. Down takes the first paragraph and then the second, past the picture.
    // Home shrinks the selection to nothing, two Rights grow it to "Op", End takes the rest, a
    // further Right finds nothing to add, and Left drops the full stop. Escape clears it before
    // the plain keys scroll.
    const Step steps[] = {
        {Qt::Key_Down, Qt::ShiftModifier, "Opening words.", 0},
        {Qt::Key_Down, Qt::ShiftModifier, "Second paragraph.", 0},
        {Qt::Key_Up, Qt::ShiftModifier, "Opening words.", 0},
        {Qt::Key_Home, Qt::ShiftModifier, "", 0},
        {Qt::Key_Right, Qt::ShiftModifier, "O", 0},
        {Qt::Key_Right, Qt::ShiftModifier, "Op", 0},
        {Qt::Key_End, Qt::ShiftModifier, "Opening words.", 0},
        {Qt::Key_Right, Qt::ShiftModifier, "Opening words.", 0},
        {Qt::Key_Left, Qt::ShiftModifier, "Opening words", 0},
        {Qt::Key_Escape, Qt::NoModifier, "", 0},
        {Qt::Key_Down, Qt::NoModifier, "", 1},
        {Qt::Key_PageDown, Qt::NoModifier, "", 1},
        {Qt::Key_PageUp, Qt::NoModifier, "", -1},
        {Qt::Key_Up, Qt::NoModifier, "", -1},
    };
    for (const Step &step : steps) {
        const QString name = QKeySequence(step.modifiers | step.key).toString();
        const int before = bar->value();
        press(step.key, step.modifiers);
        EXPECT_EQ(shownSelection(document), QString::fromUtf8(step.selected)) << name.toStdString();
        EXPECT_EQ(step.scroll > 0 ? bar->value() > before : step.scroll < 0 ? bar->value() < before : bar->value() == before,
                  true)
            << name.toStdString() << ": " << before << " -> " << bar->value();
        EXPECT_EQ(QApplication::focusWidget(), document) << name.toStdString();
    }
    EXPECT_FALSE(document->selection());
    EXPECT_FALSE(document->toolbar());

    // Scrolled down, a new selection starts at the first line in view, not at the top.
    bar->setValue(bar->maximum());
    press(Qt::Key_Down, Qt::ShiftModifier);
    // Which filler line is first in view depends on the layout, so only the common prefix is
    // checked.
    EXPECT_TRUE(shownSelection(document).startsWith(QStringLiteral("Filler line "))) << shownSelection(document).toStdString();
    EXPECT_EQ(bar->value(), bar->maximum());
}

// Return offers the selection's toolbar, and its note stores the passage the keyboard chose,
// found at its place in the chapter's text.
TEST_F(ReaderDocumentKeyboardTest, ReturnOffersTheToolbarWhoseNoteMarksTheSelectedText) {
    ReaderDocumentView *document = openArticle(article());
    ASSERT_TRUE(document);
    press(Qt::Key_Down, Qt::ShiftModifier);
    press(Qt::Key_Down, Qt::ShiftModifier);
    press(Qt::Key_End, Qt::ShiftModifier);
    // End leaves the 17 characters of "Second paragraph." selected; four steps left drop "aph."
    // and leave 13. Stopping inside a word shows that the note keeps the exact range.
    for (int i = 0; i < 4; ++i) press(Qt::Key_Left, Qt::ShiftModifier);
    ASSERT_EQ(shownSelection(document), QStringLiteral("Second paragr"));
    // The bars are compared with their state before Return, so the check holds whether they start
    // shown or hidden.
    const bool bars = reader->chromeVisible();
    press(Qt::Key_Return);
    ASSERT_TRUE(document->toolbar()) << "Return offers no toolbar";
    EXPECT_EQ(reader->chromeVisible(), bars) << "Return with a selection toggled the bars";
    QToolButton *note = document->toolbar()->button(QStringLiteral("reader-selection-note"));
    ASSERT_TRUE(note);
    note->click();
    ReaderAnnotationComposerSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        AppSheetFrame *frame = AppSheetFrame::topmostIn(&window);
        sheet = frame ? frame->findChild<ReaderAnnotationComposerSheet *>() : nullptr;
        return sheet != nullptr;
    }));
    sheet->bodyField()->setPlainText(QStringLiteral("why italics"));
    sheet->submit();

    auto state = runtime->services().get<ReaderLocalStateRepository>();
    QList<ReaderAnnotationSnapshot> stored;
    ASSERT_TRUE(waitUntil([&] {
        stored = blockingWait(state->loadAnnotations(workId));
        return !stored.isEmpty();
    }));
    ASSERT_EQ(stored.size(), 1);
    const ReaderAnnotationSnapshot &made = stored.first();
    EXPECT_EQ(made.type, ReaderAnnotationType::note);
    EXPECT_EQ(made.selectedText, QStringLiteral("Second paragr"));
    EXPECT_EQ(made.body, QStringLiteral("why italics"));
    // The source text is the visible paragraphs joined with blank lines: "Opening words.\n\n"
    // comes first, and the picture adds nothing.
    EXPECT_EQ(made.anchor.paragraphIndex, 1);
    ASSERT_TRUE(made.anchor.locator);
    // "Opening words." has 14 characters and the blank line adds 2, so the passage starts at 16
    // and ends 13 characters later at 29, the end being exclusive. The asterisks around "Second"
    // are not counted.
    EXPECT_EQ(made.anchor.locator->startOffset, 16);
    EXPECT_EQ(made.anchor.locator->endOffset, 29);
    EXPECT_EQ(made.anchor.locator->quote, QStringLiteral("Second paragr"));
    // The sheet gone, the keyboard is back in the reader: the next selection key selects there.
    ASSERT_TRUE(waitUntil([&] { return !AppSheetFrame::topmostIn(&window); }));
    ASSERT_TRUE(waitUntil([&] {
        QWidget *focused = QApplication::focusWidget();
        return focused && (focused == reader || reader->isAncestorOf(focused));
    })) << "the keyboard is on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    // The note rebuilt the column: the view is a new one.
    press(Qt::Key_Down, Qt::ShiftModifier);
    // The view is fetched from the page again, because the pointer taken at the start of the test
    // belongs to the column before the rebuild.
    ReaderDocumentView *rebuilt = reader->contentView()->documentView();
    ASSERT_TRUE(rebuilt);
    EXPECT_FALSE(shownSelection(rebuilt).isEmpty());
}

// A pointer's selection keeps to the line it started in and offers the same toolbar, whose
// highlight marks what was selected.
TEST_F(ReaderDocumentKeyboardTest, APointerSelectionOffersTheSameToolbar) {
    ReaderDocumentView *document = openArticle(article());
    ASSERT_TRUE(document);
    // Turns a text position into a viewport point, so the mouse hits the intended characters
    // whatever the font or window size.
    const auto pointAt = [&](int position) {
        QTextCursor cursor(document->document());
        cursor.setPosition(position);
        return document->cursorRect(cursor).center();
    };
    const int start = document->document()->toPlainText().indexOf(QStringLiteral("Opening"));
    const int intoNextParagraph = document->document()->toPlainText().indexOf(QStringLiteral("paragraph."));
    QWidget *viewport = document->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, pointAt(start));
    const QPointF to = pointAt(intoNextParagraph);
    // The move is built by hand to describe a drag: no button caused the event, but the left one
    // is held. Without the held button it would be a plain hover.
    QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to.toPoint());
    EXPECT_EQ(shownSelection(document), QStringLiteral("Opening words."));
    ASSERT_TRUE(document->toolbar());
    document->toolbar()->button(QStringLiteral("reader-selection-highlight"))->click();
    auto state = runtime->services().get<ReaderLocalStateRepository>();
    QList<ReaderAnnotationSnapshot> stored;
    ASSERT_TRUE(waitUntil([&] {
        stored = blockingWait(state->loadAnnotations(workId));
        return !stored.isEmpty();
    }));
    EXPECT_EQ(stored.first().type, ReaderAnnotationType::highlight);
    EXPECT_EQ(stored.first().selectedText, QStringLiteral("Opening words."));
    ASSERT_TRUE(stored.first().anchor.locator);
    EXPECT_EQ(stored.first().anchor.locator->startOffset, 0);
}

} // namespace
} // namespace inkvale::test

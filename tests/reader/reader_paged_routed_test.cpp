#include "app/navigation/app_router.h"
#include "app/shell/app_sheet.h"
#include "features/library/library_app_module.h"
#include "features/reader/application/reader_style_controller.h"
#include "features/reader/presentation/reader_annotation_composer_sheet.h"
#include "features/reader/presentation/reader_content_view.h"
#include "features/reader/presentation/reader_page.h"
#include "features/reader/presentation/reader_page_widget.h"
#include "features/reader/presentation/reader_paged_chapter_view.h"
#include "features/reader/presentation/reader_selection_toolbar.h"
#include "features/reader/reader_app_module.h"
#include "features/story/data/story_workspace_repository.h"

#include "library_test_support.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace inkvale::test {
namespace {

// A novel chapter read page by page, opened through the router as the work page opens it.
class ReaderPagedRoutedTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtime = bootstrapModules({std::make_shared<LibraryAppModule>(), std::make_shared<ReaderAppModule>()});
        showRouter(window, *runtime, QSize(900, 760));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override {
        if (AppSheetFrame *frame = AppSheetFrame::topmostIn(&window)) frame->reject();
        window.close();
        blockingWait(runtime->dispose());
    }
    StoryWorkspaceRepository &works() const { return *runtime->services().get<StoryWorkspaceRepository>(); }

    // A chapter of short paragraphs, several pages long; the reader is open on its first page.
    ReaderPagedChapterView *openNovel() {
        PlumetWorkDraft draft;
        draft.title = QStringLiteral("The Salt Road");
        const QString workId = blockingWait(works().createWork(draft)).id;
        const PlumetChapter chapter = blockingWait(works().addChapter(QStringLiteral("Dawn"), workId));
        QStringList paragraphs;
        for (int i = 0; i < 40; ++i) {
            paragraphs << QStringLiteral("The tide went out before the bells, and the carts waited on the causeway, line %1.").arg(i);
        }
        blockingWait(works().saveChapterMarkdownDocument(chapter.id, paragraphs.join(QStringLiteral("\n\n"))));
        runtime->router()->pushNamed(QStringLiteral("reader-chapter"),
                                     {{QStringLiteral("workId"), workId}, {QStringLiteral("chapterId"), chapter.id}});
        ReaderPagedChapterView *pager = nullptr;
        waitUntil([&] {
            reader = currentRoutePageOf<ReaderPage>(*runtime);
            pager = reader && reader->isLoaded() ? reader->contentView()->pagedView() : nullptr;
            return pager && pager->isVisible() && pager->pageCount() > 4;
        }, 15000);
        return pager;
    }
    // The page the reader looks at.
    ReaderPageWidget *shownPage() const { return reader->contentView()->pagedView()->pageWidget(reader->pageIndex()); }
    // No turn moving: the page shown sits where it is drawn.
    bool settled() const {
        ReaderPagedChapterView *pager = reader->contentView()->pagedView();
        return pager->position() == double(pager->leading() + reader->pageIndex());
    }
    static QString focusText() {
        QWidget *focus = QApplication::focusWidget();
        return focus ? QString::fromLatin1(focus->metaObject()->className()) + QLatin1Char(' ') + focus->objectName()
                     : QStringLiteral("nothing");
    }

    TempDataRoot root;
    LocaleScope locale{QStringLiteral("en")};
    QWidget window;
    std::shared_ptr<AppRuntime> runtime;
    ReaderPage *reader = nullptr;
};

// A click away from the text turns the page as a click on a line does: on the margins, in the
// gap between two paragraphs, below the last line and in the header band; the side decides.
TEST_F(ReaderPagedRoutedTest, AClickOnTheBlankPartOfAPageTurnsIt) {
    ASSERT_TRUE(openNovel());
    // Where on the shown page, and which way the page turns.
    struct Click {
        const char *where;
        std::function<QPoint(ReaderPageWidget *)> at;
        int turn;
    };
    const auto gap = [](ReaderPageWidget *page) {
        for (int i = 0; i + 1 < page->lineCount(); ++i) {
            if (page->lineBox(i + 1).top() - page->lineBox(i).bottom() >= 4) {
                return QPoint(int(page->width() * 0.85), int((page->lineBox(i).bottom() + page->lineBox(i + 1).top()) / 2));
            }
        }
        return QPoint(-1, -1);
    };
    const QList<Click> clicks = {
        {"the right margin", [](ReaderPageWidget *page) { return QPoint(page->width() - 16, page->height() / 2); }, 1},
        {"the gap between paragraphs", gap, 1},
        {"below the last line",
         [](ReaderPageWidget *page) {
             const double bottom = page->lineBox(page->lineCount() - 1).bottom();
             return QPoint(int(page->width() * 0.9), int((bottom + page->height()) / 2));
         },
         1},
        {"the header band", [](ReaderPageWidget *page) { return QPoint(int(page->width() * 0.9), 4); }, 1},
        {"the left margin", [](ReaderPageWidget *page) { return QPoint(16, page->height() / 2); }, -1},
        {"the left gap between paragraphs",
         [gap](ReaderPageWidget *page) {
             const QPoint right = gap(page);
             return QPoint(int(page->width() * 0.1), right.y());
         },
         -1},
    };
    for (const Click &click : clicks) {
        SCOPED_TRACE(click.where);
        ReaderPageWidget *page = shownPage();
        ASSERT_TRUE(page && page->lineCount() > 1);
        ASSERT_TRUE(settled());
        const QPoint at = click.at(page);
        ASSERT_TRUE(page->rect().contains(at)) << "no such place on page " << reader->pageIndex();
        for (int line = 0; line < page->lineCount(); ++line) ASSERT_FALSE(page->lineBox(line).contains(at)) << "on a line";
        const int before = reader->pageIndex();
        // Through the window, as the pointer's click arrives.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, page->mapTo(&window, at));
        EXPECT_TRUE(waitUntil([&] { return reader->pageIndex() == before + click.turn && settled(); }, 3000))
            << "page " << reader->pageIndex() << " after a click on page " << before;
        waitUntil([&] { return settled(); }, 3000);
    }
}

// On a wide window the lines keep to a reading measure, centred, and the pages are laid out
// again for it; clicks on the wide sides still turn the page.
TEST_F(ReaderPagedRoutedTest, OnAWideWindowTheLinesKeepToAReadingMeasure) {
    ASSERT_TRUE(openNovel());
    window.resize(1600, 900);
    // Laid out again for the new width, the pages of that layout shown.
    ASSERT_TRUE(waitUntil([&] {
        ReaderPageWidget *page = shownPage();
        return reader->contentView()->width() == 1600 && !reader->contentView()->isPaginating() && page &&
               page->width() == 1600 && page->lineCount() > 1 && settled();
    }));
    waitUntil([] { return false; }, 100);
    ASSERT_TRUE(settled());
    ReaderPageWidget *page = shownPage();
    const double measure = 36 * reader->styleController()->state().fontSize;
    double left = page->width();
    double right = 0;
    for (int line = 0; line < page->lineCount(); ++line) {
        left = std::min(left, page->lineBox(line).left());
        right = std::max(right, page->lineBox(line).right());
    }
    EXPECT_LE(right - left, measure + 1) << "lines run " << right - left << " px wide";
    EXPECT_NEAR(left, page->width() - right, 2) << "the column is not centred";
    EXPECT_FALSE(screenshot(window, QStringLiteral("reader-wide-window")).isNull());
    const int before = reader->pageIndex();
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, page->mapTo(&window, QPoint(page->width() - 60, page->height() / 2)));
    EXPECT_TRUE(waitUntil([&] { return reader->pageIndex() == before + 1; }));
}

// Escape from the note composer gives the keyboard back to the page, as saving a note does:
// the arrows turn pages again.
TEST_F(ReaderPagedRoutedTest, EscapeFromTheNoteComposerGivesTheKeyboardBackToThePage) {
    ReaderPagedChapterView *pager = openNovel();
    ASSERT_TRUE(pager);
    ASSERT_TRUE(waitUntil([&] { return pager->hasFocus(); })) << "the keyboard is on " << focusText().toStdString();
    QTest::keyClick(pager, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(pager, Qt::Key_Return);
    ReaderSelectionToolbar *toolbar = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (toolbar = shownPage()->toolbar()) && toolbar->isVisible(); }));
    QToolButton *note = toolbar->button(QStringLiteral("reader-selection-note"));
    ASSERT_TRUE(note);
    // Pressed from the keyboard, as the toolbar is reached.
    note->setFocus(Qt::TabFocusReason);
    QTest::keyClick(note, Qt::Key_Space);
    ReaderAnnotationComposerSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        AppSheetFrame *frame = AppSheetFrame::topmostIn(&window);
        sheet = frame ? frame->findChild<ReaderAnnotationComposerSheet *>() : nullptr;
        return sheet && sheet->bodyField()->hasFocus();
    })) << "the keyboard is on " << focusText().toStdString();
    QTest::keyClick(sheet->bodyField(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !AppSheetFrame::topmostIn(&window); }));
    EXPECT_TRUE(waitUntil([&] { return reader->isAncestorOf(QApplication::focusWidget()); }))
        << "the keyboard is on " << focusText().toStdString();
    const int before = reader->pageIndex();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_TRUE(waitUntil([&] { return reader->pageIndex() == before + 1; })) << "Right does not turn the page";
}

} // namespace
} // namespace inkvale::test

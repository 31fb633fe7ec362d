/*
 * Exercises the reader's page widget on screen, along with its battery glyph, its footer label and
 * the placement of its selection toolbar. The fixture paginates sample paragraphs, puts the first
 * page in a host widget and wires the page's callbacks to lists, so a test sends mouse or key
 * events and then reads back the commands, taps and copied text. Text positions come from the
 * widget's own line boxes and character points, which keeps the tests free of fixed font metrics.
 * Two tests leave the fixture's page builder aside: one lays out hand-written lines, the other
 * checks plain placement arithmetic.
 */
#include "features/reader/domain/reader_page_geometry.h"
#include "features/reader/presentation/reader_body_text.h"
#include "features/reader/presentation/reader_page_decorations.h"
#include "features/reader/presentation/reader_page_widget.h"
#include "features/reader/presentation/reader_selection_toolbar.h"

#include "manual_clock.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QKeySequence>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace inkvale::test {
namespace {

// Shared by pagination, page content and host background, so the colour blending worked out in the
// highlight test starts from the background that is really painted.
const ReaderColors colors = ReaderColors::fromPreset(ReaderThemePreset::warmPaper);

// A solid page background under the page, as the reader's background layer gives it.
class PageHost : public QWidget {
public:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), colors.background); }
};

// Builds an annotation over the characters from start up to, but not including, end. The id is "a"
// plus the start offset, so start 2 gives "a2"; two annotations with the same start would share an
// id. Without a colour the stored highlight colour stays unset.
ReaderAnnotationSnapshot annotationOn(ReaderAnnotationType type, qint64 start, qint64 end,
                                      std::optional<QString> color = std::nullopt) {
    ReaderAnnotationSnapshot a;
    a.id = QStringLiteral("a%1").arg(start);
    a.type = type;
    a.highlightColor = color;
    ReaderTextLocator locator;
    locator.startOffset = start;
    locator.endOffset = end;
    a.anchor.locator = locator;
    return a;
}

class ReaderPageWidgetTest : public ::testing::Test {
protected:
    // Runs the real pagination at the host's size and shows only the first resulting page, while
    // the page count still covers them all. Sample text must therefore fit on one page if a test
    // wants to reach all of it. Annotations are keyed by paragraph index. The returned widget is a
    // child of the host, which owns it unless a test deletes it first.
    ReaderPageWidget *page(const QStringList &paragraphs, ReaderStyleState style, bool authoring, bool commentable,
                           QHash<int, QList<ReaderAnnotationSnapshot>> annotations = {}) {
        host.resize(480, 640);
        const QList<ReaderMeasuredPage> pages = _paginateChapter(colors, paragraphs, style, host.size());
        ReaderPageContent content;
        content.displayTitle = QStringLiteral("第一章 长安");
        content.page = pages.first();
        content.pageCount = int(pages.size());
        content.colors = colors;
        // Pagination above receives the style as the test wrote it; the widget receives the one
        // that readerLayoutStyle returns.
        content.style = readerLayoutStyle(style);
        content.annotationsByParagraph = annotations;
        content.isAuthoring = authoring;
        content.supportsCommentPanel = commentable;
        ReaderPageHandlers handlers;
        // Selection commands, annotation taps and copied text go to separate lists, so a test can
        // tell which callback a click reached.
        handlers.onSelectionAction = [this](const ReaderSelectionAction &action) { actions << action; };
        handlers.onAnnotationTap = [this](const ReaderAnnotationSnapshot &annotation) { taps << annotation.id; };
        handlers.copyText = [this](const QString &text) { copied << text; };
        handlers.clock = clock;
        auto *widget = new ReaderPageWidget(content, handlers, &host);
        widget->resize(host.size());
        host.show();
        return widget;
    }
    // Presses at one point, moves with the button held and releases at the other, all in the
    // widget's own coordinates. Press and release are rounded to whole pixels, while the move
    // keeps its fraction.
    static void drag(QWidget *widget, QPointF from, QPointF to) {
        QTest::mousePress(widget, Qt::LeftButton, {}, from.toPoint());
        // A move is not caused by a button, so the button argument is NoButton; the held
        // LeftButton goes in the buttons state, which is what marks the move as part of a drag.
        QMouseEvent move(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, to.toPoint());
    }

    // The expected labels, such as "Highlight", "Copy" and "page 1 of 1", are English, so the
    // locale is fixed before any page is built.
    LocaleScope locale{QStringLiteral("en")};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    PageHost host;
    // Collects commands for the whole test, even across several pages built in turn, so size
    // checks count everything since the test began.
    QList<ReaderSelectionAction> actions;
    QStringList taps;
    QStringList copied;
};

TEST_F(ReaderPageWidgetTest, DrawsHighlightsAndUnderlinesInTheirColours) {
    ReaderStyleState style;
    style.showHeader = false;
    style.showFooter = false;
    const QString line = QStringLiteral("长安的夜色像一匹展开的绸缎");
    // The highlight covers characters 0 to 3 and the note characters 6 to 8, leaving two plain
    // characters between them so that neither mark can be mistaken for the other.
    ReaderPageWidget *widget = page({line}, style, true, false,
                                    {{0, {annotationOn(ReaderAnnotationType::highlight, 0, 4, QStringLiteral("#00FF00")),
                                          annotationOn(ReaderAnnotationType::note, 6, 9, QStringLiteral("#0000FF"))}}});
    // The page fills the host from its origin, so the widget's line boxes and character points
    // index this image directly, as long as one image pixel stands for one logical pixel.
    const QImage shot = screenshot(host, QStringLiteral("reader-page-highlights"));
    const QRectF box = widget->lineBox(0);

    // Most pixels of the highlighted run are green at 32 % over the page.
    QColor green(0, 255, 0);
    green.setAlphaF(0.32f);
    const QColor blended = AppColors::over(green, colors.background);
    // The left edges of characters 0 and 4 bound the highlighted run; the loop below trims a pixel
    // or so at each end to keep blended edges out of the count.
    const double x1 = widget->characterPoint(0, 0).x();
    const double x2 = widget->characterPoint(0, 4).x();
    int matching = 0;
    int total = 0;
    for (int y = int(box.top()); y < int(box.bottom()); ++y) {
        for (int x = int(x1) + 1; x < int(x2) - 1; ++x) {
            ++total;
            // Each channel may differ by 3, which absorbs rounding in the alpha blend.
            if (std::abs(qRed(shot.pixel(x, y)) - blended.red()) <= 3 &&
                std::abs(qGreen(shot.pixel(x, y)) - blended.green()) <= 3 &&
                std::abs(qBlue(shot.pixel(x, y)) - blended.blue()) <= 3) {
                ++matching;
            }
        }
    }
    // Glyph strokes cover part of the run and the fill need not reach the full line height, so a
    // quarter of the pixels is enough to prove the fill.
    EXPECT_GT(matching, total / 4);

    // A note ignores the stored colour: its underline is the palette's #D97745.
    const int noteX = int((widget->characterPoint(0, 6).x() + widget->characterPoint(0, 9).x()) / 2);
    // One matching pixel anywhere in the column through the middle of the note is enough, so the
    // test does not depend on the height at which the underline is drawn.
    bool underline = false;
    for (int y = int(box.top()); y < int(box.bottom()); ++y) {
        const QColor pixel = shot.pixelColor(noteX, y);
        if (std::abs(pixel.red() - 0xD9) <= 2 && std::abs(pixel.green() - 0x77) <= 2 && std::abs(pixel.blue() - 0x45) <= 2) {
            underline = true;
        }
    }
    EXPECT_TRUE(underline);
}

TEST_F(ReaderPageWidgetTest, BatteryGlyphStates) {
    const QColor normal(0x33, 0x33, 0x33);
    // An unknown level draws as full, and 140 is cut to 100. Level 0 still fills 0.06 of the
    // inside so that something shows. The low colour applies up to and including 15 and only when
    // not charging: 15 on charge keeps the normal colour, as does 16 off charge.
    const struct {
        std::optional<int> level;
        bool charging;
        int drawn;
        QColor fill;
        double fraction;
    } cases[] = {
        {std::nullopt, false, 100, normal, 1.0},
        {0, false, 0, ReaderBatteryGlyph::lowColor, 0.06},
        {15, true, 15, normal, 0.15},
        {15, false, 15, ReaderBatteryGlyph::lowColor, 0.15},
        {16, false, 16, normal, 0.16},
        {140, false, 100, normal, 1.0},
    };
    for (const auto &row : cases) {
        const ReaderBatteryGlyph glyph{row.level, row.charging, normal, 20};
        EXPECT_EQ(glyph.drawnLevel(), row.drawn);
        EXPECT_EQ(glyph.fillColor(), row.fill);
        EXPECT_DOUBLE_EQ(glyph.fillFraction(), row.fraction);
    }
    // Level 0 draws a red sliver at the left of the inside, nothing further right.
    QImage image(100, 50, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const ReaderBatteryGlyph empty{0, false, normal, 40};
    empty.paint(painter, QRectF(0, 0, empty.width(), 40));
    // The painter has to finish with the image before its pixels are read.
    painter.end();
    EXPECT_EQ(image.pixelColor(8, 20), ReaderBatteryGlyph::lowColor);
    EXPECT_EQ(image.pixelColor(30, 20), QColor(Qt::white));
    // The label takes a zero-based page index and shows it one-based: index 2 of 12 pages reads "3
    // / 12".
    EXPECT_EQ(ReaderPageFooter::pageLabel(2, 12), QStringLiteral("3 / 12"));
}

TEST_F(ReaderPageWidgetTest, SelectionCommandsComeAfterTheIndent) {
    ReaderStyleState style;
    style.textIndentEnabled = true;
    style.textIndent = 2;
    ReaderPageWidget *widget = page({QStringLiteral("一二三四五六七八九十")}, style, true, false);
    // A character point sits on the character's left edge. One pixel further in keeps the rounded
    // press inside the intended character: an edge at 47.4 would otherwise round to 47, just
    // before it.
    drag(widget, widget->characterPoint(0, 0) + QPointF(1, 0), widget->characterPoint(0, 3) + QPointF(1, 0));
    ASSERT_TRUE(widget->selection());
    ReaderSelectionToolbar *toolbar = widget->toolbar();
    ASSERT_TRUE(toolbar);
    EXPECT_TRUE(toolbar->isVisible());
    EXPECT_TRUE(toolbar->button(QStringLiteral("reader-selection-note")));
    EXPECT_FALSE(toolbar->button(QStringLiteral("reader-selection-comments")));
    EXPECT_EQ(toolbar->button(QStringLiteral("reader-selection-highlight"))->accessibleName(), QStringLiteral("Highlight"));
    toolbar->button(QStringLiteral("reader-selection-highlight"))->click();
    ASSERT_EQ(actions.size(), 1);
    // The offsets count characters of the paragraph and leave the two-character indent out, so the
    // first three characters are 0 to 3 and not 2 to 5.
    EXPECT_EQ(actions.first(), (ReaderSelectionAction{QStringLiteral("highlight"), 0, 0, QStringLiteral("一二三"), 0, 3,
                                                      std::nullopt}));
    EXPECT_TRUE(!widget->toolbar() || !widget->toolbar()->isVisible());

    // The other buttons name their commands.
    drag(widget, widget->characterPoint(0, 4) + QPointF(1, 0), widget->characterPoint(0, 6) + QPointF(1, 0));
    // A fresh drag comes before each command, so no click relies on a selection or toolbar left by
    // the previous one. Characters 4 and 5 are "五六".
    widget->toolbar()->button(QStringLiteral("reader-selection-foreshadow"))->click();
    drag(widget, widget->characterPoint(0, 4) + QPointF(1, 0), widget->characterPoint(0, 6) + QPointF(1, 0));
    widget->toolbar()->button(QStringLiteral("reader-selection-idea"))->click();
    drag(widget, widget->characterPoint(0, 4) + QPointF(1, 0), widget->characterPoint(0, 6) + QPointF(1, 0));
    widget->toolbar()->button(QStringLiteral("reader-selection-note"))->click();
    drag(widget, widget->characterPoint(0, 4) + QPointF(1, 0), widget->characterPoint(0, 6) + QPointF(1, 0));
    widget->toolbar()->button(QStringLiteral("reader-selection-copy"))->click();
    // The highlight and the three commands after it make four. Copy adds none, because its text
    // goes to the copy callback instead.
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions.at(1).action, QStringLiteral("foreshadow"));
    // Command names differ from button names here: the idea button sends "thought" and the note
    // button sends "annotate".
    EXPECT_EQ(actions.at(2).action, QStringLiteral("thought"));
    EXPECT_EQ(actions.at(3).action, QStringLiteral("annotate"));
    EXPECT_EQ(actions.at(3).selectedText, QStringLiteral("五六"));
    EXPECT_EQ(copied, QStringList{QStringLiteral("五六")});
}

// The keyboard selects as the pointer does: Shift+Down takes the next line with text, Shift
// with Right, Left, Home and End moves the end; Return offers the selection's toolbar.
TEST_F(ReaderPageWidgetTest, ShiftWithTheArrowsSelectsAndReturnOffersTheToolbar) {
    ReaderStyleState style;
    ReaderPageWidget *widget = page({QStringLiteral("一二三四五六"), QStringLiteral("七八九")}, style, true, false);
    ASSERT_GE(widget->lineCount(), 2);
    struct Step {
        Qt::Key key;
        ReaderPageWidget::Selection expected;
    };
    // Each expectation is paragraph, start, end. Right at the end of the line stays at 6, and Home
    // leaves an empty selection that still exists. Down from there takes all three characters of
    // the second paragraph, a second Down has nowhere to go, and Up takes the whole first line
    // again before Left shortens it to 5.
    const QList<Step> steps = {
        {Qt::Key_Right, {0, 0, 1}}, {Qt::Key_Right, {0, 0, 2}}, {Qt::Key_Left, {0, 0, 1}}, {Qt::Key_End, {0, 0, 6}},
        {Qt::Key_Right, {0, 0, 6}}, {Qt::Key_Home, {0, 0, 0}},  {Qt::Key_Down, {1, 0, 3}}, {Qt::Key_Down, {1, 0, 3}},
        {Qt::Key_Up, {0, 0, 6}},    {Qt::Key_Left, {0, 0, 5}},
    };
    for (const Step &step : steps) {
        QTest::keyClick(widget, step.key, Qt::ShiftModifier);
        ASSERT_TRUE(widget->selection());
        EXPECT_EQ(*widget->selection(), step.expected) << QKeySequence(step.key).toString().toStdString();
    }
    // Unlike a finished drag, selecting by keyboard does not bring up the toolbar until Return is
    // pressed.
    EXPECT_FALSE(widget->toolbar());
    QTest::keyClick(widget, Qt::Key_Return);
    ASSERT_TRUE(widget->toolbar());
    widget->toolbar()->button(QStringLiteral("reader-selection-highlight"))->click();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.first().selectedText, QStringLiteral("一二三四五"));
    // Without Shift the arrows are left to the reader, which turns the page.
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    EXPECT_FALSE(widget->handleSelectionKey(&plain));
}

TEST_F(ReaderPageWidgetTest, MenusFollowTheBookAndTheSelection) {
    ReaderStyleState style;
    // Blank selections get the standard menu.
    ReaderPageWidget *authoring = page({QStringLiteral("ab      cd")}, style, true, false);
    // Characters 2 to 5 are all spaces, so the drag covers no visible text.
    drag(authoring, authoring->characterPoint(0, 2) + QPointF(1, 0), authoring->characterPoint(0, 6));
    EXPECT_FALSE(authoring->toolbar());
    const QPoint menuAt = authoring->characterPoint(0, 3).toPoint();
    QContextMenuEvent context(QContextMenuEvent::Mouse, menuAt, authoring->mapToGlobal(menuAt));
    QApplication::sendEvent(authoring, &context);
    ASSERT_TRUE(authoring->standardMenu());
    EXPECT_EQ(authoring->standardMenu()->actions().first()->text(), QStringLiteral("Copy"));
    authoring->standardMenu()->close();
    // Removes the page from the shared host before the next one is built there; the host would
    // otherwise keep it until its own destruction.
    delete authoring;

    // Neither authored nor commentable: text can be selected, no menu opens.
    ReaderPageWidget *store = page({QStringLiteral("一二三四五六")}, style, false, false);
    drag(store, store->characterPoint(0, 0) + QPointF(1, 0), store->characterPoint(0, 3) + QPointF(1, 0));
    EXPECT_TRUE(store->selection());
    EXPECT_FALSE(store->toolbar());
    QContextMenuEvent storeMenu(QContextMenuEvent::Keyboard, QPoint(10, 10), store->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(store, &storeMenu);
    EXPECT_FALSE(store->standardMenu());
    EXPECT_FALSE(store->toolbar());
    delete store;

    // Commentable only: copy and comments, no annotation buttons.
    ReaderPageWidget *commentable = page({QStringLiteral("一二三四五六")}, style, false, true);
    drag(commentable, commentable->characterPoint(0, 0) + QPointF(1, 0), commentable->characterPoint(0, 3) + QPointF(1, 0));
    ASSERT_TRUE(commentable->toolbar());
    EXPECT_TRUE(commentable->toolbar()->button(QStringLiteral("reader-selection-comments")));
    EXPECT_FALSE(commentable->toolbar()->button(QStringLiteral("reader-selection-note")));
    commentable->toolbar()->button(QStringLiteral("reader-selection-comments"))->click();
    // The list is shared by the three pages, so a count of one also shows that the two earlier
    // pages sent no command.
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.first().action, QStringLiteral("comment"));
    // Opening the panel leaves the toolbar where it is.
    EXPECT_TRUE(commentable->toolbar());
}

TEST_F(ReaderPageWidgetTest, TappedAnnotationsOpenAndTheNameSaysThePage) {
    ReaderStyleState style;
    ReaderPageWidget *widget = page({QStringLiteral("一二三四五六七八")}, style, true, false,
                                    {{0, {annotationOn(ReaderAnnotationType::note, 2, 5)}}});
    // Character 3 lies inside the note over 2 to 4 and reports its id. The second click, on
    // character 6, lies outside, so the count of taps stays at one.
    QTest::mouseClick(widget, Qt::LeftButton, {}, (widget->characterPoint(0, 3) + QPointF(2, 0)).toPoint());
    EXPECT_EQ(taps, QStringList{QStringLiteral("a2")});
    QTest::mouseClick(widget, Qt::LeftButton, {}, (widget->characterPoint(0, 6) + QPointF(2, 0)).toPoint());
    EXPECT_EQ(taps.size(), 1);
    EXPECT_EQ(widget->accessibleName(), QStringLiteral("第一章 长安, page 1 of 1"));
}

// The text area below the header band; a continued paragraph starts a little higher; gaps
// only between paragraphs; an empty page says so.
TEST_F(ReaderPageWidgetTest, LaysLinesOutBelowTheBands) {
    ReaderStyleState style;
    style.marginTop = 40;
    const ReaderStyleState bounded = readerLayoutStyle(style);
    const ReaderPageGeometry geometry = readerPageGeometry(bounded, QSizeF(480, 640));
    ReaderPageContent content;
    content.colors = colors;
    content.style = bounded;
    // The first line does not start its paragraph, as on a page that continues one from the page
    // before. The second line belongs to the same paragraph and the third opens a new one.
    content.page.lines = {{0, QStringLiteral("a"), 0, 1, false}, {0, QStringLiteral("b"), 1, 2, false},
                          {1, QStringLiteral("c"), 4, 5, true}};
    ReaderPageWidget continued(content, {});
    continued.resize(480, 640);
    // The top is the header band plus the 40 pixel margin, less 6 pixels because the paragraph
    // continues.
    EXPECT_DOUBLE_EQ(continued.lineBox(0).top(), geometry.headerBand + 40 - 6);
    EXPECT_DOUBLE_EQ(continued.lineBox(1).top(), continued.lineBox(0).bottom());
    EXPECT_DOUBLE_EQ(continued.lineBox(2).top(), continued.lineBox(1).bottom() + bounded.resolveParagraphSpacingPixels());
    // The content is changed after the first widget was built, and a new widget is made from it,
    // so each layout is checked on its own page.
    content.page.lines.first().startsParagraph = true;
    ReaderPageWidget starting(content, {});
    starting.resize(480, 640);
    EXPECT_DOUBLE_EQ(starting.lineBox(0).top(), geometry.headerBand + 40);
    content.page.lines.clear();
    ReaderPageWidget empty(content, {});
    empty.resize(480, 640);
    EXPECT_EQ(empty.lineCount(), 0);
    EXPECT_EQ(ReaderPageWidget::emptyText(), QStringLiteral("Nothing to read here"));
}

TEST(ReaderSelectionToolbarTest, PlacementFollowsTheAnchor) {
    const QRect page(0, 0, 600, 800);
    const QSize size(200, 60);
    const struct {
        QPoint anchor;
        QPoint expected;
    } cases[] = {
        {{100, 300}, {100, 234}},  // left third: starts at the anchor
        {{300, 300}, {200, 234}},  // middle: centred
        {{500, 300}, {300, 234}},  // right third: ends at the anchor
        {{590, 30}, {390, 0}},     // never above the top
        {{10, 300}, {10, 234}},
        {{400, 300}, {200, 234}},  // at 2W/3: right aligned
    };
    // The toolbar sits 6 pixels above the anchor: 300 - 60 - 6 = 234. An anchor at height 30 would
    // give -36, which is held at 0. Horizontally, 300 centres to 300 - 100 = 200, while 400 is
    // exactly two thirds of 600 and already aligns right, giving 400 - 200 = 200.
    for (const auto &row : cases) {
        EXPECT_EQ(ReaderSelectionToolbar::placement(size, row.anchor, page, 0), row.expected) << row.anchor.x();
    }
    // Wider than the page: kept inside it.
    EXPECT_EQ(ReaderSelectionToolbar::placement(QSize(800, 60), QPoint(300, 300), page, 0), QPoint(0, 234));
}

} // namespace
} // namespace inkvale::test

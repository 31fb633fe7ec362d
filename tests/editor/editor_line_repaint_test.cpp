/*
 * Types keys into a long wrapped paragraph of a shown editor, then checks how much was repainted
 * and that no stale pixels remain. For each row of the table the caret is placed, a warm-up letter
 * is typed and the caret is placed again; only then does an event filter on the viewport start to
 * collect paint regions. The collected area is measured against the paragraph's bounds taken
 * before the watched key, and the screen is compared with a fresh rendering.
 */
#include "editor_view_test_support.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>

#include <gtest/gtest.h>

using namespace inkvale;


namespace {

// The region of the last paint of a widget.
class LineRepaintProbe : public QObject {
public:
    QRegion painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        // Regions are united, so several small paints while the filter is installed add up to one
        // area.
        if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent *>(event)->region();
        // False passes the event on; true would keep the viewport from painting at all.
        return false;
    }
};

struct LineRepaintCase {
    const char *name;
    // Caret (paragraph, offset) before the keys; a negative offset counts from the end.
    int paragraph;
    int offset;
    QString typed;
    // Zero stands for no key, and an empty typed text for no typing, so a row uses one or the
    // other.
    int key;
    // The whole second paragraph as it was, or just about one line of it, is repainted.
    bool wholeParagraph;
};

void PrintTo(const LineRepaintCase &c, std::ostream *out) { *out << c.name; }

class EditorLineRepaintTest : public ::testing::TestWithParam<LineRepaintCase> {};

QString lineRepaintLongText() {
    QString text;
    for (int k = 0; k < 60; ++k) text += QStringLiteral("word%1 ").arg(k);
    return text + QStringLiteral("end");
}

// What is on screen after the keys is what a full repaint draws, and a key that changes one
// line of a long paragraph repaints about that line, not the paragraph.
TEST_P(EditorLineRepaintTest, TheScreenMatchesAFullRepaint) {
    const LineRepaintCase &c = GetParam();
    // A blinking caret would cause paints of its own and could differ between the two images.
    QApplication::setCursorFlashTime(0);
    test::ShownEditorView shown(test::paragraphDocument({QStringLiteral("Before."), lineRepaintLongText(), QStringLiteral("After.")}),
                          QSize(420, 700));
    BlockEditorView &view = *shown.view;
    // Reads the live document on each call, so the second placeCaret counts the warm-up letter and
    // lands at the new end.
    const auto paragraphLength = [&](int paragraph) {
        return int(shown.state->document().nodeAt({paragraph})->plainText().size());
    };
    const auto placeCaret = [&] {
        // With 10 characters, -1 gives 10 - 1 + 1 = 10, the very end, and -2 gives 9.
        const int offset = c.offset < 0 ? paragraphLength(c.paragraph) + c.offset + 1 : c.offset;
        shown.select(TextSelection::collapsed({{c.paragraph}, offset}));
    };
    // A first key lets the view learn the paragraph's lines; the probe watches the next.
    placeCaret();
    shown.type(QStringLiteral("s"));
    placeCaret();
    QApplication::processEvents();
    QApplication::processEvents();
    const QTextBlock block =
        view.document()->findBlock(view.projector().entryStart(*view.projector().entryIndex({1})));
    // With six lines or more, one line is about a sixth of the height at most, well under the
    // third allowed below.
    ASSERT_GT(block.layout()->lineCount(), 5);
    // Paint regions are in viewport coordinates, so the block's document rectangle is shifted by
    // the scroll offsets.
    const QRectF bounds = view.document()->documentLayout()->blockBoundingRect(block).translated(
        -view.horizontalScrollBar()->value(), -view.verticalScrollBar()->value());
    LineRepaintProbe probe;
    view.viewport()->installEventFilter(&probe);
    if (!c.typed.isEmpty()) shown.type(c.typed);
    if (c.key) shown.key(c.key);
    QApplication::processEvents();
    QApplication::processEvents();
    view.viewport()->removeEventFilter(&probe);

    const QRect painted = probe.painted.boundingRect();
    ASSERT_FALSE(painted.isEmpty());
    if (c.wholeParagraph) {
        // A QRectF's bottom lies one past the last row that QRect::bottom() gives, hence the slack
        // of one.
        EXPECT_LE(painted.top(), bounds.top() + 1) << c.name;
        EXPECT_GE(painted.bottom(), bounds.bottom() - 1) << c.name;
    } else {
        EXPECT_LT(painted.height(), bounds.height() / 3) << c.name;
    }

    const QPoint origin = view.viewport()->mapTo(view.window(), QPoint());
    const QImage screen = view.screen()
                              ->grabWindow(view.window()->winId(), origin.x(), origin.y(), view.viewport()->width(),
                                           view.viewport()->height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    // Both images get the same format because QImage's comparison also fails on differing formats.
    const QImage full = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(screen.size(), full.size());
    EXPECT_TRUE(screen == full) << c.name << ": stale pixels left on screen";
    EXPECT_TRUE(shown.drifts.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EditorLineRepaintTest,
    ::testing::Values(LineRepaintCase{"a letter at the end of the paragraph", 1, -1, QStringLiteral("x"), 0, false},
                      LineRepaintCase{"a backspace at the end of the paragraph", 1, -1, QString(), Qt::Key_Backspace,
                                      false},
                      LineRepaintCase{"more than a line at its start moves every line", 1, 0,
                                      QStringLiteral("longerword ").repeated(8), 0, true},
                      LineRepaintCase{"Enter splits it", 1, 10, QString(), Qt::Key_Return, true},
                      LineRepaintCase{"Backspace joins it to the one before", 1, 0, QString(), Qt::Key_Backspace,
                                      true}),
    [](const ::testing::TestParamInfo<LineRepaintCase> &info) { return "Case" + std::to_string(info.index); });

} // namespace

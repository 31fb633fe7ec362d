/*
 * Checks two painters by the pixels they leave and by when they ask for a repaint. Images start
 * fully transparent, so alpha alone tells drawn places from untouched ones. The selection layers
 * share one holder, and a change of its value has to repaint both the card that loses the outline
 * and the one that gains it. The overlay tests paint straight into an image, then compare it with
 * a connector drawn here or probe single pixels.
 */
#include "features/story/presentation/tree_drag_overlay_painter.h"
#include "features/story/presentation/tree_selection_painter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

const QColor outline(200, 40, 40);
const QColor connector(40, 40, 200);
const QColor slotColor(40, 160, 40);

QImage blank(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage rendered(QWidget &layer) {
    QImage image = blank(layer.width(), layer.height());
    // DrawWindowBackground is left out on purpose of the flags: a painted background could cover
    // the transparent pixels that clear() looks for.
    layer.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A faintly covered edge pixel fails both helpers: inked() wants an alpha above 128 and clear()
// exactly 0.
bool inked(const QImage &image, int x, int y) { return qAlpha(image.pixel(x, y)) > 128; }
bool clear(const QImage &image, int x, int y) { return qAlpha(image.pixel(x, y)) == 0; }

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

TEST(TreeSelectionPainterTest, OnlyTheSelectedCardIsOutlinedAndBothRepaintOnAChange) {
    auto selection = std::make_shared<TreeSelectionHolder>();
    selection->setValue(QStringLiteral("a"));
    TreeSelectionLayer first(TreeSelectionPainter(selection, QStringLiteral("a"), outline, 14));
    TreeSelectionLayer second(TreeSelectionPainter(selection, QStringLiteral("b"), outline, 14));
    for (TreeSelectionLayer *layer : {&first, &second}) {
        layer->resize(120, 60);
        layer->show();
    }
    QCoreApplication::processEvents();

    // The stroke reaches one pixel to each side of the border, so columns 0 and 119 are covered
    // while column 2 is already empty.
    const QImage selected = rendered(first);
    EXPECT_TRUE(inked(selected, 0, 30));    // the 2 px stroke straddles the edge
    EXPECT_TRUE(inked(selected, 119, 30));
    EXPECT_TRUE(clear(selected, 2, 30));
    EXPECT_TRUE(clear(selected, 60, 30));   // stroked, not filled
    EXPECT_TRUE(clear(selected, 0, 0));     // rounded corners
    EXPECT_TRUE(clear(selected, 1, 1));
    EXPECT_EQ(selected.pixelColor(60, 0).rgb(), outline.rgb());
    EXPECT_EQ(rendered(second), blank(120, 60));

    PaintCounter firstPaints;
    PaintCounter secondPaints;
    first.installEventFilter(&firstPaints);
    second.installEventFilter(&secondPaints);
    selection->setValue(QStringLiteral("b"));
    QCoreApplication::processEvents();
    // The counts are read before rendered() is called again, because render() makes a widget paint
    // as well. The check is for at least one paint, since the window system may add more.
    EXPECT_GE(firstPaints.paints, 1);
    EXPECT_GE(secondPaints.paints, 1);
    EXPECT_EQ(rendered(first), blank(120, 60));
    EXPECT_TRUE(inked(rendered(second), 0, 30));
}

TEST(TreeSelectionPainterTest, RepaintWhenAnyFieldDiffers) {
    auto selection = std::make_shared<TreeSelectionHolder>();
    const TreeSelectionPainter base(selection, QStringLiteral("a"), outline, 14);
    EXPECT_FALSE(TreeSelectionPainter(selection, QStringLiteral("a"), outline, 14).shouldRepaint(base));
    // Neither holder has been given a value in this test, so only the identity of the holder can
    // make this pair differ.
    EXPECT_TRUE(TreeSelectionPainter(std::make_shared<TreeSelectionHolder>(), QStringLiteral("a"), outline, 14)
                    .shouldRepaint(base));
    EXPECT_TRUE(TreeSelectionPainter(selection, QStringLiteral("b"), outline, 14).shouldRepaint(base));
    EXPECT_TRUE(TreeSelectionPainter(selection, QStringLiteral("a"), connector, 14).shouldRepaint(base));
    EXPECT_TRUE(TreeSelectionPainter(selection, QStringLiteral("a"), outline, 10).shouldRepaint(base));
}

// The connector as the overlay must draw it, from a path built here.
QImage referenceConnector(const QPainterPath &path) {
    QImage image = blank(160, 120);
    QPainter painter(&image);
    // The images are compared pixel by pixel, so the antialiasing, the width of 2.2 and the round
    // cap have to match what the overlay uses.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(connector, 2.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(path);
    return image;
}

QImage overlay(const TreeDragOverlayPainter &painter) {
    QImage image = blank(160, 120);
    QPainter on(&image);
    painter.paint(on, image.size());
    return image;
}

TEST(TreeDragOverlayPainterTest, AShortConnectorStillBendsBy24) {
    const QPointF start(40, 20);
    const QPointF end(50, 30);  // 10 px apart on the vertical axis
    QPainterPath expected(start);
    // Each control lies 24 or half the distance from its end, whichever is greater. Half of 10 is
    // 5, so 24 applies: y = 20 + 24 = 44 and 30 - 24 = 6. The second path bends by 5 and shows
    // that the comparison can tell the two curves apart.
    expected.cubicTo(QPointF(40, 44), QPointF(50, 6), end);
    QPainterPath halfDistance(start);
    halfDistance.cubicTo(QPointF(40, 25), QPointF(50, 25), end);
    const QImage drawn = overlay(TreeDragOverlayPainter(connector, slotColor, start, end, false, nullptr));
    EXPECT_EQ(drawn, referenceConnector(expected));
    EXPECT_NE(drawn, referenceConnector(halfDistance));

    // Horizontal edges bend along x, by half the distance once that is above 24.
    QPainterPath wide(QPointF(10, 40));
    // Half of the 100 between the ends is 50, which is above 24: both controls land on x = 60, as
    // 10 + 50 and 110 - 50.
    wide.cubicTo(QPointF(60, 40), QPointF(60, 90), QPointF(110, 90));
    EXPECT_EQ(overlay(TreeDragOverlayPainter(connector, slotColor, {10, 40}, {110, 90}, true, nullptr)),
              referenceConnector(wide));
}

TEST(TreeDragOverlayPainterTest, TheDropSlotIsALineWithTwoDots) {
    auto slot = std::make_shared<const TreeDragDropSlot>(TreeDragDropSlot{{30, 100}, {90, 100}, true});
    const QImage withSlot = overlay(TreeDragOverlayPainter(connector, slotColor, {10, 10}, {10, 60}, false, slot));
    EXPECT_EQ(withSlot.pixelColor(60, 100).rgb(), slotColor.rgb());
    // The stroke covers y from 98.25 to 101.75, so three quarters of row 101 are inked, an alpha
    // of about 191, and row 103 is untouched.
    EXPECT_TRUE(inked(withSlot, 60, 101));   // 3.5 px wide
    EXPECT_TRUE(clear(withSlot, 60, 103));
    EXPECT_TRUE(inked(withSlot, 30, 102));   // the dots reach past the line
    EXPECT_TRUE(inked(withSlot, 90, 97));
    EXPECT_TRUE(inked(withSlot, 10, 35));    // and the connector is there

    const QImage without = overlay(TreeDragOverlayPainter(connector, slotColor, {10, 10}, {10, 60}, false, nullptr));
    EXPECT_TRUE(clear(without, 60, 100));
    EXPECT_TRUE(clear(without, 30, 100));
    EXPECT_TRUE(inked(without, 10, 35));
}

TEST(TreeDragOverlayPainterTest, RepaintUnlessPointsSlotAndColoursAreTheSame) {
    auto slot = std::make_shared<const TreeDragDropSlot>(TreeDragDropSlot{{0, 0}, {10, 0}, true});
    // A copy with the same contents at another address; a repaint is expected for it, so slots
    // count as the same only when they are one object.
    auto equalSlot = std::make_shared<const TreeDragDropSlot>(*slot);
    const TreeDragOverlayPainter base(connector, slotColor, {1, 2}, {3, 4}, false, slot);
    struct Case {
        const char *what;
        TreeDragOverlayPainter painter;
        bool repaint;
    };
    // A row differs from base in at most one argument, so a wrong result points straight to that
    // argument. A changed horizontal flag alone is expected to cause no repaint.
    const Case cases[] = {
        {"same", {connector, slotColor, {1, 2}, {3, 4}, false, slot}, false},
        {"horizontal flag only", {connector, slotColor, {1, 2}, {3, 4}, true, slot}, false},
        {"start", {connector, slotColor, {1, 5}, {3, 4}, false, slot}, true},
        {"end", {connector, slotColor, {1, 2}, {3, 5}, false, slot}, true},
        {"another slot object", {connector, slotColor, {1, 2}, {3, 4}, false, equalSlot}, true},
        {"no slot", {connector, slotColor, {1, 2}, {3, 4}, false, nullptr}, true},
        {"connector colour", {outline, slotColor, {1, 2}, {3, 4}, false, slot}, true},
        {"slot colour", {connector, outline, {1, 2}, {3, 4}, false, slot}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.painter.shouldRepaint(base), c.repaint);
    }
}

} // namespace

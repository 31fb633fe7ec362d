/*
 * Checks the viewport arithmetic with fixed numbers and no widgets: fitting a tree into an area,
 * reading the zoom from a matrix, and the pan that follows a fold. The fit cases use literal
 * bounds as well as bounds computed from graph nodes, and the pan cases work in canvas units
 * before the zoom is applied.
 */
#include "features/story/presentation/tree_workspace_viewport.h"

#include <gtest/gtest.h>

using namespace inkvale;
namespace viewport = inkvale::TreeWorkspaceViewport;

namespace tree_workspace_viewport_test {

TEST(TreeWorkspaceViewportTest, FitsTheTreeAtMostAtFullSizeCentredAndWithinTheZoomLimits) {
    struct Case {
        const char *name;
        QRectF bounds;
        QSizeF area;
        qreal scale;
        QPointF translation;
    };
    // The second case leaves 25 on either side: 950 / 4000 = 0.2375, and the height of 237.5 is
    // centred by (800 - 237.5) / 2 = 281.25. In the last case the scale stops at 0.02, so the tree
    // is still 4000 wide and centring puts its left edge at (1000 - 4000) / 2 = -1500.
    const Case cases[] = {
        {"smaller than the area", {0, 0, 400, 200}, {1000, 800}, 1, {300, 300}},
        {"wider than the area", {0, 0, 4000, 1000}, {1000, 800}, 0.2375, {25, 281.25}},
        {"away from the origin", {100, -50, 400, 200}, {1000, 800}, 1, {200, 350}},
        {"so long it would vanish", {0, 0, 200000, 10}, {1000, 800}, 0.02, {-1500, 399.9}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QTransform> fit = viewport::fitMatrix(c.bounds, c.area);
        ASSERT_TRUE(fit);
        EXPECT_DOUBLE_EQ(fit->m11(), c.scale);
        EXPECT_DOUBLE_EQ(fit->m22(), c.scale);
        EXPECT_NEAR(fit->dx(), c.translation.x(), 1e-9);
        EXPECT_NEAR(fit->dy(), c.translation.y(), 1e-9);
    }

    // Cards not measured yet have no width: nothing to fit.
    TreeGraph unmeasured;
    unmeasured.node(unmeasured.addNode("a", QSizeF(0, 40))).position = QPointF(0, 0);
    unmeasured.node(unmeasured.addNode("b", QSizeF(0, 40))).position = QPointF(0, 60);
    EXPECT_EQ(viewport::nodeBounds(unmeasured).width(), 0);
    EXPECT_FALSE(viewport::fitMatrix(viewport::nodeBounds(unmeasured), {1000, 800}));

    TreeGraph measured;
    measured.node(measured.addNode("a", QSizeF(120, 40))).position = QPointF(-20, 10);
    measured.node(measured.addNode("b", QSizeF(0, 0))).position = QPointF(300, 400);
    // The first card ends at (100, 50). The second has no size, yet its position still stretches
    // the bounds to (300, 400).
    EXPECT_EQ(viewport::nodeBounds(measured), QRectF(QPointF(-20, 10), QPointF(300, 400)));
}

TEST(TreeWorkspaceViewportTest, EachCanvasReadsTheZoomFromItsOwnAxis) {
    // The rhythm canvas reads the zoom from the x axis, the bond canvas from the larger axis.
    const QTransform stretched(0.5, 0, 0, 2, 0, 0);
    EXPECT_DOUBLE_EQ(viewport::scaleOf(stretched, viewport::ScaleRule::firstColumn), 0.5);
    EXPECT_DOUBLE_EQ(viewport::scaleOf(stretched, viewport::ScaleRule::largestAxis), 2);
}

TEST(TreeWorkspaceViewportTest, SettlingKeepsTheNodeInPlaceAndBringsRevealedChildrenInside) {
    const QRectF visible(0, 0, 1000, 800);
    // A fold that moved the node up by 120 pans the drawing down by 120 canvas units.
    EXPECT_EQ(viewport::settleShift(QPointF(200, 420), QRectF(200, 300, 160, 40), std::nullopt, visible),
              QPointF(0, 120));
    // The shift is in canvas units and the translation in view units, so 120 is multiplied by the
    // zoom of 2: 20 + 240 = 260. The x translation stays at 10.
    EXPECT_EQ(viewport::shiftedMatrix(QTransform(2, 0, 0, 2, 10, 20), QPointF(0, 120), 2),
              QTransform(2, 0, 0, 2, 10, 260));
    // No earlier position: nothing moves unless children need room.
    EXPECT_EQ(viewport::settleShift(std::nullopt, QRectF(200, 300, 160, 40), std::nullopt, visible), QPointF());

    struct Case {
        const char *name;
        QRectF revealed;
        QPointF shift;
    };
    // Revealed children keep a margin of 24 from the view's edges. A right edge at 1200 must come
    // back to 976, hence -224, and a left edge at -50 must reach 24, hence 74. In the wide case
    // both edges overflow, and the right one decides.
    const Case cases[] = {
        {"children past the right edge", {900, 100, 300, 200}, {-224, 0}},
        {"children past the bottom", {100, 700, 200, 300}, {0, -224}},
        {"children left of the view", {-50, 100, 200, 100}, {74, 0}},
        {"wider than the view: the right margin wins", {-100, 100, 1300, 100}, {-224, 0}},
        {"already inside", {100, 100, 200, 200}, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The node's earlier position equals its present one, so the fold itself adds no shift and
        // the result comes from the revealed children alone.
        const QRectF node(c.revealed.topLeft(), QSizeF(100, 40));
        EXPECT_EQ(viewport::settleShift(node.topLeft(), node, c.revealed, visible), c.shift);
    }
}

} // namespace tree_workspace_viewport_test

/*
 * Drives StoryGraphCanvas in a real window with synthetic mouse, wheel, pinch and context menu
 * events, then checks its state, its callbacks and the pixels it paints. FixedLayout replaces the
 * layout step with known frames, and CanvasHost owns the canvas and records the moves and
 * selections it reports. Frames are in surface units; the canvas transformation maps them to
 * viewport pixels, so tests derive click points from the current frames and transformation. Theme
 * and animation settings are shared by the whole process, so a test that changes the theme must
 * put it back.
 */
#include "app/theme_service.h"
#include "features/story/graph/story_graph_canvas.h"
#include "features/story/graph/story_graph_node_overlay.h"
#include "features/story/presentation/tree_canvas_controls.h"

#include "test_support.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QImage>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

using namespace inkvale;

namespace story_graph_canvas_test {

// Without a label the node is called "Node " plus its id, a text the inspector check later
// expects. A node without a blockId carries no block badge.
StoryGraphNode node(const QString &id, const QString &type = QStringLiteral("faction_region"),
                    std::optional<QString> blockId = std::nullopt, const QString &label = {}) {
    StoryGraphNode made;
    made.id = id;
    made.nodeType = type;
    made.blockId = std::move(blockId);
    made.label = label.isEmpty() ? QStringLiteral("Node ") + id : label;
    return made;
}

// The ends are plain ids and nothing checks that such nodes exist, which lets a test pass an edge
// to a node the bundle lacks.
StoryGraphEdge edge(const QString &from, const QString &to) {
    StoryGraphEdge made;
    made.fromNodeId = from;
    made.toNodeId = to;
    return made;
}

// A graph kind whose layout hands back fixed frames and remembers what it was asked.
struct FixedLayout {
    QHash<QString, StoryGraphNodeFrame> frames;
    StoryGraphFlowDirection flow = StoryGraphFlowDirection::freeform;
    bool draggable = false;
    // Shared rather than copied, so the contexts recorded by the layout function can be read
    // through this struct after the canvas has asked for them.
    std::shared_ptr<QList<StoryGraphLayoutContext>> asked = std::make_shared<QList<StoryGraphLayoutContext>>();

    std::shared_ptr<const StoryGraphViewContribution> contribution() const {
        auto made = std::make_shared<StoryGraphViewContribution>();
        made->kind = QStringLiteral("fixed");
        made->interactionProfile.nodesDraggable = draggable;
        // Frames and flow are captured by value when contribution() is called; changing the struct
        // afterwards does not affect a canvas already built. The function can also outlive the
        // struct.
        made->layout = [frames = frames, flow = flow, asked = asked](const StoryGraphBundle &,
                                                                     const StoryGraphLayoutContext &context) {
            asked->append(context);
            return StoryGraphLayoutSnapshot{frames, flow};
        };
        return made;
    }
};

// A canvas in its own window, with what it reported.
struct CanvasHost {
    QList<std::pair<StoryGraphNode, StoryGraphNodeFrame>> moves;
    QStringList selections;
    // Declared last so that it is destroyed first: its callbacks write to the two lists above
    // through this. For the same reason a CanvasHost must stay where it was built.
    std::unique_ptr<StoryGraphCanvas> canvas;

    CanvasHost(const StoryGraphBundle &bundle, const FixedLayout &layout, QSize size = {800, 600}, bool readOnly = false) {
        // A static switch, turned off before the canvas exists, so that grabs and geometry show
        // the final state and not a frame halfway through an animation.
        StoryGraphNodeItem::animationsEnabled = false;
        canvas = std::make_unique<StoryGraphCanvas>(
            bundle, layout.contribution(),
            [this](StoryGraphNode moved, StoryGraphNodeFrame frame) -> QCoro::Task<> {
                // A QCoro task starts running at the call and this one never suspends, so the move
                // is already recorded when the canvas gets the task back.
                moves.append({moved, frame});
                co_return;
            },
            [this](const StoryGraphNode &selected) { selections << selected.id; }, readOnly);
        canvas->resize(size);
        canvas->show();
        // Sizes and grabs are meaningful once the window is exposed, so no test goes on before
        // that.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
    }

    // Maps the centre of a card from surface units to a viewport pixel. It reads the effective
    // frames and the current transformation at each call, so it stays right after a drag, a pan or
    // a zoom, but a point kept from earlier goes stale.
    QPoint centreOf(const QString &id) const {
        const StoryGraphNodeFrame frame = canvas->effectiveFrames().value(id);
        return canvas->transformation()->value().map(QPointF(frame.left + frame.width / 2, frame.top + frame.height / 2)).toPoint();
    }
    // Pixel checks read image coordinates as viewport coordinates, which holds at a device pixel
    // ratio of 1.
    QImage grab() const { return canvas->viewport()->grab().toImage(); }
};

StoryGraphBundle bundleOf(const QList<StoryGraphNode> &nodes, const QList<StoryGraphEdge> &edges = {}) {
    StoryGraphBundle bundle;
    bundle.graph.title = QStringLiteral("Factions");
    bundle.nodes = nodes;
    bundle.edges = edges;
    return bundle;
}

// Compares red, green and blue separately and ignores alpha. The tolerance absorbs rounding from
// blending and smoothing.
bool near(const QColor &a, const QColor &b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QColor over(QColor top, double alpha, const QColor &bottom) {
    return QColor::fromRgbF(float(top.redF() * alpha + bottom.redF() * (1 - alpha)),
                            float(top.greenF() * alpha + bottom.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + bottom.blueF() * (1 - alpha)));
}

TEST(StoryGraphCanvasTest, TheLayoutContextAndTheSurfaceFollowTheViewport) {
    struct Case {
        int width;
        QHash<QString, StoryGraphNodeFrame> frames;
        bool compact;
        QSizeF surface;
    };
    // Widths 639 and 640 stand on either side of the compact limit. The surface is the larger of
    // the viewport and the frames' extent plus the margins, so the last frame, with 110 + 160 =
    // 270 and 60 + 180 = 240, leaves it at 800 by 500.
    const QList<Case> cases = {
        {639, {}, true, {639, 500}},
        {640, {}, false, {640, 500}},
        // The right edge at 900 leaves 160 beside it; the bottom at 400 leaves 180 under it.
        {800, {{QStringLiteral("a"), {700, 300, 200, 100}}}, false, {1060, 580}},
        {800, {{QStringLiteral("a"), {10, 10, 100, 50}}}, false, {800, 500}},
    };
    for (const Case &c : cases) {
        FixedLayout layout;
        layout.frames = c.frames;
        CanvasHost host(bundleOf({node(QStringLiteral("a"))}), layout, QSize(c.width, 500));
        ASSERT_FALSE(layout.asked->isEmpty());
        // The layout may be asked more than once while the window settles, so the last request
        // counts.
        EXPECT_EQ(layout.asked->last().availableWidth, c.width);
        EXPECT_EQ(layout.asked->last().compact, c.compact) << c.width;
        EXPECT_EQ(host.canvas->canvasSize(), c.surface) << c.width;
        // With no frames the node gets no card: a node is shown when the layout has placed it.
        EXPECT_EQ(host.canvas->cardList().size(), c.frames.size());
    }
    EXPECT_EQ(StoryGraphCanvas::_resolveCanvasSize({}, 300, 200), QSizeF(300, 200));
}

TEST(StoryGraphCanvasTest, TheGridStartsAtZeroAndStopsInsideTheSurface) {
    FixedLayout layout;
    // A surface 960 wide (a multiple of 32) in a viewport 800 wide.
    layout.frames = {{QStringLiteral("a"), {700, 40, 100, 40}}};
    // The frame's right edge at 800 plus the 160 margin makes 960, or 30 * 32, so a grid line
    // would fall exactly on the surface's far edge if one were drawn there.
    CanvasHost host(bundleOf({node(QStringLiteral("a"))}), layout);
    ASSERT_EQ(host.canvas->canvasSize().width(), 960);
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    const QColor field = scheme.surfaceContainerHighest;
    const QColor line = over(scheme.outlineVariant, 0.28, field);
    QImage image = host.grab();
    // Row 200 lies between the horizontal lines at 192 and 224 and below the card, so just
    // vertical lines can colour it. Column 33 next to the line at 32 shows that a line is one
    // pixel wide.
    for (const int x : {0, 32, 64, 320}) EXPECT_TRUE(near(image.pixelColor(x, 200), line)) << x;
    for (const int x : {16, 33, 100}) EXPECT_TRUE(near(image.pixelColor(x, 200), field)) << x;
    EXPECT_TRUE(near(image.pixelColor(200, 0), line));
    EXPECT_TRUE(near(image.pixelColor(200, 64), line));
    EXPECT_TRUE(near(image.pixelColor(200, 50), field));

    // Panned to the far edge: the last column of the surface is no line, and beyond it lies no grid.
    host.canvas->transformation()->setValue(QTransform::fromTranslate(-200, 0));
    image = host.grab();
    // Shifted by 200, viewport column 759 is surface column 959, the last one. Column 760 would be
    // 960, a multiple of 32, and must show the plain window colour.
    EXPECT_TRUE(near(image.pixelColor(759, 200), field));
    EXPECT_TRUE(near(image.pixelColor(760, 200), scheme.surface));
    EXPECT_TRUE(near(image.pixelColor(790, 200), scheme.surface));

    // Zoomed out, no line drops out: each is a pixel wide and fainter by the zoom.
    host.canvas->transformation()->setValue(QTransform::fromScale(0.55, 0.55));
    image = host.grab();
    // The alpha drops with the zoom: 0.28 * 0.55 = 0.154. Such a line is close to the field
    // colour, hence the tighter tolerance of 2 below.
    const QColor faint = over(scheme.outlineVariant, 0.28 * 0.55, field);
    // Lines are 32 * 0.55 = 17.6 pixels apart and snap to whole pixels: the second at 18, the
    // third at 35. Eight pixels further on is always open field. Row 300 is still on the surface,
    // which ends at 600 * 0.55 = 330, and misses the horizontal line at 17 * 17.6 = 299.2, drawn
    // in row 299.
    for (int k = 0; k < 30; ++k) {
        EXPECT_TRUE(near(image.pixelColor(int(std::round(32 * k * 0.55)), 300), faint, 2)) << k;
        EXPECT_TRUE(near(image.pixelColor(int(std::round(32 * k * 0.55)) + 8, 300), field, 2)) << k;
    }
}

TEST(StoryGraphCanvasTest, EdgesSkipUnplacedEndsAndTheSelectedNodesEdgesArePrimaryAndWider) {
    FixedLayout layout;
    layout.frames = {{QStringLiteral("a"), {40, 200, 120, 60}}, {QStringLiteral("b"), {540, 200, 120, 60}}};
    // "hidden" is a node without a frame and "ghost" is no node at all. An edge touching either is
    // left out, so one of the three remains.
    CanvasHost host(bundleOf({node(QStringLiteral("a")), node(QStringLiteral("b")), node(QStringLiteral("hidden"))},
                             {edge(QStringLiteral("a"), QStringLiteral("b")), edge(QStringLiteral("a"), QStringLiteral("hidden")),
                              edge(QStringLiteral("ghost"), QStringLiteral("b"))}),
                    layout);
    EXPECT_EQ(host.canvas->edgeCount(), 1);
    EXPECT_EQ(host.canvas->cardList().size(), 2);
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    // Both centres lie at y 230: the curve runs straight between the cards, over no grid line.
    const auto stroke = [&](const QColor &color, double alpha) {
        const QImage image = host.grab();
        int inked = 0;
        // Counts the rows that differ from the field along column 350, halfway between the cards.
        // Rows 226 to 236 avoid the grid line at 224 and column 350 avoids the one at 352, so what
        // is counted is the edge's thickness.
        for (int y = 226; y <= 236; ++y) inked += near(image.pixelColor(350, y), scheme.surfaceContainerHighest, 4) ? 0 : 1;
        const bool coloured = near(image.pixelColor(350, 230), over(color, alpha, scheme.surfaceContainerHighest), 12);
        return std::pair{inked, coloured};
    };
    const auto [plainRows, plainColoured] = stroke(scheme.outline, 0.58);
    EXPECT_TRUE(plainColoured);
    EXPECT_GE(plainRows, 2);
    EXPECT_LE(plainRows, 3);
    // Selecting either end is enough to highlight an edge; "b" is the end the edge points to.
    host.canvas->_selectNode(host.canvas->_findNode(QStringLiteral("b")).value());
    const auto [selectedRows, selectedColoured] = stroke(scheme.primary, 1.0);
    EXPECT_TRUE(selectedColoured);
    EXPECT_GE(selectedRows, 4);

    const auto [first, second] =
        StoryGraphCanvas::_resolveControls({0, 0}, {100, 200}, StoryGraphFlowDirection::vertical);
    // The control points leave each end along the flow by 0.42 of the distance plus a constant: 84
    // + 36 = 120, giving (0, 120) and (100, 80).
    EXPECT_EQ(first, QPointF(0, 0.42 * 200 + 36));
    EXPECT_EQ(second, QPointF(100, 200 - (0.42 * 200 + 36)));
    const auto [across, back] = StoryGraphCanvas::_resolveControls({0, 0}, {-100, 50}, StoryGraphFlowDirection::freeform);
    // The distance is taken without its sign. With the target 100 to the left the first point
    // still goes right by 42 + 44 = 86, to (86, 0), and the second lies at (-186, 50).
    EXPECT_EQ(across, QPointF(0.42 * 100 + 44, 0));
    EXPECT_EQ(back, QPointF(-100 - (0.42 * 100 + 44), 50));
}

TEST(StoryGraphCanvasTest, ZoomKeepsTheTopLeftAndStopsAtTheBoundsAndTheReadoutFollowsEveryGesture) {
    FixedLayout layout;
    layout.frames = {{QStringLiteral("a"), {40, 40, 120, 60}}};
    CanvasHost host(bundleOf({node(QStringLiteral("a"))}), layout);
    StoryGraphCanvas &canvas = *host.canvas;
    int changes = 0;
    QObject::connect(canvas.transformation(), &CanvasTransformation::changed, [&changes] { ++changes; });
    struct Case {
        double from;
        bool zoomIn;
        double to;
        const char *readout;
    };
    // One click multiplies or divides by 1.18 and is then held to 0.55 through 2.4: 2.3 * 1.18 =
    // 2.714 becomes 2.4, and 0.6 / 1.18 = 0.508 becomes 0.55. The readout has one decimal, so 0.55
    // shows as 0.6x and the exact scale has to be checked separately.
    const QList<Case> cases = {{1.0, true, 1.18, "1.2x"},  {2.3, true, 2.4, "2.4x"}, {2.4, true, 2.4, "2.4x"},
                               {0.6, false, 0.55, "0.6x"}, {0.55, false, 0.55, "0.6x"}};
    for (const Case &c : cases) {
        canvas.transformation()->setValue(QTransform(c.from, 0, 0, c.from, -30, 12));
        // Setting the start value may itself raise the signal, so the count begins after it.
        changes = 0;
        if (c.zoomIn) canvas.tools()->zoomInButton()->click();
        else canvas.tools()->zoomOutButton()->click();
        const QTransform after = canvas.transformation()->value();
        EXPECT_NEAR(after.m11(), c.to, 1e-9) << c.from;
        EXPECT_EQ(QPointF(after.dx(), after.dy()), QPointF(-30, 12)) << c.from;
        // A click at a bound leaves the value alone and must not announce a change.
        EXPECT_EQ(changes, c.from == c.to ? 0 : 1) << c.from;
        EXPECT_EQ(canvas.tools()->resetButton()->text(), QLatin1String(c.readout)) << c.from;
    }

    // Wheel with Ctrl, a pinch and a pan all move the readout; reset undoes them all.
    canvas.transformation()->setValue(QTransform());
    const QPoint middle(400, 300);
    QWheelEvent wheel(middle, canvas.viewport()->mapToGlobal(middle), {}, {0, 120}, Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(canvas.viewport(), &wheel);
    EXPECT_EQ(canvas.tools()->resetButton()->text(), QStringLiteral("1.2x"));
    const QTransform zoomed = canvas.transformation()->value();
    // Unlike the buttons, the wheel keeps the point under the cursor in place. One notch at x 400
    // gives dx = 400 - 400 * 1.18 = -72.
    EXPECT_NEAR(zoomed.dx(), 400 - 400 * 1.18, 1e-6);
    // Starts on empty surface, so the drag pans. The offset follows the pointer in viewport
    // pixels, -40 and -30, and is not divided by the zoom.
    QTest::mousePress(canvas.viewport(), Qt::LeftButton, {}, QPoint(600, 500));
    QTest::mouseMove(canvas.viewport(), QPoint(560, 470));
    QTest::mouseRelease(canvas.viewport(), Qt::LeftButton, {}, QPoint(560, 470));
    EXPECT_NEAR(canvas.transformation()->value().dx(), zoomed.dx() - 40, 1e-6);
    EXPECT_NEAR(canvas.transformation()->value().dy(), zoomed.dy() - 30, 1e-6);
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, QPointF(middle),
                              QPointF(middle), canvas.viewport()->mapToGlobal(QPointF(middle)), 0.5, QPointF());
    QCoreApplication::sendEvent(canvas.viewport(), &pinch);
    // A pinch value of 0.5 scales by 1 + 0.5, so 1.18 * 1.5 = 1.77 is shown as 1.8x.
    EXPECT_EQ(canvas.tools()->resetButton()->text(), QStringLiteral("1.8x"));
    canvas.tools()->resetButton()->click();
    EXPECT_TRUE(canvas.transformation()->value().isIdentity());
    EXPECT_EQ(canvas.scale(), 1.0);
    EXPECT_EQ(canvas.tools()->resetButton()->text(), QStringLiteral("1.0x"));

    // The tools stand 16 from the viewport's right and bottom edges.
    const QRect tools = canvas.tools()->geometry();
    // QRect::right() is the last column inside the rectangle, one less than its edge, hence the
    // extra 1.
    EXPECT_EQ(canvas.width() - tools.right() - 1, 16);
    EXPECT_EQ(canvas.height() - tools.bottom() - 1, 16);
}

TEST(StoryGraphCanvasTest, ADragMovesInSurfaceUnitsWithoutPanningAndReportsOncePerGesture) {
    FixedLayout layout;
    layout.draggable = true;
    layout.frames = {{QStringLiteral("a"), {40, 40, 120, 60}}, {QStringLiteral("b"), {300, 40, 120, 60}}};
    CanvasHost host(bundleOf({node(QStringLiteral("a")), node(QStringLiteral("b"))},
                             {edge(QStringLiteral("a"), QStringLiteral("b"))}),
                    layout);
    StoryGraphCanvas &canvas = *host.canvas;
    // At zoom 2 pointer movement has to be halved: (30, -10) on screen is (15, -5) on the surface,
    // taking the card from (40, 40) to (55, 35).
    canvas.transformation()->setValue(QTransform::fromScale(2, 2));
    const QTransform before = canvas.transformation()->value();
    const QPoint start = host.centreOf(QStringLiteral("a"));
    QTest::mousePress(canvas.viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(canvas.viewport(), start + QPoint(10, -4));
    QTest::mouseMove(canvas.viewport(), start + QPoint(30, -10));
    // Checked with the button still down: the card takes the drag, the view does not pan, and the
    // node is already selected.
    EXPECT_EQ(canvas.transformation()->value(), before);
    EXPECT_EQ(canvas.selectedNodeId(), QStringLiteral("a"));
    QTest::mouseRelease(canvas.viewport(), Qt::LeftButton, {}, start + QPoint(30, -10));
    // Two pointer moves, one report: the callback runs when the gesture ends and carries the final
    // frame.
    ASSERT_EQ(host.moves.size(), 1);
    EXPECT_EQ(host.moves[0].first.id, QStringLiteral("a"));
    EXPECT_EQ(host.moves[0].second, (StoryGraphNodeFrame{55, 35, 120, 60}));
    EXPECT_EQ(canvas.card(QStringLiteral("a"))->pos(), QPointF(55, 35));

    // A later tap selects but reports nothing; the moved frame outlives a new bundle.
    QTest::mouseClick(canvas.viewport(), Qt::LeftButton, {}, host.centreOf(QStringLiteral("a")));
    EXPECT_EQ(host.moves.size(), 1);
    EXPECT_EQ(host.selections.last(), QStringLiteral("a"));
    // The layout would again answer (40, 40). The frame the user moved takes precedence over it
    // when the bundle is replaced.
    canvas.setBundle(canvas.bundle());
    EXPECT_EQ(canvas.effectiveFrames().value(QStringLiteral("a")), (StoryGraphNodeFrame{55, 35, 120, 60}));

    // At zoom 1 a drag of (30, -10) moves the card by exactly (30, -10).
    canvas._resetView();
    const QPoint second = host.centreOf(QStringLiteral("b"));
    QTest::mousePress(canvas.viewport(), Qt::LeftButton, {}, second);
    QTest::mouseMove(canvas.viewport(), second + QPoint(30, -10));
    QTest::mouseRelease(canvas.viewport(), Qt::LeftButton, {}, second + QPoint(30, -10));
    ASSERT_EQ(host.moves.size(), 2);
    EXPECT_EQ(host.moves[1].second, (StoryGraphNodeFrame{330, 30, 120, 60}));
}

TEST(StoryGraphCanvasTest, EdgesKeptAcrossMovesAndBundlesDrawAsOnAFreshCanvas) {
    FixedLayout layout;
    layout.draggable = true;
    layout.frames = {{QStringLiteral("a"), {40, 40, 120, 60}},
                     {QStringLiteral("b"), {300, 40, 120, 60}},
                     {QStringLiteral("c"), {40, 300, 120, 60}}};
    const StoryGraphBundle bundle =
        bundleOf({node(QStringLiteral("a")), node(QStringLiteral("b")), node(QStringLiteral("c"))},
                 {edge(QStringLiteral("a"), QStringLiteral("b")), edge(QStringLiteral("b"), QStringLiteral("c")),
                  edge(QStringLiteral("a"), QStringLiteral("c"))});
    // This canvas goes through a move and a bundle change; a second one is later built directly in
    // the end state. Matching images show that no edge kept an outdated curve.
    CanvasHost kept(bundle, layout);
    const std::optional<StoryGraphNode> b = kept.canvas->_findNode(QStringLiteral("b"));
    // Arguments are the node, its starting frame and the distance, so "b" goes from (300, 40) to
    // (340, 220), the place the fresh canvas gets from its layout.
    kept.canvas->_moveNode(*b, kept.canvas->effectiveFrames().value(b->id), QPointF(40, 180));
    // A new bundle without one edge: the others keep their curves, the moved one included.
    StoryGraphBundle fewer = bundle;
    // Drops the edge from "a" to "c". Of the two left, both end at the moved "b".
    fewer.edges.removeLast();
    kept.canvas->setBundle(fewer);

    FixedLayout moved = layout;
    moved.frames.insert(QStringLiteral("b"), {340, 220, 120, 60});
    moved.draggable = true;
    CanvasHost fresh(fewer, moved);
    // Moving a node also selects it, so the fresh canvas needs the same selection for its edges
    // and inspector to match.
    fresh.canvas->_selectNode(*b);
    EXPECT_EQ(kept.canvas->edgeCount(), 2);
    // A selected edge is drawn over the tiled quiet copy of itself, whose trace shows through
    // its smoothed rim by a level or so; any wrong curve differs by far more.
    EXPECT_LE(test::largestChannelDifference(kept.grab(), fresh.grab()), 4);
}

TEST(StoryGraphCanvasTest, WhereDraggingIsNotAllowedAPressedMovePansAndNeitherMovesNorSelects) {
    for (const bool readOnly : {false, true}) {
        FixedLayout layout;
        // Each pass forbids dragging for a single reason: first the layout profile, with the
        // canvas writable, then read-only, with a profile that allows it.
        layout.draggable = readOnly;
        layout.frames = {{QStringLiteral("a"), {40, 40, 120, 60}}};
        CanvasHost host(bundleOf({node(QStringLiteral("a"))}), layout, {800, 600}, readOnly);
        StoryGraphCanvas &canvas = *host.canvas;
        const QPoint start = host.centreOf(QStringLiteral("a"));
        QTest::mousePress(canvas.viewport(), Qt::LeftButton, {}, start);
        QTest::mouseMove(canvas.viewport(), start + QPoint(40, 30));
        QTest::mouseRelease(canvas.viewport(), Qt::LeftButton, {}, start + QPoint(40, 30));
        EXPECT_EQ(canvas.effectiveFrames().value(QStringLiteral("a")), (StoryGraphNodeFrame{40, 40, 120, 60})) << readOnly;
        // A press that turns into a pan is not a tap, so it must not select the card it started
        // on.
        EXPECT_FALSE(canvas.selectedNodeId()) << readOnly;
        EXPECT_TRUE(canvas.movedFrames().isEmpty()) << readOnly;
        EXPECT_TRUE(host.moves.isEmpty()) << readOnly;
        EXPECT_EQ(canvas.transformation()->value().dx(), 40) << readOnly;
        // Selecting, the inspector and zooming stay.
        QTest::mouseClick(canvas.viewport(), Qt::LeftButton, {}, host.centreOf(QStringLiteral("a")));
        // The click point is computed after the pan, so it hits the card at its shifted place.
        EXPECT_EQ(canvas.selectedNodeId(), QStringLiteral("a")) << readOnly;
        EXPECT_NE(canvas.inspector(), nullptr) << readOnly;
    }
}

TEST(StoryGraphCanvasTest, TheRadialMenuClosesOnATapButNotWithTheInspectorAndADeletedNodeTakesTheSelection) {
    FixedLayout layout;
    layout.frames = {{QStringLiteral("a"), {40, 40, 120, 60}}, {QStringLiteral("b"), {300, 40, 340, 60}}};
    CanvasHost host(bundleOf({node(QStringLiteral("a")), node(QStringLiteral("b"))}), layout);
    StoryGraphCanvas &canvas = *host.canvas;
    // Opening the menu also selects the node and reports it, which is why one selection is
    // expected without any click.
    canvas._openRadialMenu(canvas._findNode(QStringLiteral("a")).value());
    EXPECT_EQ(canvas.radialNodeId(), QStringLiteral("a"));
    EXPECT_TRUE(canvas.card(QStringLiteral("a"))->isMenuOpen());
    EXPECT_EQ(host.selections, QStringList{QStringLiteral("a")});
    // A right click is the long press; a tap elsewhere closes the menu.
    const QPoint onB = host.centreOf(QStringLiteral("b"));
    QContextMenuEvent menu(QContextMenuEvent::Mouse, onB, canvas.viewport()->mapToGlobal(onB));
    QCoreApplication::sendEvent(canvas.viewport(), &menu);
    // One menu is open at a time: opening it on "b" closes the one on "a".
    EXPECT_EQ(canvas.radialNodeId(), QStringLiteral("b"));
    EXPECT_FALSE(canvas.card(QStringLiteral("a"))->isMenuOpen());
    // Though the tap lands on another card, it closes the menu and selects that card without
    // opening a menu there.
    QTest::mouseClick(canvas.viewport(), Qt::LeftButton, {}, host.centreOf(QStringLiteral("a")));
    EXPECT_FALSE(canvas.radialNodeId());
    EXPECT_EQ(canvas.selectedNodeId(), QStringLiteral("a"));

    canvas._openRadialMenu(canvas._findNode(QStringLiteral("b")).value());
    ASSERT_NE(canvas.inspector(), nullptr);
    EXPECT_EQ(canvas.inspector()->labelText(), QStringLiteral("Node b"));
    // The inspector lies 16 from the surface's bottom, whatever the zoom.
    EXPECT_EQ(canvas.inspector()->pos().y() + canvas.inspector()->height(), canvas.canvasSize().height() - 16);
    // Selection and open menu are separate states. Closing the inspector clears the selection and
    // leaves the menu on "b" standing.
    canvas.inspector()->closeButton()->press();
    EXPECT_FALSE(canvas.selectedNodeId());
    EXPECT_EQ(canvas.inspector(), nullptr);
    EXPECT_EQ(canvas.radialNodeId(), QStringLiteral("b"));
    EXPECT_TRUE(canvas.card(QStringLiteral("b"))->isMenuOpen());

    // The host deletes the selected node.
    canvas._selectNode(canvas._findNode(QStringLiteral("b")).value());
    // The layout still returns a frame for "b", but without a node in the bundle it gets no card.
    // The selection and the inspector must go too, as they would refer to a node that no longer
    // exists.
    canvas.setBundle(bundleOf({node(QStringLiteral("a"))}));
    EXPECT_FALSE(canvas.selectedNodeId());
    EXPECT_EQ(canvas.inspector(), nullptr);
    EXPECT_EQ(canvas.cardList().size(), 1);
}

TEST(StoryGraphCanvasTest, TheToolsRiseAboveTheInspectorSoItsCloseButtonTakesClicks) {
    // At zoom 1 a surface the size of the viewport puts the inspector's right end under the tools.
    FixedLayout layout;
    layout.frames = {{QStringLiteral("a"), {40, 40, 120, 60}}};
    CanvasHost host(bundleOf({node(QStringLiteral("a"))}), layout);
    StoryGraphCanvas &canvas = *host.canvas;
    canvas._selectNode(canvas._findNode(QStringLiteral("a")).value());
    ASSERT_NE(canvas.inspector(), nullptr);
    const StoryGraphInspectorCloseItem *close = canvas.inspector()->closeButton();
    // The button belongs to the scene and the tools are placed in view coordinates, so the button
    // is mapped through the view before the two rectangles can be compared. It is read while the
    // inspector is open, since the click removes it.
    const QRect closeRect = canvas.mapFromScene(close->mapToScene(close->boundingRect())).boundingRect();
    // The click below is sent to the viewport itself and would not notice a tool widget lying on
    // top, so the overlap is checked by geometry.
    EXPECT_FALSE(canvas.tools()->geometry().intersects(closeRect));
    QTest::mouseClick(canvas.viewport(), Qt::LeftButton, {}, closeRect.center());
    EXPECT_EQ(canvas.inspector(), nullptr);
    EXPECT_FALSE(canvas.selectedNodeId());
    // Without the inspector the tools go back to their corner.
    EXPECT_EQ(canvas.height() - canvas.tools()->geometry().bottom() - 1, StoryGraphCanvas::toolsInset);
}

TEST(StoryGraphNodeOverlayTest, AccentsBadgesMenuPlacesAndContentFitting) {
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    // The accent follows the node type with letter case ignored: "WORLD_Rule" matches
    // "world_rule". Power and faction types share the primary container colour.
    const QList<std::pair<QString, QColor>> accents = {
        {QStringLiteral("chapter_beat"), scheme.primary},       {QStringLiteral("bond_event"), scheme.secondary},
        {QStringLiteral("world_rule"), scheme.tertiary},        {QStringLiteral("power_stage"), scheme.primaryContainer},
        {QStringLiteral("faction_region"), scheme.primaryContainer}, {QStringLiteral("WORLD_Rule"), scheme.tertiary},
        {QStringLiteral("Bond_Character"), scheme.secondary},
    };
    for (const auto &[type, colour] : accents) EXPECT_EQ(storyGraphNodeAccent(scheme, type), colour) << type.toStdString();
    // Badge text stays readable on the card in both themes, the pale container accent too.
    for (const char *preset : {"warm_paper", "night_voyage"}) {
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = QString::fromLatin1(preset), .background = AppBackgroundSpec::noBackground()}));
        // Fetched anew after each preset, because the accent and the card surface both have to
        // come from the theme just applied. From the list above just the type names are used here.
        const AppColorScheme &themed = ThemeService::instance()->theme().scheme;
        for (const auto &entry : accents) {
            const QColor text = storyGraphBadgeTextColor(themed, storyGraphNodeAccent(themed, entry.first));
            EXPECT_GE(AppThemeContrast::ratio(text, themed.surface), 3.0) << preset << " " << entry.first.toStdString();
        }
    }
    // The theme service is shared by all tests in the process, and the canvas tests compare pixels
    // with its colours.
    ThemeService::instance()->apply(AppAppearanceState::defaults());

    StoryGraphNodeItem bare(node(QStringLiteral("a")), {0, 0, 120, 80}, {});
    EXPECT_EQ(bare.badgeTexts(), QStringList{QStringLiteral("faction_region")});
    StoryGraphNodeItem blocked(node(QStringLiteral("b"), QStringLiteral("power_stage"), QStringLiteral("blk")), {0, 0, 340, 80}, {});
    EXPECT_EQ(blocked.badgeTexts(), (QStringList{QStringLiteral("power_stage"), QStringLiteral("Block")}));
    // The menu starts 8 below the card. On the 340 card x is 94, which centres a width of 152; the
    // same sum on the 120 card gives -16, and the origin is held at 0.
    EXPECT_EQ(bare.radialMenuOrigin(), QPointF(0, 88));
    EXPECT_EQ(blocked.radialMenuOrigin(), QPointF(94, 88));
    // A graphics item must not paint outside its bounding rectangle, so opening the menu has to
    // enlarge it by at least the reserve.
    const qreal closedBottom = blocked.boundingRect().bottom();
    blocked.setMenuOpen(true);
    EXPECT_GE(blocked.boundingRect().bottom(), closedBottom + StoryGraphNodeItem::menuReserve);

    const QString long_ = QStringLiteral("A faction name long enough to need three lines on a narrow card of the graph");
    StoryGraphNodeItem wide(node(QStringLiteral("c"), QStringLiteral("faction_faction"), std::nullopt, long_), {0, 0, 240, 400}, {});
    // The label is limited to two lines and the cut is marked with an ellipsis. An assertion
    // guards the count because last() needs a line to read.
    ASSERT_EQ(wide.labelLines().size(), 2);
    EXPECT_TRUE(wide.labelLines().last().endsWith(QChar(0x2026)));
    EXPECT_LE(wide.contentScale(), 1.0);
    // The card is high enough that width alone decides: 240 less 24 of padding leaves 216, and 216
    // / 240 = 0.9.
    EXPECT_NEAR(wide.contentScale(), (240.0 - 24) / 240, 1e-9);
    // With a height of 60 the same content has to shrink further to fit, yet must not vanish.
    StoryGraphNodeItem small(node(QStringLiteral("d"), QStringLiteral("faction_faction"), std::nullopt, long_), {0, 0, 240, 60}, {});
    EXPECT_LT(small.contentScale(), wide.contentScale());
    EXPECT_GT(small.contentScale(), 0);

    EXPECT_EQ(StoryGraphCanvasTools::readout(0.55), QStringLiteral("0.6x"));
    EXPECT_EQ(StoryGraphCanvasTools::readout(1.0), QStringLiteral("1.0x"));
}

TEST(StoryGraphCanvasTest, ScreenReadersFindCardsByLabelAndTheToolsByTooltip) {
    FixedLayout layout;
    layout.frames = {{QStringLiteral("a"), {40, 40, 120, 60}}};
    // The label looks like markup to check that the accessible name is the literal text, tags
    // included.
    CanvasHost host(bundleOf({node(QStringLiteral("a"), QStringLiteral("faction_region"), std::nullopt,
                                   QStringLiteral("<b>North</b>"))}),
                    layout);
    // Brings up the inspector, without which "Close inspector" would not be in the tree.
    host.canvas->_selectNode(host.canvas->_findNode(QStringLiteral("a")).value());
    QAccessibleInterface *canvas = QAccessible::queryAccessibleInterface(host.canvas.get());
    ASSERT_NE(canvas, nullptr);
    QStringList names;
    // Walks the accessibility tree to a depth of four, since cards, inspector and tools sit at
    // different levels. It is a std::function so that it can call itself, and it skips children
    // that come back null.
    const std::function<void(QAccessibleInterface *, int)> collect = [&](QAccessibleInterface *parent, int depth) {
        for (int i = 0; depth < 4 && i < parent->childCount(); ++i) {
            QAccessibleInterface *child = parent->child(i);
            if (!child) continue;
            names << child->text(QAccessible::Name);
            if (child->text(QAccessible::Name) == QStringLiteral("<b>North</b>")) {
                EXPECT_EQ(child->text(QAccessible::Description), QStringLiteral("faction_region"));
            }
            collect(child, depth + 1);
        }
    };
    collect(canvas, 0);
    // The names are compared in full, so a changed tooltip or inspector text has to be changed
    // here as well.
    for (const char *name : {"<b>North</b>", "Close inspector", "Zoom in", "Zoom out", "Reset view"}) {
        EXPECT_TRUE(names.contains(QLatin1String(name))) << name << " in " << names.join(u',').toStdString();
    }
}

} // namespace story_graph_canvas_test

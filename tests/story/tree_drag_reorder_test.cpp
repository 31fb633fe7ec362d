/*
 * Checks dragging a tree card among its siblings, first on the controller alone and then on a real
 * canvas with its overlay. A drag runs begin, update, end: begin opens a session, update moves the
 * ghost and picks a target index and slot, and end closes the session and reports a reorder if the
 * place changed. DragFixture feeds the controller from its own fields, so a test can change the
 * transform, the refusals or the box and read back the reorders. OverlayFixture connects the same
 * controller to a TreeGraphView, where mouse presses and painting can be observed. Pointer
 * positions are given to the controller in screen coordinates.
 */
#include "features/story/presentation/tree_drag_reorder.h"
#include "features/story/presentation/tree_graph_view.h"
#include "features/story/presentation/tree_layouts.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace tree_drag_reorder_test {

// root → p → A, B, C and root → q → only, all cards 100 × 40, laid out right and down:
// A, B and C stand at x 292 and y 0, 54 and 108 (middles 20, 74 and 128).
struct DragFixture {
    TreeGraph graph;
    QWidget window;
    QWidget *box;
    // Scale 1 with a shift of (10, 20): scene point (292, 101) lies at (302, 121) in the box.
    QTransform transform{1, 0, 0, 1, 10, 20};
    QList<std::pair<QString, int>> reorders;
    QStringList refused{"B"};
    // Declared last, so the fields its callbacks read are built before it and destroyed after it.
    // The box in particular must exist when its pointer is passed in.
    TreeDragReorderController controller;

    DragFixture()
        : box(new QWidget(&window)), controller(TreeDragReorderController::Inputs{
                                         [] { return TreeEdgeAxis::horizontal; },
                                         [this](const QString &id) { return !refused.contains(id); },
                                         [this] { return &graph; },
                                         [this](const QString &id, int index) { reorders.append({id, index}); },
                                         [this] { return transform; },
                                         box,
                                     }) {
        // The order fixes the indices used by the edges below: root 0, p 1, q 2, A 3, B 4, C 5,
        // only 6. Thus {1, 3} is p → A.
        for (const char *id : {"root", "p", "q", "A", "B", "C", "only"}) graph.addNode(id, QSizeF(100, 40));
        for (const auto &[from, to] : {std::pair{0, 1}, {0, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 6}}) graph.addEdge(from, to);
        // The layout must run before any drag, since it writes the node positions that the
        // controller and centreOf read.
        RightDownTreeAlgorithm(nullptr).run(graph);
        window.resize(800, 600);
        box->setGeometry(0, 0, 800, 600);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Goes from scene to box to screen with the current transform, so a test that changes the
    // transform has to do so before asking for points.
    QPointF global(QPointF scenePoint) const { return box->mapToGlobal(transform.map(scenePoint)); }
    QPointF centreOf(const QString &id) const {
        const TreeGraphNode &node = graph.node(graph.indexOf(id));
        return QRectF(node.position, node.size).center();
    }
};

// The target index counts the remaining siblings whose middle lies above the pointer, leaving out
// the dragged card itself. Dragging A leaves the middles 74 and 128: y 60 gives 0, y 100 gives 1
// and y 140 gives 2. Dropping a card on its own old index reports no reorder, as with A at 0 or C
// at 2.
TEST(TreeDragReorderTest, TargetIndexAndDropFollowThePointer) {
    struct Case {
        const char *dragged;
        qreal laneY;
        int target;
        std::optional<int> reordered;
    };
    const QList<Case> cases = {
        {"A", 60, 0, std::nullopt}, {"A", 100, 1, 1}, {"A", 140, 2, 2},
        {"C", 10, 0, 0},            {"C", 80, 2, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dragged << " to y " << c.laneY);
        DragFixture f;
        f.refused.clear();
        ASSERT_TRUE(f.controller.begin(c.dragged, f.global(f.centreOf(c.dragged))));
        // x 342 is the middle of the siblings' column, 292 to 392, so only the height decides the
        // outcome.
        f.controller.update(f.global(QPointF(342, c.laneY)));
        ASSERT_TRUE(f.controller.session());
        EXPECT_EQ(f.controller.session()->targetIndex, c.target);
        f.controller.end();
        EXPECT_FALSE(f.controller.session());
        if (c.reordered) {
            ASSERT_EQ(f.reorders.size(), 1);
            EXPECT_EQ(f.reorders.first(), std::pair(QString(c.dragged), *c.reordered));
        } else {
            EXPECT_TRUE(f.reorders.isEmpty());
        }
    }
}

TEST(TreeDragReorderTest, SessionPlacesGhostAnchorsAndDropLine) {
    DragFixture f;
    f.refused.clear();
    ASSERT_TRUE(f.controller.begin("A", f.global(QPointF(300, 10))));
    f.controller.update(f.global(QPointF(310, 100)));
    const TreeDragSession &session = *f.controller.session();
    EXPECT_EQ(session.nodeId, "A");
    EXPECT_EQ(session.scale, 1);
    // The grab offset (8, 10) is kept: the ghost's corner is 8 left of and 10 above the pointer.
    EXPECT_EQ(session.ghostTopLeft, f.transform.map(QPointF(302, 90)));
    // The parent p spans x 146 to 246, and the line leaves 24 units inside its right edge, at x
    // 222. It stays with the parent, while the incoming end sits at the middle of the ghost's left
    // edge and moves with it.
    EXPECT_EQ(session.outgoingAnchor, f.transform.map(QPointF(146 + 100 - 24, 20)));
    EXPECT_EQ(session.incomingAnchor, session.ghostTopLeft + QPointF(0, 20));
    ASSERT_TRUE(session.slot);
    // Index 1 of B, C: 7 units above C, across the siblings' column.
    EXPECT_EQ(session.slot->start, f.transform.map(QPointF(292, 101)));
    EXPECT_EQ(session.slot->end, f.transform.map(QPointF(392, 101)));
    EXPECT_TRUE(session.slot->horizontal);

    // Below every sibling the index is 2, and the line goes 7 units under C: its bottom is 108 +
    // 40 = 148, so y 155. The 7 is half the gap of 14 between cards.
    f.controller.update(f.global(QPointF(310, 300)));
    EXPECT_EQ(f.controller.session()->slot->start, f.transform.map(QPointF(292, 155)));
}

// The reach beside the column is 48 viewport pixels, which is 48 / scale in scene units. At scale
// 2 that is 24, so the column accepts x 268 to 416: the probes at 415 and 269 find a slot and the
// one at 417 does not.
TEST(TreeDragReorderTest, ToleranceBesideTheColumnShrinksWithZoom) {
    for (const auto &[scale, reach] : {std::pair{1.0, 48.0}, std::pair{2.0, 24.0}, std::pair{0.5, 96.0}}) {
        SCOPED_TRACE(::testing::Message() << "scale " << scale);
        DragFixture f;
        f.refused.clear();
        f.transform = QTransform(scale, 0, 0, scale, 5, 5);
        ASSERT_TRUE(f.controller.begin("A", f.global(f.centreOf("A"))));
        // The column runs from x 292 to 392.
        f.controller.update(f.global(QPointF(392 + reach - 1, 100)));
        EXPECT_TRUE(f.controller.session()->slot);
        f.controller.update(f.global(QPointF(292 - reach + 1, 100)));
        EXPECT_TRUE(f.controller.session()->slot);
        f.controller.update(f.global(QPointF(392 + reach + 1, 100)));
        EXPECT_FALSE(f.controller.session()->slot);
        EXPECT_FALSE(f.controller.session()->targetIndex);
        // Ending outside the column is a cancel: with no target index there is no reorder.
        f.controller.end();
        EXPECT_TRUE(f.reorders.isEmpty());
    }
}

TEST(TreeDragReorderTest, RefusalsAndIdleEndsChangeNothing) {
    DragFixture f;
    QSignalSpy changes(&f.controller, &TreeDragReorderController::changed);
    // Four separate refusals: root has no parent, only has no sibling to change places with, B is
    // on the fixture's refused list, and missing is not in the graph.
    for (const char *id : {"root", "only", "B", "missing"}) {
        EXPECT_FALSE(f.controller.begin(id, f.global(QPointF(342, 74)))) << id;
    }
    // A refused begin is silent, so listeners see no change.
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(f.controller.dragging());

    // Ending when idle resets and tells the listeners, nothing more.
    f.controller.end();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(f.reorders.isEmpty());

    // A singular matrix gives no canvas point: nothing starts.
    f.transform = QTransform(0, 0, 0, 0, 0, 0);
    EXPECT_FALSE(f.controller.begin("A", f.global(QPointF(342, 74))));
}

TEST(TreeDragReorderTest, ANewBeginReplacesTheDragAndAnUnlaidBoxKeepsTheGhost) {
    DragFixture f;
    f.refused.clear();
    ASSERT_TRUE(f.controller.begin("A", f.global(f.centreOf("A"))));
    // Beginning again without an end drops the first drag unreported; the list checked at the end
    // holds C's move alone.
    ASSERT_TRUE(f.controller.begin("C", f.global(f.centreOf("C"))));
    EXPECT_EQ(f.controller.session()->nodeId, "C");
    // A failed begin leaves the drag in progress.
    EXPECT_FALSE(f.controller.begin("root", f.global(f.centreOf("A"))));
    EXPECT_EQ(f.controller.session()->nodeId, "C");

    const QPointF ghost = f.controller.session()->ghostTopLeft;
    QSignalSpy changes(&f.controller, &TreeDragReorderController::changed);
    // With an empty box, update neither moves the ghost nor emits changed, and begin is refused.
    // The session itself survives, so the drag goes on once the box has a size again.
    f.box->resize(0, 0);
    f.controller.update(f.global(QPointF(342, 10)));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(f.controller.session()->ghostTopLeft, ghost);
    EXPECT_FALSE(f.controller.begin("A", f.global(f.centreOf("A"))));

    f.box->resize(800, 600);
    // y 10 is above A's middle at 20, so C goes from index 2 to 0.
    f.controller.update(f.global(QPointF(342, 10)));
    f.controller.end();
    EXPECT_EQ(f.reorders, (QList<std::pair<QString, int>>{{"C", 0}}));
}

// A real canvas with the overlay over its viewport: p → A, B, C.
struct OverlayFixture {
    // The view owns the controller, and its viewport owns the overlay, so both raw pointers stay
    // valid as long as the fixture does.
    TreeGraphView view;
    QList<std::pair<QString, int>> reorders;
    QStringList clicks;
    TreeDragReorderController *controller;
    TreeDragOverlay *overlay;

    explicit OverlayFixture(TreeOrientation orientation) {
        CanvasViewController::animationsEnabled = false;
        TreeGraph graph;
        for (const char *id : {"p", "A", "B", "C"}) graph.addNode(id);
        // Node 0 is p, and 1 to 3 are A, B and C in sibling order, which is the order the target
        // indices refer to.
        for (int i = 1; i <= 3; ++i) graph.addEdge(0, i);
        QHash<QString, TreeCardContent> cards;
        for (const char *id : {"p", "A", "B", "C"}) cards.insert(id, {QStringLiteral("Card ") + id, ""});
        TreeGraphViewHooks hooks;
        hooks.onClick = [this](const QString &id) { clicks.append(id); };
        view.setHooks(hooks);
        const auto renderer = createTreeEdgeRenderer(orientation, TreeEdgeStyle::dashed, {});
        const TreeEdgeAxis axis = treeEdgeAxisOf(orientation);
        view.setTree(std::move(graph), cards, createTreeLayout(orientation, renderer), axis);
        // The callbacks ask the view for its graph because the local one has been moved into it.
        controller = new TreeDragReorderController(
            {[axis] { return axis; }, {}, [this] { return &view.graph(); },
             [this](const QString &id, int index) { reorders.append({id, index}); },
             [this] { return view.transformation()->value(); }, view.viewport()},
            &view);
        // Lets the canvas start and steer drags from its own mouse events, which the held-press
        // test relies on.
        view.setDragController(controller);
        overlay = new TreeDragOverlay(
            controller, [this](const QString &id, TreeEdgeAxis) { return view.cardPixmap(id); },
            QStringLiteral("Drop here"), view.viewport());
        view.resize(900, 700);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        // Set after the window is exposed, so that this known transform is the one in force. At
        // scale 1, scene distances equal viewport pixels.
        view.transformation()->setValue(QTransform(1, 0, 0, 1, 30, 30));
        QCoreApplication::processEvents();
    }

    // The offset is in scene units and is added before mapping, so it would grow with the zoom.
    QPoint viewportPointOf(const QString &id, QPointF offset = {}) const {
        return view.viewportTransform().map(view.card(id)->sceneBoundingRect().center() + offset).toPoint();
    }
};

// Counts paint events of the widget it is installed on and returns false, so the painting still
// takes place.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Moving the ghost must not redraw the cards, which could be many; only the overlay on top of them
// may repaint. Both edge axes are run, because the axis decides which way siblings are stacked and
// where the badge sits.
TEST(TreeDragOverlayTest, OnlyTheOverlayRepaintsWhileTheBadgeFollowsTheSlot) {
    for (const auto orientation : {TreeOrientation::rightDown, TreeOrientation::topBottom}) {
        const bool horizontal = treeEdgeAxisOf(orientation) == TreeEdgeAxis::horizontal;
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        OverlayFixture f(orientation);
        const QPoint start = f.viewportPointOf("A");
        ASSERT_TRUE(f.controller->begin("A", f.view.viewport()->mapToGlobal(QPointF(start))));
        // Handles the repaints caused by starting the drag before the counter is installed, so
        // they are not counted against the moves.
        QCoreApplication::processEvents();
        EXPECT_TRUE(f.overlay->isVisible());
        EXPECT_TRUE(f.overlay->testAttribute(Qt::WA_TransparentForMouseEvents));

        PaintCounter counter;
        f.view.viewport()->installEventFilter(&counter);
        const int overlayPaints = f.overlay->paintCount();
        for (int i = 0; i < 50; ++i) {
            // Moves along the siblings' stacking direction, down for horizontal edges and right
            // for vertical ones. Steps are measured from the start point, so the last is 98 px
            // away.
            const QPointF step = horizontal ? QPointF(0, 2 * i) : QPointF(2 * i, 0);
            f.controller->update(f.view.viewport()->mapToGlobal(QPointF(start) + step));
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(counter.paints, 0);
        EXPECT_GT(f.overlay->paintCount(), overlayPaints);

        const TreeDragSession &session = *f.controller->session();
        ASSERT_TRUE(session.slot);
        const QPointF middle = (session.slot->start + session.slot->end) / 2;
        // The badge hangs off the slot's midpoint. For a horizontal slot from (302, 121) to (402,
        // 121) the middle is (352, 121), which puts the badge's corner at (364, 87).
        EXPECT_EQ(f.overlay->badgeRect().topLeft(), middle + (horizontal ? QPointF(12, -34) : QPointF(10, 8)));

        f.controller->end();
        QCoreApplication::processEvents();
        EXPECT_FALSE(f.overlay->isVisible());
        EXPECT_TRUE(f.overlay->badgeRect().isEmpty());
    }
}

// The canvas must tell a tap from a hold: a quick click on B reports a click, while a press on A
// held past the platform's interval starts a drag whose release reports a reorder and no click.
TEST(TreeDragOverlayTest, AHeldPressDragsAndIsNoTap) {
    OverlayFixture f(TreeOrientation::rightDown);
    const int hold = QGuiApplication::styleHints()->mousePressAndHoldInterval();

    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.viewportPointOf("B"));
    EXPECT_EQ(f.clicks, QStringList{"B"});

    QTest::mousePress(f.view.viewport(), Qt::LeftButton, {}, f.viewportPointOf("A"));
    // The hold is recognised by elapsed time, so the test has to keep the event loop running a
    // little beyond the interval.
    QTest::qWait(hold + 100);
    EXPECT_TRUE(f.controller->dragging());
    const QPoint below = f.viewportPointOf("C", QPointF(0, 30));
    // A move changes no button, hence NoButton, but the left one is still down and is listed as
    // held. sendEvent delivers at once, so the target can be checked on the next line.
    QMouseEvent move(QEvent::MouseMove, QPointF(below), f.view.viewport()->mapToGlobal(QPointF(below)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.view.viewport(), &move);
    // 30 units below C's centre, both remaining siblings B and C are above the pointer, so the
    // index is 2.
    EXPECT_EQ(f.controller->session()->targetIndex, 2);
    QTest::mouseRelease(f.view.viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(f.clicks, QStringList{"B"});
    EXPECT_EQ(f.reorders, (QList<std::pair<QString, int>>{{"A", 2}}));
    EXPECT_FALSE(f.controller->dragging());
}

} // namespace tree_drag_reorder_test

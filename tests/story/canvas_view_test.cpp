/*
 * Drives a tree view and a free graph canvas through one shared set of pointer gestures, then
 * checks the tree's zoom limits and the keyboard on both. A fixture shows each canvas in its own
 * window and records what its callbacks report. For each gesture the table test builds a new
 * fixture, notes both view transformations, plays the gesture on the tree and then on the free
 * graph, and compares the records and transformations with what that client should do. Both
 * animation switches must be off before a gesture, since the checks read the transformation
 * straight afterwards.
 */
#include "features/story/graph/story_graph_canvas.h"
#include "features/story/graph/story_graph_node_overlay.h"
#include "features/story/presentation/tree_graph_view.h"
#include "features/story/presentation/tree_layouts.h"

#include <QLineEdit>
#include <QStyleHints>
#include <QVBoxLayout>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace inkvale;

namespace canvas_view_test {

// Both clients of the canvas base, each in a window with a field after it, and what each told its
// host. The tree holds root → a → a1 and root → b; the free graph three cards in a row, which
// may be dragged.
struct Clients {
    // Members die in reverse order, so the windows are declared first and outlive the canvas held
    // by the pointer below. The tree has its window as parent and is deleted with it, which is why
    // a plain reference is enough.
    QWidget treeWindow;
    QWidget freeWindow;
    TreeGraphView &tree = *new TreeGraphView(&treeWindow);
    QStringList treeTaps;
    QStringList treeHolds;
    // Made after the windows, gone before them.
    std::unique_ptr<StoryGraphCanvas> free;
    // Ids in the order the canvas reported them. A node that is reached twice appears twice, and
    // the keyboard test relies on that.
    QStringList freeSelections;
    // One entry for each finished move, holding the whole new frame in scene coordinates and not
    // the distance moved.
    QList<StoryGraphNodeFrame> freeMoves;

    // The callbacks below capture this object's address, so it has to stay where it was built for
    // as long as the canvases can call back.
    Clients() {
        // These switches are static and hold for the whole process. With them off, a zoom or a
        // home is complete when the call returns, and the tests need no waiting before they
        // compare transformations.
        CanvasViewController::animationsEnabled = false;
        StoryGraphNodeItem::animationsEnabled = false;
        TreeGraphViewHooks hooks;
        hooks.onClick = [this](const QString &id) { treeTaps << id; };
        hooks.onLongPressStart = [this](const QString &id, QPointF) {
            treeHolds << id;
            return false;
        };
        tree.setHooks(hooks);
        TreeGraph graph;
        for (const char *id : {"root", "a", "b", "a1"}) graph.addNode(QString::fromLatin1(id));
        // Edges name nodes by the order in which they were added: root is 0, a is 1, b is 2 and a1
        // is 3. So (1, 3) hangs a1 under a, and changing the order of the list above would change
        // the tree.
        graph.addEdge(0, 1);
        graph.addEdge(0, 2);
        graph.addEdge(1, 3);
        const auto renderer = createTreeEdgeRenderer(TreeOrientation::rightDown, TreeEdgeStyle::curve, {});
        tree.setTree(std::move(graph), {{"root", {"Book", ""}}, {"a", {"Act one", ""}}, {"b", {"Act two", ""}}, {"a1", {"Beat", ""}}},
                     createTreeLayout(TreeOrientation::rightDown, renderer), TreeEdgeAxis::horizontal);
        host(treeWindow, &tree);

        StoryGraphBundle bundle;
        bundle.graph.title = QStringLiteral("Factions");
        auto contribution = std::make_shared<StoryGraphViewContribution>();
        contribution->kind = QStringLiteral("row");
        contribution->interactionProfile.nodesDraggable = true;
        // Card i starts at x = 40 + 200 * i and is 120 wide, so n0, n1 and n2 begin at 40, 240 and
        // 440 with gaps of 80. The drag case counts on n1 starting at (240, 60).
        contribution->layout = [](const StoryGraphBundle &shown, const StoryGraphLayoutContext &) {
            StoryGraphLayoutSnapshot snapshot;
            snapshot.flowDirection = StoryGraphFlowDirection::freeform;
            for (qsizetype i = 0; i < shown.nodes.size(); ++i) snapshot.frames.insert(shown.nodes[i].id, {40 + 200 * double(i), 60, 120, 60});
            return snapshot;
        };
        for (const char *id : {"n0", "n1", "n2"}) {
            StoryGraphNode node;
            node.id = QString::fromLatin1(id);
            node.nodeType = QStringLiteral("faction_region");
            node.label = QStringLiteral("Node ") + node.id;
            bundle.nodes << node;
        }
        free = std::make_unique<StoryGraphCanvas>(
            bundle, contribution,
            [this](StoryGraphNode, StoryGraphNodeFrame frame) -> QCoro::Task<> {
                // The frame is recorded before the coroutine ends and nothing is awaited, so a
                // test can read the list right after the mouse release.
                freeMoves << frame;
                co_return;
            },
            [this](const StoryGraphNode &node) { freeSelections << node.id; }, false, &freeWindow);
        host(freeWindow, free.get());
    }

    // The fixed size lets the gestures use plain viewport points, with (400, 300) as the middle.
    // The line edit comes after the canvas so that Tab has somewhere to go when it leaves.
    static void host(QWidget &window, CanvasView *canvas) {
        auto *column = new QVBoxLayout(&window);
        canvas->setFixedSize(800, 600);
        column->addWidget(canvas);
        column->addWidget(new QLineEdit(&window));
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Gives the node's centre in viewport pixels under the current transformation, so it must be
    // asked for again after a pan or zoom. A scene centre of (300, 90) in a view shifted by (-20,
    // -10) gives (280, 80). The id must belong to a node on the canvas.
    static QPoint centreOf(CanvasView &view, const QString &id) {
        const CanvasNodeItem *node = view.nodeItem(id);
        return view.transformation()->value().map(node->sceneBoundingRect().center()).toPoint();
    }
};

// One gesture of the pointer, with what each client makes of it.
struct GestureCase {
    const char *name;
    // Takes the common base class, so that exactly the same input reaches both clients and a
    // difference in outcome comes from the client.
    std::function<void(CanvasView &view, const QString &nodeId)> gesture;
    std::function<void(Clients &clients, const QTransform &before)> treeOutcome;
    std::function<void(Clients &clients, const QTransform &before)> freeOutcome;
};

// Both points are in viewport pixels, and the distance must be longer than the platform's drag
// distance or the release counts as a tap. The outcomes expect the full distance, including the
// one pixel of the first move.
void dragFrom(CanvasView &view, QPoint start, QPoint by) {
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, start);
    // Below the drag distance the press stays a tap; past it the first step covers the way.
    QTest::mouseMove(view.viewport(), start + QPoint(1, 0));
    QTest::mouseMove(view.viewport(), start + by);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, start + by);
}

TEST(CanvasViewTest, OneTableOfGesturesAgainstBothCanvases) {
    // The style hints are shared by the whole application, so the old interval is kept here and
    // put back at the end. At 40 ms the long press case can wait 120 ms, three times the interval,
    // and still be quick.
    const int hold = QGuiApplication::styleHints()->mousePressAndHoldInterval();
    QGuiApplication::styleHints()->setMousePressAndHoldInterval(40);
    const QList<GestureCase> cases = {
        {"tap",
         [](CanvasView &view, const QString &id) { QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, Clients::centreOf(view, id)); },
         [](Clients &c, const QTransform &before) {
             EXPECT_EQ(c.treeTaps, QStringList{"a"});
             EXPECT_EQ(c.tree.currentNodeId(), "a");
             EXPECT_EQ(c.tree.transformation()->value(), before);
         },
         [](Clients &c, const QTransform &before) {
             EXPECT_EQ(c.freeSelections, QStringList{"n1"});
             // A tap selects the card but leaves the radial closed; opening it takes a hold, or
             // Enter on the keyboard.
             EXPECT_FALSE(c.free->radialNodeId());
             EXPECT_EQ(c.free->transformation()->value(), before);
         }},
        {"long press",
         [](CanvasView &view, const QString &id) {
             const QPoint at = Clients::centreOf(view, id);
             QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at);
             QTest::qWait(120);
             QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at);
         },
         [](Clients &c, const QTransform &) {
             EXPECT_EQ(c.treeHolds, QStringList{"a"});
             EXPECT_TRUE(c.treeTaps.isEmpty()) << "a hold is never a tap";
         },
         [](Clients &c, const QTransform &) {
             EXPECT_EQ(c.free->radialNodeId(), QStringLiteral("n1"));
             EXPECT_TRUE(c.freeMoves.isEmpty()) << "a hold that did not move reports no frame";
         }},
        {"drag past the threshold",
         [](CanvasView &view, const QString &id) { dragFrom(view, Clients::centreOf(view, id), QPoint(40, 30)); },
         [](Clients &c, const QTransform &before) {
             // The tree's nodes move only after a hold: a moving press pans.
             EXPECT_EQ(c.tree.transformation()->value(), before * QTransform::fromTranslate(40, 30));
             EXPECT_TRUE(c.treeTaps.isEmpty());
         },
         [](Clients &c, const QTransform &before) {
             EXPECT_EQ(c.free->transformation()->value(), before);
             // An assertion, because the next line reads the first element. It returns from this
             // lambda alone, so the test still goes on to restore the hold interval.
             ASSERT_EQ(c.freeMoves.size(), 1);
             // The card moved from (240, 60) by (40, 30). Pixels equal scene units here because
             // the view is at scale 1.
             EXPECT_EQ(c.freeMoves[0], (StoryGraphNodeFrame{280, 90, 120, 60}));
         }},
        {"pan on the empty canvas",
         [](CanvasView &view, const QString &) { dragFrom(view, QPoint(700, 560), QPoint(-30, -20)); },
         [](Clients &c, const QTransform &before) {
             // The translation is multiplied on the right, so it applies after the view's own
             // mapping and counts in viewport pixels: an offset of (60, 40) becomes (30, 20).
             EXPECT_EQ(c.tree.transformation()->value(), before * QTransform::fromTranslate(-30, -20));
         },
         [](Clients &c, const QTransform &before) {
             // The press at (700, 560) misses the cards: the last one ends at scene x 560, which
             // is 540 in this shifted view.
             EXPECT_EQ(c.free->transformation()->value(), before * QTransform::fromTranslate(-30, -20));
             EXPECT_TRUE(c.freeSelections.isEmpty());
         }},
        {"wheel zoom about a point",
         [](CanvasView &view, const QString &) {
             const QPointF at(300, 200);
             // An angle delta of 120 is one notch of an ordinary wheel, turned here with Ctrl
             // held.
             QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::ControlModifier,
                               Qt::NoScrollPhase, false);
             QCoreApplication::sendEvent(view.viewport(), &wheel);
         },
         [](Clients &c, const QTransform &before) {
             EXPECT_DOUBLE_EQ(c.tree.scale(), 1.2 * before.m11());
             // The scene point that lay under the pointer must still be there after the zoom. For
             // the tree it is (240, 160), so at scale 1.2 the offset has to go from (60, 40) to
             // (12, 8).
             const QPointF scenePoint = before.inverted().map(QPointF(300, 200));
             EXPECT_NEAR((c.tree.transformation()->value().map(scenePoint) - QPointF(300, 200)).manhattanLength(), 0, 1e-6);
         },
         [](Clients &c, const QTransform &before) {
             EXPECT_DOUBLE_EQ(c.free->scale(), StoryGraphCanvas::zoomInFactor * before.m11());
             const QPointF scenePoint = before.inverted().map(QPointF(300, 200));
             EXPECT_NEAR((c.free->transformation()->value().map(scenePoint) - QPointF(300, 200)).manhattanLength(), 0, 1e-6);
         }},
        {"home",
         [](CanvasView &view, const QString &) { view.showHome(); },
         [](Clients &c, const QTransform &) {
             // The whole tree, smaller than the viewport, at zoom 1 in the middle.
             EXPECT_DOUBLE_EQ(c.tree.scale(), 1.0);
             // Content that fits is centred, so its middle falls on half of 800 by 600. One pixel
             // is allowed for rounding.
             const QRectF shown = c.tree.transformation()->value().mapRect(c.tree.contentBounds());
             EXPECT_NEAR(shown.center().x(), 400, 1);
             EXPECT_NEAR(shown.center().y(), 300, 1);
         },
         [](Clients &c, const QTransform &) { EXPECT_TRUE(c.free->transformation()->value().isIdentity()); }},
    };
    for (const GestureCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new pair for each case, so the recorded lists start empty and no selection or shift is
        // carried over from the case before.
        Clients clients;
        // Off the resting view, so that a pan and a home show.
        clients.tree.transformation()->setValue(QTransform(1, 0, 0, 1, 60, 40));
        clients.free->transformation()->setValue(QTransform(1, 0, 0, 1, -20, -10));
        // Read back after the shift is set, since the outcomes are measured against this view and
        // not against the resting one.
        const QTransform treeBefore = clients.tree.transformation()->value();
        const QTransform freeBefore = clients.free->transformation()->value();
        c.gesture(clients.tree, QStringLiteral("a"));
        c.treeOutcome(clients, treeBefore);
        c.gesture(*clients.free, QStringLiteral("n1"));
        c.freeOutcome(clients, freeBefore);
    }
    QGuiApplication::styleHints()->setMousePressAndHoldInterval(hold);
}

TEST(CanvasViewTest, TheZoomToolsKeepTheCentreAndStopAtTheLimits) {
    Clients clients;
    TreeGraphView &tree = clients.tree;
    const QPointF middle(tree.viewport()->width() / 2.0, tree.viewport()->height() / 2.0);
    struct Case {
        qreal from;
        qreal factor;
        qreal to;
    };
    // The first two cases run into the limits: 3.5 * 1.25 would be 4.375 and stops at 4, and 0.021
    // * 0.8 would be 0.0168 and stops at 0.02. The other two stay between them.
    for (const Case &c : {Case{3.5, 1.25, 4.0}, Case{0.021, 0.8, 0.02}, Case{1, 1.25, 1.25}, Case{2, 0.8, 1.6}}) {
        SCOPED_TRACE(c.from);
        // The uneven offset keeps the scene's origin away from the middle of the viewport, so a
        // zoom about the origin would fail the check.
        const QTransform current(c.from, 0, 0, c.from, 37, -12);
        tree.transformation()->setValue(current);
        const QPointF centreBefore = current.inverted().map(middle);
        tree.zoomBy(c.factor);
        const QTransform zoomed = tree.transformation()->value();
        EXPECT_DOUBLE_EQ(zoomed.m11(), c.to);
        const QPointF centreAfter = zoomed.inverted().map(middle);
        // This holds at the limits too, so the offset must follow the scale actually reached. From
        // 3.5 to 4 that is a factor of about 1.14, not the 1.25 asked for.
        EXPECT_NEAR(centreAfter.x(), centreBefore.x(), 1e-9);
        EXPECT_NEAR(centreAfter.y(), centreBefore.y(), 1e-9);
    }
}

TEST(CanvasViewTest, TheKeyboardWalksBothCanvasesAndTabLeavesAfterTheLastNode) {
    Clients clients;

    // The tree: focus by Tab lands on the first node; arrows follow the tree, Tab the reading order.
    TreeGraphView &tree = clients.tree;
    // A widget has keyboard focus only while its window is active, so the window is activated and
    // waited for before the focus checks.
    clients.treeWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&clients.treeWindow));
    tree.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tree.hasFocus());
    EXPECT_EQ(tree.currentNodeId(), "root");
    QTest::keyClick(&tree, Qt::Key_Right);
    EXPECT_EQ(tree.currentNodeId(), "a");
    QStringList tabbed;
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(&tree, Qt::Key_Tab);
        tabbed << tree.currentNodeId();
    }
    // Reading order goes level by level: b comes before a1, although a1 is the child of a, where
    // the walk began.
    EXPECT_EQ(tabbed, (QStringList{"b", "a1"}));
    QTest::keyClick(&tree, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(tree.currentNodeId(), "b");
    QTest::keyClick(&tree, Qt::Key_Return);
    EXPECT_EQ(clients.treeTaps, QStringList{"b"});
    QTest::keyClick(&tree, Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(tree.scale(), 1.25);
    // One step in and one step out cancel: 1.25 * 0.8 is 1.
    QTest::keyClick(&tree, Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(tree.scale(), 1.0);
    // Moves the view well away first, so that the 0 key has something to undo.
    tree.transformation()->setValue(QTransform(2, 0, 0, 2, -900, -900));
    QTest::keyClick(&tree, Qt::Key_0);
    EXPECT_DOUBLE_EQ(tree.scale(), 1.0);
    // Past the last node Tab leaves the canvas, which keeps its node.
    QTest::keyClick(&tree, Qt::Key_Tab);
    // The first Tab went from b to a1, the last node; this second one finds no next node and hands
    // the focus on.
    QTest::keyClick(&tree, Qt::Key_Tab);
    EXPECT_EQ(tree.currentNodeId(), "a1");
    EXPECT_FALSE(tree.hasFocus());

    // The free graph: the keyboard's node is the selected one; arrows go round in reading order.
    StoryGraphCanvas &free = *clients.free;
    clients.freeWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&clients.freeWindow));
    free.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(free.hasFocus());
    EXPECT_TRUE(free.currentNodeId().isEmpty()) << "focus alone selects nothing";
    QStringList walked;
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}) {
        QTest::keyClick(&free, key);
        walked << free.currentNodeId();
    }
    // With nothing selected, Right starts at n0. Right from n2 wraps to n0, and Left from n0 wraps
    // back to n2.
    EXPECT_EQ(walked, (QStringList{"n0", "n1", "n2", "n0", "n2"}));
    EXPECT_EQ(clients.freeSelections, walked);
    QTest::keyClick(&free, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(free.selectedNodeId(), QStringLiteral("n1"));
    QTest::keyClick(&free, Qt::Key_Enter);
    EXPECT_EQ(free.radialNodeId(), QStringLiteral("n1"));
    QTest::keyClick(&free, Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(free.scale(), StoryGraphCanvas::zoomInFactor);
    QTest::keyClick(&free, Qt::Key_0);
    EXPECT_TRUE(free.transformation()->value().isIdentity());
    QTest::keyClick(&free, Qt::Key_Tab);
    EXPECT_EQ(free.currentNodeId(), QStringLiteral("n2"));
    // Unlike the arrows, Tab does not wrap: from n2 it leaves the canvas.
    QTest::keyClick(&free, Qt::Key_Tab);
    EXPECT_FALSE(free.hasFocus());
}

} // namespace canvas_view_test

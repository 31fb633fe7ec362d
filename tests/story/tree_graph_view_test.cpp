/*
 * Drives a shown TreeGraphView and checks it from outside: matrix and pixel positions, mouse,
 * wheel and key input, accessibility objects and repaints. The Canvas helper wires hooks that
 * append to lists of clicks and toggles, so a test sends an event and then reads what arrived. The
 * held transformation and selection are the shared state: tests set them directly and look at what
 * the view makes of them. Canvas turns animations off; the last test switches them on for itself
 * and off again.
 */
#include "app/theme_service.h"
#include "features/story/presentation/tree_card_text.h"
#include "features/story/presentation/tree_graph_view.h"
#include "features/story/presentation/tree_layouts.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace tree_graph_view_test {

// Returning false lets the event go on to the watched object, so counting does not suppress the
// painting.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// root → a → a1, root → b, in the node order root, a, b, a1; `a` can fold its child.
struct Canvas {
    TreeGraphView view;
    QStringList clicks;
    QStringList toggles;

    explicit Canvas(TreeOrientation orientation = TreeOrientation::rightDown) {
        // The flag is static and so shared by the tests of one process; with animations on, a
        // matrix read straight after a change could still be on its way to the target.
        CanvasViewController::animationsEnabled = false;
        TreeGraphViewHooks hooks;
        hooks.onClick = [this](const QString &id) { clicks.append(id); };
        hooks.onToggle = [this](const QString &id) { toggles.append(id); };
        hooks.accessibleName = [](const QString &id) { return QStringLiteral("Node ") + id; };
        hooks.accessibleDescription = [](const QString &id) { return QStringLiteral("About ") + id; };
        hooks.canvasName = QStringLiteral("Outline map");
        view.setHooks(hooks);
        TreeGraph graph;
        for (const char *id : {"root", "a", "b", "a1"}) graph.addNode(QString::fromLatin1(id));
        // Edges name nodes by insertion index: 0 is root, 1 is a, 2 is b and 3 is a1.
        graph.addEdge(0, 1);
        graph.addEdge(0, 2);
        graph.addEdge(1, 3);
        // The two flags after the texts say whether the card has a toggle and whether it is
        // collapsed. Card b counts as collapsed although the graph holds no child for it, which
        // lets the accessibility test see both states.
        QHash<QString, TreeCardContent> cards{{"root", {"Book", "The whole book"}},
                                              {"a", {"Act one", "", true, false}},
                                              {"b", {"Act two", "", true, true}},
                                              {"a1", {"Beat", ""}}};
        const auto renderer = createTreeEdgeRenderer(orientation, TreeEdgeStyle::curve, {"a", "b"});
        view.setTree(std::move(graph), cards, createTreeLayout(orientation, renderer), treeEdgeAxisOf(orientation));
        view.resize(800, 600);
        view.show();
        // A constructor cannot use the ASSERT macros, which return from the function, so a window
        // that fails to show is recorded and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
};

TEST(TreeGraphViewTest, ViewportTransformIsTheHeldMatrix) {
    Canvas canvas;
    TreeGraphView &view = canvas.view;
    // Scales must agree to 1e-9, while offsets may differ by a pixel; some of the values below
    // have fractional offsets such as 120.4.
    const auto expectMatches = [&](const QTransform &expected) {
        const QTransform actual = view.viewportTransform();
        EXPECT_NEAR(actual.m11(), expected.m11(), 1e-9);
        EXPECT_NEAR(actual.m22(), expected.m22(), 1e-9);
        EXPECT_NEAR(actual.m12(), 0, 1e-9);
        EXPECT_NEAR(actual.dx(), expected.dx(), 1);
        EXPECT_NEAR(actual.dy(), expected.dy(), 1);
    };
    for (const QTransform &value : {QTransform(1.5, 0, 0, 1.5, 120.4, -33.2), QTransform(0.02, 0, 0, 0.02, -5, 7),
                                    QTransform(4, 0, 0, 4, -3000.6, -2000.2), QTransform()}) {
        view.transformation()->setValue(value);
        expectMatches(value);
    }

    // Zooming keeps the point under the pointer in place and stays within 0.02 .. 4.
    view.transformation()->setValue(QTransform(3.5, 0, 0, 3.5, 10, 20));
    const QPointF pointer(300, 200);
    const QPointF scenePoint = view.viewportTransform().inverted().map(pointer);
    // 3.5 × 2 = 7 is cut to 4, so the offset has to follow the factor really applied, 4 / 3.5, or
    // the scene point would drift away from the pointer. At the other end 0.021 × 0.5 = 0.0105 is
    // raised to 0.02.
    view.zoomAbout(pointer, 2);
    EXPECT_DOUBLE_EQ(view.scale(), 4.0);
    EXPECT_NEAR((view.viewportTransform().map(scenePoint) - pointer).manhattanLength(), 0, 1.5);
    view.transformation()->setValue(QTransform(0.021, 0, 0, 0.021, 0, 0));
    view.zoomAbout(pointer, 0.5);
    EXPECT_DOUBLE_EQ(view.scale(), 0.02);

    // Wheel pans, Ctrl+wheel zooms, and the view follows the holder both ways.
    view.transformation()->setValue(QTransform());
    // The pixel delta of -30 moves the canvas by 30 pixels, one to one. The zoom event further
    // down carries only an angle delta of 120, and one such step multiplies the scale by 1.2.
    QWheelEvent pan(QPointF(100, 100), view.mapToGlobal(QPointF(100, 100)), QPoint(0, -30), QPoint(0, 0),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.viewport(), &pan);
    EXPECT_EQ(view.transformation()->value(), QTransform(1, 0, 0, 1, 0, -30));
    expectMatches(view.transformation()->value());
    QWheelEvent zoom(QPointF(100, 100), view.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120), Qt::NoButton,
                     Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.viewport(), &zoom);
    EXPECT_DOUBLE_EQ(view.scale(), 1.2);
    expectMatches(view.transformation()->value());
}

TEST(TreeGraphViewTest, CardsAreMeasuredBeforeLayoutAndFitCentresTheDrawing) {
    Canvas canvas(TreeOrientation::topBottom);
    TreeGraphView &view = canvas.view;
    QRectF bounds;
    for (int i = 0; i < view.graph().nodeCount(); ++i) {
        const TreeGraphNode &node = view.graph().node(i);
        TreeCardItem *card = view.cardList()[i];
        EXPECT_EQ(node.size, card->measuredSize());
        EXPECT_GE(node.size.width(), TreeCardItem::minimumWidth);
        EXPECT_EQ(card->pos(), node.position);
        // Uniting the null starting rectangle with a card gives the card itself, so the origin is
        // not pulled into the bounds.
        bounds = bounds.united(QRectF(node.position, node.size));
    }
    // A vertical canvas pads toggled cards at the bottom.
    EXPECT_EQ(view.card("a")->measuredSize().height(), view.card("a1")->measuredSize().height() + 24);

    // This small drawing is not enlarged to fill the view: the scale stays 1, and the middle of
    // the cards goes to the middle of the 800 × 600 window, (400, 300).
    view.controller()->fit();
    const QRectF shown = view.viewportTransform().mapRect(bounds);
    EXPECT_DOUBLE_EQ(view.scale(), 1.0);
    EXPECT_NEAR(shown.center().x(), 400, 1);
    EXPECT_NEAR(shown.center().y(), 300, 1);
}

TEST(TreeGraphViewTest, CardTextIsPlainAndElided) {
    const QFont font;
    const QString markup = QStringLiteral("<b>bold</b><img src=\"file:///x.png\">");
    const QSizeF size = TreeCardText::measure(markup, font, 1000, 2);
    // The expected width is that of the literal characters, tags included, so text that were
    // parsed as markup would measure narrower and fail.
    EXPECT_NEAR(size.width(), QFontMetricsF(font).horizontalAdvance(markup), 1);
    EXPECT_EQ(size.height(), QFontMetricsF(font).height());
    const QString longText = QString(QStringLiteral("word ")).repeated(200);
    EXPECT_EQ(TreeCardText::measure(longText, font, 100, 2).height(), 2 * QFontMetricsF(font).height());
}

TEST(TreeGraphViewTest, ToggleKeepsItsHitAreaOnScreenAndTapsAnywhereInIt) {
    Canvas canvas;
    TreeGraphView &view = canvas.view;
    TreeNodeCollapseToggle *toggle = view.card("a")->toggle();
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(view.card("a1")->toggle(), nullptr);
    // The side is 48 screen pixels divided by the scale: 48 / 2 = 24 and 48 / 0.5 = 96 canvas
    // units. A scale of 0 cannot be divided by and gives 48.
    for (const auto &[scale, side] : {std::pair{2.0, 24.0}, std::pair{0.5, 96.0}, std::pair{0.0, 48.0}}) {
        view.transformation()->setValue(QTransform(scale, 0, 0, scale, 0, 0));
        EXPECT_DOUBLE_EQ(toggle->side(), side) << "scale " << scale;
        EXPECT_EQ(toggle->boundingRect().size(), QSizeF(side, side));
    }

    // At zoom 2 the square is 24 canvas units; a click 10 units off the centre misses the
    // 16-unit circle yet still toggles.
    view.transformation()->setValue(QTransform(2, 0, 0, 2, 40, 40));
    const QPointF centre = toggle->scenePos();
    // Half the side is 12, so an offset of 10 is inside the square, while the offset of 30 used
    // further down is outside it but still on the card.
    const QPoint outside = view.viewportTransform().map(centre + QPointF(0, 10)).toPoint();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, outside);
    EXPECT_EQ(canvas.toggles, QStringList{"a"});
    EXPECT_TRUE(canvas.clicks.isEmpty());
    // Beyond the square it is the card's own area, not the toggle's.
    const QPoint beyond = view.viewportTransform().map(centre + QPointF(-30, 0)).toPoint();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, beyond);
    EXPECT_EQ(canvas.toggles, QStringList{"a"});
    EXPECT_EQ(canvas.clicks, QStringList{"a"});
}

TEST(TreeGraphViewTest, SelectionOutlineAppearsWithoutRebuildingTheCard) {
    Canvas canvas;
    TreeGraphView &view = canvas.view;
    TreeCardItem *card = view.card("b");
    view.transformation()->setValue(QTransform(1, 0, 0, 1, 20, 20));
    const QPoint edge = view.viewportTransform().map(card->scenePos() + QPointF(60, 0)).toPoint();
    const QColor outline = ThemeService::instance()->theme().scheme.tertiary;
    const auto edgeColour = [&] { return view.viewport()->grab().toImage().pixelColor(edge); };
    const QColor before = edgeColour();
    // Pending paints are flushed before the counter is installed, and the count is read before the
    // next grab(), which paints as well; otherwise the count could come from something other than
    // the selection.
    QCoreApplication::processEvents();
    PaintCounter counter;
    view.viewport()->installEventFilter(&counter);
    view.selection()->setValue(QStringLiteral("b"));
    QCoreApplication::processEvents();
    EXPECT_GT(counter.paints, 0);
    EXPECT_EQ(view.card("b"), card);
    const QColor after = edgeColour();
    EXPECT_NE(after, before);
    EXPECT_LT(std::abs(after.red() - outline.red()) + std::abs(after.green() - outline.green()) +
                  std::abs(after.blue() - outline.blue()),
              60);
}

TEST(TreeGraphViewTest, KeysMoveTheCurrentNodeAndReachTheWorkspace) {
    Canvas canvas;
    TreeGraphView &view = canvas.view;
    view.setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(view.hasFocus());
    EXPECT_EQ(view.currentNodeId(), "root");
    // Up and Down walk the insertion order root, a, b, a1 and stop at both ends; Left goes to the
    // parent and Right to the first child. Thus Down from b reaches a1, which is not a child of b,
    // and Left from a1 returns to a.
    const QList<std::pair<Qt::Key, QString>> steps = {
        {Qt::Key_Down, "a"},   {Qt::Key_Down, "b"}, {Qt::Key_Down, "a1"}, {Qt::Key_Down, "a1"},
        {Qt::Key_Left, "a"},   {Qt::Key_Right, "a1"}, {Qt::Key_Up, "b"},  {Qt::Key_Left, "root"},
        {Qt::Key_Right, "a"},  {Qt::Key_Up, "root"}, {Qt::Key_Up, "root"},
    };
    for (const auto &[key, expected] : steps) {
        QTest::keyClick(&view, key);
        EXPECT_EQ(view.currentNodeId(), expected);
    }
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Return);
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_EQ(canvas.clicks, QStringList{"a"});
    EXPECT_EQ(canvas.toggles, QStringList{"a"});

    // A node off screen is scrolled into view.
    view.transformation()->setValue(QTransform(1, 0, 0, 1, -5000, -5000));
    QTest::keyClick(&view, Qt::Key_Down);
    const QRectF shown = view.viewportTransform().mapRect(view.card("b")->sceneBoundingRect());
    EXPECT_TRUE(QRectF(view.viewport()->rect()).contains(shown));
}

TEST(TreeGraphViewTest, ScreenReadersSeeOneTreeItemPerCard) {
    Canvas canvas;
    TreeGraphView &view = canvas.view;
    view.selection()->setValue(QStringLiteral("b"));
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->role(), QAccessible::Tree);
    EXPECT_EQ(tree->text(QAccessible::Name), "Outline map");
    ASSERT_EQ(tree->childCount(), 4);
    const QStringList ids{"root", "a", "b", "a1"};
    for (int i = 0; i < 4; ++i) {
        QAccessibleInterface *item = tree->child(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::TreeItem);
        EXPECT_EQ(item->text(QAccessible::Name), "Node " + ids[i]);
        EXPECT_EQ(item->text(QAccessible::Description), "About " + ids[i]);
        // Interfaces are compared by address, here and for focusChild() below, so child(i) has to
        // return the same object on repeated calls.
        EXPECT_EQ(tree->indexOfChild(item), i);
        EXPECT_EQ(item->parent(), tree);
    }
    EXPECT_TRUE(tree->child(2)->state().selected);
    EXPECT_FALSE(tree->child(1)->state().selected);
    EXPECT_TRUE(tree->child(1)->state().expanded);
    EXPECT_TRUE(tree->child(2)->state().collapsed);
    EXPECT_FALSE(tree->child(3)->state().expandable);

    view.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(tree->focusChild(), tree->child(1));
    EXPECT_TRUE(tree->child(1)->state().focused);
}

} // namespace

namespace tree_graph_view_test {

TEST(TreeGraphViewTest, AnimationsReachTheirTargetAndEndWithTheView) {
    CanvasViewController::animationsEnabled = true;
    const QTransform target(2, 0, 0, 2, 10, -40);
    {
        TreeGraphView view;
        view.resize(400, 300);
        view.show();
        view.controller()->animateTo(target);
        // No event loop has run since animateTo(), so a value already equal to the target would
        // mean a jump instead of an animation.
        EXPECT_NE(view.transformation()->value(), target);
        QTest::qWait(CanvasViewController::animationMilliseconds + 150);
        EXPECT_EQ(view.transformation()->value(), target);
    }
    auto *view = new TreeGraphView;
    view->resize(400, 300);
    view->show();
    const QPointer<CanvasTransformation> holder = view->transformation();
    view->controller()->animateTo(target);
    // The view is deleted 50 ms into the animation, and the wait after that gives a leftover timer
    // the chance to fire. The QPointer is null only if the transformation object was destroyed
    // along with the view.
    QTest::qWait(50);
    delete view;
    QTest::qWait(CanvasViewController::animationMilliseconds);
    EXPECT_TRUE(holder.isNull());
    CanvasViewController::animationsEnabled = false;
}

} // namespace tree_graph_view_test

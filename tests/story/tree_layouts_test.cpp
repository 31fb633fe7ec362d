/*
 * Checks the tree layouts by the positions they write into a TreeGraph and the drawing size that
 * run() returns. Fixtures of card sizes and index pairs become graphs through graphOf(). One
 * layout is compared with a table of exact positions; the other runs on random trees, where its
 * spacing and centring rules are tested instead. Further tests cover very deep trees and the
 * settings chosen for each orientation.
 */
#include "features/story/presentation/tree_layouts.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>

using namespace inkvale;

namespace tree_layouts_test {

struct Fixture {
    QList<QSizeF> sizes;
    QList<std::pair<int, int>> edges;
};

// An edge is a pair of indices into sizes, parent first. Nodes are added before edges so that the
// indices already exist, and each node's id is its index as text.
TreeGraph graphOf(const Fixture &fixture) {
    TreeGraph graph;
    for (int i = 0; i < fixture.sizes.size(); ++i) graph.addNode(QString::number(i), fixture.sizes[i]);
    for (const auto &[from, to] : fixture.edges) graph.addEdge(from, to);
    return graph;
}

struct RightDownCase {
    const char *name;
    Fixture fixture;
    QList<QPointF> positions;
    QSizeF size;
};

TEST(RightDownTreeAlgorithmTest, PlacesEveryCaseOfTheTable) {
    const QSizeF unit(50, 20);
    // The table rests on a column gap of 46 and a row gap of 14. In the chain, x is 100 + 46 =
    // 146, then 146 + 80 + 46 = 272. With three leaves the first shares the root's row and the
    // second starts at 30 + 14 = 44: the root's own height of 40 does not push its children apart.
    // A tall inner node does push its next sibling, to 200 + 14 = 214. The widest card sets its
    // column: 96 + 150 + 46 = 292.
    const QList<RightDownCase> cases = {
        {"empty graph", {}, {}, QSizeF(0, 0)},
        {"single node", {{QSizeF(100, 40)}, {}}, {QPointF(0, 0)}, QSizeF(100, 40)},
        {"chain on one row",
         {{QSizeF(100, 40), QSizeF(80, 30), QSizeF(60, 20)}, {{0, 1}, {1, 2}}},
         {QPointF(0, 0), QPointF(146, 0), QPointF(272, 0)},
         QSizeF(332, 40)},
        {"root with three leaves",
         {{QSizeF(100, 40), QSizeF(80, 30), QSizeF(80, 20), QSizeF(80, 25)}, {{0, 1}, {0, 2}, {0, 3}}},
         {QPointF(0, 0), QPointF(146, 0), QPointF(146, 44), QPointF(146, 78)},
         QSizeF(226, 103)},
        {"a tall parent pushes the next row",
         {{QSizeF(80, 40), QSizeF(100, 200), QSizeF(50, 20), QSizeF(100, 30)}, {{0, 1}, {1, 2}, {0, 3}}},
         {QPointF(0, 0), QPointF(126, 0), QPointF(272, 0), QPointF(126, 214)},
         QSizeF(322, 244)},
        {"the widest node sets the column",
         {{unit, QSizeF(60, 20), QSizeF(150, 20), QSizeF(40, 20)}, {{0, 1}, {0, 2}, {2, 3}}},
         {QPointF(0, 0), QPointF(96, 0), QPointF(96, 34), QPointF(292, 34)},
         QSizeF(332, 54)},
        {"unreached nodes stack in column 0 without their children",
         {{unit, unit, QSizeF(40, 10), QSizeF(30, 10)}, {{0, 1}, {2, 3}}},
         {QPointF(0, 0), QPointF(96, 0), QPointF(0, 34), QPointF(0, 58)},
         QSizeF(146, 68)},
        {"a cycle starts at the first node", {{unit, unit}, {{0, 1}, {1, 0}}}, {QPointF(0, 0), QPointF(96, 0)},
         QSizeF(146, 20)},
        {"a second parent keeps the first row and takes the last depth",
         {{unit, unit, unit}, {{0, 1}, {0, 2}, {1, 2}}},
         {QPointF(0, 0), QPointF(96, 0), QPointF(96, 0)},
         QSizeF(146, 20)},
    };
    for (const RightDownCase &c : cases) {
        SCOPED_TRACE(c.name);
        TreeGraph graph = graphOf(c.fixture);
        RightDownTreeAlgorithm layout(nullptr);
        EXPECT_EQ(layout.run(graph), c.size);
        ASSERT_EQ(graph.nodeCount(), c.positions.size());
        for (int i = 0; i < graph.nodeCount(); ++i) EXPECT_EQ(graph.node(i).position, c.positions[i]) << "node " << i;
    }
}

TEST(TreeLayoutTest, LaysOutAChainOfAHundredThousandNodes) {
    // A layout that recursed once per level would need 100000 nested calls here and could exhaust
    // the stack. Each step is the card plus the gap: 10 + 46 = 56 to the right and 10 + 52 = 62
    // down.
    constexpr int count = 100000;
    Fixture fixture;
    for (int i = 0; i < count; ++i) fixture.sizes.append(QSizeF(10, 10));
    for (int i = 1; i < count; ++i) fixture.edges.append({i - 1, i});

    TreeGraph rightDown = graphOf(fixture);
    RightDownTreeAlgorithm(nullptr).run(rightDown);
    EXPECT_EQ(rightDown.node(count - 1).position, QPointF((count - 1) * 56.0, 0));

    TreeGraph walker = graphOf(fixture);
    BuchheimWalkerTreeLayout(nullptr, BuchheimWalkerConfiguration{}).run(walker);
    EXPECT_EQ(walker.node(count - 1).position, QPointF(0, (count - 1) * 62.0));
}

// Random trees with cards of any size: a node's parent is any earlier node.
Fixture randomTree(QRandomGenerator &random) {
    Fixture fixture;
    // The upper bounds are exclusive: 1 to 60 nodes, widths from 40 to 199, heights from 20 to 89.
    // bounded(i) gives 0 to i - 1, so node 0 is the single root and no cycle can arise.
    const int count = random.bounded(1, 61);
    for (int i = 0; i < count; ++i) {
        fixture.sizes.append(QSizeF(random.bounded(40, 200), random.bounded(20, 90)));
        if (i > 0) fixture.edges.append({random.bounded(i), i});
    }
    return fixture;
}

TEST(BuchheimWalkerTreeLayoutTest, KeepsItsInvariantsOnRandomTrees) {
    constexpr qreal eps = 1e-6;
    for (const auto orientation : {BuchheimWalkerConfiguration::Orientation::topBottom,
                                   BuchheimWalkerConfiguration::Orientation::leftRight}) {
        const bool leftRight = orientation == BuchheimWalkerConfiguration::Orientation::leftRight;
        // Seeding anew with the same value gives both orientations the same 200 trees and makes a
        // failing round repeatable.
        QRandomGenerator random(91);
        for (int round = 0; round < 200; ++round) {
            SCOPED_TRACE(::testing::Message() << "round " << round << (leftRight ? " leftRight" : " topBottom"));
            const Fixture fixture = randomTree(random);
            TreeGraph graph = graphOf(fixture);
            BuchheimWalkerConfiguration configuration;
            configuration.orientation = orientation;
            const QSizeF size = BuchheimWalkerTreeLayout(nullptr, configuration).run(graph);

            // The helpers name the axes by their role, so the checks below are written once: along
            // runs through the cards of one level, across leads from level to level. For topBottom
            // these are x and y, for leftRight y and x.
            const auto along = [&](int i) { return leftRight ? graph.node(i).position.y() : graph.node(i).position.x(); };
            const auto breadth = [&](int i) { return leftRight ? graph.node(i).size.height() : graph.node(i).size.width(); };
            const auto across = [&](int i) { return leftRight ? graph.node(i).position.x() : graph.node(i).position.y(); };
            const auto depth = [&](int i) { return leftRight ? graph.node(i).size.width() : graph.node(i).size.height(); };
            const auto centre = [&](int i) { return along(i) + breadth(i) / 2; };

            QRectF bounds;
            for (int i = 0; i < graph.nodeCount(); ++i) {
                const QRectF card(graph.node(i).position, graph.node(i).size);
                bounds = bounds.united(card);
                for (int j = i + 1; j < graph.nodeCount(); ++j) {
                    // Cards that merely touch do not intersect. ASSERT ends the test at the first
                    // overlap instead of reporting up to 1770 pairs for a tree of 60 nodes.
                    ASSERT_FALSE(card.intersects(QRectF(graph.node(j).position, graph.node(j).size)))
                        << "cards " << i << " and " << j << " overlap";
                }
            }
            EXPECT_EQ(bounds.topLeft(), QPointF(0, 0));
            EXPECT_EQ(size, bounds.size());

            // Neighbours on one level: 18 apart under one parent, 26 across subtrees.
            QHash<qreal, QList<int>> levels;
            // Cards are grouped by their exact coordinate, so this check relies on the layout
            // giving one level one identical value; slightly different values would fall into
            // separate groups and go uncompared.
            for (int i = 0; i < graph.nodeCount(); ++i) levels[across(i)].append(i);
            for (QList<int> level : levels) {
                std::sort(level.begin(), level.end(), [&](int a, int b) { return along(a) < along(b); });
                for (qsizetype k = 1; k < level.size(); ++k) {
                    const int left = level[k - 1], right = level[k];
                    const bool siblings = graph.predecessors(left) == graph.predecessors(right);
                    EXPECT_GE(along(right) - (along(left) + breadth(left)), (siblings ? 18 : 26) - eps);
                }
            }
            for (int i = 0; i < graph.nodeCount(); ++i) {
                const QList<int> &children = graph.successors(i);
                if (children.isEmpty()) continue;
                // A parent sits midway between the centres of its first and last child: with
                // centres at 20 and 100 it has to be at 60, wherever the children between them
                // lie.
                EXPECT_NEAR(centre(i), (centre(children.first()) + centre(children.last())) / 2, eps);
                // The gap may exceed 52, because cards of one level can differ in depth.
                for (int child : children) EXPECT_GE(across(child) - (across(i) + depth(i)), 52 - eps);
            }
        }
    }
}

TEST(TreeLayoutTest, OrientationChoosesTheLayoutAndItsConfiguration) {
    const auto renderer = createTreeEdgeRenderer(TreeOrientation::rightDown, TreeEdgeStyle::curve, {});
    const auto rightDown = createTreeLayout(TreeOrientation::rightDown, renderer);
    const auto *algorithm = dynamic_cast<const RightDownTreeAlgorithm *>(rightDown.get());
    ASSERT_NE(algorithm, nullptr);
    EXPECT_EQ(algorithm->columnGap(), 46);
    EXPECT_EQ(algorithm->rowGap(), 14);
    EXPECT_EQ(rightDown->renderer, renderer);

    for (const auto &[orientation, expected] :
         {std::pair{TreeOrientation::topBottom, BuchheimWalkerConfiguration::Orientation::topBottom},
          std::pair{TreeOrientation::leftRight, BuchheimWalkerConfiguration::Orientation::leftRight}}) {
        const auto layout = createTreeLayout(orientation, renderer);
        const auto *walker = dynamic_cast<const BuchheimWalkerTreeLayout *>(layout.get());
        ASSERT_NE(walker, nullptr);
        // The random tree test expects these same distances from a default configuration, so a
        // changed distance has to be changed in both places.
        EXPECT_EQ(walker->configuration(), (BuchheimWalkerConfiguration{18, 52, 26, expected}));
        EXPECT_EQ(layout->renderer, renderer);
    }
}

} // namespace

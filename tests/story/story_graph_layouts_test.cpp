/*
 * Pins the frames, flow directions and ordering that the rhythm, world, power and faction layouts
 * give for small hand-built bundles, then the built-in contributions and how a registry looks them
 * up. The helpers build nodes, "contains" edges and a width context that go straight into the
 * layout functions. Expected frames are literal numbers in the order left, top, width, height, so
 * a changed layout constant has to be matched here.
 */
#include "features/story/presentation/story_graph_view_registry.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

StoryGraphNode node(const char *id, const char *type, qint64 sortOrder) {
    StoryGraphNode made;
    made.id = QLatin1String(id);
    made.nodeType = QLatin1String(type);
    made.sortOrder = sortOrder;
    return made;
}

StoryGraphEdge contains(const char *from, const char *to) {
    StoryGraphEdge made;
    made.fromNodeId = QLatin1String(from);
    made.toNodeId = QLatin1String(to);
    made.edgeType = QStringLiteral("contains");
    return made;
}

// The second field turns true strictly below 640, so 639 and 640 sit on either side of the switch.
StoryGraphLayoutContext at(double width) { return {width, width < 640}; }

StoryGraphBundle row(const char *type, int count) {
    StoryGraphBundle bundle;
    for (int i = 0; i < count; ++i) bundle.nodes << node(qPrintable(QStringLiteral("n%1").arg(i)), type, i);
    return bundle;
}

TEST(StoryGraphLayoutTest, FramesOfTheSimpleLayouts) {
    struct Case {
        const char *name;
        StoryGraphViewContribution::Layout layout;
        double width;
        const char *nodeId;
        StoryGraphNodeFrame frame;
    };
    // World n3 moves from 24 + 3 * 82 = 270 to 246 = 24 + 3 * 74, because the height drops from 72
    // to 64 while the gap stays 10. At width 800 the power nodes are centred on 260 and 540, 140
    // to either side of 400. At width 300, n0 is centred on 50, so its left edge is -50: frames
    // are not clamped to the canvas.
    const QList<Case> cases = {
        {"rhythm normal", _layoutRhythmGraph, 640, "n2", {632, 96, 196, 124}},
        {"rhythm compact", _layoutRhythmGraph, 639, "n2", {72 + 2 * 236, 72, 176, 112}},
        {"world compact", _layoutWorldGraph, 639, "n3", {40, 246, 280, 64}},
        {"world normal", _layoutWorldGraph, 640, "n3", {40, 24 + 3 * 82, 340, 72}},
        {"power first", _layoutPowerGraph, 800, "n0", {130, 32, 260, 80}},
        {"power second", _layoutPowerGraph, 800, "n1", {410, 136, 260, 80}},
        {"power narrow", _layoutPowerGraph, 300, "n0", {-50, 32, 200, 64}},
    };
    for (const Case &c : cases) {
        const StoryGraphLayoutSnapshot snapshot = c.layout(row("any", 4), at(c.width));
        // value() on an absent id would yield a default-built frame, so presence is asserted
        // first.
        ASSERT_TRUE(snapshot.frames.contains(QLatin1String(c.nodeId))) << c.name;
        EXPECT_EQ(snapshot.frames.value(QLatin1String(c.nodeId)), c.frame) << c.name;
    }
    EXPECT_EQ(_layoutRhythmGraph(row("any", 1), at(800)).flowDirection, StoryGraphFlowDirection::freeform);
    EXPECT_EQ(_layoutWorldGraph(row("any", 1), at(800)).flowDirection, StoryGraphFlowDirection::vertical);
}

// Entries numbered from 0 in each category interleave, equal orders keeping the bundle's order.
TEST(StoryGraphLayoutTest, EqualSortOrdersKeepTheBundleOrder) {
    StoryGraphBundle bundle;
    bundle.nodes = {node("rule0", "world_rule", 0), node("region0", "world_rule", 0), node("rule1", "world_rule", 1),
                    node("region1", "world_rule", 1)};
    const auto frames = _layoutWorldGraph(bundle, at(800)).frames;
    EXPECT_LT(frames.value(QStringLiteral("rule0")).top, frames.value(QStringLiteral("region0")).top);
    EXPECT_LT(frames.value(QStringLiteral("region0")).top, frames.value(QStringLiteral("rule1")).top);
    EXPECT_LT(frames.value(QStringLiteral("rule1")).top, frames.value(QStringLiteral("region1")).top);
}

TEST(StoryGraphLayoutTest, FactionColumnsFollowRegionsAndTheirFactions) {
    StoryGraphBundle bundle;
    // B is listed before A, so A can only come out on top through its lower sort order.
    bundle.nodes = {node("fa2", "faction_faction", 1), node("book", "faction_book", 0), node("B", "faction_region", 1),
                    node("A", "faction_region", 0), node("fa1", "faction_faction", 0), node("loose", "faction_faction", 2),
                    node("other", "note", 0)};
    bundle.edges = {contains("A", "fa1"), contains("A", "fa2"), contains("B", "fa2")};
    const auto frames = _layoutFactionGraph(bundle, at(900)).frames;
    // A's two factions span 32 to 228, so A, 68 high, is centred on 130 and starts at 96.
    EXPECT_EQ(frames.value(QStringLiteral("A")), (StoryGraphNodeFrame{202, 96, 176, 68}));
    EXPECT_EQ(frames.value(QStringLiteral("fa1")), (StoryGraphNodeFrame{426, 32, 172, 88}));
    EXPECT_EQ(frames.value(QStringLiteral("fa2")), (StoryGraphNodeFrame{426, 140, 172, 88})) << "the first edge into it wins";
    // B loses fa2 to A but still takes a row one faction high, 264 to 352: centre 308, less 34,
    // gives 274.
    EXPECT_EQ(frames.value(QStringLiteral("B")), (StoryGraphNodeFrame{202, 274, 176, 68}));
    // The book is centred on the whole stack, 32 to 352: middle 192, less half of 100, gives 142.
    EXPECT_EQ(frames.value(QStringLiteral("book")), (StoryGraphNodeFrame{24, 142, 130, 100}));
    EXPECT_FALSE(frames.contains(QStringLiteral("loose")));
    EXPECT_FALSE(frames.contains(QStringLiteral("other")));
    EXPECT_EQ(frames.size(), 5);

    const auto groups = _groupFactionsByRegion(bundle);
    EXPECT_EQ(groups.value(QStringLiteral("B")).size(), 0);
    // An absent key would also give size 0 above; this shows that B keeps an empty group.
    EXPECT_TRUE(groups.contains(QStringLiteral("B")));

    StoryGraphBundle bookAlone;
    // Without a region the faction gets no frame, and the book starts at the top margin of 32.
    bookAlone.nodes = {node("book", "faction_book", 0), node("fa", "faction_faction", 0)};
    const auto alone = _layoutFactionGraph(bookAlone, at(500)).frames;
    EXPECT_EQ(alone.value(QStringLiteral("book")), (StoryGraphNodeFrame{24, 32, 100, 80}));
    EXPECT_EQ(alone.size(), 1);
}

TEST(StoryGraphLayoutTest, BuiltInContributionsInTheirOrder) {
    const auto contributions = builtInStoryGraphViewContributions();
    // Has to be fatal, because the lines below index up to contributions[3].
    ASSERT_EQ(contributions.size(), 4);
    QStringList kinds;
    for (const auto &c : contributions) kinds << c->kind;
    EXPECT_EQ(kinds, (QStringList{"rhythm_tree", "world", "power", "faction"}));
    EXPECT_EQ(contributions[0]->interactionProfile, (StoryGraphInteractionProfile{true, true, true, true}));
    EXPECT_EQ(contributions[2]->visualProfile, (StoryGraphVisualProfile{"pill", "step", true}));
    EXPECT_EQ(contributions[3]->interactionProfile, (StoryGraphInteractionProfile{false, true, false, true}));

    StoryGraphViewRegistry registry(contributions);
    auto replacement = std::make_shared<StoryGraphViewContribution>();
    replacement->kind = QStringLiteral("world");
    registry.registerContribution(replacement);
    // Shared pointers compare by address, so the lookup must return this very object.
    EXPECT_EQ(registry.contributionFor(QStringLiteral("world")), replacement);
    EXPECT_FALSE(registry.contributionFor(QStringLiteral("bond")));
}

} // namespace

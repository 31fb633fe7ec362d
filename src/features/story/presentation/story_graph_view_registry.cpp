/*
 * Maps a graph kind to the contribution that describes how it is drawn, handled and laid out, and
 * supplies the built-in ones. A layout function takes a bundle and the canvas context and returns
 * a snapshot with one frame per placed node, keyed by node id; it reads the bundle without
 * changing it. Positions follow the nodes' sort order, not their order in the bundle. The faction
 * layout is the one that also reads edges, to place factions beside their region.
 */
#include "features/story/presentation/story_graph_view_registry.h"

#include <QSet>

#include <algorithm>

namespace inkvale {

StoryGraphViewRegistry::StoryGraphViewRegistry(
    const QList<std::shared_ptr<const StoryGraphViewContribution>> &contributions) {
    // Registers in list order, so of two contributions with the same kind the later one stays.
    for (const auto &contribution : contributions) registerContribution(contribution);
}

void StoryGraphViewRegistry::registerContribution(std::shared_ptr<const StoryGraphViewContribution> contribution) {
    // Null entries are skipped, which lets contributionFor use null purely for an unknown kind.
    if (!contribution) return;
    // Copied first, because the pointer is moved from in the insert and the order in which
    // arguments are evaluated is not fixed.
    const QString kind = contribution->kind;
    _byKind.insert(kind, std::move(contribution));
}

std::shared_ptr<const StoryGraphViewContribution> StoryGraphViewRegistry::contributionFor(const QString &kind) const {
    // value gives a null pointer for a kind that was never registered, so callers have to test the
    // result.
    return _byKind.value(kind);
}

namespace {

// Nodes by ascending sort order; equal orders keep their place in the bundle.
QList<StoryGraphNode> inSortOrder(QList<StoryGraphNode> nodes) {
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const StoryGraphNode &a, const StoryGraphNode &b) { return a.sortOrder < b.sortOrder; });
    return nodes;
}

// Keeps the order of the bundle; callers that need the sort order pass the result through
// inSortOrder.
QList<StoryGraphNode> nodesOfType(const StoryGraphBundle &bundle, const QString &type) {
    QList<StoryGraphNode> found;
    for (const StoryGraphNode &node : bundle.nodes) {
        if (node.nodeType == type) found << node;
    }
    return found;
}

// Filled through a mutable pointer and returned as pointer to const, so holders can share it
// without changing it.
std::shared_ptr<const StoryGraphViewContribution> contribution(QString kind, StoryGraphVisualProfile visual,
                                                               StoryGraphInteractionProfile interaction,
                                                               StoryGraphViewContribution::Layout layout) {
    auto made = std::make_shared<StoryGraphViewContribution>();
    made->kind = std::move(kind);
    made->visualProfile = std::move(visual);
    made->interactionProfile = interaction;
    made->layout = std::move(layout);
    return made;
}

// Browsing kinds: selectable and editable in place, never dragged or connected on the canvas.
constexpr StoryGraphInteractionProfile browsingInteraction{false, true, false, true};

} // namespace

// One row from left to right, with a fixed gap of 60 between cards. On a wide canvas the cards
// start at x 120, 376 and 632, since each step is 196 + 60, and all sit at y 96. The available
// width is not used, so a long row simply grows to the right.
StoryGraphLayoutSnapshot _layoutRhythmGraph(const StoryGraphBundle &bundle, const StoryGraphLayoutContext &context) {
    const bool compact = context.compact;
    const double width = compact ? 176 : 196;
    const double height = compact ? 112 : 124;
    const double left = compact ? 72 : 120;
    const double top = compact ? 72 : 96;
    StoryGraphLayoutSnapshot snapshot;
    snapshot.flowDirection = StoryGraphFlowDirection::freeform;
    const QList<StoryGraphNode> nodes = inSortOrder(bundle.nodes);
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        snapshot.frames.insert(nodes[i].id, {left + double(i) * (width + 60), top, width, height});
    }
    return snapshot;
}

// One column with a gap of 10 between rows. In the wide form the third node sits at y 24 + 2 * (72
// + 10) = 188, in the compact form at 24 + 2 * (64 + 10) = 172.
StoryGraphLayoutSnapshot _layoutWorldGraph(const StoryGraphBundle &bundle, const StoryGraphLayoutContext &context) {
    const double width = context.compact ? 280 : 340;
    const double height = context.compact ? 64 : 72;
    StoryGraphLayoutSnapshot snapshot;
    snapshot.flowDirection = StoryGraphFlowDirection::vertical;
    const QList<StoryGraphNode> nodes = inSortOrder(bundle.nodes);
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        snapshot.frames.insert(nodes[i].id, {40, 24 + double(i) * (height + 10), width, height});
    }
    return snapshot;
}

// A zigzag down the centre line. With 800 available in the wide form a centred card would start at
// x 270; the first moves to 130 and the second to 410, at y 32 and 136.
StoryGraphLayoutSnapshot _layoutPowerGraph(const StoryGraphBundle &bundle, const StoryGraphLayoutContext &context) {
    const double width = context.compact ? 200 : 260;
    const double height = context.compact ? 64 : 80;
    const double side = context.compact ? 100 : 140;
    StoryGraphLayoutSnapshot snapshot;
    snapshot.flowDirection = StoryGraphFlowDirection::vertical;
    const QList<StoryGraphNode> nodes = inSortOrder(bundle.nodes);
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        // The first stage stands left of the centre line; a narrow canvas may push it past the edge.
        const double offset = i % 2 == 1 ? side : -side;
        snapshot.frames.insert(nodes[i].id,
                               {(context.availableWidth - width) / 2 + offset, 32 + double(i) * (height + 24), width, height});
    }
    return snapshot;
}

std::optional<StoryGraphNode> _findBookNode(const StoryGraphBundle &bundle) {
    for (const StoryGraphNode &node : bundle.nodes) {
        // The first match in the order of the bundle wins; sort order plays no part, and further
        // book nodes are passed over.
        if (node.nodeType == QLatin1String("faction_book")) return node;
    }
    return std::nullopt;
}

QList<StoryGraphNode> _findRegionNodes(const StoryGraphBundle &bundle) {
    return inSortOrder(nodesOfType(bundle, QStringLiteral("faction_region")));
}

// Groups factions under the node that points at them with a "contains" edge. Every source of such
// an edge gets a key, even if no faction follows, and the source's type is not checked. A faction
// without such an edge is in no group.
QHash<QString, QList<StoryGraphNode>> _groupFactionsByRegion(const StoryGraphBundle &bundle) {
    QHash<QString, QList<StoryGraphNode>> groups;
    QHash<QString, QString> regionOf;
    for (const StoryGraphEdge &edge : bundle.edges) {
        if (edge.edgeType != QLatin1String("contains")) continue;
        if (!groups.contains(edge.fromNodeId)) groups.insert(edge.fromNodeId, {});
        // The first edge wins, so a faction named by two regions is listed under one of them only.
        if (!regionOf.contains(edge.toNodeId)) regionOf.insert(edge.toNodeId, edge.fromNodeId);
    }
    // Walking the factions in sort order leaves each group sorted without a sort of its own.
    for (const StoryGraphNode &faction : inSortOrder(nodesOfType(bundle, QStringLiteral("faction_faction")))) {
        const auto region = regionOf.constFind(faction.id);
        if (region != regionOf.constEnd()) groups[*region] << faction;
    }
    return groups;
}

// Three columns: book, regions, factions. Each region claims a vertical block as tall as its stack
// of factions. In the wide form two factions make 2 * 88 + 20 = 196, so they sit at y 32 and 140,
// the region at 32 + (196 - 68) / 2 = 96, and the next block starts at 264. Nodes outside these
// columns, including factions in no group, get no frame.
StoryGraphLayoutSnapshot _layoutFactionGraph(const StoryGraphBundle &bundle, const StoryGraphLayoutContext &context) {
    const bool compact = context.compact;
    const double bookWidth = compact ? 100 : 130, bookHeight = compact ? 80 : 100;
    const double regionWidth = compact ? 144 : 176, regionHeight = compact ? 56 : 68;
    const double factionWidth = compact ? 140 : 172, factionHeight = compact ? 72 : 88;
    const double columnGap = compact ? 32 : 48, factionGap = compact ? 12 : 20, regionGap = compact ? 24 : 36;
    const double left = 24, top = 32;
    const double regionLeft = left + bookWidth + columnGap;
    const double factionLeft = regionLeft + regionWidth + columnGap;

    StoryGraphLayoutSnapshot snapshot;
    snapshot.flowDirection = StoryGraphFlowDirection::vertical;
    const QHash<QString, QList<StoryGraphNode>> groups = _groupFactionsByRegion(bundle);
    double cursor = top;
    double extent = 0;
    for (const StoryGraphNode &region : _findRegionNodes(bundle)) {
        const QList<StoryGraphNode> factions = groups.value(region.id);
        const qsizetype n = factions.size();
        // A region without factions still takes the height of one faction card, so the next region
        // does not slide over it.
        const double block = n > 0 ? double(n) * factionHeight + double(n - 1) * factionGap : factionHeight;
        // Centres the region on its block. With the sizes above a block is always taller than a
        // region card; the max matters only if the region card outgrows it, and then keeps the
        // card from rising above its block.
        snapshot.frames.insert(region.id, {regionLeft, std::max(cursor, cursor + (block - regionHeight) / 2), regionWidth,
                                           regionHeight});
        for (qsizetype i = 0; i < n; ++i) {
            snapshot.frames.insert(factions[i].id,
                                   {factionLeft, cursor + double(i) * (factionHeight + factionGap), factionWidth, factionHeight});
        }
        cursor += block + regionGap;
        // Counts a gap after the last block as well, which the book's position below subtracts
        // again.
        extent += block + regionGap;
    }
    if (const std::optional<StoryGraphNode> book = _findBookNode(bundle)) {
        // Centres the book on all blocks together. For the single region of two factions the
        // extent is 232, giving 32 + (232 - 36 - 100) / 2 = 80, level with the region's middle at
        // 130.
        double bookTop = top + (extent - regionGap - bookHeight) / 2;
        // Without regions the extent is 0 and the wide form gives -36, so the book falls back to
        // the top margin.
        if (bookTop <= 0) bookTop = top;
        snapshot.frames.insert(book->id, {left, bookTop, bookWidth, bookHeight});
    }
    return snapshot;
}

// Turns on all four interaction flags, unlike the other built-in kinds, which share
// browsingInteraction.
std::shared_ptr<const StoryGraphViewContribution> createRhythmGraphContribution() {
    return contribution(QStringLiteral("rhythm_tree"), {QStringLiteral("card"), QStringLiteral("bezier"), true},
                        {true, true, true, true}, _layoutRhythmGraph);
}

std::shared_ptr<const StoryGraphViewContribution> createWorldGraphContribution() {
    return contribution(QStringLiteral("world"), {QStringLiteral("card"), QStringLiteral("straight"), false},
                        browsingInteraction, _layoutWorldGraph);
}

std::shared_ptr<const StoryGraphViewContribution> createPowerGraphContribution() {
    return contribution(QStringLiteral("power"), {QStringLiteral("pill"), QStringLiteral("step"), true},
                        browsingInteraction, _layoutPowerGraph);
}

std::shared_ptr<const StoryGraphViewContribution> createFactionGraphContribution() {
    return contribution(QStringLiteral("faction"), {QStringLiteral("card"), QStringLiteral("bezier"), false},
                        browsingInteraction, _layoutFactionGraph);
}

// Makes new objects on each call. A registry filled from this list alone answers null for other
// kinds, such as "bond".
QList<std::shared_ptr<const StoryGraphViewContribution>> builtInStoryGraphViewContributions() {
    return {createRhythmGraphContribution(), createWorldGraphContribution(), createPowerGraphContribution(),
            createFactionGraphContribution()};
}

} // namespace inkvale

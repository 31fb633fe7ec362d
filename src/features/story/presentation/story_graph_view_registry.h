#pragma once

#include "features/story/domain/story_graph_bundle.h"


#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

// How the canvas bends edges: downward between stacked nodes, or sideways along a row.
enum class StoryGraphFlowDirection { vertical, freeform };

// How the nodes of one graph kind look.
struct StoryGraphVisualProfile {
    QString nodeShape = QStringLiteral("card"); // "card" or "pill"
    QString edgeStyle = QStringLiteral("bezier"); // "bezier", "straight" or "step"
    bool filled = false;

    bool operator==(const StoryGraphVisualProfile &) const = default;
};

// What the author may do on the canvas. Only dragging is read today; the other three are
// carried per kind for the canvases to come.
struct StoryGraphInteractionProfile {
    bool nodesDraggable = false;
    bool nodesSelectable = false;
    bool nodesConnectable = false;
    bool nodesEditable = false;

    bool operator==(const StoryGraphInteractionProfile &) const = default;
};

// One node's rectangle on the canvas, in logical pixels (y grows downward).
struct StoryGraphNodeFrame {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;

    bool operator==(const StoryGraphNodeFrame &) const = default;
};

struct StoryGraphLayoutContext {
    double availableWidth = 0;
    // Below 640 logical pixels.
    bool compact = false;
};

// Where the nodes go; a node without a frame is not drawn.
struct StoryGraphLayoutSnapshot {
    QHash<QString, StoryGraphNodeFrame> frames;
    StoryGraphFlowDirection flowDirection = StoryGraphFlowDirection::vertical;
};

// A graph kind's own body on the design-graph page, as the page's module defines it: the page
// asks the kind's contribution for it and reaches the kind's view and commands through it.
class StoryGraphBodyContribution {
public:
    virtual ~StoryGraphBodyContribution() = default;
};

// The view of one graph kind: its look and layout on the generic canvas and, where the kind has
// a view of its own, its body.
struct StoryGraphViewContribution {
    using Layout = std::function<StoryGraphLayoutSnapshot(const StoryGraphBundle &, const StoryGraphLayoutContext &)>;

    QString kind;
    StoryGraphVisualProfile visualProfile;
    StoryGraphInteractionProfile interactionProfile;
    Layout layout;
    // None: the kind is shown on the generic canvas.
    std::shared_ptr<const StoryGraphBodyContribution> body;
};

// The graph views by graph kind: one contribution per kind, a later one replacing the
// earlier. The library module registers it as a service at start.
class StoryGraphViewRegistry {
public:
    explicit StoryGraphViewRegistry(const QList<std::shared_ptr<const StoryGraphViewContribution>> &contributions = {});

    void registerContribution(std::shared_ptr<const StoryGraphViewContribution> contribution);
    // None for a kind without a view.
    std::shared_ptr<const StoryGraphViewContribution> contributionFor(const QString &kind) const;

private:
    QHash<QString, std::shared_ptr<const StoryGraphViewContribution>> _byKind;
};

// The views the library registers at start: rhythm_tree, world, power and faction.
QList<std::shared_ptr<const StoryGraphViewContribution>> builtInStoryGraphViewContributions();

std::shared_ptr<const StoryGraphViewContribution> createRhythmGraphContribution();
std::shared_ptr<const StoryGraphViewContribution> createWorldGraphContribution();
std::shared_ptr<const StoryGraphViewContribution> createPowerGraphContribution();
std::shared_ptr<const StoryGraphViewContribution> createFactionGraphContribution();

// The built-in layouts: pure functions of the node types, edges and sort orders.
StoryGraphLayoutSnapshot _layoutRhythmGraph(const StoryGraphBundle &bundle, const StoryGraphLayoutContext &context);
StoryGraphLayoutSnapshot _layoutWorldGraph(const StoryGraphBundle &bundle, const StoryGraphLayoutContext &context);
StoryGraphLayoutSnapshot _layoutPowerGraph(const StoryGraphBundle &bundle, const StoryGraphLayoutContext &context);
StoryGraphLayoutSnapshot _layoutFactionGraph(const StoryGraphBundle &bundle, const StoryGraphLayoutContext &context);

// The faction layout's parts: the first "faction_book" node; the "faction_region" nodes in
// sort order; each source of a "contains" edge to its "faction_faction" nodes in sort order
// (a faction belongs to the source of the first such edge into it).
std::optional<StoryGraphNode> _findBookNode(const StoryGraphBundle &bundle);
QList<StoryGraphNode> _findRegionNodes(const StoryGraphBundle &bundle);
QHash<QString, QList<StoryGraphNode>> _groupFactionsByRegion(const StoryGraphBundle &bundle);

} // namespace inkvale

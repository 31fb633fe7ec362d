#pragma once

#include "features/story/presentation/tree_edge_renderers.h"
#include "features/story/presentation/tree_graph.h"

namespace inkvale {

// Depths become columns from left to right and the tree grows downwards row by row, a parent
// level with its first child.
class RightDownTreeAlgorithm : public TreeLayoutAlgorithm {
public:
    RightDownTreeAlgorithm(std::shared_ptr<TreeEdgeRenderer> edgeRenderer, qreal columnGap = 46, qreal rowGap = 14);

    qreal columnGap() const { return _columnGap; }
    qreal rowGap() const { return _rowGap; }

    QSizeF run(TreeGraph &graph) override;

private:
    qreal _columnGap;
    qreal _rowGap;
};

struct BuchheimWalkerConfiguration {
    enum class Orientation { topBottom, leftRight };

    qreal siblingSeparation = 18;
    qreal levelSeparation = 52;
    qreal subtreeSeparation = 26;
    Orientation orientation = Orientation::topBottom;

    bool operator==(const BuchheimWalkerConfiguration &) const = default;
};

// The canvases' configuration for an orientation: left to right for leftRight, else top to bottom.
BuchheimWalkerConfiguration treeWalkerConfiguration(TreeOrientation orientation);

// A tidy tree (Buchheim, Jünger and Leipert's linear form of Walker's layout) for cards of any
// size: a level is as deep as its deepest card, parents are centred over their children.
// Nodes reached twice keep their first parent; several roots stand side by side.
class BuchheimWalkerTreeLayout : public TreeLayoutAlgorithm {
public:
    BuchheimWalkerTreeLayout(std::shared_ptr<TreeEdgeRenderer> edgeRenderer, BuchheimWalkerConfiguration configuration);

    const BuchheimWalkerConfiguration &configuration() const { return _configuration; }

    QSizeF run(TreeGraph &graph) override;

private:
    BuchheimWalkerConfiguration _configuration;
};

// A new layout for the orientation, holding the edge renderer.
std::unique_ptr<TreeLayoutAlgorithm> createTreeLayout(TreeOrientation orientation,
                                                      std::shared_ptr<TreeEdgeRenderer> edgeRenderer);

} // namespace inkvale

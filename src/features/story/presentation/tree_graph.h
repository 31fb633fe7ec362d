#pragma once

#include <QHash>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class QPainter;
class QPen;

namespace inkvale {

// One card of a tree canvas: the node id it stands for, the size measured from its card and
// the top-left corner the layout gives it, in canvas coordinates.
struct TreeGraphNode {
    QString key;
    QSizeF size;
    QPointF position;
};

// An edge from a parent (source) to a child (destination), by node index.
struct TreeGraphEdge {
    int source = -1;
    int destination = -1;
};

// The graph a tree canvas lays out: nodes in the order they were added, edges in the order
// they were added. Nodes are addressed by index; a key may repeat and then the first wins.
class TreeGraph {
public:
    int addNode(const QString &key, QSizeF size = {});
    // Both ends must be nodes of this graph.
    void addEdge(int source, int destination);

    int nodeCount() const { return int(_nodes.size()); }
    bool isEmpty() const { return _nodes.isEmpty(); }
    const QList<TreeGraphNode> &nodes() const { return _nodes; }
    TreeGraphNode &node(int index) { return _nodes[index]; }
    const TreeGraphNode &node(int index) const { return _nodes[index]; }
    const QList<TreeGraphEdge> &edges() const { return _edges; }

    // Sources of the node's incoming edges, in edge order.
    const QList<int> &predecessors(int index) const { return _predecessors[index]; }
    // Destinations of the node's outgoing edges, in edge order.
    const QList<int> &successors(int index) const { return _successors[index]; }
    // The first node with this key, or -1.
    int indexOf(const QString &key) const { return _firstByKey.value(key, -1); }

private:
    QList<TreeGraphNode> _nodes;
    QList<TreeGraphEdge> _edges;
    QList<QList<int>> _predecessors;
    QList<QList<int>> _successors;
    QHash<QString, int> _firstByKey;
};

// Where a node is drawn: its laid-out position unless the view animates it elsewhere.
using TreeNodePositionLookup = std::function<QPointF(const TreeGraph &, int)>;

// Paints one edge of a laid-out graph.
class TreeEdgeRenderer {
public:
    virtual ~TreeEdgeRenderer() = default;

    // Called once per visible edge, from parent to child, with a copy of the canvas's edge pen.
    virtual void renderEdge(QPainter &painter, const TreeGraph &graph, const TreeGraphEdge &edge, QPen pen) const = 0;

    void setPositionLookup(TreeNodePositionLookup lookup) { _positionLookup = std::move(lookup); }
    QPointF positionOf(const TreeGraph &graph, int index) const {
        return _positionLookup ? _positionLookup(graph, index) : graph.node(index).position;
    }

private:
    TreeNodePositionLookup _positionLookup;
};

// Positions every node of a graph and answers the size of the drawing; carries the edge
// renderer the view paints the edges with.
class TreeLayoutAlgorithm {
public:
    virtual ~TreeLayoutAlgorithm() = default;

    virtual QSizeF run(TreeGraph &graph) = 0;

    std::shared_ptr<TreeEdgeRenderer> renderer;
};

} // namespace inkvale

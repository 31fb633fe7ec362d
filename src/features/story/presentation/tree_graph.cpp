/*
 * Grows the graph by appending, so an index once handed out stays valid, and records every edge
 * three times: in the edge list, under its parent and under its child.
 */
#include "features/story/presentation/tree_graph.h"

namespace inkvale {

int TreeGraph::addNode(const QString &key, QSizeF size) {
    const int index = int(_nodes.size());
    _nodes.append(TreeGraphNode{key, size, {}});
    _predecessors.append(QList<int>());
    _successors.append(QList<int>());
    if (!_firstByKey.contains(key)) _firstByKey.insert(key, index);
    return index;
}

void TreeGraph::addEdge(int source, int destination) {
    Q_ASSERT(source >= 0 && source < nodeCount() && destination >= 0 && destination < nodeCount());
    _edges.append(TreeGraphEdge{source, destination});
    _successors[source].append(destination);
    _predecessors[destination].append(source);
}

} // namespace inkvale

/*
 * Links the node record and its change record to the schema entry of story_graph_nodes, and builds
 * the change record an insert starts from.
 */
#include "data/database/story_graph_nodes_table.h"

namespace inkvale {

const TableSpec &StoryGraphNode::tableSpec() {
    // The static reference is bound once, on the first call, so later calls skip the schema
    // lookup.
    static const TableSpec &spec = AppSchema::table(QStringLiteral("story_graph_nodes"));
    return spec;
}

const TableSpec &StoryGraphNodesCompanion::tableSpec() { return StoryGraphNode::tableSpec(); }

StoryGraphNodesCompanion StoryGraphNodesCompanion::insert(QString id, QString graphId, QString nodeType, QString label,
                                                          qint64 createdAt, qint64 updatedAt) {
    StoryGraphNodesCompanion change;
    change.id = std::move(id);
    change.graphId = std::move(graphId);
    change.nodeType = std::move(nodeType);
    change.label = std::move(label);
    change.createdAt = createdAt;
    change.updatedAt = updatedAt;
    return change;
}

} // namespace inkvale

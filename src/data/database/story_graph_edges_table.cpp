/*
 * Provides the edge table's description, shared by record and companion, and the change that adds
 * an edge.
 */
#include "data/database/story_graph_edges_table.h"

namespace inkvale {

const TableSpec &StoryGraphEdge::tableSpec() {
    static const TableSpec &spec = AppSchema::table(QStringLiteral("story_graph_edges"));
    return spec;
}

const TableSpec &StoryGraphEdgesCompanion::tableSpec() { return StoryGraphEdge::tableSpec(); }

// label and payloadJson stay absent unless set afterwards. The arguments from id to edgeType are
// all strings, so the compiler does not notice swapped node ids, which would turn the edge around.
StoryGraphEdgesCompanion StoryGraphEdgesCompanion::insert(QString id, QString graphId, QString fromNodeId,
                                                          QString toNodeId, QString edgeType, qint64 createdAt,
                                                          qint64 updatedAt) {
    StoryGraphEdgesCompanion change;
    change.id = std::move(id);
    change.graphId = std::move(graphId);
    change.fromNodeId = std::move(fromNodeId);
    change.toNodeId = std::move(toNodeId);
    change.edgeType = std::move(edgeType);
    change.createdAt = createdAt;
    change.updatedAt = updatedAt;
    return change;
}

} // namespace inkvale

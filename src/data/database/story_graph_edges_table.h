/*
 * Maps the story_graph_edges table and finds edges by graph, by node or by work. An edge names its
 * graph and its two end nodes but not its work, so the query by work goes through the story_graphs
 * table. Records carry complete rows out, companions carry changes in, and the TypedTable base
 * runs the conditions that the table class supplies.
 */
#pragma once

#include "data/database/table_mapping.h"

namespace inkvale {

// One directed edge between two nodes of a graph.
struct StoryGraphEdge {
    static constexpr const char *className = "StoryGraphEdge";
    static const TableSpec &tableSpec();

    QString id;
    QString graphId;
    QString fromNodeId;
    QString toNodeId;
    QString edgeType;
    QString label;
    QString payloadJson;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    // One template covers reading from a const edge and writing into a mutable one. A member added
    // to the struct must be added here too, or users of the visitor miss it.
    template <typename Self, typename F>
    static void forEachField(Self &self, F &&f) {
        f(self.id);
        f(self.graphId);
        f(self.fromNodeId);
        f(self.toNodeId);
        f(self.edgeType);
        f(self.label);
        f(self.payloadJson);
        f(self.createdAt);
        f(self.updatedAt);
    }

    Json toJson() const { return recordToJson(*this); }
    ColumnWrites toColumns() const { return recordToColumns(*this); }
    QString toString() const { return recordToString(*this); }
    bool operator==(const StoryGraphEdge &other) const = default;
};

// Hashed Qt containers find this overload through the record's namespace, so it has to stay in the
// same namespace as StoryGraphEdge.
inline size_t qHash(const StoryGraphEdge &record, size_t seed = 0) { return recordHash(record, seed); }

struct StoryGraphEdgesCompanion {
    static constexpr const char *className = "StoryGraphEdgesCompanion";
    static const TableSpec &tableSpec();

    ColumnValue<QString> id;
    ColumnValue<QString> graphId;
    ColumnValue<QString> fromNodeId;
    ColumnValue<QString> toNodeId;
    ColumnValue<QString> edgeType;
    ColumnValue<QString> label;
    ColumnValue<QString> payloadJson;
    ColumnValue<qint64> createdAt;
    ColumnValue<qint64> updatedAt;
    ColumnValue<qint64> rowid; // never written

    // The walk ends at updatedAt and omits rowid, so SQLite's own row number is not among the
    // columns of a change.
    template <typename Self, typename F>
    static void forEachColumn(Self &self, F &&f) {
        f(self.id);
        f(self.graphId);
        f(self.fromNodeId);
        f(self.toNodeId);
        f(self.edgeType);
        f(self.label);
        f(self.payloadJson);
        f(self.createdAt);
        f(self.updatedAt);
    }

    // The required columns; every other column stays absent (its SQL default) unless set.
    static StoryGraphEdgesCompanion insert(QString id, QString graphId, QString fromNodeId, QString toNodeId,
                                           QString edgeType, qint64 createdAt, qint64 updatedAt);

    ColumnWrites toColumns() const { return companionToColumns(*this); }
    QString toString() const { return companionToString(*this); }
    bool operator==(const StoryGraphEdgesCompanion &other) const = default;
};

class StoryGraphEdgesTable : public TypedTable<StoryGraphEdgesTable, StoryGraphEdge, StoryGraphEdgesCompanion> {
public:
    explicit StoryGraphEdgesTable(AppDatabase *database, std::optional<QString> alias = std::nullopt)
        : TypedTable(database, std::move(alias)) {}

    // A graph's edges in the order they were created.
    QCoro::Task<QList<StoryGraphEdge>> listByGraph(DatabaseExecutor &executor, const QString &graphId) const {
        return selectWhere(executor, QStringLiteral("\"graph_id\" = ?"), SqlArgs{SqlValue(graphId)},
                           QStringLiteral("\"created_at\", \"rowid\""));
    }
    // The edges that run from or to the node.
    QCoro::Task<QList<StoryGraphEdge>> listTouchingNode(DatabaseExecutor &executor, const QString &nodeId) const {
        // ?1 names the same bound value in both places, so one argument is enough; two plain ?
        // marks would need it twice. An edge from a node to itself meets both halves but is still
        // returned once.
        return selectWhere(executor, QStringLiteral("\"from_node_id\" = ?1 OR \"to_node_id\" = ?1"),
                           SqlArgs{SqlValue(nodeId)}, QStringLiteral("\"created_at\", \"rowid\""));
    }
    QCoro::Task<qint64> deleteTouchingNode(DatabaseExecutor &executor, const QString &nodeId) const {
        // Uses the same condition as listTouchingNode, so that method shows beforehand which edges
        // go. Keep the two alike when changing either.
        return deleteWhere(executor, QStringLiteral("\"from_node_id\" = ?1 OR \"to_node_id\" = ?1"),
                           SqlArgs{SqlValue(nodeId)});
    }
    // Every edge of the work's graphs.
    QCoro::Task<qint64> deleteByWork(DatabaseExecutor &executor, const QString &workId) const {
        // The subquery reads the work's graphs while the delete runs, so call this before their
        // story_graphs rows are removed. Afterwards it would find no graph ids, and the edges
        // would stay behind. A work without graphs gives an empty set, and nothing is deleted.
        return deleteWhere(
            executor, QStringLiteral("\"graph_id\" IN (SELECT \"id\" FROM \"story_graphs\" WHERE \"work_id\" = ?)"),
            SqlArgs{SqlValue(workId)});
    }
};

} // namespace inkvale

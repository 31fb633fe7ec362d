#pragma once

#include "data/database/table_mapping.h"

namespace inkvale {

// One node of a graph; it usually stands for a block, which carries its content.
struct StoryGraphNode {
    static constexpr const char *className = "StoryGraphNode";
    static const TableSpec &tableSpec();

    QString id;
    QString graphId;
    std::optional<QString> blockId;
    QString nodeType;
    QString label;
    QString payloadJson;
    qint64 sortOrder = 0;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    template <typename Self, typename F>
    static void forEachField(Self &self, F &&f) {
        f(self.id);
        f(self.graphId);
        f(self.blockId);
        f(self.nodeType);
        f(self.label);
        f(self.payloadJson);
        f(self.sortOrder);
        f(self.createdAt);
        f(self.updatedAt);
    }

    Json toJson() const { return recordToJson(*this); }
    ColumnWrites toColumns() const { return recordToColumns(*this); }
    QString toString() const { return recordToString(*this); }
    bool operator==(const StoryGraphNode &other) const = default;
};

inline size_t qHash(const StoryGraphNode &record, size_t seed = 0) { return recordHash(record, seed); }

struct StoryGraphNodesCompanion {
    static constexpr const char *className = "StoryGraphNodesCompanion";
    static const TableSpec &tableSpec();

    ColumnValue<QString> id;
    ColumnValue<QString> graphId;
    ColumnValue<QString> blockId;
    ColumnValue<QString> nodeType;
    ColumnValue<QString> label;
    ColumnValue<QString> payloadJson;
    ColumnValue<qint64> sortOrder;
    ColumnValue<qint64> createdAt;
    ColumnValue<qint64> updatedAt;
    ColumnValue<qint64> rowid; // never written

    template <typename Self, typename F>
    static void forEachColumn(Self &self, F &&f) {
        f(self.id);
        f(self.graphId);
        f(self.blockId);
        f(self.nodeType);
        f(self.label);
        f(self.payloadJson);
        f(self.sortOrder);
        f(self.createdAt);
        f(self.updatedAt);
    }

    // The required columns; every other column stays absent (its SQL default) unless set.
    static StoryGraphNodesCompanion insert(QString id, QString graphId, QString nodeType, QString label,
                                           qint64 createdAt, qint64 updatedAt);

    ColumnWrites toColumns() const { return companionToColumns(*this); }
    QString toString() const { return companionToString(*this); }
    bool operator==(const StoryGraphNodesCompanion &other) const = default;
};

class StoryGraphNodesTable : public TypedTable<StoryGraphNodesTable, StoryGraphNode, StoryGraphNodesCompanion> {
public:
    explicit StoryGraphNodesTable(AppDatabase *database, std::optional<QString> alias = std::nullopt)
        : TypedTable(database, std::move(alias)) {}

    // A graph's nodes by ascending sort_order, ties in the order they were created.
    QCoro::Task<QList<StoryGraphNode>> listByGraph(DatabaseExecutor &executor, const QString &graphId) const {
        return selectWhere(executor, QStringLiteral("\"graph_id\" = ?"), SqlArgs{SqlValue(graphId)},
                           QStringLiteral("\"sort_order\", \"created_at\", \"rowid\""));
    }
    // The nodes that stand for the block, in any graph.
    QCoro::Task<QList<StoryGraphNode>> listByBlock(DatabaseExecutor &executor, const QString &blockId) const {
        return selectWhere(executor, QStringLiteral("\"block_id\" = ?"), SqlArgs{SqlValue(blockId)},
                           QStringLiteral("\"created_at\", \"rowid\""));
    }
    // The nodes that stand for any of the blocks, in no particular order.
    QCoro::Task<QList<StoryGraphNode>> listByBlocks(DatabaseExecutor &executor, const QStringList &blockIds) const {
        return selectWhereIn(executor, QStringLiteral("block_id"), blockIds);
    }
    // Every node of the work's graphs.
    QCoro::Task<qint64> deleteByWork(DatabaseExecutor &executor, const QString &workId) const {
        return deleteWhere(
            executor, QStringLiteral("\"graph_id\" IN (SELECT \"id\" FROM \"story_graphs\" WHERE \"work_id\" = ?)"),
            SqlArgs{SqlValue(workId)});
    }
};

} // namespace inkvale

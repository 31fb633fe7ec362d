#pragma once

#include "data/database/table_mapping.h"

namespace inkvale {

// One design graph of a work (outline tree, relationship graph, world graph, ...) with its
// graph-level settings. Written once at creation.
struct StoryGraph {
    static constexpr const char *className = "StoryGraph";
    static const TableSpec &tableSpec();

    QString id;
    QString workId;
    QString kind;
    QString title;
    QString status;
    qint64 revision = 0;
    std::optional<QString> activeSnapshotId;
    QString payloadJson;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    template <typename Self, typename F>
    static void forEachField(Self &self, F &&f) {
        f(self.id);
        f(self.workId);
        f(self.kind);
        f(self.title);
        f(self.status);
        f(self.revision);
        f(self.activeSnapshotId);
        f(self.payloadJson);
        f(self.createdAt);
        f(self.updatedAt);
    }

    Json toJson() const { return recordToJson(*this); }
    ColumnWrites toColumns() const { return recordToColumns(*this); }
    QString toString() const { return recordToString(*this); }
    bool operator==(const StoryGraph &other) const = default;
};

inline size_t qHash(const StoryGraph &record, size_t seed = 0) { return recordHash(record, seed); }

struct StoryGraphsCompanion {
    static constexpr const char *className = "StoryGraphsCompanion";
    static const TableSpec &tableSpec();

    ColumnValue<QString> id;
    ColumnValue<QString> workId;
    ColumnValue<QString> kind;
    ColumnValue<QString> title;
    ColumnValue<QString> status;
    ColumnValue<qint64> revision;
    ColumnValue<QString> activeSnapshotId;
    ColumnValue<QString> payloadJson;
    ColumnValue<qint64> createdAt;
    ColumnValue<qint64> updatedAt;
    ColumnValue<qint64> rowid; // never written

    template <typename Self, typename F>
    static void forEachColumn(Self &self, F &&f) {
        f(self.id);
        f(self.workId);
        f(self.kind);
        f(self.title);
        f(self.status);
        f(self.revision);
        f(self.activeSnapshotId);
        f(self.payloadJson);
        f(self.createdAt);
        f(self.updatedAt);
    }

    // The required columns; every other column stays absent (its SQL default) unless set.
    static StoryGraphsCompanion insert(QString id, QString workId, QString kind, QString title, qint64 createdAt,
                                       qint64 updatedAt);

    ColumnWrites toColumns() const { return companionToColumns(*this); }
    QString toString() const { return companionToString(*this); }
    bool operator==(const StoryGraphsCompanion &other) const = default;
};

class StoryGraphsTable : public TypedTable<StoryGraphsTable, StoryGraph, StoryGraphsCompanion> {
public:
    explicit StoryGraphsTable(AppDatabase *database, std::optional<QString> alias = std::nullopt)
        : TypedTable(database, std::move(alias)) {}

    // The work's graphs of every kind, in the order they were created.
    QCoro::Task<QList<StoryGraph>> listByWork(DatabaseExecutor &executor, const QString &workId) const {
        return selectWhere(executor, QStringLiteral("\"work_id\" = ?"), SqlArgs{SqlValue(workId)},
                           QStringLiteral("\"created_at\", \"rowid\""));
    }
    // The earliest-created graph of the kind, or nothing: where a work has several outlines or
    // world graphs, the first one is the one in use.
    QCoro::Task<std::optional<StoryGraph>> firstOfKind(DatabaseExecutor &executor, const QString &workId,
                                                       const QString &kind) const {
        return selectFirst(executor, QStringLiteral("\"work_id\" = ? AND \"kind\" = ?"),
                           SqlArgs{SqlValue(workId), SqlValue(kind)}, QStringLiteral("\"created_at\", \"rowid\""));
    }
    QCoro::Task<qint64> deleteByWork(DatabaseExecutor &executor, const QString &workId) const {
        return deleteWhere(executor, QStringLiteral("\"work_id\" = ?"), SqlArgs{SqlValue(workId)});
    }
};

} // namespace inkvale

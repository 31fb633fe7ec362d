/*
 * Maps rows of sync_queue_entries to typed values, with a record for whole rows, a companion for
 * partial writes and a table class that joins them through TypedTable. Record and companion visit
 * their members in the same order and share one table spec.
 */
#pragma once

#include "data/database/table_mapping.h"

namespace inkvale {

// One row of sync_queue_entries: a queued entity change. The schema has carried the table
// since its first version; nothing writes or reads its rows.
struct SyncQueueEntry {
    static constexpr const char *className = "SyncQueueEntry";
    static const TableSpec &tableSpec();

    QString id;
    QString entityType;
    QString entityId;
    QString action;
    // Raw JSON text, neither parsed nor checked here.
    QString payloadJson;
    qint64 createdAt = 0;
    // Empty while the column is NULL, so a missing time is distinct from time 0.
    std::optional<qint64> processedAt;

    // The hand-kept list of fields; a field added to the struct is not visited until it is named
    // here.
    template <typename Self, typename F>
    static void forEachField(Self &self, F &&f) {
        f(self.id);
        f(self.entityType);
        f(self.entityId);
        f(self.action);
        f(self.payloadJson);
        f(self.createdAt);
        f(self.processedAt);
    }

    Json toJson() const { return recordToJson(*this); }
    ColumnWrites toColumns() const { return recordToColumns(*this); }
    QString toString() const { return recordToString(*this); }
    bool operator==(const SyncQueueEntry &other) const = default;
};

inline size_t qHash(const SyncQueueEntry &record, size_t seed = 0) { return recordHash(record, seed); }

// Each column can be absent, unlike in the record, where a plain field always has a value.
struct SyncQueueEntriesCompanion {
    static constexpr const char *className = "SyncQueueEntriesCompanion";
    static const TableSpec &tableSpec();

    ColumnValue<QString> id;
    ColumnValue<QString> entityType;
    ColumnValue<QString> entityId;
    ColumnValue<QString> action;
    ColumnValue<QString> payloadJson;
    ColumnValue<qint64> createdAt;
    ColumnValue<qint64> processedAt;
    ColumnValue<qint64> rowid; // never written

    // Skips rowid and otherwise follows the record's order.
    template <typename Self, typename F>
    static void forEachColumn(Self &self, F &&f) {
        f(self.id);
        f(self.entityType);
        f(self.entityId);
        f(self.action);
        f(self.payloadJson);
        f(self.createdAt);
        f(self.processedAt);
    }

    // The required columns; every other column stays absent (its SQL default) unless set.
    static SyncQueueEntriesCompanion insert(QString id, QString entityType, QString entityId, QString action,
                                            QString payloadJson, qint64 createdAt);

    ColumnWrites toColumns() const { return companionToColumns(*this); }
    QString toString() const { return companionToString(*this); }
    bool operator==(const SyncQueueEntriesCompanion &other) const = default;
};

// Adds no queries of its own; what it offers comes from TypedTable.
class SyncQueueEntriesTable : public TypedTable<SyncQueueEntriesTable, SyncQueueEntry, SyncQueueEntriesCompanion> {
public:
    explicit SyncQueueEntriesTable(AppDatabase *database, std::optional<QString> alias = std::nullopt)
        : TypedTable(database, std::move(alias)) {}
};

} // namespace inkvale

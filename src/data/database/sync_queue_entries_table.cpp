/*
 * Ties the queue record and its companion to the sync_queue_entries schema entry and fills the
 * companion for a new entry.
 */
#include "data/database/sync_queue_entries_table.h"

namespace inkvale {

// The lookup runs once, on the first call.
const TableSpec &SyncQueueEntry::tableSpec() {
    static const TableSpec &spec = AppSchema::table(QStringLiteral("sync_queue_entries"));
    return spec;
}

const TableSpec &SyncQueueEntriesCompanion::tableSpec() { return SyncQueueEntry::tableSpec(); }

// Texts are taken by value and moved into the companion; processedAt stays absent, so a new entry
// carries no processing time.
SyncQueueEntriesCompanion SyncQueueEntriesCompanion::insert(QString id, QString entityType, QString entityId,
                                                            QString action, QString payloadJson, qint64 createdAt) {
    SyncQueueEntriesCompanion change;
    change.id = std::move(id);
    change.entityType = std::move(entityType);
    change.entityId = std::move(entityId);
    change.action = std::move(action);
    change.payloadJson = std::move(payloadJson);
    change.createdAt = createdAt;
    return change;
}


} // namespace inkvale

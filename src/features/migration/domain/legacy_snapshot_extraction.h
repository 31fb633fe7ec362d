#pragma once

#include "features/migration/domain/legacy_backup_source.h"
#include "shared/data/json_support.h"

#include <QByteArray>

#include <memory>

namespace inkvale {

// Legacy data in its portable form: where it came from, the payload (the records the migration
// may use, copied, sanitised and ordered) and the inventory (counts and warnings that account
// for every record). Immutable; copies share the documents.
class LegacySnapshotExtraction {
public:
    LegacySnapshotExtraction(LegacyBackupSource source, Json payload, Json inventory, qint64 exportedEntryCount,
                             qint64 warningCount);

    const LegacyBackupSource &source() const { return _source; }
    const Json &payload() const { return *_payload; }
    const Json &inventory() const { return *_inventory; }
    // The records in the payload plus its direct values.
    qint64 exportedEntryCount() const { return _exportedEntryCount; }
    qint64 warningCount() const { return _warningCount; }

    // Compact JSON in the documents' member order, as UTF-8: the same bytes on every call.
    QByteArray encodePayload() const;
    QByteArray encodeInventory() const;

private:
    LegacyBackupSource _source;
    std::shared_ptr<const Json> _payload;
    std::shared_ptr<const Json> _inventory;
    qint64 _exportedEntryCount;
    qint64 _warningCount;
};

} // namespace inkvale

#pragma once

#include "features/migration/domain/legacy_backup_source.h"
#include "features/migration/domain/legacy_snapshot_extraction.h"

#include <QString>

namespace inkvale {

// Turns a snapshot of the legacy app's local storage (a JSON object with "schemaVersion" 1,
// "sourceUrl" and "entries", every key with its string value) into its portable form: each of
// the twelve stores read from its index and its record entries, system example works left
// out, settings cut to their allow-lists, credential fields stripped from every record, every
// object's members sorted. Damage inside the legacy data becomes warnings in the inventory;
// only a snapshot of the wrong shape fails (LegacySnapshotExtractionException) or a source that
// breaks the contract (LegacyBackupContractException). Stateless and synchronous.
class LegacySnapshotExtractor {
public:
    LegacySnapshotExtraction extract(LegacyBackupSourcePlatform platform, const QString &snapshotText) const;
};

} // namespace inkvale

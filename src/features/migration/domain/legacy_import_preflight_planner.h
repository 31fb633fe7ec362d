#pragma once

#include "features/migration/domain/legacy_backup_source.h"
#include "features/migration/domain/legacy_import_plan.h"

namespace inkvale {

// Turns a legacy payload into the import plan: which works can be imported and, for each,
// the chapters, ideas and kept metadata under target ids fixed in advance. Pure: the same
// payload and source always give the same plan. Damage inside one work blocks that work only.
class LegacyImportPreflightPlanner {
public:
    // Throws LegacyImportPreflightException for a payload that is not one (wrong version or
    // source, missing stores, invalid records, duplicate work ids), and
    // LegacyBackupContractException for a payload source that breaks the contract.
    LegacyImportPlan build(const Json &payload, const LegacyBackupSource &source) const;
};

} // namespace inkvale

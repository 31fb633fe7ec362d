#pragma once

#include "features/migration/domain/legacy_backup_source.h"
#include "features/migration/domain/legacy_people_plan.h"

namespace inkvale {

// Turns the legacy cast of every work (actors and the lines between them) into the people
// plan. Pure and deterministic; an actor or line that cannot be placed is left out and
// reported, never a failure.
class LegacyPeoplePreflightPlanner {
public:
    // Throws LegacyPeoplePreflightException for a payload of the wrong shape and
    // LegacyBackupContractException for a payload source that breaks the contract.
    LegacyPeopleImportPlan build(const Json &payload, const LegacyBackupSource &source) const;
};

} // namespace inkvale

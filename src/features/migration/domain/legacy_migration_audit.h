#pragma once

#include "features/migration/domain/legacy_import_plan.h"
#include "features/migration/domain/legacy_people_plan.h"

#include <vector>

namespace inkvale {

struct LegacyIkvxMigrationChapterAudit {
    QString title;
    qint64 topicCount = 0;
    qint64 sourceWordCount = 0;
    qint64 targetWordCount = 0;

    bool operator==(const LegacyIkvxMigrationChapterAudit &) const = default;
};

// What the legacy data of one work held against what the plans will create.
struct LegacyIkvxMigrationWorkAudit {
    QString title;
    qint64 sourceWordCount = 0;
    qint64 targetWordCount = 0;
    qint64 sourceActorCount = 0;
    qint64 plannedCharacterCount = 0;
    qint64 sourceRelationshipCount = 0;
    qint64 plannedRelationshipCount = 0;
    // Empty for a blocked work.
    std::vector<LegacyIkvxMigrationChapterAudit> chapters;
    bool ready = false;
    QStringList blockingIssueCodes;

    bool operator==(const LegacyIkvxMigrationWorkAudit &) const = default;
};

// One audit per work of the import plan, in plan order; empty when the payload has no stores
// object. Reads the payload tolerantly and never throws for data it does not understand.
std::vector<LegacyIkvxMigrationWorkAudit> auditLegacyIkvxMigration(const Json &payload,
                                                                   const LegacyPeopleImportPlan &peoplePlan,
                                                                   const LegacyImportPlan &importPlan);

} // namespace inkvale

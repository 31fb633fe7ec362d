#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

// A faction's alignment, stored by name under "alignment".
enum class FactionAlignment { righteous, evil, neutral };

QString factionAlignmentStoredText(FactionAlignment alignment);
// "righteous" and "evil" to their members, anything else to `neutral`.
FactionAlignment factionAlignmentFromStored(const QString &text);

struct FactionRoleSlot {
    QString name;
    // -1 for an open number.
    int headcount = 0;
    QStringList dutyTags;
};

struct FactionTierTemplate {
    QString name;
    QList<FactionRoleSlot> roleSlots;
};

struct FactionOrganizationTemplate {
    QString id;
    QString name;
    QString description;
    QString referenceNote;
    QList<FactionTierTemplate> tiers;
};

struct FactionSeed {
    QString name;
    QString description;
    int influence = 50;
    FactionAlignment alignment = FactionAlignment::neutral;
};

struct FactionRegionSeed {
    QString name;
    QString description;
    QList<FactionSeed> factions;
};

// A built-in faction layout. Only the ids and the seeds reach stored data; the rest
// describes the template to the author.
struct FactionGraphTemplate {
    QString id;
    QString name;
    QString description;
    QString referenceNote;
    FactionOrganizationTemplate organization;
    QList<FactionRegionSeed> regions;
};

// The eight built-in templates; the first is the default.
const QList<FactionGraphTemplate> &factionGraphTemplates();
// Exact, case-sensitive match.
const FactionGraphTemplate *findFactionTemplate(const QString &templateId);
const FactionGraphTemplate &findFactionTemplateOrDefault(const std::optional<QString> &templateId);

} // namespace inkvale

#pragma once

#include "features/migration/domain/legacy_backup_source.h"
#include "shared/data/json_support.h"
#include "shared/domain/app_exception.h"

#include <QString>

#include <optional>
#include <vector>

namespace inkvale {

// The characters and relationships the import of a legacy cast will write. Plain values, like
// the import plan; nothing here ever blocks a work.

enum class LegacyPeopleTargetGender { male, female, other };
// The character library's stored gender ("male", "female", "other").
QString legacyPeopleGenderValue(LegacyPeopleTargetGender gender);

enum class LegacyPeopleTargetRoleTier { lead, supporting };
// The character library's role-tier storage value ("lead", "supporting").
QString legacyPeopleRoleTierValue(LegacyPeopleTargetRoleTier tier);

struct LegacyPeopleCharacterPreservedMetadata {
    // The actor's "age" exactly as stored, or null.
    Json legacyAge;
    // "role" untrimmed, else empty.
    QString originalRole;
    std::optional<QString> avatarReference;

    Json fingerprintJson() const;
    bool operator==(const LegacyPeopleCharacterPreservedMetadata &) const = default;
};

struct LegacyPeopleCharacterImportPlan {
    QString legacyActorId;
    QString targetCharacterId;
    QString name;
    QString summary;
    QString biography;
    LegacyPeopleTargetRoleTier roleTier = LegacyPeopleTargetRoleTier::supporting;
    std::optional<LegacyPeopleTargetGender> gender;
    LegacyPeopleCharacterPreservedMetadata preservedMetadata;
    qint64 sortOrder = 0;

    Json fingerprintJson() const;
    bool operator==(const LegacyPeopleCharacterImportPlan &) const = default;
};

struct LegacyPeopleRelationshipImportPlan {
    QString legacyRelationshipId;
    QString fromLegacyActorId;
    QString toLegacyActorId;
    QString fromTargetCharacterId;
    QString toTargetCharacterId;
    QString description;
    qint64 sortOrder = 0;

    Json fingerprintJson() const;
    bool operator==(const LegacyPeopleRelationshipImportPlan &) const = default;
};

struct LegacyPeopleWorkImportPlan {
    QString legacyWorkId;
    std::vector<LegacyPeopleCharacterImportPlan> characters;
    std::vector<LegacyPeopleRelationshipImportPlan> relationships;

    Json fingerprintJson() const;
    bool operator==(const LegacyPeopleWorkImportPlan &) const = default;
};

// Informational: an actor or line left out of the plan, or an actor named by default.
struct LegacyPeoplePreflightIssue {
    QString code;
    // "QJ_Actors" or "QJ_ActorLines".
    QString store;
    QString legacyId;
    std::optional<QString> legacyWorkId;

    Json toJson() const;
    bool operator==(const LegacyPeoplePreflightIssue &) const = default;
};

struct LegacyPeopleImportConservation {
    qint64 sourceActorCount = 0;
    qint64 mappedActorCount = 0;
    qint64 retainedActorCount = 0;
    qint64 sourceRelationshipCount = 0;
    qint64 mappedRelationshipCount = 0;
    qint64 retainedRelationshipCount = 0;

    bool balances() const;
    Json toJson() const;
    bool operator==(const LegacyPeopleImportConservation &) const = default;
};

// SHA-256 of the plan's compact fingerprint object ("planVersion" 1, "source", the works'
// fingerprints, the issues, the conservation), streamed rather than built.
QString legacyPeoplePlanFingerprint(const LegacyBackupSource &source, const std::vector<LegacyPeopleWorkImportPlan> &works,
                                    const std::vector<LegacyPeoplePreflightIssue> &issues,
                                    const LegacyPeopleImportConservation &conservation);

class LegacyPeopleImportPlan {
public:
    // Public so a coordinator can narrow a plan to the works it imports. Throws
    // LegacyPeoplePreflightException when the counters do not balance.
    LegacyPeopleImportPlan(LegacyPeopleImportConservation conservation, QString fingerprint,
                           std::vector<LegacyPeoplePreflightIssue> issues, LegacyBackupSource source,
                           std::vector<LegacyPeopleWorkImportPlan> works);

    int planVersion() const { return 1; }
    const LegacyBackupSource &source() const { return _source; }
    const std::vector<LegacyPeopleWorkImportPlan> &works() const { return _works; }
    const std::vector<LegacyPeoplePreflightIssue> &issues() const { return _issues; }
    const LegacyPeopleImportConservation &conservation() const { return _conservation; }
    const QString &fingerprint() const { return _fingerprint; }

    bool operator==(const LegacyPeopleImportPlan &) const = default;

private:
    LegacyPeopleImportConservation _conservation;
    QString _fingerprint;
    std::vector<LegacyPeoplePreflightIssue> _issues;
    LegacyBackupSource _source;
    std::vector<LegacyPeopleWorkImportPlan> _works;
};

class LegacyPeoplePreflightException : public AppException {
public:
    explicit LegacyPeoplePreflightException(QString message)
        : AppException(QStringLiteral("legacy_people_preflight_failed"), std::move(message)) {}
    QString toString() const override;
};

} // namespace inkvale

#include "features/migration/domain/legacy_people_plan.h"

#include "features/migration/domain/legacy_record_rules.h"
#include "features/story/domain/story_character_profile.h"

namespace inkvale {

namespace {

Json optionalText(const std::optional<QString> &text) { return text ? Json(json::toStd(*text)) : Json(nullptr); }

} // namespace

QString legacyPeopleGenderValue(LegacyPeopleTargetGender gender) {
    switch (gender) {
    case LegacyPeopleTargetGender::female:
        return genderText(StoryCharacterGender::female);
    case LegacyPeopleTargetGender::other:
        return genderText(StoryCharacterGender::other);
    case LegacyPeopleTargetGender::male:
        break;
    }
    return genderText(StoryCharacterGender::male);
}

QString legacyPeopleRoleTierValue(LegacyPeopleTargetRoleTier tier) {
    return storageValue(tier == LegacyPeopleTargetRoleTier::lead ? StoryCharacterRoleTier::lead
                                                                 : StoryCharacterRoleTier::supporting);
}

Json LegacyPeopleCharacterPreservedMetadata::fingerprintJson() const {
    Json out = Json::object();
    out["legacyAge"] = legacyAge;
    out["originalRole"] = json::toStd(originalRole);
    out["avatarReference"] = optionalText(avatarReference);
    return out;
}

Json LegacyPeopleCharacterImportPlan::fingerprintJson() const {
    Json out = Json::object();
    out["legacyActorId"] = json::toStd(legacyActorId);
    out["targetCharacterId"] = json::toStd(targetCharacterId);
    out["name"] = json::toStd(name);
    out["summary"] = json::toStd(summary);
    out["biography"] = json::toStd(biography);
    out["roleTier"] = json::toStd(legacyPeopleRoleTierValue(roleTier));
    out["gender"] = gender ? Json(json::toStd(legacyPeopleGenderValue(*gender))) : Json(nullptr);
    out["preservedMetadata"] = preservedMetadata.fingerprintJson();
    out["sortOrder"] = sortOrder;
    return out;
}

Json LegacyPeopleRelationshipImportPlan::fingerprintJson() const {
    Json out = Json::object();
    out["legacyRelationshipId"] = json::toStd(legacyRelationshipId);
    out["fromLegacyActorId"] = json::toStd(fromLegacyActorId);
    out["toLegacyActorId"] = json::toStd(toLegacyActorId);
    out["fromTargetCharacterId"] = json::toStd(fromTargetCharacterId);
    out["toTargetCharacterId"] = json::toStd(toTargetCharacterId);
    out["description"] = json::toStd(description);
    out["sortOrder"] = sortOrder;
    return out;
}

Json LegacyPeopleWorkImportPlan::fingerprintJson() const {
    Json out = Json::object();
    out["legacyWorkId"] = json::toStd(legacyWorkId);
    out["characters"] = legacyJsonList(characters, [](const auto &item) { return item.fingerprintJson(); });
    out["relationships"] = legacyJsonList(relationships, [](const auto &item) { return item.fingerprintJson(); });
    return out;
}

Json LegacyPeoplePreflightIssue::toJson() const {
    Json out = Json::object();
    out["code"] = json::toStd(code);
    out["store"] = json::toStd(store);
    out["legacyId"] = json::toStd(legacyId);
    if (legacyWorkId) {
        out["legacyWorkId"] = json::toStd(*legacyWorkId);
    }
    return out;
}

bool LegacyPeopleImportConservation::balances() const {
    return mappedActorCount + retainedActorCount == sourceActorCount &&
           mappedRelationshipCount + retainedRelationshipCount == sourceRelationshipCount;
}

Json LegacyPeopleImportConservation::toJson() const {
    Json out = Json::object();
    out["sourceActorCount"] = sourceActorCount;
    out["mappedActorCount"] = mappedActorCount;
    out["retainedActorCount"] = retainedActorCount;
    out["sourceRelationshipCount"] = sourceRelationshipCount;
    out["mappedRelationshipCount"] = mappedRelationshipCount;
    out["retainedRelationshipCount"] = retainedRelationshipCount;
    return out;
}

LegacyPeopleImportPlan::LegacyPeopleImportPlan(LegacyPeopleImportConservation conservation, QString fingerprint,
                                               std::vector<LegacyPeoplePreflightIssue> issues,
                                               LegacyBackupSource source,
                                               std::vector<LegacyPeopleWorkImportPlan> works)
    : _conservation(conservation), _fingerprint(std::move(fingerprint)), _issues(std::move(issues)),
      _source(std::move(source)), _works(std::move(works)) {
    if (!_conservation.balances()) {
        throw LegacyPeoplePreflightException(QStringLiteral("Legacy people conservation counters do not balance."));
    }
}

QString LegacyPeoplePreflightException::toString() const {
    return QStringLiteral("LegacyPeoplePreflightException: ") + message();
}

} // namespace inkvale

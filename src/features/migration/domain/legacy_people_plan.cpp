/*
 * Serialises the people plan for fingerprinting, maps its enums to the character library's stored
 * values and checks its counters. Each write template drives an output object through the same
 * calls, so fingerprintJson() can collect a JSON value while the plan fingerprint streams the same
 * shape into a digest. The templates nest from work to character to metadata, so a field added to
 * one of them changes every fingerprint that contains it. The plan's constructor refuses counters
 * that do not add up.
 */
#include "features/migration/domain/legacy_people_plan.h"

#include "features/migration/domain/legacy_record_rules.h"
#include "features/story/domain/story_character_profile.h"

namespace inkvale {

namespace {

// Each fingerprint shape is written once, for both the value and the streamed digest.

template <typename Out> void writeMetadata(const LegacyPeopleCharacterPreservedMetadata &metadata, Out &out) {
    // The key names and the order of these calls are part of the fingerprint's shape, here and in
    // the templates below. Changing them can give unchanged data a different digest.
    out.beginObject();
    out.key("legacyAge");
    out.json(metadata.legacyAge);
    out.key("originalRole");
    out.string(metadata.originalRole);
    out.key("avatarReference");
    legacyFingerprintText(out, metadata.avatarReference);
    out.endObject();
}

template <typename Out> void writeCharacter(const LegacyPeopleCharacterImportPlan &character, Out &out) {
    out.beginObject();
    out.key("legacyActorId");
    out.string(character.legacyActorId);
    out.key("targetCharacterId");
    out.string(character.targetCharacterId);
    out.key("name");
    out.string(character.name);
    out.key("summary");
    out.string(character.summary);
    out.key("biography");
    out.string(character.biography);
    out.key("roleTier");
    out.string(legacyPeopleRoleTierValue(character.roleTier));
    out.key("gender");
    // An unset gender is passed on as no value instead of a default, which keeps "unknown" apart
    // from "male". The key itself is written in both cases.
    legacyFingerprintText(out, character.gender ? std::optional(legacyPeopleGenderValue(*character.gender))
                                                : std::nullopt);
    out.key("preservedMetadata");
    writeMetadata(character.preservedMetadata, out);
    out.key("sortOrder");
    out.integer(character.sortOrder);
    out.endObject();
}

template <typename Out> void writeRelationship(const LegacyPeopleRelationshipImportPlan &relationship, Out &out) {
    out.beginObject();
    out.key("legacyRelationshipId");
    out.string(relationship.legacyRelationshipId);
    out.key("fromLegacyActorId");
    out.string(relationship.fromLegacyActorId);
    out.key("toLegacyActorId");
    out.string(relationship.toLegacyActorId);
    // Both the legacy ids and the target ids go in, so a change in how target ids are derived
    // shows in the fingerprint even when the legacy data is the same.
    out.key("fromTargetCharacterId");
    out.string(relationship.fromTargetCharacterId);
    out.key("toTargetCharacterId");
    out.string(relationship.toTargetCharacterId);
    out.key("description");
    out.string(relationship.description);
    out.key("sortOrder");
    out.integer(relationship.sortOrder);
    out.endObject();
}

template <typename Out> void writeWork(const LegacyPeopleWorkImportPlan &work, Out &out) {
    out.beginObject();
    out.key("legacyWorkId");
    out.string(work.legacyWorkId);
    out.key("characters");
    out.beginArray();
    // Characters and relationships are written in vector order, so the same entries in another
    // order make a different fingerprint. The planner has to fill both lists in a fixed order.
    for (const auto &character : work.characters) {
        writeCharacter(character, out);
    }
    out.endArray();
    out.key("relationships");
    out.beginArray();
    for (const auto &relationship : work.relationships) {
        writeRelationship(relationship, out);
    }
    out.endArray();
    out.endObject();
}

// Runs one of the write templates against the builder and takes the finished value. The callers
// pass generic lambdas because a function template cannot be handed over by name before its output
// type is known.
template <typename Item, typename Write> Json builtFingerprint(const Item &item, Write write) {
    LegacyFingerprintJsonBuilder out;
    write(item, out);
    return out.take();
}

} // namespace

QString legacyPeopleGenderValue(LegacyPeopleTargetGender gender) {
    switch (gender) {
    case LegacyPeopleTargetGender::female:
        return genderText(StoryCharacterGender::female);
    case LegacyPeopleTargetGender::other:
        return genderText(StoryCharacterGender::other);
    // Male leaves the switch and returns below, so every path ends in a return. Without a default
    // label, the compiler can warn when a new enumerator is not handled.
    case LegacyPeopleTargetGender::male:
        break;
    }
    return genderText(StoryCharacterGender::male);
}

QString legacyPeopleRoleTierValue(LegacyPeopleTargetRoleTier tier) {
    // Every tier other than lead maps to supporting, so a new tier would need its own case here.
    return storageValue(tier == LegacyPeopleTargetRoleTier::lead ? StoryCharacterRoleTier::lead
                                                                 : StoryCharacterRoleTier::supporting);
}

Json LegacyPeopleCharacterPreservedMetadata::fingerprintJson() const {
    return builtFingerprint(*this, [](const auto &item, auto &out) { writeMetadata(item, out); });
}

Json LegacyPeopleCharacterImportPlan::fingerprintJson() const {
    return builtFingerprint(*this, [](const auto &item, auto &out) { writeCharacter(item, out); });
}

Json LegacyPeopleRelationshipImportPlan::fingerprintJson() const {
    return builtFingerprint(*this, [](const auto &item, auto &out) { writeRelationship(item, out); });
}

Json LegacyPeopleWorkImportPlan::fingerprintJson() const {
    return builtFingerprint(*this, [](const auto &item, auto &out) { writeWork(item, out); });
}

QString legacyPeoplePlanFingerprint(const LegacyBackupSource &source, const std::vector<LegacyPeopleWorkImportPlan> &works,
                                    const std::vector<LegacyPeoplePreflightIssue> &issues,
                                    const LegacyPeopleImportConservation &conservation) {
    // The callbacks write only the elements, one after another, and open no array themselves. They
    // capture by reference, so works and issues must stay intact during the call.
    return legacyStreamPlanFingerprint(
        source,
        [&](LegacyFingerprintWriter &out) {
            for (const auto &work : works) {
                writeWork(work, out);
            }
        },
        [&](LegacyFingerprintWriter &out) {
            for (const auto &issue : issues) {
                out.json(issue.toJson());
            }
        },
        conservation.toJson());
}

Json LegacyPeoplePreflightIssue::toJson() const {
    Json out = Json::object();
    out["code"] = json::toStd(code);
    out["store"] = json::toStd(store);
    out["legacyId"] = json::toStd(legacyId);
    // The key is left out when the work is unknown, unlike the gender of a character, whose key is
    // always written.
    if (legacyWorkId) {
        out["legacyWorkId"] = json::toStd(*legacyWorkId);
    }
    return out;
}

bool LegacyPeopleImportConservation::balances() const {
    // Each source record is either mapped or retained. With 5 source actors, 3 mapped and 2
    // retained balance, while 3 and 1 do not. Actors and relationships must balance separately.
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
    // The counters are checked against each other, not against the sizes of the lists, and the
    // fingerprint is stored as given. A caller that narrows a plan must pass counters and a
    // fingerprint that match the narrowed works.
    if (!_conservation.balances()) {
        throw LegacyPeoplePreflightException(QStringLiteral("Legacy people conservation counters do not balance."));
    }
}

QString LegacyPeoplePreflightException::toString() const {
    return QStringLiteral("LegacyPeoplePreflightException: ") + message();
}

} // namespace inkvale

/*
 * Plans which legacy actors and actor lines become characters and relationships, work by work.
 * Works are indexed first, then actors are mapped into them, then an alias index over all actors
 * lets lines find their endpoints; each step relies on the one before. Defects in the payload's
 * structure and duplicate work ids throw, while an actor or line that cannot be placed is
 * retained: it is left out of the plan and reported as an issue. Sorting the records first keeps
 * the order of the plan, and so its fingerprint, repeatable.
 */
#include "features/migration/domain/legacy_people_preflight_planner.h"

#include "features/migration/domain/legacy_record_rules.h"
#include "shared/domain/text_rules.h"

#include <QHash>

#include <algorithm>

namespace inkvale {

namespace {

constexpr QLatin1StringView actorsStore{"QJ_Actors"};
constexpr QLatin1StringView linesStore{"QJ_ActorLines"};

// Being noreturn, it lets the switch in readPeopleStore go without a break after each failing
// case.
[[noreturn]] void failPeople(const QString &message) { throw LegacyPeoplePreflightException(message); }

// A missing store fails only when it is required; otherwise it counts as empty. A store that is
// present but not an array fails in both cases, and one defective record rejects the whole
// payload.
std::vector<LegacyPayloadRecordRef> readPeopleStore(const Json &stores, const QString &key, bool required) {
    std::vector<LegacyPayloadRecordRef> records;
    const auto found = stores.find(json::toStd(key));
    if (found == stores.end()) {
        if (required) {
            failPeople(QStringLiteral("Legacy people store is missing: ") + key);
        }
        return records;
    }
    if (!found->is_array()) {
        failPeople(QStringLiteral("Legacy people store is invalid: ") + key);
    }
    switch (readLegacyPayloadRecordRefs(*found, records)) {
    case LegacyRecordDefect::notAnObject:
        failPeople(QStringLiteral("Legacy people record is invalid: ") + key);
    case LegacyRecordDefect::invalidFields:
        failPeople(QStringLiteral("Legacy people record fields are invalid: ") + key);
    case LegacyRecordDefect::none:
        break;
    }
    return records;
}

// Sorts pointers instead of copying the records, so the vector passed in must outlive the result
// and not change meanwhile. The stable sort keeps records that compare equal in payload order.
std::vector<const LegacyPayloadRecordRef *> inRecordOrder(const std::vector<LegacyPayloadRecordRef> &records) {
    std::vector<const LegacyPayloadRecordRef *> ordered;
    ordered.reserve(records.size());
    for (const auto &record : records) {
        ordered.push_back(&record);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const LegacyPayloadRecordRef *left, const LegacyPayloadRecordRef *right) {
                         return legacyRecordLess(*left, *right);
                     });
    return ordered;
}

// Matches whole words after trimming and lowercasing, so " Male " gives male. Missing or
// unrecognised text gives no gender at all, not "other", which has to be stated in the data.
std::optional<LegacyPeopleTargetGender> genderFrom(const std::optional<QString> &sex) {
    const QString value = TextRules::trim(sex.value_or(QString())).toLower();
    if (value == QStringLiteral("男") || value == QLatin1String("male") || value == QLatin1String("man")) {
        return LegacyPeopleTargetGender::male;
    }
    if (value == QStringLiteral("女") || value == QLatin1String("female") || value == QLatin1String("woman")) {
        return LegacyPeopleTargetGender::female;
    }
    if (value == QStringLiteral("其他") || value == QLatin1String("other") || value == QLatin1String("nonbinary") ||
        value == QLatin1String("non-binary")) {
        return LegacyPeopleTargetGender::other;
    }
    return std::nullopt;
}

// Only an exact match counts as lead: "Main" does, "main character" does not. The original text is
// kept in the preserved metadata, so nothing is lost when a role falls back to supporting.
LegacyPeopleTargetRoleTier roleTierFrom(const QString &role) {
    const QString value = TextRules::trim(role).toLower();
    for (const QString &lead : {QStringLiteral("主角"), QStringLiteral("lead"), QStringLiteral("leading"),
                                QStringLiteral("protagonist"), QStringLiteral("main")}) {
        if (value == lead) {
            return LegacyPeopleTargetRoleTier::lead;
        }
    }
    return LegacyPeopleTargetRoleTier::supporting;
}

// The order of the keys is their priority. The first key with text wins even if that text later
// resolves to no actor; the remaining keys are not tried then.
std::optional<QString> firstText(const Json &data, std::initializer_list<const char *> keys) {
    for (const char *key : keys) {
        if (auto text = legacyTextValue(data, key)) {
            return text;
        }
    }
    return std::nullopt;
}

// Where a mapped actor ended up. Actors that were retained have no entry, which is how a line
// recognises an endpoint without a character.
struct MappedActor {
    QString workId;
    QString targetCharacterId;
};

// The actor records an alias names: the first one's id and how many there are.
struct AliasOwners {
    QString first;
    int count = 0;
};

} // namespace

LegacyPeopleImportPlan LegacyPeoplePreflightPlanner::build(const Json &payload, const LegacyBackupSource &source) const {
    QString defect;
    const Json *stores = legacyPlanStores(payload, source, QStringLiteral("people"), defect);
    if (!stores) {
        failPeople(defect);
    }
    // Only the works store is required; a payload without actors or lines still gives a plan, with
    // empty casts.
    const auto works = readPeopleStore(*stores, QStringLiteral("QJ_Books"), true);
    const auto actors = readPeopleStore(*stores, actorsStore, false);
    const auto lines = readPeopleStore(*stores, linesStore, false);

    std::vector<LegacyPeopleWorkImportPlan> plans;
    QHash<QString, std::size_t> workIndex;
    for (const LegacyPayloadRecordRef *work : inRecordOrder(works)) {
        if (workIndex.contains(work->legacyId)) {
            failPeople(QStringLiteral("Legacy payload contains duplicate work identifiers."));
        }
        // The index is taken before the push, so the first work gets 0. Positions are stored
        // instead of pointers because plans may reallocate while it grows.
        workIndex.insert(work->legacyId, plans.size());
        plans.push_back({work->legacyId, {}, {}});
    }

    // Ids are counted before any actor is mapped, so that all copies of a duplicated id are
    // retained. With "a1" present twice, both records are reported and neither becomes a
    // character; a single pass would have mapped the first.
    QHash<QString, int> actorIdCounts;
    actorIdCounts.reserve(qsizetype(actors.size()));
    for (const auto &actor : actors) {
        ++actorIdCounts[actor.legacyId];
    }

    std::vector<LegacyPeoplePreflightIssue> issues;
    QHash<QString, MappedActor> mapped;
    mapped.reserve(qsizetype(actors.size()));
    for (const LegacyPayloadRecordRef *actor : inRecordOrder(actors)) {
        const Json &data = *actor->data;
        const auto bid = legacyTextValue(data, "bid");
        if (actorIdCounts.value(actor->legacyId) > 1) {
            issues.push_back({QStringLiteral("duplicate_actor_id"), actorsStore, actor->legacyId, bid});
            continue;
        }
        // A missing "bid" is treated like one that names no known work.
        const auto work = bid ? workIndex.constFind(*bid) : workIndex.constEnd();
        if (work == workIndex.constEnd()) {
            issues.push_back({QStringLiteral("actor_work_missing"), actorsStore, actor->legacyId, bid});
            continue;
        }
        const auto name = legacyTextValue(data, "name");
        if (!name) {
            // This issue is only a note: the actor is still mapped, under the default name set
            // below. The number of actor issues can therefore exceed the number of retained
            // actors.
            issues.push_back({QStringLiteral("actor_name_defaulted"), actorsStore, actor->legacyId, bid});
        }
        LegacyPeopleWorkImportPlan &plan = plans[*work];
        LegacyPeopleCharacterImportPlan character;
        character.legacyActorId = actor->legacyId;
        // The work id is part of the key: actor "a1" of work "7" is derived from "7|a1", under the
        // source's product and the kind "character".
        character.targetCharacterId =
            legacyTargetId(source.product(), QStringLiteral("character"), *bid + QLatin1Char('|') + actor->legacyId);
        character.name = name.value_or(QStringLiteral("匿名"));
        character.summary = legacyTextValue(data, "summary").value_or(QString());
        character.biography = legacyTextValue(data, "character").value_or(QString());
        const QString role = legacyTextValue(data, "role").value_or(QString());
        character.roleTier = roleTierFrom(role);
        character.gender = genderFrom(legacyTextValue(data, "sex"));
        character.preservedMetadata = {data.value("age", Json()), role, legacyTextValue(data, "picture")};
        // Read before the push, this is the character's position in its own work. Retained actors
        // leave no gaps: the characters of a work are numbered 0, 1, 2 and so on.
        character.sortOrder = static_cast<qint64>(plan.characters.size());
        mapped.insert(actor->legacyId, {*bid, character.targetCharacterId});
        plan.characters.push_back(std::move(character));
    }

    // Every alias of every actor record, retained ones too: a reference must name exactly one.
    QHash<QString, AliasOwners> aliasIndex;
    aliasIndex.reserve(qsizetype(actors.size()));
    for (const auto &actor : actors) {
        // Room for the legacy id and the five keys below. A key added to that list needs a larger
        // array.
        QString own[6];
        int owned = 0;
        own[owned++] = actor.legacyId;
        for (const char *key : {"id", "rid", "actorid", "actorId", "uid"}) {
            if (auto alias = legacyTextValue(*actor.data, key)) {
                // An alias repeated within one record must count once, or the actor would look
                // ambiguous against itself. With legacyId "a1", id "a1" and rid "r9", the record
                // owns two aliases, "a1" and "r9".
                if (std::find(own, own + owned, *alias) == own + owned) {
                    own[owned++] = std::move(*alias);
                }
            }
        }
        for (int i = 0; i < owned; ++i) {
            AliasOwners &owners = aliasIndex[own[i]];
            if (owners.count++ == 0) {
                owners.first = actor.legacyId;
            }
        }
    }
    // Turns a reference into a legacy actor id, or nothing when it is absent, unknown or shared.
    // The index spans all works, so if an actor in work "7" and one in work "8" both have uid "5",
    // the reference "5" resolves to neither.
    auto resolve = [&](const std::optional<QString> &reference) -> std::optional<QString> {
        if (!reference) {
            return std::nullopt;
        }
        const auto found = aliasIndex.constFind(*reference);
        if (found == aliasIndex.constEnd() || found->count != 1) {
            return std::nullopt;
        }
        return found->first;
    };

    qint64 retainedLines = 0;
    for (const LegacyPayloadRecordRef *line : inRecordOrder(lines)) {
        const Json &data = *line->data;
        const auto bid = legacyTextValue(data, "bid");
        // Adds the issue and raises the counter together, so each retained line has exactly one
        // issue. Every call must be followed by continue, or the line would be mapped as well.
        auto retain = [&](const char *code) {
            issues.push_back({QString::fromLatin1(code), linesStore, line->legacyId, bid});
            ++retainedLines;
        };
        const auto work = bid ? workIndex.constFind(*bid) : workIndex.constEnd();
        if (work == workIndex.constEnd()) {
            retain("relationship_work_missing");
            continue;
        }
        const auto from = resolve(firstText(data, {"from", "fromid", "fromId", "fromactor", "fromActor"}));
        const auto to = resolve(firstText(data, {"to", "toid", "toId", "toactor", "toActor"}));
        if (!from || !to) {
            retain("relationship_endpoint_missing_or_ambiguous");
            continue;
        }
        // A reference can resolve to an actor that was itself retained, for instance because its
        // work is missing. There is no character to link to then, so the line is retained too.
        const auto fromActor = mapped.constFind(*from);
        const auto toActor = mapped.constFind(*to);
        if (fromActor == mapped.constEnd() || toActor == mapped.constEnd()) {
            retain("relationship_endpoint_retained");
            continue;
        }
        // Both ends must belong to the line's own work, because a relationship is stored within a
        // single work plan.
        if (fromActor->workId != *bid || toActor->workId != *bid) {
            retain("relationship_endpoint_cross_work");
            continue;
        }
        LegacyPeopleWorkImportPlan &plan = plans[*work];
        plan.relationships.push_back({line->legacyId, *from, *to, fromActor->targetCharacterId,
                                      toActor->targetCharacterId,
                                      legacyTextValue(data, "description").value_or(QString()),
                                      static_cast<qint64>(plan.relationships.size())});
    }

    LegacyPeopleImportConservation conservation;
    conservation.sourceActorCount = static_cast<qint64>(actors.size());
    // Duplicated ids never reach the map, so its size equals the number of characters planned over
    // all works.
    conservation.mappedActorCount = mapped.size();
    conservation.retainedActorCount = conservation.sourceActorCount - conservation.mappedActorCount;
    conservation.sourceRelationshipCount = static_cast<qint64>(lines.size());
    conservation.retainedRelationshipCount = retainedLines;
    // Found by subtraction, like the retained actors, so the balance check in the plan's
    // constructor holds: 5 lines with 2 retained give 3 mapped.
    conservation.mappedRelationshipCount = conservation.sourceRelationshipCount - retainedLines;

    // The digest must be computed before the return statement, which moves issues and plans away.
    const QString digest = legacyPeoplePlanFingerprint(source, plans, issues, conservation);
    return LegacyPeopleImportPlan(conservation, digest, std::move(issues), source, std::move(plans));
}

} // namespace inkvale

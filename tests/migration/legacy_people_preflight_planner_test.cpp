/*
 * Feeds the people planner small hand-built payloads and compares the resulting plan with exact
 * texts, counts and digests. Records pass through castPayload, which puts them beside two novels,
 * then through the planner, and two helpers flatten the plan into string lists so that one
 * comparison checks content and order together. An actor or line in these payloads either lands
 * under a work or is retained with an issue, and the conservation counts have to account for both
 * outcomes. The fingerprint is checked for stability, for what moves it, and against a second
 * computation from the plan's JSON.
 */
#include "legacy_plan_test_support.h"
#include "migration_test_support.h"

#include "features/migration/domain/legacy_migration_exceptions.h"
#include "features/migration/domain/legacy_people_preflight_planner.h"
#include "features/migration/domain/legacy_record_rules.h"

#include <gtest/gtest.h>

#include <functional>

using namespace inkvale;
using test::legacyNovel;
using test::legacyPlanPayload;
using test::legacyPlanRecord;
using test::legacyPlanSource;

namespace {

// The work argument overwrites any "bid" already in the data. To place an actor in a work that
// does not exist, pass an id castPayload does not create, such as "gone".
Json legacyActor(const std::string &id, Json data, const std::string &work = "w1") {
    data["bid"] = work;
    return legacyPlanRecord(id, std::move(data));
}

Json actorLine(const std::string &id, Json data, const std::string &work = "w1") {
    data["bid"] = work;
    return legacyPlanRecord(id, std::move(data));
}

// Both works are always present, w1 first, so tests read works()[0] as w1 and works()[1] as w2. A
// record naming another work has no novel to attach to.
Json castPayload(Json actors, Json lines) {
    return legacyPlanPayload(Json{{"QJ_Books", Json::array({legacyNovel("w1"), legacyNovel("w2")})},
                                  {"QJ_Actors", std::move(actors)},
                                  {"QJ_ActorLines", std::move(lines)}});
}

// The source passed here has to equal the one legacyPlanPayload writes into the payload, because
// the planner compares the two and throws when they differ. Both come from legacyPlanSource() with
// its default version.
LegacyPeopleImportPlan peoplePlan(const Json &input) { return LegacyPeoplePreflightPlanner().build(input, legacyPlanSource()); }

// Gives "code:legacyId" per issue in the plan's own order, without sorting, so a change in the
// order of reporting fails a test just as a missing issue does.
QStringList issueTexts(const LegacyPeopleImportPlan &result) {
    QStringList out;
    for (const auto &issue : result.issues()) {
        out.append(issue.code + QLatin1Char(':') + issue.legacyId);
    }
    return out;
}

// Runs through the works in order and flattens their mapped lines to "line:from->to". Retained
// lines do not appear here; they show up through issueTexts and the conservation counts.
QStringList relationshipTexts(const LegacyPeopleImportPlan &result) {
    QStringList out;
    for (const auto &work : result.works()) {
        for (const auto &relationship : work.relationships) {
            out.append(relationship.legacyRelationshipId + QLatin1Char(':') + relationship.fromLegacyActorId +
                       QStringLiteral("->") + relationship.toLegacyActorId);
        }
    }
    return out;
}

} // namespace

TEST(LegacyPeoplePreflightPlannerTest, ActorsBecomeCharactersWithTheirGenderRoleAndKeptFields) {
    // The sort values run against the store order: a1 has 2 and a2 has 1, so a2 must come out
    // first. Gender and role are matched after trimming, and in any letter case, as "  Female "
    // and "PROTAGONIST" show.
    const LegacyPeopleImportPlan result = peoplePlan(castPayload(
        Json::array({legacyActor("a1", {{"name", "Mara"}, {"sex", "  Female "}, {"role", "PROTAGONIST"}, {"sort", 2},
                                  {"summary", "S"}, {"character", "Bio"}, {"picture", "pic.png"},
                                  {"age", {{"years", 30}}}}),
                     legacyActor("a2", {{"sex", "unknown"}, {"role", " 配角 "}, {"sort", 1}}),
                     legacyActor("a3", {{"name", "Jun"}, {"sex", "男"}, {"role", "主角"}}, "w2"),
                     legacyActor("a4", {{"name", "Lost"}}, "gone")}),
        Json::array()));
    // ASSERT rather than EXPECT, since the lines below index into the list and would read past its
    // end if a work were lost.
    ASSERT_EQ(result.works().size(), 2u);
    const auto &characters = result.works()[0].characters;
    ASSERT_EQ(characters.size(), 2u);
    EXPECT_EQ(characters[0].legacyActorId, QStringLiteral("a2"));
    EXPECT_EQ(characters[0].name, QStringLiteral("匿名"));
    // An unrecognised sex leaves the gender empty and raises no issue, while a missing name gets a
    // default and is reported.
    EXPECT_EQ(characters[0].gender, std::nullopt);
    EXPECT_EQ(characters[0].roleTier, LegacyPeopleTargetRoleTier::supporting);
    // The role is trimmed to choose the tier, yet the metadata keeps the text with its blanks, so
    // nothing of the old value is lost.
    EXPECT_EQ(characters[0].preservedMetadata.originalRole, QStringLiteral(" 配角 "));
    EXPECT_EQ(characters[0].preservedMetadata.legacyAge, Json(nullptr));
    // Sort orders are renumbered from zero within the work: legacy sorts 1 and 2 become 0 and 1.
    EXPECT_EQ(characters[0].sortOrder, 0);

    const auto &mara = characters[1];
    // Compares the whole JSON form, so an added, dropped or renamed field fails here. The target
    // id is derived from the source id, the kind and "w1|a1", which makes it repeatable from one
    // run to the next.
    EXPECT_EQ(mara.fingerprintJson(), Json::parse(QStringLiteral(R"({"legacyActorId":"a1","targetCharacterId":"%1",
        "name":"Mara","summary":"S","biography":"Bio","roleTier":"lead","gender":"female",
        "preservedMetadata":{"legacyAge":{"years":30},"originalRole":"PROTAGONIST","avatarReference":"pic.png"},
        "sortOrder":1})")
                                                      .arg(legacyTargetId(QStringLiteral("dav_odure"),
                                                                          QStringLiteral("character"),
                                                                          QStringLiteral("w1|a1")))
                                                      .toStdString()));
    const auto &jun = result.works()[1].characters.at(0);
    EXPECT_EQ(jun.gender, std::optional(LegacyPeopleTargetGender::male));
    EXPECT_EQ(jun.roleTier, LegacyPeopleTargetRoleTier::lead);

    // a4 is reported before a2 although it comes later in the store: the missing work is reported
    // ahead of the defaulted name.
    EXPECT_EQ(issueTexts(result),
              (QStringList{QStringLiteral("actor_work_missing:a4"), QStringLiteral("actor_name_defaulted:a2")}));
    EXPECT_EQ(result.issues()[0].toJson(),
              Json::parse(R"({"code":"actor_work_missing","store":"QJ_Actors","legacyId":"a4","legacyWorkId":"gone"})"));
    // a2 has an issue but still counts as mapped, so the sum is 4 = 3 mapped + 1 retained. Having
    // an issue does not by itself mean being retained.
    EXPECT_EQ(result.conservation().toJson(), Json::parse(R"({"sourceActorCount":4,"mappedActorCount":3,
        "retainedActorCount":1,"sourceRelationshipCount":0,"mappedRelationshipCount":0,"retainedRelationshipCount":0})"));
}

TEST(LegacyPeoplePreflightPlannerTest, LinesResolveThroughExactlyOneActorOrAreRetained) {
    // An actor can be found by its record id or by an alias in its data. "shared" is an alias of
    // both a2 and a3, and "dup" is the id of two records, so neither names one actor. The actor
    // "self" repeats its own id under two keys and must still count as a single match.
    const Json actors = Json::array({
        legacyActor("a1", {{"name", "A"}, {"uid", "u-1"}}),
        legacyActor("a2", {{"name", "B"}, {"rid", "shared"}}),
        legacyActor("a3", {{"name", "C"}, {"actorId", "shared"}}),
        legacyActor("dup", {{"name", "D1"}}),
        legacyActor("dup", {{"name", "D2"}}),
        legacyActor("lost", {{"name", "L"}}, "gone"),
        legacyActor("b1", {{"name", "Other"}}, "w2"),
        legacyActor("self", {{"name", "S"}, {"id", "self"}, {"uid", "self"}}),
    });
    // Each line tries one way of resolving. In l01 the blank "from" is passed over and "fromId"
    // finds a1 through its uid; l08 uses other spellings of the keys. The number in l06 matches no
    // actor, and in l09 both ends exist but belong to w1 while the line belongs to w2.
    const Json lines = Json::array({
        actorLine("l01", {{"from", ""}, {"fromId", "u-1"}, {"to", "a2"}, {"description", "rivals"}}),
        actorLine("l02", {{"from", "a1"}, {"to", "shared"}}),
        actorLine("l03", {{"from", "a1"}, {"to", "dup"}}),
        actorLine("l04", {{"from", "a1"}, {"to", "lost"}}),
        actorLine("l05", {{"from", "a1"}, {"to", "b1"}}),
        actorLine("l06", {{"from", "a1"}, {"to", 7}}),
        actorLine("l07", {{"from", "a1"}, {"to", "a2"}}, "gone"),
        actorLine("l08", {{"fromActor", "self"}, {"toactor", "self"}}),
        actorLine("l09", {{"from", "a1"}, {"to", "a2"}}, "w2"),
    });
    const LegacyPeopleImportPlan result = peoplePlan(castPayload(actors, lines));
    EXPECT_EQ(relationshipTexts(result), (QStringList{QStringLiteral("l01:a1->a2"), QStringLiteral("l08:self->self")}));
    const auto &rivals = result.works()[0].relationships.at(0);
    EXPECT_EQ(rivals.description, QStringLiteral("rivals"));
    EXPECT_EQ(rivals.fromTargetCharacterId, result.works()[0].characters.at(0).targetCharacterId);
    // l08 is the second line that maps, so it gets 1: the retained lines between l01 and l08 leave
    // no gaps in the numbering.
    EXPECT_EQ(result.works()[0].relationships.at(1).sortOrder, 1);
    // Actor issues come before line issues, and each of the two "dup" records is reported. For l07
    // the missing work is named even though both of its ends would resolve.
    EXPECT_EQ(issueTexts(result), (QStringList{
                                      QStringLiteral("duplicate_actor_id:dup"),
                                      QStringLiteral("duplicate_actor_id:dup"),
                                      QStringLiteral("actor_work_missing:lost"),
                                      QStringLiteral("relationship_endpoint_missing_or_ambiguous:l02"),
                                      QStringLiteral("relationship_endpoint_missing_or_ambiguous:l03"),
                                      QStringLiteral("relationship_endpoint_retained:l04"),
                                      QStringLiteral("relationship_endpoint_cross_work:l05"),
                                      QStringLiteral("relationship_endpoint_missing_or_ambiguous:l06"),
                                      QStringLiteral("relationship_work_missing:l07"),
                                      QStringLiteral("relationship_endpoint_cross_work:l09"),
                                  }));
    // Retained actors are the two "dup" records and "lost", giving 8 = 5 + 3; for lines, 9 = 2 +
    // 7.
    EXPECT_EQ(result.conservation().toJson(), Json::parse(R"({"sourceActorCount":8,"mappedActorCount":5,
        "retainedActorCount":3,"sourceRelationshipCount":9,"mappedRelationshipCount":2,"retainedRelationshipCount":7})"));
}

TEST(LegacyPeoplePreflightPlannerTest, APayloadOfTheWrongShapeFailsWithItsMessage) {
    struct Row {
        const char *name;
        std::function<void(Json &)> mutate;
        std::optional<QString> message;
    };
    // A row without a message must build a plan. The actor and line stores may be absent, but the
    // book store may not, and a store that is present must be a list of well-formed records.
    const std::vector<Row> rows{
        {"no actors or lines at all",
         [](Json &p) {
             p["stores"].erase("QJ_Actors");
             p["stores"].erase("QJ_ActorLines");
         },
         std::nullopt},
        {"schema version 2", [](Json &p) { p["schemaVersion"] = 2; },
         QStringLiteral("LegacyPeoplePreflightException: Legacy people source or payload version is unsupported.")},
        {"source missing", [](Json &p) { p.erase("source"); },
         QStringLiteral("LegacyPeoplePreflightException: Legacy people object is missing or invalid: source")},
        {"source differs", [](Json &p) { p["source"]["appVersion"] = "9.9"; },
         QStringLiteral("LegacyPeoplePreflightException: Legacy people payload source does not match its manifest.")},
        {"stores a list", [](Json &p) { p["stores"] = Json::array(); },
         QStringLiteral("LegacyPeoplePreflightException: Legacy people object is missing or invalid: stores")},
        {"no books", [](Json &p) { p["stores"].erase("QJ_Books"); },
         QStringLiteral("LegacyPeoplePreflightException: Legacy people store is missing: QJ_Books")},
        {"actors an object", [](Json &p) { p["stores"]["QJ_Actors"] = Json::object(); },
         QStringLiteral("LegacyPeoplePreflightException: Legacy people store is invalid: QJ_Actors")},
        {"a line that is a string", [](Json &p) { p["stores"]["QJ_ActorLines"].push_back("x"); },
         QStringLiteral("LegacyPeoplePreflightException: Legacy people record is invalid: QJ_ActorLines")},
        {"an actor without data", [](Json &p) { p["stores"]["QJ_Actors"][0].erase("data"); },
         QStringLiteral("LegacyPeoplePreflightException: Legacy people record fields are invalid: QJ_Actors")},
        {"two works sharing an id", [](Json &p) { p["stores"]["QJ_Books"].push_back(legacyNovel("w1")); },
         QStringLiteral("LegacyPeoplePreflightException: Legacy payload contains duplicate work identifiers.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The payload starts out valid with one actor, because the row that erases "data" reaches
        // for element 0 of the actor store.
        Json input = castPayload(Json::array({legacyActor("a1", {{"name", "A"}})}), Json::array());
        row.mutate(input);
        // Stays empty unless build throws, so the comparison after the catch covers both an
        // expected error that never came and an error that was not expected.
        std::optional<QString> message;
        try {
            const LegacyPeopleImportPlan result = peoplePlan(input);
            EXPECT_EQ(result.works().size(), 2u);
            EXPECT_TRUE(result.issues().empty());
            EXPECT_EQ(result.conservation(), LegacyPeopleImportConservation{});
        } catch (const AppException &error) {
            message = error.toString();
        }
        EXPECT_EQ(message, row.message);
    }
    // Builds a plan directly, without the planner. A lone 1 among the six counts cannot satisfy
    // source = mapped + retained, and the constructor itself has to refuse it.
    EXPECT_THROW(LegacyPeopleImportPlan(LegacyPeopleImportConservation{1, 0, 0, 0, 0, 0}, QString(), {},
                                        legacyPlanSource(), {}),
                 LegacyPeoplePreflightException);
}

TEST(LegacyPeoplePreflightPlannerTest, TheSamePayloadGivesTheSamePlanAndAChangeMovesTheFingerprint) {
    const Json input = castPayload(Json::array({legacyActor("a1", {{"name", "A"}}), legacyActor("a2", {{"name", "B"}})}),
                            Json::array({actorLine("l1", {{"from", "a1"}, {"to", "a2"}})}));
    const LegacyPeopleImportPlan first = peoplePlan(input);
    EXPECT_EQ(first, peoplePlan(input));
    // A SHA-256 digest written in hex has 64 characters.
    EXPECT_EQ(first.fingerprint().size(), 64);
    Json renamed = input;
    renamed["stores"]["QJ_Actors"][1]["data"]["name"] = "C";
    EXPECT_NE(peoplePlan(renamed).fingerprint(), first.fingerprint());
    // The storage key is where the record sat in the old store, and it does not enter the
    // fingerprint: changing "key-a2" leaves the digest as it was, whereas the new name above moves
    // it.
    Json moved = input;
    moved["stores"]["QJ_Actors"][1]["storageKey"] = "elsewhere";
    EXPECT_EQ(peoplePlan(moved).fingerprint(), first.fingerprint());
}

TEST(LegacyPeoplePreflightPlannerTest, TenThousandActorsOfOneWork) {
    Json actors = Json::array();
    Json lines = Json::array();
    // Links each actor to the one before, so 10,000 actors give 9,999 lines. Finding one end by
    // scanning the cast for each line would take up to about 100 million comparisons.
    for (int i = 0; i < 10000; ++i) {
        actors.push_back(legacyActor("a" + std::to_string(i), {{"name", "N"}, {"sort", i}}));
        if (i > 0) {
            lines.push_back(actorLine("l" + std::to_string(i), {{"from", "a" + std::to_string(i - 1)},
                                                            {"to", "a" + std::to_string(i)}, {"sort", i}}));
        }
    }
    const LegacyPeopleImportPlan result = peoplePlan(castPayload(actors, lines));
    EXPECT_EQ(result.works()[0].characters.size(), 10000u);
    EXPECT_EQ(result.works()[0].characters.back().sortOrder, 9999);
    EXPECT_EQ(result.conservation().mappedRelationshipCount, 9999);
}

// The fingerprint is what a stored plan is matched on: its bytes must not move when the
// planner changes how it builds them.
TEST(LegacyPeoplePreflightPlannerTest, TheFingerprintIsTheDigestOfTheWholeCompactPlan) {
    // The texts are picked for what JSON has to escape or pass through: quotes, a backslash,
    // control characters, DEL, an emoji, a fractional age and a nested one.
    const Json actors = Json::array({
        legacyActor("a1", {{"name", "Ma\"ra\\ \n\t\x01\x7f"}, {"sex", "female"}, {"role", "主角"}, {"age", 1.5},
                           {"summary", "潮汐 🌊 </script>"}, {"picture", "p.png"}, {"sort", 3}}),
        legacyActor("a2", {{"role", " x "}, {"age", {{"years", Json::array({1, "二"})}}}}),
        legacyActor("a3", {{"name", "Jun"}, {"sex", "other"}, {"character", "line\r\nbreak"}}, "w2"),
        legacyActor("a4", {{"name", "Lost"}}, "gone"),
    });
    // actorLine always sets "bid", so it has to be erased afterwards to get a line that belongs to
    // no work.
    Json unbound = actorLine("l3", {{"from", "a1"}, {"to", "a2"}});
    unbound["data"].erase("bid");
    const Json lines = Json::array({actorLine("l1", {{"from", "a1"}, {"to", "a2"}, {"description", "“宿敌”"}}),
                                    actorLine("l2", {{"from", "a3"}, {"to", "a3"}}, "w2"), unbound,
                                    actorLine("l4", {{"from", "a1"}, {"to", "a3"}})});
    const LegacyPeopleImportPlan result = peoplePlan(castPayload(actors, lines));
    // The four are a4's missing work, a2's defaulted name, l3 without a work and l4 crossing from
    // w1 to w2. They ensure the digest below covers a filled issue list.
    ASSERT_EQ(result.issues().size(), 4u);
    const QString whole = legacyPlanFingerprint(
        result.source(), legacyJsonList(result.works(), [](const auto &plan) { return plan.fingerprintJson(); }),
        legacyJsonList(result.issues(), [](const auto &issue) { return issue.toJson(); }),
        result.conservation().toJson());
    EXPECT_EQ(result.fingerprint(), whole);
    // Checks the writer alone against a digest of the dumped JSON. The lone high surrogate has no
    // valid UTF-8 form, so both sides must treat it alike; the -7 that follows each text also
    // tests the separator and the sign.
    for (const QString &text : {QString(), QStringLiteral("君\n\"子\"\\\x1f"), QStringLiteral("\x7f\u2028 ok"),
                                QString(QChar(0xD800)) + QStringLiteral("x"), QStringLiteral("🌊\t")}) {
        SCOPED_TRACE(text.toStdString());
        LegacyFingerprintWriter out;
        out.beginArray();
        out.string(text);
        out.integer(-7);
        out.endArray();
        EXPECT_EQ(out.sha256Hex(), legacySha256Hex(json::dump(Json::array({json::toStd(text), -7}))));
    }
    // The comparison with the recomputed digest would still pass if both computations changed
    // together; this fixed value would not. It also depends on the fixtures above and on the
    // default source, so editing a fingerprinted field there changes it too.
    EXPECT_EQ(result.fingerprint(), QStringLiteral("2d1727562eb4d8997734ed3592d5e20e739bd3bdf041b4e134441ac0b226763b"));
}

/*
 * Feeds hand-written JSON to the social readers and to the records built on them, and compares the
 * results with fixed values. The first test lays the single-value readers side by side, since they
 * treat spaces, numbers and text differently. The later ones check whole bodies: a page of items,
 * an actor and a community snapshot. The tests share no state, so their order does not matter.
 */
#include "features/social_core/domain/actor_context.h"
#include "features/social_core/domain/community_policy_snapshot.h"
#include "features/social_core/domain/social_json_readers.h"
#include "features/social_core/domain/social_paged_response.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

Json parsed(const char *text) { return Json::parse(text); }

// An empty optional means that the reader finds no value. The two flags have no such state, so an
// absent or unusable value expects false there.
struct ReaderCase {
    const char *value;  // JSON text of the member
    std::optional<QString> text;
    bool flag;
    bool boundFlag;
    std::optional<qint64> integer;
};

// The readers side by side over the back end's odd values.
TEST(SocialJsonReadersTest, ReadEachValueByItsOwnRule) {
    // The flag readers part on two rows: " true " with its spaces is set for readBoundFlag but not
    // for readFlag, and the string "1" is the other way round. Bare numbers count as set when they
    // are not zero. An integer loses its fraction toward zero, so -12.9 gives -12, while 1e30 does
    // not fit into qint64 and gives nothing, though both flags still read it as true.
    const std::vector<ReaderCase> cases = {
        {R"("  x  ")", QStringLiteral("x"), false, false, std::nullopt},
        {R"("   ")", std::nullopt, false, false, std::nullopt},
        {R"("\u3000")", std::nullopt, false, false, std::nullopt},
        {R"("TRUE")", QStringLiteral("TRUE"), true, true, std::nullopt},
        {R"(" true ")", QStringLiteral("true"), false, true, std::nullopt},
        {R"("1")", QStringLiteral("1"), true, false, 1},
        {R"("yes")", QStringLiteral("yes"), false, false, std::nullopt},
        {R"("30")", QStringLiteral("30"), false, false, 30},
        {R"(" -7 ")", QStringLiteral("-7"), false, false, -7},
        {R"("12.5")", QStringLiteral("12.5"), false, false, std::nullopt},
        {"true", std::nullopt, true, true, std::nullopt},
        {"false", std::nullopt, false, false, std::nullopt},
        {"0", std::nullopt, false, false, 0},
        {"1", std::nullopt, true, true, 1},
        {"-2", std::nullopt, true, true, -2},
        {"12.9", std::nullopt, true, true, 12},
        {"-12.9", std::nullopt, true, true, -12},
        {"1e30", std::nullopt, true, true, std::nullopt},
        {"18446744073709551615", std::nullopt, true, true, std::nullopt},
        {"null", std::nullopt, false, false, std::nullopt},
        {"[1]", std::nullopt, false, false, std::nullopt},
        {"{}", std::nullopt, false, false, std::nullopt},
    };
    for (const ReaderCase &c : cases) {
        SCOPED_TRACE(c.value);
        // The row's text goes in without added quotes, so the row itself decides whether v is a
        // string or a bare value. The joined string lives until the end of this statement, which
        // is long enough because parsed has read it by then.
        const Json object = parsed((std::string(R"({"v": )") + c.value + "}").c_str());
        EXPECT_EQ(socialjson::readText(object, "v"), c.text);
        EXPECT_EQ(socialjson::readFlag(object, "v"), c.flag);
        EXPECT_EQ(socialjson::readBoundFlag(object, "v"), c.boundFlag);
        EXPECT_EQ(socialjson::readInteger(object, "v"), c.integer);
    }
    // A missing member, and a body that is not an object, read as absent.
    for (const Json &body : {parsed("{}"), parsed("[1, 2]"), parsed("\"v\"")}) {
        EXPECT_EQ(socialjson::readText(body, "v"), std::nullopt);
        EXPECT_FALSE(socialjson::readFlag(body, "v"));
        EXPECT_EQ(socialjson::readInteger(body, "v"), std::nullopt);
    }
}

struct Item {
    QString id;
    bool operator==(const Item &) const = default;
};

// A value without an id gives an empty id and no error. An entry that is missing from a page was
// therefore dropped by the envelope reader, not here.
Item itemFrom(const Json &json) { return {socialjson::readText(json, "id").value_or(QString())}; }

TEST(SocialPagedResponseTest, ReadsTheEnvelopeWithItsDefaults) {
    const auto paged = SocialPagedResponse<Item>::fromJson(parsed(R"({"items": [{"id": "a"}, 3, {"id": "b"}]})"), itemFrom, 1, 20);
    EXPECT_EQ(paged.items, (QList<Item>{{QStringLiteral("a")}, {QStringLiteral("b")}}));
    EXPECT_EQ(paged.total, 3);  // the raw list, the skipped number included
    EXPECT_EQ(paged.page, 1);
    EXPECT_EQ(paged.pageSize, 20);

    // Page fields may come as text or with a fraction: "2" gives 2 and 50.7 gives 50. A total in
    // the body wins over the length of the list, here 41 against 0.
    const auto second = SocialPagedResponse<Item>::fromJson(
        parsed(R"({"items": [], "page": "2", "pageSize": 50.7, "total": "41"})"), itemFrom, 1, 20);
    EXPECT_TRUE(second.items.isEmpty());
    EXPECT_EQ(second.page, 2);
    EXPECT_EQ(second.pageSize, 50);
    EXPECT_EQ(second.total, 41);
}

TEST(SocialPagedResponseTest, ABodyWithoutAnItemsListIsMalformed) {
    for (const char *body : {R"({"data": [{"id": "a"}]})", R"({"items": {"id": "a"}})", "[]"}) {
        SCOPED_TRACE(body);
        try {
            SocialPagedResponse<Item>::fromJson(parsed(body), itemFrom, 1, 10);
            FAIL() << "no error";
        } catch (const AppException &error) {
            EXPECT_EQ(error.code(), QStringLiteral("malformed_response"));
            EXPECT_EQ(error.toString(), QStringLiteral("Missing paged items: items"));
        }
    }
    // An item reader's own error passes on unchanged.
    const auto failing = [](const Json &) -> Item { throw StateError(QStringLiteral("bad item")); };
    EXPECT_THROW(SocialPagedResponse<Item>::fromJson(parsed(R"({"items": [{}]})"), failing, 1, 10), StateError);
}

TEST(ActorContextTest, ReadsTheActorObjectOrElseTheTopLevel) {
    const ActorContext nested = ActorContext::fromJson(
        parsed(R"({"actor": {"userId": " u1 ", "isGlobalAdmin": "TRUE", "isElder": 0, "hasGlobalCommunityAccess": 1},
                   "userId": "outer"})"));
    EXPECT_EQ(nested, (ActorContext{QStringLiteral("u1"), true, false, true}));
    // An actor that is not an object is passed over and the fields come from the top level. Flags
    // missing there read as false.
    const ActorContext flat = ActorContext::fromJson(parsed(R"({"actor": "x", "userId": "u2", "isElder": "1"})"));
    EXPECT_EQ(flat, (ActorContext{QStringLiteral("u2"), false, true, false}));
}

TEST(CommunityPolicySnapshotTest, AnEmptyAnswerGivesEveryDefault) {
    const CommunityPolicySnapshot snapshot = CommunityPolicySnapshot::fromJson(parsed("{}"));
    EXPECT_TRUE(snapshot.ok);
    EXPECT_EQ(snapshot.community.id, QString());
    EXPECT_EQ(snapshot.permissions, CommunityPermissionSet{});
    EXPECT_EQ(snapshot.policies, CommunityPolicyBundle{});
    // empty() is also true for a JSON null, so is_object is what proves that the default is {}.
    EXPECT_TRUE(snapshot.policies.store.is_object() && snapshot.policies.store.empty());
    EXPECT_EQ(snapshot.joinMode, std::nullopt);
}

TEST(CommunityPolicySnapshotTest, ReadsAFullAnswer) {
    const CommunityPolicySnapshot snapshot = CommunityPolicySnapshot::fromJson(parsed(R"({
        "ok": false,
        "community": {"id": " c1 ", "name": "Ink", "isPublic": "true", "isMember": 1, "communityRole": "elder"},
        "actor": {"isAuthenticated": true, "userId": "u1", "communityRole": " owner "},
        "permissions": {"canView": true, "canModerate": "1", "canPost": "yes"},
        "policies": {"store": {"open": true}, "risk": [1], "moderation": "x"},
        "joinMode": " open ", "joinRequestStatus": null})"));
    EXPECT_FALSE(snapshot.ok);
    EXPECT_EQ(snapshot.community.id, QStringLiteral("c1"));
    EXPECT_TRUE(snapshot.community.isPublic && snapshot.community.isMember);
    EXPECT_EQ(snapshot.community.memberRole, QStringLiteral("elder"));
    EXPECT_EQ(snapshot.actor.communityRole, QStringLiteral("owner"));
    EXPECT_TRUE(snapshot.permissions.canView && snapshot.permissions.canModerate);
    EXPECT_FALSE(snapshot.permissions.canPost);
    EXPECT_EQ(snapshot.policies.store, parsed(R"({"open": true})"));
    // Neither the list nor the string is kept: [1] would not be empty, and "x" would not be an
    // object.
    EXPECT_TRUE(snapshot.policies.risk.empty() && snapshot.policies.moderation.is_object());
    EXPECT_EQ(snapshot.joinMode, QStringLiteral(" open "));  // raw, not trimmed
    EXPECT_EQ(snapshot.joinRequestStatus, std::nullopt);

    // "ok" other than false stays true; a join mode of another type fails the reader.
    EXPECT_TRUE(CommunityPolicySnapshot::fromJson(parsed(R"({"ok": 0})")).ok);
    // A null passes as an absent value above, but a number or an object in these two fields fails
    // the whole snapshot.
    EXPECT_THROW(CommunityPolicySnapshot::fromJson(parsed(R"({"joinMode": 1})")), MalformedResponseError);
    EXPECT_THROW(CommunityPolicySnapshot::fromJson(parsed(R"({"joinRequestStatus": {}})")), MalformedResponseError);
}

} // namespace

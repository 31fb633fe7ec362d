/*
 * Covers how store items, author profiles, followed users and read surfaces are built from server
 * JSON, and how a work item is saved and restored. The readers are lenient: a missing or unusable
 * value mostly turns into a default and foreign list elements are skipped, with a rating of the
 * wrong type as the tested exception. Server JSON goes through fromJson, whereas the form written
 * by toJson has a reader of its own, fromPersistedJson.
 */
#include "features/online_store/domain/online_store_author_records.h"
#include "features/online_store/domain/online_store_read_surface.h"
#include "features/online_store/domain/online_store_work_item.h"
#include "shared/domain/app_exception.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

OnlineStoreWorkItem readItem(const char *text) { return OnlineStoreWorkItem::fromJson(json::parse(QString::fromUtf8(text))); }

TEST(OnlineStoreWorkItemReadTest, AnItemWithoutWorkOrViewerTakesTheStoreDefaults) {
    const OnlineStoreWorkItem bare = readItem(R"({"id":"s-1"})");
    EXPECT_EQ(bare.title, QStringLiteral("Untitled work"));
    EXPECT_EQ(bare.authorId, QStringLiteral("unknown-author"));
    EXPECT_EQ(bare.authorName, QStringLiteral("Community author"));
    EXPECT_EQ(bare.remoteWorkKind, QStringLiteral("novel"));
    EXPECT_EQ(bare.genre, OnlineStoreGenre::longNovel);
    EXPECT_FALSE(bare.isCollected);
    EXPECT_FALSE(bare.isAuthorFollowed);
    EXPECT_EQ(bare.licenseScopes, QStringList{QStringLiteral("none")});
    EXPECT_EQ(bare.saleStatus, QStringLiteral("unavailable"));
    // A missing time reads as the epoch, as does the unreadable text x below, so the field holds a
    // valid date in both cases.
    EXPECT_EQ(bare.updatedAt.toMSecsSinceEpoch(), 0);

    // There is no author name here, so the trimmed author id u-7 takes its place; the general
    // default is used only when the id is missing too.
    const OnlineStoreWorkItem named = readItem(R"({"id":"s-1","title":"灯下","work":{"authorId":" u-7 ","kind":"ebook"},
        "viewCount":1e300,"favoriteCount":"12","readerCount":99999999999999999999,"updatedAt":"x"})");
    EXPECT_EQ(named.title, QStringLiteral("灯下"));
    EXPECT_EQ(named.authorName, QStringLiteral("u-7"));
    EXPECT_EQ(named.genre, OnlineStoreGenre::ebook);
    // Counts past 64 bits read 0; a decimal text is a count.
    EXPECT_EQ(named.viewCount, 0);
    EXPECT_EQ(named.favoriteCount, 12);
    EXPECT_EQ(named.readerCount, 0);
    EXPECT_EQ(named.updatedAt.toMSecsSinceEpoch(), 0);
}

TEST(OnlineStoreWorkItemReadTest, CommerceComesFromItsObjectElseFromTheItem) {
    struct Row {
        const char *item;
        QString licenseType;
        QStringList scopes;
    };
    // In the first row the commerce object wins over the item's own licence type. Its scopes
    // shrink to film: the text is trimmed, the number 3 is skipped, and none is dropped because a
    // real scope stands beside it. In the second row commerce is a text, so the item's own fields
    // are read. The other rows leave no real scope, and the list becomes none instead of staying
    // empty.
    const Row rows[] = {
        {R"({"commerce":{"licenseType":"cc","licenseScopes":[" film ","none",3]},"licenseType":"item"})", "cc", {"film"}},
        {R"({"commerce":"text","licenseType":"item","licenseScopes":["print"]})", "item", {"print"}},
        {R"({"licenseScopes":["  ",""]})", "none", {"none"}},
        {R"({"licenseScopes":[" none "]})", "none", {"none"}},
        {R"({"licenseScopes":[5]})", "none", {"none"}},
        {R"({"licenseScopes":"film"})", "none", {"none"}},
    };
    for (const Row &row : rows) {
        const OnlineStoreWorkItem item = readItem(row.item);
        EXPECT_EQ(item.licenseType, row.licenseType) << row.item;
        EXPECT_EQ(item.licenseScopes, row.scopes) << row.item;
    }
}

// Ratings are stricter than counts: the text 4.5 throws, though a count given as the text 12 is
// accepted. Null still reads as 0, and the read surface's work has the same rule.
TEST(OnlineStoreWorkItemReadTest, ARatingThatIsNotANumberFailsTheRead) {
    try {
        readItem(R"({"id":"s-1","rating":"4.5"})");
        FAIL() << "no failure";
    } catch (const AppException &error) {
        EXPECT_EQ(error.code(), QStringLiteral("json_type_error"));
    }
    EXPECT_DOUBLE_EQ(readItem(R"({"rating":4.5})").rating, 4.5);
    EXPECT_DOUBLE_EQ(readItem(R"({"rating":null})").rating, 0);
    EXPECT_THROW(OnlineStoreReadSurfaceWork::fromJson(json::parse(R"({"rating":[1]})")), AppException);
}

TEST(OnlineStoreWorkItemPersistTest, TheStoredFormKeepsEveryStoredFieldInItsOrder) {
    // The server form is nested into commerce, viewer and work, while the stored form below is
    // flat. The values differ from the defaults, so a field lost on the way can be noticed.
    // isRecommended comes out as isDailyPick.
    OnlineStoreWorkItem item = readItem(R"({"id":"s-9","title":"夜航","summary":"海","category":"general",
        "communityId":"c-1","communityName":"夜航书院","coverUrl":"https://c/x.png","viewCount":7,"favoriteCount":3,
        "serialStatus":"completed","rating":4.1,"readerCount":5,"updatedAt":"2026-03-21T08:00:00.250Z","sortOrder":-2,
        "status":"delisted","isRecommended":true,"isPinned":true,
        "commerce":{"licenseType":"cc","licenseScopes":["film","print"],"pricingStrategy":"free","saleStatus":"onSale"},
        "viewer":{"isFavorited":true,"isAuthorFollowed":1},
        "work":{"id":"w-9","revisionId":"r-2","kind":"mediumShort","authorId":"u-2","authorName":"苏晚","authorAvatar":"https://a"}})");
    const Json stored = item.toJson();
    // Collects the keys as they are iterated, so a reordered key fails as surely as a missing one.
    QStringList keys;
    for (auto it = stored.begin(); it != stored.end(); ++it) keys << QString::fromStdString(it.key());
    EXPECT_EQ(keys, (QStringList{"id", "workId", "revisionId", "storeItemId", "appId", "remoteWorkKind", "title", "authorId",
                                 "authorName", "authorAvatar", "summary", "genre", "category", "communityId",
                                 "communityName", "coverUrl", "viewCount", "favoriteCount", "sortOrder", "status",
                                 "updatedAt", "isDailyPick", "isPinned", "isCollected", "isAuthorFollowed", "licenseType",
                                 "licenseScopes", "pricingStrategy", "saleStatus"}));
    EXPECT_EQ(stored["genre"], "mediumShort");
    EXPECT_EQ(stored["isDailyPick"], true);

    // Goes through text as a real save does, and through the reader for the flat form. Three
    // fields are not among the stored keys, so completed, 4.1 and 5 come back as ongoing, 0 and 0.
    const OnlineStoreWorkItem back = OnlineStoreWorkItem::fromPersistedJson(json::parse(json::dump(stored)));
    // What is not stored reads back as its default.
    item.serialStatus = QStringLiteral("ongoing");
    item.rating = 0;
    item.readerCount = 0;
    EXPECT_EQ(back, item);

    // Absent optional texts and a missing store item id are written as null and stay absent.
    OnlineStoreWorkItem plain;
    plain.id = QStringLiteral("w-local");
    const Json nulls = plain.toJson();
    for (const char *key : {"revisionId", "storeItemId", "authorAvatar", "coverUrl"}) EXPECT_TRUE(nulls[key].is_null()) << key;
    EXPECT_EQ(OnlineStoreWorkItem::fromPersistedJson(nulls), plain);
}

// A genre has two spellings, the server's work kind and the stored name. They differ for
// longNovel, which is novel as a work kind, so the two pairs of functions cannot be swapped. An
// unknown kind falls back to longNovel.
TEST(OnlineStoreGenreTest, WorkKindsAndStoredNamesMapBothWays) {
    EXPECT_EQ(onlineStoreWorkKindOf(OnlineStoreGenre::longNovel), QStringLiteral("novel"));
    EXPECT_EQ(onlineStoreWorkKindOf(OnlineStoreGenre::mediumShort), QStringLiteral("mediumShort"));
    EXPECT_EQ(onlineStoreGenreName(OnlineStoreGenre::longNovel), QStringLiteral("longNovel"));
    for (OnlineStoreGenre genre : {OnlineStoreGenre::longNovel, OnlineStoreGenre::mediumShort, OnlineStoreGenre::ebook,
                                   OnlineStoreGenre::article}) {
        EXPECT_EQ(onlineStoreGenreFromWorkKind(onlineStoreWorkKindOf(genre)), genre);
        EXPECT_EQ(onlineStoreGenreFromName(onlineStoreGenreName(genre)), genre);
    }
    EXPECT_EQ(onlineStoreGenreFromWorkKind(QStringLiteral("poem")), OnlineStoreGenre::longNovel);
}

TEST(OnlineStoreAuthorRecordsTest, TheStrongestRoleAndTheProfilesLists) {
    struct Row {
        const char *roles;
        std::optional<QString> strongest;
    };
    // Owner outranks editor and editor outranks member, wherever they stand in the list; the first
    // two rows differ only in order. Role names are trimmed. Names outside these three give no
    // role at all, and are not treated as member.
    const Row rows[] = {
        {R"([{"role":"member"},{"role":"editor"}])", QStringLiteral("editor")},
        {R"([{"role":"editor"},{"role":"member"}])", QStringLiteral("editor")},
        {R"([{"role":"member"},{"role":" owner "},{"role":"editor"}])", QStringLiteral("owner")},
        {R"([{"role":"guest"},{"role":"moderator"}])", std::nullopt},
        {R"([])", std::nullopt},
        // An entry without a role is a member.
        {R"([{}])", QStringLiteral("member")},
    };
    for (const Row &row : rows) {
        Json profile = Json::object();
        profile["communityRoles"] = json::parse(QString::fromUtf8(row.roles));
        EXPECT_EQ(OnlineStoreAuthorProfile::fromJson(profile).strongestCommunityRole(), row.strongest) << row.roles;
    }
    // Of the three works only the object is kept. A text in place of the role list gives an empty
    // list, and the follower count 4 is read from its text.
    const OnlineStoreAuthorProfile profile = OnlineStoreAuthorProfile::fromJson(json::parse(
        R"({"authorId":"u-2","works":[{"id":"s-1"},"x",3],"communityRoles":"owner","followerCount":"4"})"));
    EXPECT_EQ(profile.authorName, QStringLiteral("Community author"));
    ASSERT_EQ(profile.works.size(), 1);
    EXPECT_TRUE(profile.communityRoles.isEmpty());
    EXPECT_EQ(profile.followerCount, 4);
    // Only the fields named here change; the works show that the rest is carried over. Designated
    // initialisers have to follow the order in which the struct declares its fields.
    const OnlineStoreAuthorProfile changed = profile.copyWith({.inkvaleNumericId = QStringLiteral("2002"), .isFollowed = true});
    EXPECT_EQ(changed.inkvaleNumericId, QStringLiteral("2002"));
    EXPECT_TRUE(changed.isFollowed);
    EXPECT_EQ(changed.works, profile.works);

    // An unreadable follow time stays absent, unlike a work item's updatedAt, which falls back to
    // the epoch. Callers therefore have to check for it.
    const FollowUserItem user = FollowUserItem::fromJson(json::parse(R"({"userId":"u-1","followedAt":"nope"})"));
    EXPECT_FALSE(user.followedAt.has_value());
    EXPECT_TRUE(FollowUserItem::fromJson(json::parse(R"({"followedAt":"2026-03-21T08:00:00Z"})")).followedAt.has_value());
}

TEST(OnlineStoreReadSurfaceTest, TheLegacySurfaceReadsItsWorkRevisionAndUnits) {
    // The work's own viewCount is 0, so the 42 in stats is used; the last check shows that a count
    // of 5 is kept instead. The revision number is read from text, the stray x among the units is
    // skipped, and the unit without a title gets the default one.
    const OnlineStoreReadSurface surface = OnlineStoreReadSurface::fromJson(json::parse(R"({
        "work":{"id":"w-1","viewCount":0,"stats":{"viewCount":42},"ownerId":" u-2 "},
        "revision":{"id":"r-1","revisionNo":"3","units":[{"order":1,"content":{"body":"正文","wordCount":2}},"x"]},
        "commentCount":5})"));
    EXPECT_EQ(surface.work.viewCount, 42);
    EXPECT_EQ(surface.work.ownerId, QStringLiteral("u-2"));
    EXPECT_EQ(surface.work.title, QStringLiteral("Untitled work"));
    EXPECT_EQ(surface.revision.revisionNo, 3);
    ASSERT_EQ(surface.revision.units.size(), 1);
    EXPECT_EQ(surface.revision.units.first().title, QStringLiteral("Untitled chapter"));
    EXPECT_EQ(surface.revision.units.first().content.body, QStringLiteral("正文"));
    EXPECT_EQ(surface.commentCount, 5);
    EXPECT_FALSE(surface.fromPackage);
    EXPECT_EQ(OnlineStoreReadSurfaceWork::fromJson(json::parse(R"({"viewCount":5,"stats":{"viewCount":42}})")).viewCount, 5);
}

} // namespace

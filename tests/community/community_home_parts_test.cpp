/*
 * Tests the pieces the community home is built from without opening the page: the snapshot cache
 * and its keys, count and date formatting, the overview tiles, the ranking of hot topics, and the
 * forum and comment repositories. The cache tests share one process-wide instance whose time they
 * move by hand. The repository tests run their calls against the fake back end and then read its
 * request log, so they check what was sent as well as what was parsed.
 */
#include "app/platform/platform_profile.h"
#include "features/comments/data/remote_social_comment_repository.h"
#include "features/community/application/community_alliance_snapshot_cache.h"
#include "features/community/presentation/community_alliance_page.h"
#include "features/community/presentation/community_alliance_views.h"
#include "features/community/presentation/community_overview_row.h"
#include "features/forum/data/inkvale_forum_repository.h"
#include "shared/presentation/shared_person_cards.h"
#include "shared/presentation/shared_text.h"

#include "community_fixture.h"
#include "manual_clock.h"
#include "shared_kit_test_support.h"

namespace inkvale::test {
namespace {

// The community count serves as a mark: two snapshots under the same key can be told apart by it
// after a read.
CommunityAllianceSnapshot snapshotAt(qint64 createdAt, qint64 communityCount = 1) {
    CommunityAllianceSnapshot snapshot;
    snapshot.createdAt = createdAt;
    snapshot.summary.communityCount = communityCount;
    return snapshot;
}

// The cache is a single instance, so it is reset before and after each test; entries left behind
// would otherwise reach the next test in the process. SetUp also hands it the clock that the test
// moves.
class CommunitySnapshotCacheTest : public ::testing::Test {
protected:
    void SetUp() override { CommunityAllianceSnapshotCache::resetForTesting(clock); }
    void TearDown() override { CommunityAllianceSnapshotCache::resetForTesting(); }
    qint64 now() const { return clock->nowMicros(); }
    CommunityAllianceSnapshotCache &cache() { return CommunityAllianceSnapshotCache::instance(); }
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

TEST_F(CommunitySnapshotCacheTest, AnEntryIsFreshForTenMinutesInclusive) {
    // An age of exactly lifetimeMicros still counts as fresh, while one microsecond more, as in
    // the second write, is stale.
    cache().write(QStringLiteral("k"), snapshotAt(now() - CommunityAllianceSnapshotCache::lifetimeMicros));
    EXPECT_TRUE(cache().read(QStringLiteral("k")));

    cache().write(QStringLiteral("k"), snapshotAt(now() - CommunityAllianceSnapshotCache::lifetimeMicros - 1));
    EXPECT_FALSE(cache().read(QStringLiteral("k")));
    // The first read removed it: a fresh clock reading cannot bring it back.
    clock->shiftWallClock(-60'000);
    // With the clock a minute back the entry would be nine minutes and one microsecond old, so
    // within its lifetime. That it is still missing shows the stale read deleted it instead of
    // just hiding it.
    EXPECT_FALSE(cache().read(QStringLiteral("k")));

    // Made "in the future" after the clock was set back: fresh.
    cache().write(QStringLiteral("future"), snapshotAt(now() + 3'600'000'000));
    // Its age is minus one hour, and a negative age must not be taken for a stale one.
    EXPECT_TRUE(cache().read(QStringLiteral("future")));
}

TEST_F(CommunitySnapshotCacheTest, WritingReplacesAndRestartsTheLifetime) {
    cache().write(QStringLiteral("k"), snapshotAt(now(), 1));
    clock->advance(9 * 60'000);
    cache().write(QStringLiteral("k"), snapshotAt(now(), 2));
    clock->advance(9 * 60'000);
    // Eighteen minutes have passed since the first write but nine since the second. A lifetime
    // still counted from the first would make this read empty.
    const std::optional<CommunityAllianceSnapshot> read = cache().read(QStringLiteral("k"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->summary.communityCount, 2);
    // Nine minutes and 60.001 seconds make ten minutes and one millisecond, just past the limit.
    clock->advance(60'001);
    EXPECT_FALSE(cache().read(QStringLiteral("k")));

    cache().write(QStringLiteral("gone"), snapshotAt(now()));
    cache().invalidate(QStringLiteral("gone"));
    // Dropping a key that was never written must pass quietly, as callers need not know whether an
    // entry exists.
    cache().invalidate(QStringLiteral("never-there"));
    EXPECT_FALSE(cache().read(QStringLiteral("gone")));
}

TEST(CommunitySnapshotKeyTest, KeysFollowTheTrimmedIdentity) {
    struct Row {
        std::optional<QString> id;
        bool signedIn;
        const char *key;
    };
    // An id that is not blank after trimming decides the key alone, so u-1001 gives the same key
    // with either flag. The flag counts when the id is blank or missing: "  " with true ends in
    // auth, "" with false in anon.
    const Row rows[] = {
        {QStringLiteral(" u-1001 "), true, "community-alliance:u-1001"},
        {QStringLiteral("u-1001"), false, "community-alliance:u-1001"},
        {QStringLiteral("anon-7"), false, "community-alliance:anon-7"},
        {QStringLiteral("  "), true, "community-alliance:auth"},
        {std::nullopt, true, "community-alliance:auth"},
        {QStringLiteral(""), false, "community-alliance:anon"},
        {std::nullopt, false, "community-alliance:anon"},
    };
    for (const Row &row : rows) EXPECT_EQ(CommunityAllianceSnapshotCache::keyFor(row.id, row.signedIn), QLatin1String(row.key));
}

TEST(CommunityOverviewCountTest, FormatsByLanguage) {
    struct Row {
        qint64 count;
        const char *locale;
        const char *text;
    };
    // Chinese counts from 10,000 on are divided by 10,000 and rounded to one decimal, with a
    // trailing .0 dropped: 12,345 is 1.2345 and shows as 1.2, while 99,999 is 9.9999 and rounds up
    // to 10. Smaller counts and the other languages here keep all digits, grouped in thousands.
    const Row rows[] = {
        {0, "en", "0"},           {999, "en", "999"},         {1234, "en", "1,234"},       {1234567, "en", "1,234,567"},
        {10000, "en", "10,000"},  {9999, "zh", "9,999"},      {10000, "zh", "1万"},        {12345, "zh", "1.2万"},
        {15000, "zh", "1.5万"},   {99999, "zh", "10万"},      {100000, "zh", "10万"},      {1050000, "zh", "105万"},
        {12345, "zh_TW", "1.2万"}, {12345, "zh-Hant-HK", "1.2万"}, {12345, "ja", "12,345"},
    };
    for (const Row &row : rows) {
        // The locale is cut down to its language code first, which is why zh_TW and zh-Hant-HK
        // follow the same rule as zh.
        EXPECT_EQ(formatCommunityOverviewCount(row.count, AppLanguage::languageCodeOf(QLatin1String(row.locale))),
                  QString::fromUtf8(row.text))
            << row.count << " " << row.locale;
    }
}

TEST(CommunityOverviewRowTest, FourTilesInOrderWithDashesUntilLoaded) {
    // Digit grouping and the accessible name depend on the language in use, so English is fixed
    // for the life of this scope.
    const LocaleScope english{QStringLiteral("en")};
    const QStringList keys = {"community-overview-alliance", "community-overview-works", "community-overview-forum",
                              "community-overview-members"};
    // No overview is a different state from an overview of zeros: this row shows dashes, whereas
    // the zero in the loaded row below shows as "0".
    CommunityAllianceOverviewRow empty(std::nullopt);
    ASSERT_EQ(empty.tiles().size(), 4);
    for (int index = 0; index < 4; ++index) {
        EXPECT_EQ(empty.tiles().at(index)->objectName(), keys.at(index));
        EXPECT_EQ(empty.tiles().at(index)->valueText()->text(), QStringLiteral("—"));
    }
    CommunityAllianceOverviewRow loaded(CommunityPublicOverview{18, 12345, 0, 1050000});
    QStringList values;
    for (SharedMetricCard *tile : loaded.tiles()) values << tile->valueText()->text();
    EXPECT_EQ(values, (QStringList{"18", "12,345", "0", "1,050,000"}));
    EXPECT_EQ(loaded.tiles().at(1)->accessibleName(), QStringLiteral("Works: 12,345"));
}

TEST(CommunityShortDateTest, MonthAndDayInTheValuesOwnZone) {
    // Converting to the zone of the machine would shift these dates. The first value would read
    // 03/08 in a zone more than half an hour east of its own, the second 12/24 in a zone an hour
    // west of UTC.
    EXPECT_EQ(communityShortDate(QDateTime(QDate(2026, 3, 7), QTime(23, 30), Qt::OffsetFromUTC, 8 * 3600)),
              QStringLiteral("03/07"));
    EXPECT_EQ(communityShortDate(QDateTime(QDate(2026, 12, 25), QTime(0, 5), Qt::UTC)), QStringLiteral("12/25"));
}

// Ages count back from a fixed noon, so a larger hoursAgo is an older topic and the order does not
// depend on the day of the run. An empty topLevel stands for a server that did not send that
// count.
CommunityAllianceForumTopic topicOf(const char *id, bool pinned, qint64 views, qint64 comments, std::optional<qint64> topLevel,
                                    int hoursAgo) {
    CommunityAllianceForumTopic topic;
    topic.article.id = QLatin1String(id);
    topic.article.isPinned = pinned;
    topic.article.viewCount = views;
    topic.article.commentCount = comments;
    topic.article.topLevelCommentCount = topLevel;
    topic.article.createdAt = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC).addSecs(-3600 * hoursAgo);
    return topic;
}

TEST(CommunityHotTopicRankTest, PinnedThenScoreThenNewer) {
    QList<CommunityAllianceForumTopic> topics = {
        topicOf("twelve-views", false, 12, 0, std::nullopt, 1),
        topicOf("pinned-empty", true, 0, 0, std::nullopt, 100),
        topicOf("ten-and-one", false, 10, 1, std::nullopt, 2),
        // Five comments counted by the server, one of them top-level: score 10 + 4.
        topicOf("replies-not-counted", false, 10, 5, 1, 3),
        topicOf("older-tie", false, 14, 0, std::nullopt, 50),
    };
    // The score is the views plus four for each comment, using the top-level count when there is
    // one. Three topics tie at 14: 10 + 4 twice and 14 + 0; the newer goes first, at 2, 3 and 50
    // hours. Counting all five comments of replies-not-counted would give 10 + 20 = 30 and put it
    // ahead of the others. A pinned topic leads even with score 0.
    CommunityAlliancePage::rankHotTopics(topics);
    QStringList order;
    for (const CommunityAllianceForumTopic &topic : topics) order << topic.article.id;
    EXPECT_EQ(order, (QStringList{"pinned-empty", "ten-and-one", "replies-not-counted", "older-tie", "twelve-views"}));
}

TEST(CommentTargetWireTest, ForumArticleSendsAllTwelveRefMembers) {
    const CommentTarget target = CommentTarget::forumArticle(QStringLiteral("a-1"), QStringLiteral("c-night"), QStringLiteral("u-7"));
    // Comparing the dumped text also fixes the order of the members and that empty ones are sent
    // as null instead of being left out. The article's id appears twice, as id and as articleId.
    EXPECT_EQ(json::dump(target.toRemoteJson()),
              QStringLiteral(R"({"kind":"forum_article","ref":{"id":"a-1","appId":"plumet","communityId":"c-night",)"
                             R"("ownerId":"u-7","title":null,"route":null,"workId":null,"revisionId":null,"articleId":"a-1",)"
                             R"("chapterId":null,"paragraphId":null,"callId":null}})"));
    // A local work has no remote form, so the conversion must throw. Without ADD_FAILURE the test
    // would pass silently if it did not.
    try {
        CommentTarget::localWork(QStringLiteral("Book"), QStringLiteral("w-1")).toRemoteJson();
        ADD_FAILURE() << "a local work was serialized";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Local comment target cannot be serialized to remote."));
    }
}

class CommunityForumRepositoryTest : public CommunityFixture {
protected:
    // The base fixture is built first, so backEnd and client already exist when the forums are
    // seeded and the two repositories take the client.
    CommunityForumRepositoryTest() { backEnd.forum().seedDemo(QDateTime::currentMSecsSinceEpoch()); }
    InkvaleForumRepository forums{client};
    RemoteSocialCommentRepository comments{client};
};

TEST_F(CommunityForumRepositoryTest, ReadsForumsArticlesAndTheChannel) {
    const QList<ForumSummary> all = run(forums.listForums(QString()));
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all.first().communityId, QStringLiteral("c-night"));
    EXPECT_EQ(backEnd.last("GET", "/social/forum").url.query(), QStringLiteral("scope=community&take=20&skip=0"));

    const QList<ForumArticleItem> night = run(forums.listArticles(QStringLiteral("f-night")));
    ASSERT_EQ(night.size(), 4);
    EXPECT_TRUE(night.at(0).isPinned);
    // A count the server left out stays empty and is not turned into 0; the f-pine article below
    // has a real 0, and ranking treats the two differently.
    EXPECT_FALSE(night.at(1).topLevelCommentCount);
    // An option left at its default adds nothing to the query, not even excludePinned=false.
    EXPECT_EQ(backEnd.last("GET", "/social/forum/f-night/articles").url.query(), QString());
    run(forums.listArticles(QStringLiteral("f-night"), {.excludePinned = true}));
    EXPECT_EQ(backEnd.last("GET", "/social/forum/f-night/articles").url.query(), QStringLiteral("excludePinned=true"));
    EXPECT_EQ(run(forums.listArticles(QStringLiteral("f-pine"))).first().topLevelCommentCount, 0);
    // An id naming another path never leaves the client.
    EXPECT_EQ(failureOf(forums.listArticles(QStringLiteral(".."))).substr(0, 20), "path_segment_invalid");

    EXPECT_EQ(run(forums.fetchPlatformAnnouncementChannel()), (PlatformAnnouncementChannel{QStringLiteral("f-platform"), false}));
    signIn();
    backEnd.forum().announcers.insert(QStringLiteral("u-1001"));
    EXPECT_TRUE(run(forums.fetchPlatformAnnouncementChannel()).canPost);
    // The id is blank and canPost is the text "true", not a boolean. Neither is accepted, so the
    // result equals a default channel without the right to post.
    backEnd.script("GET", "/social/forum/platform", {FakeBackEnd::json({{"item", Json{{"id", "  "}}}, {"canPost", "true"}})});
    EXPECT_EQ(run(forums.fetchPlatformAnnouncementChannel()), PlatformAnnouncementChannel{});
}

TEST_F(CommunityForumRepositoryTest, PublishesAnnouncementsOnlyForAnnouncers) {
    signIn();
    // The first attempt runs before u-1001 is an announcer, so the refusal must reach the caller.
    // Just the error code at the start of the text is compared.
    EXPECT_EQ(failureOf(forums.createPlatformAnnouncement(QStringLiteral("正文"), {}, QStringLiteral("标题"))).substr(0, 9), "forbidden");
    backEnd.forum().announcers.insert(QStringLiteral("u-1001"));
    const ForumArticleItem created = run(forums.createPlatformAnnouncement(QStringLiteral("正文"), {QStringLiteral("公告")}, QStringLiteral("标题")));
    EXPECT_EQ(created.title, QStringLiteral("标题"));
    EXPECT_EQ(json::dump(*backEnd.last("POST", "/social/forum/platform/articles").json),
              QStringLiteral(R"({"title":"标题","content":"正文","tags":["公告"]})"));
    // An answer that carries no article is a failure with its own message, not an article with
    // empty fields.
    backEnd.script("POST", "/social/forum/platform/articles", {FakeBackEnd::json({{"ok", true}})});
    EXPECT_NE(failureOf(forums.createPlatformAnnouncement(QStringLiteral("x"), {}, QStringLiteral("y"))).find("发布全站公告失败。"),
              std::string::npos);
}

TEST_F(CommunityForumRepositoryTest, ListsCommentsOfAnArticleInOneRequest) {
    const CommentTarget target = CommentTarget::forumArticle(QStringLiteral("a-night-prompt"), QStringLiteral("c-night"), QStringLiteral("u-2003"));
    const QList<CommentEntry> entries = run(comments.listComments(target));
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries.at(0).isTopLevel());
    EXPECT_FALSE(entries.at(1).isTopLevel());
    EXPECT_EQ(entries.at(1).parentId, QStringLiteral("cm-1"));
    const FakeRequest sent = backEnd.last("POST", "/social/comment/comments/query");
    // Nobody has signed in here, so comments must be readable without a token.
    EXPECT_FALSE(sent.bearer());
    EXPECT_EQ(json::dump(sent.json->at("target")), json::dump(target.toRemoteJson()));
    EXPECT_EQ(sent.json->at("limit"), 50);

    // The items member is an object here instead of a list. That has to fail, because reading it
    // as an empty list would look like an article without comments.
    backEnd.script("POST", "/social/comment/comments/query", {FakeBackEnd::json({{"items", Json{{"id", "x"}}}})});
    EXPECT_EQ(failureOf(comments.listComments(target)).find("Missing paged items: items") != std::string::npos, true);
    // A target that cannot be sent must fail before a request goes out, so the log may not grow.
    const qsizetype before = backEnd.requests().size();
    EXPECT_NE(failureOf(comments.listComments(CommentTarget::localWork(QStringLiteral("t"), QStringLiteral("w")))), "no failure");
    EXPECT_EQ(backEnd.requests().size(), before);
}

} // namespace
} // namespace inkvale::test

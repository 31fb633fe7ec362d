/*
 * Drives the store repository over the fake back end and checks both the requests it sends and the
 * values or failures it hands back. The fixture builds preferences, clock, history and cache
 * factory first, then the repository on top of them. Tests call the repository through run or
 * failureOf, then read the back end's log, with scripted replies standing in where the seeded
 * store would answer otherwise. Two derived fixtures add a feed merged from followed authors and a
 * pair of readers that share one package cache. Most expectations depend on the seeded demo data,
 * so ids and counts must change together with it.
 */
#include "../community/community_fixture.h"

#include "app/platform/app_preferences.h"
#include "features/online_store/data/community_read_history_store.h"
#include "features/online_store/data/inkvale_online_store_repository.h"
#include "features/online_store/data/io_online_store_publication_package_cache.h"
#include "features/reader/data/remote_store_reader_content_source.h"
#include "features/reader/domain/reader_copy.h"
#include "manual_clock.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace inkvale::test {
namespace {

using Query = QList<std::pair<QString, QString>>;

// The real repository, client, history and package cache against the fake back end's store.
class OnlineStoreRepositoryTest : public CommunityFixture {
protected:
    // The demo data goes in before each test body runs, so tests can name its ids, such as s-010
    // or u-2002, without creating them.
    OnlineStoreRepositoryTest() {
        backEnd.store().seedDemo(backEnd.accounts(), QDateTime::currentMSecsSinceEpoch());
    }

    // The one request the call sent: method, encoded path, query.
    std::tuple<QString, QString, Query> onlyRequest() {
        // The size check is not fatal, so the empty case needs its own return: first() on an empty
        // list is not allowed. The empty tuple then also fails the caller's comparison. With two
        // or more requests the first is still returned, beside the size failure.
        const QList<FakeRequest> sent = backEnd.requests();
        EXPECT_EQ(sent.size(), 1);
        if (sent.isEmpty()) return {};
        return {sent.first().method, sent.first().apiPath, sent.first().queryItems};
    }

    // The members below are built in this order and destroyed in reverse. The store comes last
    // because it takes the history and the cache factory, and those rest on the preferences.
    TempDataRoot root;
    std::shared_ptr<MemoryAppPreferences> preferences = std::make_shared<MemoryAppPreferences>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<SharedPreferencesCommunityReadHistoryStore> history =
        std::make_shared<SharedPreferencesCommunityReadHistoryStore>(preferences);
    // Each call makes a new cache object over the same preferences and clock, so a copy stored
    // through one is found by the next. The lambda holds this, so it must not be called after the
    // fixture is gone.
    OnlineStorePublicationPackageCacheFactory caches = [this] {
        return createPlatformOnlineStorePublicationPackageCache(preferences, clock);
    };
    std::shared_ptr<InkvaleOnlineStoreRepository> store =
        std::make_shared<InkvaleOnlineStoreRepository>(client, history, caches);
};

// Each row pairs one list call with the exact path and ordered query it must send. Values come
// from the call or the list's own defaults: page 3 at 12 a page skips (3 - 1) * 12 = 24, and
// favourites page 2 at 5 a page skips 5. The author id with spaces around it shows that the ends
// are trimmed before encoding, while the inner space becomes %20.
TEST_F(OnlineStoreRepositoryTest, EachListAsksWithItsOwnQuery) {
    signIn();
    struct Row {
        const char *name;
        std::function<void()> call;
        QString path;
        Query query;
    };
    const Row rows[] = {
        {"recommended page 3", [&] { run(store->listRecommendedWorks(OnlineStoreGenre::mediumShort, 3)); },
         "/social/store",
         {{"appId", "plumet"}, {"workKind", "mediumShort"}, {"status", "listed"}, {"sort", "recommended"}, {"take", "12"},
          {"skip", "24"}}},
        {"latest", [&] { run(store->listLatestWorks(OnlineStoreGenre::longNovel)); }, "/social/store",
         {{"appId", "plumet"}, {"workKind", "novel"}, {"status", "listed"}, {"sort", "latest"}, {"take", "10"}, {"skip", "0"}}},
        {"hot", [&] { run(store->listHotWorks(OnlineStoreGenre::ebook)); }, "/social/store",
         {{"appId", "plumet"}, {"workKind", "ebook"}, {"status", "listed"}, {"sort", "hot"}, {"take", "10"}, {"skip", "0"}}},
        {"daily", [&] { run(store->listDailyPicks(OnlineStoreGenre::article)); }, "/social/store",
         {{"appId", "plumet"}, {"workKind", "article"}, {"status", "listed"}, {"sort", "daily"}, {"recommended", "true"},
          {"take", "5"}, {"skip", "0"}}},
        {"favourites page 2", [&] { run(store->listFavoriteWorks(2, 5)); }, "/social/store/favorites",
         {{"appId", "plumet"}, {"take", "5"}, {"skip", "5"}}},
        {"followed authors", [&] { run(store->listFollowedAuthors(30)); }, "/social/store/authors/follows",
         {{"appId", "plumet"}, {"take", "30"}, {"skip", "0"}}},
        {"author favourites", [&] { run(store->listAuthorFavorites(QStringLiteral(" a/b?c#d%e 顾 "))); },
         "/social/store/authors/a%2Fb%3Fc%23d%25e%20%E9%A1%BE/favorites", {{"appId", "plumet"}}},
        {"followers", [&] { run(store->listAuthorFollowers(QStringLiteral("u-1002"))); },
         "/social/store/authors/u-1002/followers", {{"appId", "plumet"}}},
        {"following", [&] { run(store->listAuthorFollowing(QStringLiteral("u-1002"))); },
         "/social/store/authors/u-1002/following", {{"appId", "plumet"}}},
    };
    for (const Row &row : rows) {
        // The log must be emptied before each call, because onlyRequest expects exactly one entry
        // and would otherwise count the sign-in or the previous row.
        backEnd.clearLog();
        row.call();
        EXPECT_EQ(onlyRequest(), std::make_tuple(QStringLiteral("GET"), row.path, row.query)) << row.name;
    }
    // The demo writer favours two works and follows two authors, newest first.
    const auto favourites = run(store->listFavoriteWorks());
    EXPECT_EQ(favourites.total, 2);
    for (const OnlineStoreWorkItem &work : favourites.items) EXPECT_TRUE(work.isCollected);
    const auto followed = run(store->listFollowedAuthors(200));
    // Fatal, because first() on the next line needs an entry.
    ASSERT_EQ(followed.items.size(), 2);
    EXPECT_EQ(followed.items.first().authorId, QStringLiteral("u-2001"));
    EXPECT_EQ(run(store->listDailyPicks(OnlineStoreGenre::longNovel)).size(), 5);
}

// Follows one work through favouriting, following and viewing, and checks the body sent and the
// item returned each time. The calls return changed copies, and the original work stays as listed,
// so later counts can still be compared with it.
TEST_F(OnlineStoreRepositoryTest, WritesSendTheirBodiesAndAnswerWhatTheServerStored) {
    signIn();
    OnlineStoreWorkItem work = run(store->listLatestWorks(OnlineStoreGenre::mediumShort)).first();
    const QString path = QStringLiteral("/social/store/") + work.storeItemId;
    // Drops the list request, so the counts below cover only the writes.
    backEnd.clearLog();
    const OnlineStoreWorkItem favoured = run(store->setFavorite(work, true));
    EXPECT_EQ(backEnd.last(QStringLiteral("PUT"), path + QStringLiteral("/favorite")).json, Json::object());
    EXPECT_TRUE(favoured.isCollected);
    EXPECT_EQ(favoured.favoriteCount, work.favoriteCount + 1);
    // Starts from the favoured copy rather than from work, so the flag really goes from true to
    // false.
    EXPECT_FALSE(run(store->setFavorite(favoured, false)).isCollected);
    EXPECT_EQ(backEnd.requests(QStringLiteral("DELETE"), path + QStringLiteral("/favorite")).size(), 1);

    const OnlineStoreWorkItem followed = run(store->setAuthorFollow(work, true));
    EXPECT_TRUE(followed.isAuthorFollowed);
    const QString followPath = QStringLiteral("/social/store/authors/") + work.authorId + QStringLiteral("/follow");
    // The avatar is sent as an explicit null, not left out. Comparing the whole object also
    // catches a field that should not be there.
    EXPECT_EQ(backEnd.last(QStringLiteral("PUT"), followPath).json,
              (Json{{"appId", "plumet"}, {"authorName", json::toStd(work.authorName)}, {"authorAvatar", nullptr}}));
    EXPECT_FALSE(run(store->setAuthorFollow(followed, false)).isAuthorFollowed);
    // Unfollowing names the app in the query, whereas following names it in the body.
    EXPECT_EQ(backEnd.last(QStringLiteral("DELETE"), followPath).queryItems, (Query{{"appId", "plumet"}}));
    // The signed-in account is u-1001 itself, so this is an attempt to follow oneself.
    EXPECT_EQ(failureOf(store->setAuthorProfileFollow(QStringLiteral("u-1001"), {}, {}, true)), "invalid_follow: 不能关注自己。");

    backEnd.clearLog();
    const OnlineStoreWorkItem viewed = run(store->recordView(work));
    EXPECT_EQ(backEnd.last(QStringLiteral("POST"), path + QStringLiteral("/view")).json, Json::object());
    EXPECT_EQ(viewed.viewCount, work.viewCount + 1);
    // An answer without an item still raises the count by one, taken from the work that was passed
    // in. After the first view gave viewCount + 1, this one gives viewCount + 2 against the
    // original.
    backEnd.script(QStringLiteral("POST"), path + QStringLiteral("/view"), {FakeBackEnd::json(Json::object())});
    EXPECT_EQ(run(store->recordView(viewed)).viewCount, viewed.viewCount + 1);
    // A work with no store item id comes back unchanged and nothing is sent. Recording a view is
    // lenient here, while setFavorite fails for a missing id.
    work.storeItemId.clear();
    backEnd.clearLog();
    EXPECT_EQ(run(store->recordView(work)), work);
    EXPECT_TRUE(backEnd.requests().isEmpty());
}

// Runs without signIn. Lists that belong to an account answer an empty page that keeps the page
// and size asked for, while writes fail with a message that names the action, so setting and
// undoing have different texts.
TEST_F(OnlineStoreRepositoryTest, SignedOutListsAreEmptyAndWritesAskForSignIn) {
    EXPECT_TRUE(run(store->listFavoriteWorks(2)).items.isEmpty());
    EXPECT_EQ(run(store->listFollowedAuthors(20)).pageSize, 20);
    const auto feed = run(store->listFollowedAuthorWorks(3));
    // Page 3 is kept although there is nothing on it, and the size is the feed's 12.
    EXPECT_EQ(std::make_tuple(feed.page, feed.pageSize, feed.total), std::make_tuple(qint64(3), qint64(12), qint64(0)));
    // Both ids are filled in, so a missing id cannot be the reason for the failures below.
    OnlineStoreWorkItem work;
    work.storeItemId = QStringLiteral("s-001");
    work.authorId = QStringLiteral("u-1001");
    EXPECT_EQ(failureOf(store->setFavorite(work, true)), "auth_required: 收藏作品需要先登录。");
    EXPECT_EQ(failureOf(store->setFavorite(work, false)), "auth_required: 取消收藏需要先登录。");
    EXPECT_EQ(failureOf(store->setAuthorFollow(work, true)), "auth_required: 关注作者需要先登录。");
    EXPECT_EQ(failureOf(store->setAuthorProfileFollow(QStringLiteral("u-2"), {}, {}, false)),
              "auth_required: 取消关注作者需要先登录。");
    EXPECT_EQ(store->publicationCacheAccountId(), QStringLiteral("anonymous"));
    // Covers the whole test: neither the empty lists nor the refused writes reached the back end.
    EXPECT_TRUE(backEnd.requests().isEmpty());
}

// Signing in first takes the sign-in failure out of the way, so the id checks are what answers.
// Blank ids and the dot segments fail in different ways: percent-encoding does not protect a dot,
// so "." or ".." could be resolved away and turn the path into another one.
TEST_F(OnlineStoreRepositoryTest, IdsThatCannotNameTheirPathFailBeforeSending) {
    signIn();
    OnlineStoreWorkItem noItem;
    noItem.authorId = QStringLiteral("  ");
    // The calls run while this table is being built, and the loop after it only compares. The
    // prefix length 20 is the length of "path_segment_invalid", which leaves the rest of the
    // message free.
    const std::pair<std::string, std::string> rows[] = {
        {failureOf(store->setFavorite(noItem, true)), "state_error: Missing store item id."},
        {failureOf(store->setAuthorFollow(noItem, true)), "state_error: Missing author id."},
        {failureOf(store->setAuthorProfileFollow(QStringLiteral(" "), {}, {}, true)), "state_error: Missing author id."},
        {failureOf(store->getAuthorProfile(QStringLiteral(" "))), "state_error: Missing author id."},
        {failureOf(store->getPublicationDescriptor(QStringLiteral(" "))), "state_error: Missing store item id."},
        {failureOf(store->getAuthorProfile(QStringLiteral(".."))).substr(0, 20), "path_segment_invalid"},
        {failureOf(store->getPublicationDescriptor(QStringLiteral("."))).substr(0, 20), "path_segment_invalid"},
        {failureOf(store->listAuthorFollowers(QStringLiteral(".."))).substr(0, 20), "path_segment_invalid"},
    };
    for (const auto &[actual, expected] : rows) EXPECT_EQ(actual, expected);
    // A blank author id gives these two lists an empty result instead of a failure, unlike the
    // profile call above. The id ".." still fails for the followers list.
    EXPECT_TRUE(run(store->listAuthorFollowers(QStringLiteral("  "))).isEmpty());
    EXPECT_TRUE(run(store->listAuthorFavorites(QString())).isEmpty());
    EXPECT_TRUE(backEnd.requests().isEmpty());
}

// An id may hold characters that have a meaning in a URL. Each must stay inside its one segment: a
// bare slash would add a segment, a question mark would start the query and a hash would cut the
// path off.
TEST_F(OnlineStoreRepositoryTest, AnIdFromALinkIsOneEncodedSegmentOfEveryPath) {
    signIn();
    const QString hostile = QStringLiteral("a/b?c#d%e 顾");
    // Slash becomes %2F, question mark %3F, hash %23, percent %25 and space %20, and the last
    // character becomes its three UTF-8 bytes E9 A1 BE. The percent sign is encoded once, not
    // twice.
    const QString encoded = QStringLiteral("a%2Fb%3Fc%23d%25e%20%E9%A1%BE");
    OnlineStoreWorkItem work;
    work.storeItemId = hostile;
    work.authorId = hostile;
    // The outcome of each call is dropped on purpose, since only the request matters here.
    // failureOf keeps a failing call from ending the test.
    const std::pair<std::function<void()>, QString> rows[] = {
        {[&] { failureOf(store->setFavorite(work, true)); }, "PUT /social/store/" + encoded + "/favorite"},
        {[&] { failureOf(store->setFavorite(work, false)); }, "DELETE /social/store/" + encoded + "/favorite"},
        {[&] { failureOf(store->recordView(work)); }, "POST /social/store/" + encoded + "/view"},
        {[&] { failureOf(store->setAuthorFollow(work, true)); }, "PUT /social/store/authors/" + encoded + "/follow"},
        {[&] { failureOf(store->getPublicationDescriptor(hostile)); }, "GET /social/store/" + encoded + "/package-descriptor"},
        {[&] { failureOf(store->getLegacyReadSurface(hostile)); }, "GET /social/store/" + encoded + "/read-surface"},
        {[&] { failureOf(store->getAuthorProfile(hostile)); }, "GET /social/store/authors/" + encoded},
    };
    for (const auto &[call, expected] : rows) {
        backEnd.clearLog();
        call();
        const QList<FakeRequest> sent = backEnd.requests();
        ASSERT_FALSE(sent.isEmpty()) << expected.toStdString();
        // Only the first request is compared, because a call may send more than one, for instance
        // when a read is tried again.
        EXPECT_EQ(sent.first().method + QLatin1Char(' ') + sent.first().apiPath, expected);
        // A query, if there is one, has to begin with the app id. Part of the id ending up there
        // would show that the question mark was not encoded.
        EXPECT_TRUE(sent.first().queryItems.isEmpty() || sent.first().queryItems.first().first == QLatin1String("appId"))
            << expected.toStdString();
    }
}

// The reply for s-002 points at the surface of s-001. The call must fail, and the target must
// never be asked. The reply is scripted three times so that repeated tries meet the redirect too.
TEST_F(OnlineStoreRepositoryTest, ARedirectIsNotFollowed) {
    FakeBackEnd::Reply moved = FakeBackEnd::json(Json::object(), 302);
    moved.headers = {{"Location", (backEnd.baseUrl() + QStringLiteral("/social/store/s-001/read-surface")).toUtf8()}};
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/store/s-002/read-surface"), {moved, moved, moved});
    // "no failure" is what failureOf gives for a call that succeeded, so this accepts whichever
    // failure arises.
    EXPECT_NE(failureOf(store->getLegacyReadSurface(QStringLiteral("s-002"))), "no failure");
    EXPECT_TRUE(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/social/store/s-001/read-surface")).isEmpty());
}

// Shows where parsing is strict and where it is lenient. The same wrong items object gives a
// different failure for the hot list than for the recommended one, so the two paths must not be
// assumed to share their checks.
TEST_F(OnlineStoreRepositoryTest, AnswersWithoutTheirListsFailAsTheStoreSays) {
    // Scripts a single reply for the next store list, so it has to be called again before each
    // read.
    const auto answer = [&](const char *body) {
        backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/store"),
                       {FakeBackEnd::json(json::parse(QString::fromUtf8(body)))});
    };
    answer(R"({"items":{"a":1}})");
    EXPECT_EQ(failureOf(store->listHotWorks(OnlineStoreGenre::longNovel)), "state_error: Missing store items.");
    answer(R"({"items":{"a":1}})");
    EXPECT_EQ(failureOf(store->listRecommendedWorks(OnlineStoreGenre::longNovel)).substr(0, 18), "malformed_response");
    // A rating given as text is a type error, while a view count given as text is read as a number
    // further down.
    answer(R"({"items":[{"id":"s-1","rating":"4.5"}]})");
    EXPECT_EQ(failureOf(store->listLatestWorks(OnlineStoreGenre::longNovel)).substr(0, 15), "json_type_error");
    // One usable entry is enough: the entry that is not an object is dropped, "12" is read as 12,
    // and a total too large for a double does not fail the call.
    answer(R"({"items":[{"id":"s-1","viewCount":"12"},"x"],"total":"1e400"})");
    const auto page = run(store->listRecommendedWorks(OnlineStoreGenre::longNovel, 2));
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.items.first().viewCount, 12);
    EXPECT_EQ(page.page, 2);
}

// The profile comes from one request and the number from a second. A failure of the second leaves
// the number empty and keeps the profile, but a profile answer without its item fails the whole
// call. No sign-in is needed, and the spaces around the id are trimmed.
TEST_F(OnlineStoreRepositoryTest, TheAuthorProfileCarriesItsNumberUnlessThatRequestFails) {
    const OnlineStoreAuthorProfile profile = run(store->getAuthorProfile(QStringLiteral(" u-2002 ")));
    EXPECT_EQ(backEnd.last(QStringLiteral("GET"), QStringLiteral("/social/store/authors/u-2002")).queryItems,
              (Query{{"appId", "plumet"}, {"take", "12"}, {"skip", "0"}}));
    EXPECT_EQ(profile.authorName, QStringLiteral("苏晚"));
    EXPECT_EQ(profile.inkvaleNumericId, QStringLiteral("2002"));
    EXPECT_EQ(profile.works.size(), 3);
    // Three errors cover the repeated tries of a failing read. With fewer, a later try could reach
    // the seeded number and the value would not be empty.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/inkvale/users/u-2002/number"),
                   {FakeBackEnd::error(500, QStringLiteral("boom")), FakeBackEnd::error(500, QStringLiteral("boom")),
                    FakeBackEnd::error(500, QStringLiteral("boom"))});
    EXPECT_FALSE(run(store->getAuthorProfile(QStringLiteral("u-2002"))).inkvaleNumericId.has_value());
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/store/authors/u-2002"), {FakeBackEnd::json(Json::object())});
    EXPECT_EQ(failureOf(store->getAuthorProfile(QStringLiteral("u-2002"))), "state_error: Missing author profile item.");
}

// The history lists newest first, so with 14 entries page 1 holds 14 down to 3 and page 2 holds 2
// and 1. That is why the second page starts with "2". Recording, listing and clearing return
// directly, without run.
TEST_F(OnlineStoreRepositoryTest, TheHistoryIsSlicedIntoPagesOfTwelve) {
    for (int index = 1; index <= 14; ++index) {
        OnlineStoreWorkItem work;
        work.id = QString::number(index);
        store->recordHistory(work);
    }
    const auto second = store->listReadHistory(2);
    EXPECT_EQ(second.total, 14);
    ASSERT_EQ(second.items.size(), 2);
    EXPECT_EQ(second.items.first().id, QStringLiteral("2"));
    store->clearHistory();
    EXPECT_EQ(store->listReadHistory(1).total, 0);
}

// Followed authors whose works a handler answers per author; the feed itself as the test says.
class OnlineStoreFollowFeedTest : public OnlineStoreRepositoryTest {
protected:
    OnlineStoreFollowFeedTest() {
        signIn();
        // Replaces what the seed gave the signed-in account, so exactly these two authors are
        // merged.
        backEnd.store().follows[QStringLiteral("u-1001")] = {QStringLiteral("u-a"), QStringLiteral("u-b")};
        // The handler reads failingAuthor when a request arrives, so a test can set it after the
        // fixture is built.
        backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/store"), [this](FakeRequest &request) {
            const QString author = request.queryValues(QStringLiteral("authorId")).value(0);
            if (author == failingAuthor) return FakeBackEnd::error(500, QStringLiteral("boom"));
            const int take = request.queryValues(QStringLiteral("take")).value(0).toInt();
            Json items = Json::array();
            // 20 works each, hour by hour; u-b also lists u-a's newest work.
            const int offset = author == QLatin1String("u-a") ? 0 : 1;
            // The duplicate counts towards take. With take 12, u-a answers a-0 to a-11, and u-b
            // answers a-0 and b-0 to b-10.
            if (author == QLatin1String("u-b")) items.push_back(work(QStringLiteral("a-0"), 0));
            for (int index = 0; items.size() < std::size_t(take) && index < 20; ++index) {
                // u-a's works lie 0, 2, 4 hours back and u-b's 1, 3, 5, so a merge by time has to
                // alternate between the two authors without ties.
                items.push_back(work(author.mid(2) + QLatin1Char('-') + QString::number(index), 2 * index + offset));
            }
            return FakeBackEnd::json({{"items", items}});
        });
    }
    // Times count back from a fixed instant, so the order does not depend on when the test runs.
    // One hour is 3,600,000 ms, which survives the whole seconds of the ISO text.
    static Json work(const QString &id, int hoursAgo) {
        return Json{{"id", json::toStd(id)},
                    {"updatedAt", json::toStd(QDateTime::fromMSecsSinceEpoch(1'800'000'000'000 - hoursAgo * 3'600'000LL, Qt::UTC)
                                                  .toString(Qt::ISODate))}};
    }
    // Also checks that each item is marked as followed. The JSON from work holds no such field, so
    // on merged pages the repository has to set the mark itself.
    QStringList ids(const SocialPagedResponse<OnlineStoreWorkItem> &page) {
        QStringList result;
        for (const OnlineStoreWorkItem &item : page.items) {
            EXPECT_TRUE(item.isAuthorFollowed);
            result << item.id;
        }
        return result;
    }
    // While this is empty, both followed authors are answered normally.
    QString failingAuthor;
};

TEST_F(OnlineStoreFollowFeedTest, TheServersFeedIsAskedFirst) {
    backEnd.store().follows[QStringLiteral("u-1001")] = {QStringLiteral("u-1002")};
    const auto page = run(store->listFollowedAuthorWorks(1));
    EXPECT_EQ(backEnd.last(QStringLiteral("GET"), QStringLiteral("/social/store/feed/follows")).queryItems,
              (Query{{"appId", "plumet"}, {"take", "12"}, {"skip", "0"}}));
    EXPECT_EQ(page.pageSize, 12);
}

// Both 404 and 501 from the feed mean that there is none, and the repository then lists each
// followed author and merges the results by time. Works with the same id are kept once.
TEST_F(OnlineStoreFollowFeedTest, WithoutAFeedTheWorksOfEachAuthorAreMergedNewestFirst) {
    for (const int status : {404, 501}) {
        backEnd.clearLog();
        // A 501 is tried three times, as every failing read.
        backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/store/feed/follows"),
                       QList<FakeBackEnd::Reply>(3, FakeBackEnd::error(status, QStringLiteral("not_found"))));
        const auto first = run(store->listFollowedAuthorWorks(1));
        EXPECT_EQ(ids(first), (QStringList{"a-0", "b-0", "a-1", "b-1", "a-2", "b-2", "a-3", "b-3", "a-4", "b-4", "a-5", "b-5"}))
            << status;
        // Each author is asked for 12, which makes 24 with one duplicate. The total counts the
        // works fetched for this page, not the 40 different ones the authors have.
        EXPECT_EQ(first.total, 24 - 1) << "u-b's copy of a-0 counts once";
    }
    // From here the fake store itself has no feed, so no scripted reply is needed.
    backEnd.store().feedSupported = false;
    backEnd.clearLog();
    const auto second = run(store->listFollowedAuthorWorks(2));
    for (const FakeRequest &request : backEnd.requests(QStringLiteral("GET"), QStringLiteral("/social/store"))) {
        // Page 2 needs the newest 24 overall, and either author alone might supply them all, so
        // each is asked for 2 * 12 from the start instead of with a skip. The author id is taken
        // from the request itself, so the order of the two requests does not matter.
        EXPECT_EQ(request.queryItems, (Query{{"appId", "plumet"}, {"authorId", request.queryValues(QStringLiteral("authorId")).value(0)},
                                             {"status", "listed"}, {"sort", "latest"}, {"take", "24"}, {"skip", "0"}}));
    }
    // Without this count the loop above would also pass when no request was sent.
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/social/store")).size(), 2);
    EXPECT_EQ(second.page, 2);
    // Entries 13 to 24 of the merged list. The twelve before them are a-0 to b-5.
    EXPECT_EQ(ids(second), (QStringList{"a-6", "b-6", "a-7", "b-7", "a-8", "b-8", "a-9", "b-9", "a-10", "b-10", "a-11", "b-11"}));
}

// No partial feed is given: one author failing fails the call. A 403 from the feed is a refusal
// rather than a missing feed, so there is no merge. failingAuthor is still set at that point, so a
// merge would have shown up as "boom".
TEST_F(OnlineStoreFollowFeedTest, AFailingAuthorOrARefusedFeedFailsTheCall) {
    backEnd.store().feedSupported = false;
    failingAuthor = QStringLiteral("u-b");
    EXPECT_EQ(failureOf(store->listFollowedAuthorWorks(1)).substr(0, 4), "boom");
    backEnd.store().feedSupported = true;
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/store/feed/follows"),
                   {FakeBackEnd::error(403, QStringLiteral("forbidden"), QStringLiteral("no"))});
    EXPECT_EQ(failureOf(store->listFollowedAuthorWorks(1)), "forbidden: no");
}

// Both readers of a store work over the real cache: the repository's surface and the reader's book.
class StorePublicationTest : public OnlineStoreRepositoryTest {
protected:
    // "package <units>", "offline <units>", "legacy <units>" or the failure.
    std::string viaSurface(const QString &id) {
        try {
            const OnlineStoreReadSurface surface = run(store->getReadSurface(id));
            const std::string units = std::to_string(surface.revision.units.size());
            // The surface tells only whether it came from a package, so a cached copy offered
            // during an outage also reads as "package" here. Only viaReader can answer "offline".
            if (!surface.fromPackage) return "legacy " + units;
            return "package " + units;
        } catch (const SocialApiException &error) {
            // The server's own code is preferred, and the client's code stands in when the answer
            // carried none.
            return error.code().value_or(error.clientCode()).toStdString();
        } catch (const AppException &error) {
            return error.code().toStdString();
        }
    }
    std::string viaReader(const QString &id) {
        try {
            RemoteStoreReaderContentSource source(store, caches, id);
            const ReaderBookSnapshot book = run(source.loadBook(QString(), QString()));
            const std::string units = std::to_string(book.chapters.size());
            // The offline subtitle has to be looked at first, as a cached copy would otherwise be
            // reported as a plain package. A colon in the first chapter's id is what marks a
            // legacy book.
            if (book.subtitle == ReaderCopy::cachedOffline()) return "offline " + units;
            if (!book.chapters.isEmpty() && book.chapters.first().id.contains(QLatin1Char(':'))) return "legacy " + units;
            return "package " + units;
        } catch (const SocialApiException &error) {
            return error.code().value_or(error.clientCode()).toStdString();
        } catch (const AppException &error) {
            return error.code().toStdString();
        }
    }
    // Counts since the log was last cleared, so tests compare it with an earlier value or start
    // from an empty log. Descriptor requests have another path and are not counted.
    int downloads(const QString &id) {
        return int(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/social/store/") + id + QStringLiteral("/package")).size());
    }
    // Three equal replies keep the failure up through repeated tries. Those not used stay queued,
    // so callers clear the scripts before the next case.
    void descriptorAnswers(const QString &id, int status, const char *code) {
        backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/store/") + id + QStringLiteral("/package-descriptor"),
                       {FakeBackEnd::error(status, QString::fromLatin1(code)), FakeBackEnd::error(status, QString::fromLatin1(code)),
                        FakeBackEnd::error(status, QString::fromLatin1(code))});
    }
    const QString item = QStringLiteral("s-010");
};

// Asks the same question of both readers in each case, because they have to choose alike between
// package, legacy text and failure. A verified copy is in the cache from the first read on, so the
// later cases also show that it is not offered when the descriptor says otherwise.
TEST_F(StorePublicationTest, FreshCachedLegacyAndRefusedReadsDecideAlikeForBothReaders) {
    // 50 % 12 is 2, so the seeded work is expected to have 3 + 2 = 5 chapters. The legacy text has
    // 3, which keeps the two sources apart.
    const int chapters = 3 + (10 * 5) % 12;
    const std::string package = "package " + std::to_string(chapters);
    EXPECT_EQ(viaSurface(item), package);
    EXPECT_EQ(downloads(item), 1);
    // The second read is the cached copy: no download.
    EXPECT_EQ(viaReader(item), package);
    EXPECT_EQ(downloads(item), 1);

    EXPECT_EQ(viaSurface(QStringLiteral("s-011")), "legacy 3");
    EXPECT_EQ(viaReader(QStringLiteral("s-011")), "legacy 3");
    // A descriptor without read metadata is a work without a package.
    Json bare = backEnd.store().descriptorJson(item, backEnd.store().packages.value(item));
    bare.erase("readMeta");
    // One reply for each reader, since each asks for the descriptor itself.
    for (int round = 0; round < 2; ++round) {
        backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/store/s-010/package-descriptor"),
                       {FakeBackEnd::json({{"item", bare}})});
    }
    EXPECT_EQ(viaSurface(item), "legacy 3");
    EXPECT_EQ(viaReader(item), "legacy 3");

    struct Row {
        int status;
        const char *code;
        std::string expected;
    };
    // A 404 leads to the legacy text unless its code says that the store item was not found. That
    // one, like 401 and 403, is passed on as a failure, even with a cached copy at hand.
    const Row rows[] = {
        {404, "gone_elsewhere", "legacy 3"},
        {404, "store_item_not_found", "store_item_not_found"},
        {401, "unauthorized", "unauthorized"},
        {403, "forbidden", "forbidden"},
    };
    for (const Row &row : rows) {
        descriptorAnswers(item, row.status, row.code);
        EXPECT_EQ(viaSurface(item), row.expected) << row.code;
        // Replies left over from the first reader would otherwise add to those of the second, or
        // answer the next row.
        backEnd.clearScripts();
        descriptorAnswers(item, row.status, row.code);
        EXPECT_EQ(viaReader(item), row.expected) << row.code;
        backEnd.clearScripts();
    }
}

// Goes through an outage, a damaged download and an overlong one. In each the older copy of 5
// chapters must survive and be offered, and only a package that verifies may replace it. The new
// package has 1 chapter, so the count tells which copy was read.
TEST_F(StorePublicationTest, WhenTheStoreFailsTheLastVerifiedCopyIsOffered) {
    const int chapters = 3 + (10 * 5) % 12;
    // 503 without a copy is the 503.
    backEnd.store().descriptorStatus = 503;
    EXPECT_EQ(viaSurface(item), "unavailable");
    EXPECT_EQ(viaReader(item), "unavailable");
    backEnd.store().descriptorStatus.reset();
    // Fatal, because this read stores the copy that the rest of the test relies on.
    ASSERT_EQ(viaReader(item), "package " + std::to_string(chapters));
    backEnd.store().descriptorStatus = 503;
    EXPECT_EQ(viaSurface(item), "package " + std::to_string(chapters));
    EXPECT_EQ(viaReader(item), "offline " + std::to_string(chapters));
    backEnd.store().descriptorStatus.reset();

    // A newer package that does not verify, or runs past its size, leaves the older copy.
    backEnd.store().addPackage(item, {{QStringLiteral("新"), QStringLiteral("新版")}}, 2);
    // A reference into the fake store, so changing its bytes changes what the back end serves from
    // then on.
    FakeStorePackage &newer = backEnd.store().packages[item];
    const QByteArray good = newer.bytes;
    // XOR with a value other than zero always changes the byte, while the length stays the same.
    // The damage can therefore be found only by the digest, not by the size.
    newer.bytes[newer.bytes.size() / 2] = char(newer.bytes.at(newer.bytes.size() / 2) ^ 0x55);
    backEnd.store().descriptorStatus.reset();
    // The descriptor names the damaged bytes' size and the good bytes' digest.
    Json descriptor = backEnd.store().descriptorJson(item, newer);
    // The digest belongs to the undamaged bytes, so the served ones cannot match it.
    descriptor["sha256"] = QCryptographicHash::hash(good, QCryptographicHash::Sha256).toHex().toStdString();
    for (int round = 0; round < 2; ++round) {
        backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/store/s-010/package-descriptor"),
                       {FakeBackEnd::json({{"item", descriptor}})});
    }
    EXPECT_EQ(viaSurface(item), "package " + std::to_string(chapters));
    EXPECT_EQ(viaReader(item), "offline " + std::to_string(chapters));

    newer.bytes = good;
    const Json honest = backEnd.store().descriptorJson(item, newer);
    for (int round = 0; round < 2; ++round) {
        backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/store/s-010/package-descriptor"),
                       {FakeBackEnd::json({{"item", honest}})});
        // The body is 64 bytes longer than the size the descriptor names, though it begins with
        // the correct bytes. A matching beginning must not be enough.
        backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/store/s-010/package"),
                       {FakeBackEnd::Reply::text(200, good + QByteArray(64, 'x'), "application/gzip")});
    }
    const int before = downloads(item);
    EXPECT_EQ(viaReader(item), "offline " + std::to_string(chapters));
    // Exactly one more download: the overlong body was really requested, and it was not asked for
    // again.
    EXPECT_EQ(downloads(item), before + 1);
    // Honest again: the new revision is read and replaces the copy.
    backEnd.clearScripts();
    EXPECT_EQ(viaReader(item), "package 1");
}

// The answer must name the item that was asked for, otherwise one work's package could be shown as
// another's. The size has to be a JSON number too: "10" as text is refused rather than converted.
TEST_F(StorePublicationTest, ADescriptorOfAnotherItemIsRefused) {
    const Json other = backEnd.store().descriptorJson(QStringLiteral("s-001"), backEnd.store().packages.value(QStringLiteral("s-001")));
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/store/s-010/package-descriptor"), {FakeBackEnd::json({{"item", other}})});
    EXPECT_EQ(failureOf(store->getPublicationDescriptor(item)), "state_error: Invalid publication package descriptor.");
    Json textSize = backEnd.store().descriptorJson(item, backEnd.store().packages.value(item));
    textSize["sizeBytes"] = "10";
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/store/s-010/package-descriptor"), {FakeBackEnd::json({{"item", textSize}})});
    EXPECT_EQ(failureOf(store->getPublicationDescriptor(item)).substr(0, 15), "json_type_error");
}

} // namespace
} // namespace inkvale::test

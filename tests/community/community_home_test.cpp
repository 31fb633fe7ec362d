/*
 * Drives the community home and the list of the viewer's academies through the real navigator,
 * with a fake back end answering. Most tests open the page, wait for the first load and then
 * change server data, scroll, or call a step of the page directly. To test overlapping work they
 * hold a path at the server, check the page while the request waits, then release it. The snapshot
 * cache outlives the pages, so the fixture resets it around each test, and tests reset it between
 * pages when a page must start without a snapshot.
 */
#include "features/community/application/community_alliance_snapshot_cache.h"
#include "features/community/application/community_membership_revision.h"
#include "features/community/presentation/community_alliance_page.h"
#include "features/community/presentation/community_home_page.h"
#include "features/community/presentation/community_mine_academy_card.h"
#include "features/community/presentation/community_mine_page.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_alliance_card_list.h"
#include "shared/presentation/shared_person_cards.h"
#include "shared/presentation/shared_text.h"

#include "community_detail_fixture.h"

#include <QScrollArea>
#include <QTest>
#include <QScrollBar>

namespace inkvale::test {
namespace {

// The community home in the desktop's utility navigator over the real community module and
// the fake back end with the demo academies, forums and comments.
class CommunityHomeTest : public CommunityDetailFixture {
protected:
    // The base comes first because it sets up what the later lines fill. The cache is
    // process-wide, so an entry from an earlier test would otherwise show as this test's first
    // feed.
    void SetUp() override {
        CommunityDetailFixture::SetUp();
        backEnd.forum().seedDemo(QDateTime::currentMSecsSinceEpoch());
        CommunityAllianceSnapshotCache::resetForTesting();
    }
    // The reset comes last, so that nothing which still runs during the base teardown can leave an
    // entry for the next test.
    void TearDown() override {
        CommunityDetailFixture::TearDown();
        CommunityAllianceSnapshotCache::resetForTesting();
    }
    // Requests for a held path wait at the server. Tests end a hold in two steps: passing false
    // lets later requests through, and releaseAll answers those already waiting.
    void hold(const QString &path, bool held = true) { backEnd.server().setHeld(FakeBackEnd::basePath + path, held); }
    void boot() { CommunityDetailFixture::boot(QSize(900, 760)); }
    // The router's page may be the home itself or a wrapper around it, so both are tried. Null
    // means the navigator or the page is not there yet, which lets callers poll this while a route
    // opens.
    CommunityHomePage *home() const {
        QWidget *current = navigator ? navigator->router()->currentPage() : nullptr;
        if (!current) return nullptr;
        if (auto *direct = qobject_cast<CommunityHomePage *>(current)) return direct;
        return current->findChild<CommunityHomePage *>();
    }
    // Returns as soon as the page exists, with its first load possibly still running. The
    // reference belongs to that page and must not be used after closeTop.
    CommunityAlliancePage &openHome() {
        boot();
        navigator->router()->push(QStringLiteral("/community-home"));
        EXPECT_TRUE(waitUntil([&] { return home() != nullptr; }));
        return *home()->feed();
    }
    // Waits for the end of the load, whether it succeeded or failed, so tests with an outage can
    // use it too.
    CommunityAlliancePage &openLoadedHome() {
        CommunityAlliancePage &feed = openHome();
        EXPECT_TRUE(waitUntil([&] { return !feed.isLoading(); }));
        return feed;
    }
    // A popped page is deleted later through a posted event, so those events are sent by hand
    // while waiting. True means that the widget is really gone; a test that then opens the home
    // again gets another page and not the old state.
    bool closeTop() {
        const QPointer<QWidget> shown = navigator->router()->currentPage();
        navigator->router()->pop();
        return waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return shown.isNull();
        });
    }
    // People and hot topics arrive after the feed itself, so the end of isLoading is not enough to
    // check them. The demo data yields three topics.
    bool settled(CommunityAlliancePage &feed) {
        return waitUntil([&] { return !feed.isLoading() && feed.hotTopics().size() == 3 && !feed.people().isEmpty(); });
    }
    static QStringList ids(const QList<CommunityListItem> &items) {
        QStringList list;
        for (const CommunityListItem &item : items) list << item.id;
        return list;
    }
    static QStringList peopleIds(const QList<CommunityMeetPerson> &people) {
        QStringList list;
        for (const CommunityMeetPerson &person : people) list << person.member.userId;
        return list;
    }
    // A missing tile gives a text that no count can equal, so the comparison fails readably
    // instead of reading through a null pointer.
    QString tileValue(CommunityAlliancePage &feed, const char *id) {
        auto *tile = feed.findChild<SharedMetricCard *>(QStringLiteral("community-overview-") + QLatin1String(id));
        return tile ? tile->valueText()->text() : QStringLiteral("<none>");
    }
    // Requests of the home's load other than the account's own.
    qsizetype homeRequests() const {
        qsizetype total = 0;
        for (const FakeRequest &request : backEnd.requests()) {
            if (!request.apiPath.startsWith(QLatin1String("/auth")) && !request.apiPath.startsWith(QLatin1String("/term")) &&
                !request.apiPath.startsWith(QLatin1String("/taxonomy"))) {
                ++total;
            }
        }
        return total;
    }
};

TEST_F(CommunityHomeTest, SkeletonThenFeedThenTheCachedFeedAtOnceOnReturn) {
    hold(QStringLiteral("/community/home"));
    CommunityAlliancePage &feed = openHome();
    // Once the request is waiting at the server, the skeleton is seen during a load that cannot
    // finish.
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    EXPECT_EQ(feed.view(), QStringLiteral("skeleton"));
    hold(QStringLiteral("/community/home"), false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([&] { return feed.view() == QLatin1String("feed") && !feed.isLoading(); }));
    EXPECT_EQ(tileValue(feed, "works"), QStringLiteral("12,345"));
    EXPECT_EQ(tileValue(feed, "members"), QStringLiteral("1,050,000"));
    EXPECT_EQ(feed.latest().size(), 12);
    // Nobody is signed in, so there are no own academies and the card that takes an invite code
    // stands in their place.
    EXPECT_TRUE(feed.findChild<QWidget *>(QStringLiteral("community-mine-empty-card")));
    // The page is destroyed, so what the next one shows at once can come from the cache alone.
    ASSERT_TRUE(closeTop());

    // Back within ten minutes: the last feed at once, while the new answer is held.
    backEnd.community().summary["workCount"] = 20000;
    // With the answer held, 12,345 must be the cached count; 20,000 can appear after the release
    // and no earlier.
    hold(QStringLiteral("/community/home"));
    CommunityAlliancePage &again = openHome();
    EXPECT_EQ(again.view(), QStringLiteral("feed"));
    EXPECT_EQ(tileValue(again, "works"), QStringLiteral("12,345"));
    // Showing the cached feed does not replace the load: the page has content and is loading at
    // the same time.
    EXPECT_TRUE(again.isLoading());
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    hold(QStringLiteral("/community/home"), false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([&] { return tileValue(again, "works") == QLatin1String("20,000"); }));
}

TEST_F(CommunityHomeTest, TheFallbackStartsItsFourRequestsTogether) {
    signIn();
    // The single home request fails, which makes the page gather its feed from the separate
    // endpoints.
    backEnd.community().homeBroken = true;
    for (const char *path : {"/community/public", "/community/public-overview", "/community/mine"}) hold(QLatin1String(path));
    CommunityAlliancePage &feed = openHome();
    // Three held paths give four waiting requests because the public list is asked twice. Nothing
    // is released yet, so a request that waited for another one to finish would leave this count
    // below four.
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 4; }));
    EXPECT_EQ(count("GET", "/community/public"), 2);
    for (const char *path : {"/community/public", "/community/public-overview", "/community/mine"}) hold(QLatin1String(path), false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !feed.isLoading(); }));
    EXPECT_EQ(ids(feed.mine()), (QStringList{"c-qingdeng", "c-night"}));
    EXPECT_EQ(feed.recommended().size(), 6);
    EXPECT_EQ(tileValue(feed, "alliance"), QStringLiteral("18"));
}

TEST_F(CommunityHomeTest, TheFallbackShowsZerosWithoutTotalsAndAsksNoMineSignedOut) {
    backEnd.community().homeBroken = true;
    // The totals are the one part allowed to fail: the tiles show 0 and the rest of the feed still
    // appears.
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/community/public-overview"),
                   [](FakeRequest &) { return FakeBackEnd::error(500, QStringLiteral("boom")); });
    CommunityAlliancePage &feed = openLoadedHome();
    EXPECT_EQ(feed.view(), QStringLiteral("feed"));
    EXPECT_EQ(tileValue(feed, "alliance"), QStringLiteral("0"));
    EXPECT_EQ(tileValue(feed, "members"), QStringLiteral("0"));
    // Without an account there is no list of own academies to ask for, so the request must not be
    // sent at all.
    EXPECT_EQ(count("GET", "/community/mine"), 0);
    EXPECT_EQ(feed._cacheKey(), QStringLiteral("community-alliance:anon"));
}

TEST_F(CommunityHomeTest, AnOlderLoadReleasedAfterANewerOneIsDropped) {
    CommunityAlliancePage &feed = openLoadedHome();
    hold(QStringLiteral("/community/home"));
    // The task is started without waiting for it, since its request stays held while a second load
    // is started.
    detachTask(&feed, feed._loadFirstPage());
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    backEnd.community().summary["communityCount"] = 99;
    detachTask(&feed, feed._loadFirstPage());
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 2; }));
    // Waiting requests are numbered by arrival, so 1 is the newer load and is answered first. The
    // page must then count as loaded although the older request is still open.
    backEnd.server().release(1);
    ASSERT_TRUE(waitUntil([&] { return tileValue(feed, "alliance") == QLatin1String("99") && !feed.isLoading(); }));
    backEnd.server().release(0);
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 0; }));
    // The server has let go of the old answer, but the page may not have handled it yet. Running
    // the events gives it the chance to overwrite the 99, which is what must not happen.
    QCoreApplication::processEvents();
    EXPECT_EQ(tileValue(feed, "alliance"), QStringLiteral("99"));
}

TEST_F(CommunityHomeTest, AViewerChangeEmptiesTheViewersListsAtOnce) {
    signIn();
    CommunityAlliancePage &feed = openLoadedHome();
    // All three lists have to be filled before signing out, or finding them empty afterwards would
    // prove nothing.
    ASSERT_TRUE(settled(feed));
    ASSERT_FALSE(feed.mine().isEmpty());
    // The reload is held and the checks follow signOut without any waiting, so the lists must be
    // emptied by the change of viewer itself and not by the next answer.
    hold(QStringLiteral("/community/home"));
    session->signOut();
    EXPECT_TRUE(feed.mine().isEmpty());
    EXPECT_TRUE(feed.people().isEmpty());
    EXPECT_TRUE(feed.hotTopics().isEmpty());
    EXPECT_EQ(feed._cacheKey(), QStringLiteral("community-alliance:anon"));
    hold(QStringLiteral("/community/home"), false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !feed.isLoading(); }));
    EXPECT_TRUE(feed.mine().isEmpty());
    // The signed-out viewer has a key of its own, so the snapshot of u-1001 remains for that
    // account's return.
    EXPECT_TRUE(CommunityAllianceSnapshotCache::instance().read(QStringLiteral("community-alliance:u-1001")));
}

TEST_F(CommunityHomeTest, AMembershipChangeInvalidatesAndReloads) {
    signIn();
    CommunityAlliancePage &feed = openLoadedHome();
    ASSERT_EQ(ids(feed.mine()), (QStringList{"c-qingdeng", "c-night"}));
    // Left elsewhere: the cached mine list must not come back.
    backEnd.community().byId(QStringLiteral("c-night"))->members.removeIf(
        [](const FakeCommunityMember &member) { return member.userId == QLatin1String("u-1001"); });
    hold(QStringLiteral("/community/home"));
    notifyCommunityMembershipChanged();
    // This is read before the reload is answered. An entry still present here would let a page
    // opened in the meantime show c-night among the viewer's academies again.
    EXPECT_FALSE(CommunityAllianceSnapshotCache::instance().read(feed._cacheKey()));
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    hold(QStringLiteral("/community/home"), false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([&] { return ids(feed.mine()) == QStringList{"c-qingdeng"}; }));
}

TEST_F(CommunityHomeTest, AFailedRefreshKeepsTheContentAndAnEmptyFeedShowsRetry) {
    CommunityAlliancePage &feed = openLoadedHome();
    backEnd.setOutage(FakeBackEnd::error(500, QStringLiteral("down")));
    bool finished = false;
    // The view stays at "feed" all through a failing refresh, so the signal is used to learn that
    // the load is over.
    QObject::connect(&feed, &CommunityAlliancePage::loadFinished, [&] { finished = true; });
    detachTask(&feed, feed._loadFirstPage());
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(feed.view(), QStringLiteral("feed"));
    EXPECT_EQ(feed.latest().size(), 12);
    EXPECT_FALSE(feed.isLoading());
    ASSERT_TRUE(closeTop());

    // With a snapshot left in the cache the next page would show its feed in spite of the outage,
    // and the retry panel would never be reached.
    CommunityAllianceSnapshotCache::resetForTesting();
    CommunityAlliancePage &fresh = openHome();
    ASSERT_TRUE(waitUntil([&] { return fresh.view() == QLatin1String("state"); }));
    // The server recovers before the click, so the one retry must be enough to bring the feed.
    backEnd.setOutage(std::nullopt);
    auto *retry = fresh.findChild<QPushButton *>(QStringLiteral("community-alliance-retry"));
    ASSERT_TRUE(retry);
    retry->click();
    ASSERT_TRUE(waitUntil([&] { return fresh.view() == QLatin1String("feed"); }));
}

TEST_F(CommunityHomeTest, ScrollingNearTheEndLoadsTheNextPageOnce) {
    CommunityAlliancePage &feed = openLoadedHome();
    ASSERT_TRUE(settled(feed));
    // A lower window makes the content overflow by more than 400 pixels, which leaves room to stop
    // at 221 and 220 pixels before the end.
    navigator->resize(900, 500);
    QScrollBar *bar = feed.scrollArea()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 400; }, 3000)) << bar->maximum() << " " << feed.scrollArea()->viewport()->height();
    const qsizetype before = count("GET", "/community/public");
    // At 221 pixels from the end nothing is asked yet; at 220, further down, the next page is. The
    // limit itself is included.
    bar->setValue(bar->maximum() - 221);
    QCoreApplication::processEvents();
    EXPECT_EQ(count("GET", "/community/public"), before);

    // The first load fails (a read is tried three times): nothing changes and the same page is
    // asked again.
    const FakeBackEnd::Reply failure = FakeBackEnd::error(500, QStringLiteral("boom"));
    // Three failures use up the tries of one read. Two would let the third try succeed, and the
    // failed page would never be seen.
    backEnd.script("GET", "/community/public", {failure, failure, failure});
    bar->setValue(bar->maximum() - 220);
    ASSERT_TRUE(waitUntil([&] { return count("GET", "/community/public") == before + 3 && !feed.isLoadingMore(); }));
    EXPECT_EQ(feed.nextPage(), 2);
    EXPECT_EQ(feed.latest().size(), 12);
    // A scroll bar reports a change of value and not a repeated one, so it goes to the top before
    // it returns to the end.
    bar->setValue(0);
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitUntil([&] { return feed.nextPage() == 3; }));
    const FakeRequest asked = backEnd.last("GET", "/community/public");
    // The first load shows 12 academies but further pages count in tens, so page 2 skips 10 and
    // returns the last 7 of the 17. Two of those are already shown, leaving 12 + 5 = 17.
    EXPECT_TRUE(asked.url.query().contains(QLatin1String("take=10&skip=10")));
    // 17 public academies: page 2 repeats two of page 1, which appear once.
    EXPECT_EQ(feed.latest().size(), 17);
    const QStringList latest = ids(feed.latest());
    EXPECT_EQ(QSet<QString>(latest.begin(), latest.end()).size(), 17);
    EXPECT_FALSE(feed.hasMore());
    // With hasMore false, reaching the end again must not send a request.
    const qsizetype done = count("GET", "/community/public");
    bar->setValue(0);
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    EXPECT_EQ(count("GET", "/community/public"), done);
    // Neither the viewer's nor any recommended academy shows under "more".
    for (const CommunityListItem &item : feed.moreCommunities()) {
        EXPECT_FALSE(ids(feed.recommended()).contains(item.id)) << item.id.toStdString();
    }
}

TEST_F(CommunityHomeTest, HundredsOfAcademiesScrollInOnceEachInTheServersOrder) {
    // The pattern is a copy and not a pointer into the list, because appending can move the list's
    // elements.
    FakeCommunity pattern = *backEnd.community().byId(QStringLiteral("c-demo-3"));
    for (int index = 0; index < 300; ++index) {
        FakeCommunity extra = pattern;
        extra.record["id"] = json::toStd(QStringLiteral("c-bulk-%1").arg(index));
        // The copies are not recommended, so that section keeps its size and the 300 land in the
        // list of further academies.
        extra.record["isRecommend"] = false;
        backEnd.community().communities.append(extra);
    }
    CommunityAlliancePage &feed = openLoadedHome();
    while (feed.hasMore()) {
        const int page = feed.nextPage();
        blockingWait(feed._loadMore());
        // A page that failed would leave nextPage unchanged and hasMore true, so without this
        // check the loop could run forever.
        ASSERT_EQ(feed.nextPage(), page + 1);
    }
    // The server's own order, read in pages of 50.
    const std::shared_ptr<CommunityRepository> repository = runtime->services().get<CommunityRepository>();
    QStringList expected;
    // The 17 demo academies and the 300 copies make 317, which takes seven pages of 50. The page
    // size differs from the home's, so the orders agree only if the home neither loses nor repeats
    // an entry between its pages.
    for (int page = 1; expected.size() < 317; ++page) {
        expected << ids(blockingWait(repository->listPublicCommunities(CommunityAllianceMode::latest, page, 50)).items);
    }
    EXPECT_EQ(ids(feed.latest()), expected);
    qsizetype shown = 0;
    // The cards may be spread over several list widgets of the same name, so they are summed
    // before the comparison with the data.
    for (SharedAllianceCardList *list : feed.findChildren<SharedAllianceCardList *>(QStringLiteral("community-more-list"))) {
        shown += list->cards().size();
    }
    EXPECT_EQ(shown, feed.moreCommunities().size());
    // No own academies are taken out, as nobody is signed in; the recommended ones are the sole
    // difference.
    EXPECT_EQ(feed.moreCommunities().size(), 317 - feed.recommended().size());
}

TEST_F(CommunityHomeTest, APageHeldAcrossARefreshAddsNothing) {
    CommunityAlliancePage &feed = openLoadedHome();
    // Just the paged list is held. The home request stays free, so the refresh started below can
    // finish while the further page is still waiting.
    hold(QStringLiteral("/community/public"));
    detachTask(&feed, feed._loadMore());
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    EXPECT_TRUE(feed.isLoadingMore());
    bool finished = false;
    QObject::connect(&feed, &CommunityAlliancePage::loadFinished, [&] { finished = true; });
    detachTask(&feed, feed._loadFirstPage());
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    // The refresh clears this flag itself. If it waited for the held request, the refreshed page
    // could not ask for further entries until that answer came.
    EXPECT_FALSE(feed.isLoadingMore());
    hold(QStringLiteral("/community/public"), false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 0; }));
    QCoreApplication::processEvents();
    // The late page belongs to the list before the refresh, so it adds no entries and does not
    // move nextPage to 3.
    EXPECT_EQ(feed.latest().size(), 12);
    EXPECT_EQ(feed.nextPage(), 2);
}

TEST_F(CommunityHomeTest, RecommendedWindowsFollowTheCount) {
    struct Row {
        int recommended;
        QList<QStringList> windows;
    };
    // Recommended order: 夜航, 松风, Harbour, demo 1, demo 2 (as the server sorts them).
    CommunityAlliancePage &feed = openLoadedHome();
    const QStringList all = ids(feed.recommended());
    ASSERT_EQ(all.size(), 5);
    // Two are shown and each shuffle moves on by two. Of five, the third window starts at 4 and is
    // filled up from the front, giving 4 and 0; the next start, 6, is past the end, so it goes
    // back to 0.
    const QList<QList<int>> five = {{0, 1}, {2, 3}, {4, 0}, {0, 1}};
    for (const QList<int> &window : five) {
        EXPECT_EQ(ids(feed._visibleRecommended()), (QStringList{all.at(window.at(0)), all.at(window.at(1))}));
        feed._shuffleRecommended();
    }
    ASSERT_TRUE(closeTop());
    CommunityAllianceSnapshotCache::resetForTesting();
    for (const int kept : {3, 2}) {
        int seen = 0;
        for (FakeCommunity &community : backEnd.community().communities) {
            // The counter rises for recommended academies alone, so the first ones up to kept stay
            // and the others lose their mark. The second round cuts the three left by the first to
            // two.
            if (json::readBool(community.record, "isRecommend") && ++seen > kept) community.record["isRecommend"] = false;
        }
        CommunityAlliancePage &fewer = openLoadedHome();
        const QStringList some = ids(fewer.recommended());
        ASSERT_EQ(some.size(), kept);
        // Two recommended academies are both visible already, so a shuffle button would change
        // nothing and is left out.
        EXPECT_EQ(bool(fewer.findChild<QPushButton *>(QStringLiteral("community-recommended-shuffle"))), kept >= 3);
        EXPECT_EQ(ids(fewer._visibleRecommended()), (QStringList{some.at(0), some.at(1)}));
        fewer._shuffleRecommended();
        // With three, the second window starts at 2 and wraps to 0. With two, the next start is
        // already past the end, so the same pair stays.
        EXPECT_EQ(ids(fewer._visibleRecommended()), kept == 3 ? (QStringList{some.at(2), some.at(0)}) : (QStringList{some.at(0), some.at(1)}));
        fewer._shuffleRecommended();
        EXPECT_EQ(ids(fewer._visibleRecommended()), (QStringList{some.at(0), some.at(1)}));
        ASSERT_TRUE(closeTop());
        CommunityAllianceSnapshotCache::resetForTesting();
    }
}

TEST_F(CommunityHomeTest, PeopleComeFromFourDistinctAcademiesWithoutTheViewer) {
    signIn();
    CommunityAlliancePage &feed = openLoadedHome();
    ASSERT_TRUE(settled(feed));
    EXPECT_LE(feed.people().size(), 12);
    EXPECT_FALSE(peopleIds(feed.people()).contains(QStringLiteral("u-1001")));
    // The log is emptied so that it holds the member requests of the direct call below and none
    // from opening the page.
    backEnd.clearLog();
    auto academy = [&](const char *id) {
        CommunityListItem item;
        item.id = QLatin1String(id);
        return item;
    };
    // The six entries name c-night twice, leaving five distinct academies. The first four are
    // asked for their members, in the order given, and c-demo-2 is not reached.
    const QList<CommunityMeetPerson> found = blockingWait(feed._loadPeopleToMeet(
        {academy("c-night"), academy("c-pine"), academy("c-night"), academy("c-harbor"), academy("c-demo-1"), academy("c-demo-2")}));
    QStringList asked;
    for (const FakeRequest &request : backEnd.requests()) asked << request.apiPath;
    EXPECT_EQ(asked, (QStringList{"/community/c-night/members", "/community/c-pine/members", "/community/c-harbor/members",
                                  "/community/c-demo-1/members"}));
    const QStringList foundIds = peopleIds(found);
    // Someone who belongs to two of the academies must appear once, so the number of distinct ids
    // has to equal the length of the list.
    EXPECT_EQ(QSet<QString>(foundIds.begin(), foundIds.end()).size(), foundIds.size());
    EXPECT_FALSE(foundIds.contains(QStringLiteral("u-1001")));
    // Members without a user id are left out, as the cards are named by that id.
    EXPECT_FALSE(foundIds.contains(QString()));
    EXPECT_EQ(found.size(), 12);
}

TEST_F(CommunityHomeTest, PeopleRotateInThreesAndTheSearchBringsMore) {
    CommunityAlliancePage &feed = openLoadedHome();
    ASSERT_TRUE(settled(feed));
    ASSERT_EQ(feed.people().size(), 12);
    const QStringList all = peopleIds(feed.people());
    EXPECT_EQ(peopleIds(feed._visiblePeople()), all.mid(0, 3));
    // The twelve people are shown three at a time, so one shuffle moves from entries 0 to 2 on to
    // entries 3 to 5.
    blockingWait(feed._shufflePeople());
    EXPECT_EQ(peopleIds(feed._visiblePeople()), all.mid(3, 3));
    // Entry 3 is the first of the second window, so finding its card shows that the widgets
    // followed the shuffle and not just the data.
    auto *card = feed.findChild<QWidget *>(QStringLiteral("community-meet-person-") + all.at(3));
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->accessibleName().isEmpty());
    // Greeting signed out asks for sign-in, back to the home.
    auto *greet = card->findChild<QPushButton *>(QStringLiteral("community-meet-person-greet"));
    ASSERT_TRUE(greet);
    greet->click();
    ASSERT_TRUE(waitUntil([&] { return location().startsWith(QLatin1String("/login")); }));
    // The way back is percent-encoded, which keeps its slash inside the one query value.
    EXPECT_EQ(location(), QStringLiteral("/login?from=%2Fcommunity-home"));
}

TEST_F(CommunityHomeTest, HotTopicsAreRankedAndRecountedAfterAnArticleCloses) {
    CommunityAlliancePage &feed = openLoadedHome();
    ASSERT_TRUE(settled(feed));
    QStringList order;
    for (const CommunityAllianceForumTopic &topic : feed.hotTopics()) order << topic.article.id;
    EXPECT_EQ(order, (QStringList{"a-night-rules", "a-night-prompt", "a-pine-duel"}));
    // The server counts the reply too; the topic shows the one top-level comment.
    EXPECT_EQ(feed.hotTopics().at(1).article.commentCount, 1);
    EXPECT_EQ(count("POST", "/social/comment/comments/query"), 3);

    auto *card = feed.findChild<SharedInkBox *>(QStringLiteral("community-topic-a-night-prompt"));
    ASSERT_TRUE(card);
    // The signal is sent directly, so the card need not be scrolled into view for a real click.
    emit card->tapped();
    ASSERT_TRUE(waitUntil([&] { return location().startsWith(QLatin1String("/community-forum-article/a-night-prompt")); }));
    EXPECT_EQ(location(), QStringLiteral("/community-forum-article/a-night-prompt?communityId=c-night&forumId=f-night"));
    // The last argument names cm-1 as the parent, which makes this a reply. It may not raise the
    // topic's count, which is for top-level comments.
    backEnd.forum().addComment(QStringLiteral("a-night-prompt"), QStringLiteral("cm-3"), QStringLiteral("回复"), QStringLiteral("cm-1"));
    navigator->router()->pop();
    // Coming back from the article repeats the three comment queries, 3 + 3 = 6. The count rises
    // when a request arrives, so the events are run afterwards to let the answers in before the
    // check.
    ASSERT_TRUE(waitUntil([&] { return count("POST", "/social/comment/comments/query") == 6; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(feed.hotTopics().at(1).article.commentCount, 1);

    // The card is looked up again instead of using the earlier pointer, since the recount may have
    // rebuilt it.
    emit feed.findChild<SharedInkBox *>(QStringLiteral("community-topic-a-night-prompt"))->tapped();
    ASSERT_TRUE(waitUntil([&] { return location().startsWith(QLatin1String("/community-forum-article")); }));
    // Without a parent this is a top-level comment, so the count goes from 1 to 2.
    backEnd.forum().addComment(QStringLiteral("a-night-prompt"), QStringLiteral("cm-4"), QStringLiteral("新评论"));
    navigator->router()->pop();
    ASSERT_TRUE(waitUntil([&] { return feed.hotTopics().at(1).article.commentCount == 2; }));
}

TEST_F(CommunityHomeTest, NoCommentListsWhenEveryArticleCarriesItsCount) {
    for (Json &article : backEnd.forum().articles[QStringLiteral("f-night")]) article["topLevelCommentCount"] = 4;
    CommunityAlliancePage &feed = openLoadedHome();
    ASSERT_TRUE(settled(feed));
    EXPECT_EQ(count("POST", "/social/comment/comments/query"), 0);
    for (const CommunityAllianceForumTopic &topic : feed.hotTopics()) {
        // A missing count becomes -1, which no comment count equals, so a topic that lost its
        // count fails here.
        EXPECT_EQ(topic.article.commentCount, topic.article.topLevelCommentCount.value_or(-1));
    }
}

TEST_F(CommunityHomeTest, TheFeedShowsBeforePeopleAndTopicsWithAtMostThirteenRequests) {
    for (const char *path : {"/social/forum", "/community/c-night/members", "/community/c-pine/members"}) hold(QLatin1String(path));
    backEnd.clearLog();
    CommunityAlliancePage &feed = openHome();
    // The feed is finished while three requests for topics and members are still waiting, so a
    // slow answer to those cannot keep the skeleton on screen.
    ASSERT_TRUE(waitUntil([&] { return !feed.isLoading() && backEnd.server().heldCount() == 3; }));
    EXPECT_EQ(feed.view(), QStringLiteral("feed"));
    EXPECT_TRUE(feed.people().isEmpty());
    for (const char *path : {"/social/forum", "/community/c-night/members", "/community/c-pine/members"}) hold(QLatin1String(path), false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(settled(feed));
    EXPECT_LE(homeRequests(), 13);
}

TEST_F(CommunityHomeTest, AnnouncementButtonFollowsTheChannelAndPublishes) {
    signIn();
    openLoadedHome();
    // The button starts from a channel without the right to post. Waiting for the request and
    // running the events makes sure that the hidden button is the result of the answer.
    ASSERT_TRUE(waitUntil([&] { return count("GET", "/social/forum/platform") == 1; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(home()->announcementButton()->isVisible());
    // The channel is read when the home opens, so a right granted later needs a second page to
    // show.
    ASSERT_TRUE(closeTop());

    backEnd.forum().announcers.insert(QStringLiteral("u-1001"));
    openLoadedHome();
    CommunityHomePage *page = home();
    ASSERT_TRUE(waitUntil([&] { return page->channel().canPost; }));
    EXPECT_TRUE(page->announcementButton()->isVisible());
    EXPECT_EQ(page->announcementButton()->objectName(), QStringLiteral("community-home-announcement-button"));
    // The article editor opens; cancelled, it gives no draft, so nothing is published.
    bool composed = false;
    // The page and the flag are passed as parameters because those are copied into the coroutine.
    // Captures would live in the lambda object, which is gone once this statement ends, before the
    // editor is closed.
    detachTask(page, [](CommunityHomePage *home, bool *done) -> UiTask<> {
        co_await home->_composePlatformAnnouncement();
        *done = true;
    }(page, &composed));
    QPushButton *cancel = nullptr;
    // The editor opens some time after the task starts, and a button that is not visible yet
    // cannot count as ready, so both are polled.
    ASSERT_TRUE(waitUntil([&] {
        cancel = page->window()->findChild<QPushButton *>(QStringLiteral("forum-article-editor-cancel"));
        return cancel && cancel->isVisible();
    }));
    cancel->click();
    ASSERT_TRUE(waitUntil([&] { return composed; }));
    EXPECT_EQ(count("POST", "/social/forum/platform/articles"), 0);

    // The replacement editor returns a filled draft at once, so publishing can be waited for
    // without working a dialog.
    page->setArticleEditor([](QWidget *, ForumArticleDraft draft) -> QCoro::Task<std::optional<ForumArticleDraft>> {
        draft.title = QStringLiteral("停服通知");
        draft.content = QStringLiteral("周六凌晨维护两小时。");
        co_return draft;
    });
    blockingWait(page->_composePlatformAnnouncement());
    EXPECT_EQ(backEnd.last("POST", "/social/forum/platform/articles").text("title"), QStringLiteral("停服通知"));
    EXPECT_TRUE(snacks().contains(QStringLiteral("Announcement published")));
    // Opening the home twice accounts for two reads of the channel, so composing twice, cancelled
    // once and published once, adds a single one.
    EXPECT_EQ(count("GET", "/social/forum/platform"), 3);
    EXPECT_FALSE(page->publishing());

    // A refusal must not escape as an exception. The message sent by the server is shown to the
    // user in its own words.
    backEnd.script("POST", "/social/forum/platform/articles", {FakeBackEnd::error(403, QStringLiteral("forbidden"), QStringLiteral("无权发布。"))});
    blockingWait(page->_composePlatformAnnouncement());
    EXPECT_TRUE(snacks().contains(QStringLiteral("无权发布。")));
}

// No answer at all: the panel's retry title over what went wrong, each once.
TEST_F(CommunityHomeTest, AFeedWithoutAnAnswerSaysTheConnectionFailed) {
    // The connection breaks without any HTTP answer, unlike the 500 used elsewhere, and so calls
    // for the text about the network.
    backEnd.setOutage(FakeBackEnd::Reply::reset());
    CommunityAlliancePage &feed = openLoadedHome();
    auto *panel = feed.findChild<QWidget *>(QStringLiteral("community-alliance-state-panel"));
    ASSERT_TRUE(panel);
    EXPECT_TRUE(waitUntil([&] { return panel->isVisible(); }));
    QStringList shown;
    for (QLabel *label : panel->findChildren<QLabel *>()) {
        // The panel may also hold hidden labels. Counting the visible ones alone checks what the
        // user reads, where each text may stand once.
        if (label->isVisible() && !label->text().isEmpty()) shown << label->text();
    }
    EXPECT_EQ(shown.count(appText(MessageKeys::communityRetryTitle)), 1) << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(shown.count(appText(MessageKeys::inviteNetworkUnavailable)), 1) << shown.join(QStringLiteral(" | ")).toStdString();
    backEnd.setOutage(std::nullopt);
}

TEST_F(CommunityHomeTest, InviteCodesOpenTheirAcademyOrSayWhy) {
    openLoadedHome();
    CommunityHomePage *page = home();
    struct Row {
        QString input;
        std::optional<QString> error;
    };
    // This is 1,048,576 digits, standing for a paste by mistake. It must end in the normal message
    // for an unknown code.
    const QString hugePaste = QString(1 << 20, QLatin1Char('1'));
    const Row rows[] = {
        {QStringLiteral("   "), std::nullopt},
        {QStringLiteral("zzzz2345"), QStringLiteral("No academy matches this invite code")},
        {hugePaste, QStringLiteral("No academy matches this invite code")},
    };
    for (const Row &row : rows) {
        backEnd.clearLog();
        EXPECT_EQ(blockingWait(page->_submitInviteCode(row.input)), row.error);
        // Blank input is the row without an error and must not reach the server; the other two
        // have to ask it before they can say that nothing matches.
        EXPECT_EQ(backEnd.requests().isEmpty(), !row.error.has_value());
    }
    backEnd.setOutage(FakeBackEnd::Reply::reset());
    EXPECT_EQ(blockingWait(page->_submitInviteCode(QStringLiteral("QDSY2345"))), appText(MessageKeys::inviteNetworkUnavailable));
    backEnd.setOutage(std::nullopt);

    // The outer optional tells whether the call has returned, the inner one holds its error text.
    // An empty outer value therefore means "still waiting", and an outer value with nothing inside
    // means "done without an error".
    std::optional<std::optional<QString>> result;
    detachTask(page, [](CommunityHomePage *home, std::optional<std::optional<QString>> *out) -> UiTask<> {
        *out = co_await home->_submitInviteCode(QStringLiteral("https://inkvale.example/join?code=qdsy2345"));
    }(page, &result));
    ASSERT_TRUE(waitUntil([&] { return location().startsWith(QLatin1String("/community/c-qingdeng")); }));
    // The code is taken out of the pasted link and put in capitals, so qdsy2345 arrives as
    // QDSY2345 and the academy page gets it along with its id.
    EXPECT_EQ(location(), QStringLiteral("/community/c-qingdeng?inviteCode=QDSY2345"));
    // The call stays open as long as the academy is shown, which is how the card that submitted
    // the code knows when to leave its busy state.
    EXPECT_FALSE(result);
    navigator->router()->pop();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, std::nullopt);
}

TEST_F(CommunityHomeTest, TheJoinByCodeCardWaitsForTheAcademyAndKeepsItsText) {
    CommunityAlliancePage &feed = openLoadedHome();
    CommunityMineEmptyCard *card = feed.emptyCard();
    ASSERT_TRUE(card && card->isVisible());
    card->field()->setText(QStringLiteral("zzzz2345"));
    card->submitButton()->click();
    ASSERT_TRUE(waitUntil([&] { return card->errorText().has_value(); }));
    EXPECT_EQ(*card->errorText(), QStringLiteral("No academy matches this invite code"));
    EXPECT_FALSE(card->submitting());

    // Blanks around the code and small letters are accepted, and Return has to do the same as the
    // button.
    card->field()->setText(QStringLiteral(" qdsy2345 "));
    QTest::keyClick(card->field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return location().startsWith(QLatin1String("/community/c-qingdeng")); }));
    // The academy page is open now, so the card is still busy. The disabled button prevents a
    // second submission of the same code.
    EXPECT_TRUE(card->submitting());
    EXPECT_FALSE(card->submitButton()->isEnabled());
    auto *ring = card->submitButton()->findChild<QWidget *>(QStringLiteral("community-mine-invite-submit-progress"));
    ASSERT_TRUE(ring);
    // Visibility is asked relative to the button, because the home lies under the academy page and
    // isVisible could be false for everything in it.
    EXPECT_TRUE(ring->isVisibleTo(card->submitButton()));
    EXPECT_FALSE(card->errorText());
    navigator->router()->pop();
    ASSERT_TRUE(waitUntil([&] { return !card->submitting(); }));
    EXPECT_FALSE(card->errorText());
    // The field keeps what was typed, blanks included; trimming applies to the code sent and not
    // to the text shown.
    EXPECT_EQ(card->field()->text(), QStringLiteral(" qdsy2345 "));
    EXPECT_TRUE(card->submitButton()->isEnabled());
}

TEST_F(CommunityHomeTest, CreatingSignedOutAsksForSignIn) {
    openLoadedHome();
    auto *create = home()->findChild<QPushButton *>(QStringLiteral("community-home-create-button"));
    ASSERT_TRUE(create);
    EXPECT_EQ(create->accessibleName(), QStringLiteral("Create academy"));
    create->click();
    ASSERT_TRUE(waitUntil([&] { return location().startsWith(QLatin1String("/login")); }));
    // The way back names the page for creating an academy and not the home, so signing in leads on
    // to what was asked for.
    EXPECT_EQ(location(), QStringLiteral("/login?from=%2Fcommunity-add-edit"));
}

// Reuses the home's fixture with its seeded data and holds. Unlike home(), mine() searches below
// the router's current page alone, so it expects the list inside a wrapper.
class CommunityMineTest : public CommunityHomeTest {
protected:
    CommunityMinePage *mine() const {
        QWidget *current = navigator ? navigator->router()->currentPage() : nullptr;
        return current ? current->findChild<CommunityMinePage *>() : nullptr;
    }
    CommunityMinePage &openMine() {
        boot();
        navigator->router()->push(QStringLiteral("/community-mine"));
        EXPECT_TRUE(waitUntil([&] { return mine() != nullptr; }));
        return *mine();
    }
};

TEST_F(CommunityMineTest, SignedOutShowsTheEmptyEntry) {
    CommunityMinePage &page = openMine();
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
    EXPECT_TRUE(page.items().isEmpty());
    auto *text = page.findChild<SharedText *>(QStringLiteral("community-mine-empty-text"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QStringLiteral("No academies yet"));
}

TEST_F(CommunityMineTest, SixtyAcademiesShowTheFirstFifty) {
    signIn();
    // The copies take over the members of the first academy, so the viewer belongs to all of them:
    // 58 and the two own academies make 60. Each gets its own id so that they count as different
    // ones.
    for (int index = 0; index < 58; ++index) {
        FakeCommunity extra = backEnd.community().communities.first();
        extra.record["id"] = json::toStd(QStringLiteral("c-extra-%1").arg(index));
        backEnd.community().communities.append(extra);
    }
    CommunityMinePage &page = openMine();
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
    // One page of 50 is the limit here, and the other ten are not shown. The cards are counted as
    // well, so that data and widgets cannot drift apart.
    EXPECT_EQ(page.items().size(), 50);
    EXPECT_EQ(page.findChildren<CommunityMineAcademyCard *>().size(), 50);
}

TEST_F(CommunityMineTest, ClosedWhileLoadingChangesNothing) {
    signIn();
    hold(QStringLiteral("/community/mine"));
    // The page is destroyed during the test, so it is watched through a QPointer, which turns null
    // where a reference would dangle.
    const QPointer<CommunityMinePage> page = &openMine();
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    ASSERT_TRUE(closeTop());
    EXPECT_TRUE(page.isNull());
    // The answer now arrives for a page that no longer exists. The waiting load must end without
    // touching it and without telling the user anything, so no message may appear.
    hold(QStringLiteral("/community/mine"), false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(snacks().isEmpty());
}

} // namespace
} // namespace inkvale::test

// Today's three figures: the local ones from the statistics store, the streak from the
// check-in service on 127.0.0.1, bounded so that a slow or refusing server costs only the
// streak.
#include "app/modular/app_service_registry.h"
#include "app/platform/app_foreground_notifier.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "features/stats/application/checkin_streak_cache.h"
#include "features/stats/application/stats_overview_loader.h"
#include "features/stats/data/stats_repository.h"
#include "features/stats/stats_app_module.h"
#include "features/user/data/user_checkin_repository.h"
#include "features/social_core/domain/user_auth_feature_config.h"

#include "breakable_preferences.h"
#include "fake_back_end.h"
#include "manual_clock.h"
#include "token_session.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace inkvale;
using Reply = test::FakeBackEnd::Reply;
using test::FakeUser;

namespace {

// Joins a real statistics repository and a real check-in repository to a fake server and a
// hand-moved clock. Members are built in declaration order: clock must stay above stats, whose
// initialiser uses it, and checkins is filled in the constructor body because it needs the address
// of backEnd. root is declared first and so destroyed last.
class StatsOverviewLoaderTest : public ::testing::Test {
protected:
    StatsOverviewLoaderTest() {
        UserBackendAddresses addresses;
        // Both addresses lead to the fake server, so the choice of environment below cannot send a
        // request elsewhere.
        addresses.apiBaseUrl = backEnd.baseUrl();
        addresses.devApiBaseUrl = backEnd.baseUrl();
        checkins = std::make_shared<InkvaleCheckinRepository>(
            std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, addresses, QLocale(QLocale::English)));
    }

    // Waits for the save to finish, so a load that follows sees the values.
    void record(const QString &scope, Json values) { blockingWait(stats->saveToday(std::move(values), scope)); }

    // Builds a new loader for each load, so only the repositories carry anything from one load to
    // the next. The bound limits how long the load waits for the check-in answer.
    StatsOverviewSnapshot load(std::optional<QString> token, std::chrono::milliseconds bound = std::chrono::milliseconds(4000)) {
        return blockingWait(StatsOverviewLoader(stats, checkins, bound).loadToday(std::move(token)));
    }

    // The count runs on through a test until clearLog, so later expectations include earlier
    // requests.
    int statusRequests() { return int(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/checkin/status")).size()); }

    static Json status(int streak) {
        return Json{{"checkedIn", false}, {"canClaim", true}, {"streakDays", streak}, {"reward", 1},
                    {"rewardDetail", {{"baseReward", 1}, {"streakReward", 0}, {"totalReward", 1}}}};
    }

    test::TempDataRoot root;
    test::FakeBackEnd backEnd;
    // Made from a local date and time, so the local day is 14 March in whatever time zone the test
    // runs.
    std::shared_ptr<test::ManualClock> clock =
        std::make_shared<test::ManualClock>(QDateTime(QDate(2026, 3, 14), QTime(15, 9, 26)).toMSecsSinceEpoch());
    std::shared_ptr<StatsRepository> stats = std::make_shared<StatsRepository>(AppPreferences::shared(), clock);
    std::shared_ptr<InkvaleCheckinRepository> checkins;
};

} // namespace

TEST(StatsOverviewLoaderRoundingTest, MinutesRoundHalvesAwayFromZero) {
    const struct {
        double seconds;
        qint64 minutes;
    } cases[] = {{0, 0}, {29, 0}, {30, 1}, {89, 1}, {90, 2}, {150, 3}, {3599.9, 60}};
    // 90 s is 1.5 minutes and gives 2; 150 s is 2.5 and gives 3, where rounding halves to even
    // would give 2. 3599.9 s is just under 60 minutes and gives 60.
    for (const auto &c : cases) EXPECT_EQ(StatsOverviewLoader::minutesFromSeconds(c.seconds), c.minutes) << c.seconds;
}

TEST_F(StatsOverviewLoaderTest, TodaysFiguresAddUpOverWorksAndTheStreakComesFromTheServer) {
    EXPECT_EQ(load(std::nullopt), StatsOverviewSnapshot{});
    record(QStringLiteral("w1"), Json{{"reading_seconds", 100}, {"word_count", 1200}});
    record(QStringLiteral("w2"), Json{{"reading_seconds", 50}, {"word_count", 30.6}});
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/checkin/status"), {Reply::json(200, status(4))});
    // 100 + 50 s is 2.5 minutes, shown as 3, and 1200 + 30.6 words is 1230.6, shown as 1231. The
    // token is padded on purpose: the header checked below must carry it trimmed.
    EXPECT_EQ(load(QStringLiteral("  token-1 ")), (StatsOverviewSnapshot{3, 1231, 4}));
    ASSERT_EQ(statusRequests(), 1);
    EXPECT_EQ(backEnd.last(QStringLiteral("GET"), QStringLiteral("/checkin/status")).header("Authorization"),
              QByteArray("Bearer token-1"));
}

TEST_F(StatsOverviewLoaderTest, AnyCheckinFailureCostsOnlyTheStreak) {
    record(QString(), Json{{"reading_seconds", 120}, {"word_count", 7}});
    Reply held = Reply::json(200, status(9));
    // Ten times the 200 ms bound used below. If the loader did wait, the streak of 9 would show up
    // in the snapshot.
    held.delayMs = 2000;
    const struct {
        const char *name;
        std::optional<QString> token;
        std::optional<Reply> answer;
        int requests;
        // No answer came: the 0 is not a streak (a refusal is one: signed out, there is none).
        bool unknown;
    } cases[] = {
        {"no token", std::nullopt, std::nullopt, 0, false},
        {"a blank token", QStringLiteral("   "), std::nullopt, 0, false},
        {"refused", QStringLiteral("t"), Reply::json(401, Json{{"message", "UNAUTHORIZED"}}), 1, false},
        {"a server error", QStringLiteral("t"), Reply::json(500, Json{{"message", "down"}}), 1, true},
        {"not JSON", QStringLiteral("t"), Reply::text(200, "<html>"), 1, true},
        {"no reward detail", QStringLiteral("t"), Reply::json(200, Json{{"streakDays", 3}, {"rewardDetail", 1}}), 1, true},
        {"later than the bound", QStringLiteral("t"), held, 1, true},
    };
    for (const auto &c : cases) {
        // Clearing the log makes the request count belong to one case, and clearing the scripts
        // keeps a leftover reply from answering the next one.
        backEnd.clearLog();
        backEnd.clearScripts();
        if (c.answer) backEnd.script(QStringLiteral("GET"), QStringLiteral("/checkin/status"), {*c.answer});
        // The local figures are the same in each case, 120 s as 2 minutes and 7 words, whatever
        // the server does.
        EXPECT_EQ(load(c.token, std::chrono::milliseconds(200)), (StatsOverviewSnapshot{2, 7, 0, c.unknown})) << c.name;
        EXPECT_EQ(statusRequests(), c.requests) << c.name;
    }
}

TEST_F(StatsOverviewLoaderTest, ADamagedEntryCountsAsNothingButABrokenStoreFailsTheLoad) {
    // Written straight to the preferences under today's key for w1, since saving through the
    // repository would produce a readable entry.
    AppPreferences::shared()->setValue(StatsRepository::keyFor(clock->nowLocal(), QStringLiteral("w1")), QStringLiteral("not json"));
    record(QStringLiteral("w2"), Json{{"word_count", 7}, {"reading_seconds", 90}});
    // Only w2 counts: its 90 s round to 2 minutes, and the damaged w1 adds nothing.
    EXPECT_EQ(load(std::nullopt), (StatsOverviewSnapshot{2, 7, 0}));

    auto broken = std::make_shared<test::BreakablePreferences>(root.file(QStringLiteral("broken.ini")));
    broken->broken = true;
    const auto brokenStats = std::make_shared<StatsRepository>(broken, clock);
    // No check-in source and no token are given, so the exception can only come from reading the
    // store. Unlike a failed streak, it reaches the caller and is not turned into zeros.
    EXPECT_ANY_THROW(blockingWait(StatsOverviewLoader(brokenStats).loadToday()));
}

TEST_F(StatsOverviewLoaderTest, TheFakeServersStreakFollowsTheDaysInARow) {
    backEnd.accounts().seedDemo();
    const FakeUser *writer = backEnd.accounts().userByEmail(QStringLiteral("writer@example.org"));
    ASSERT_TRUE(writer);
    const QString token = backEnd.accounts().issueTokens(writer->id).jwt;
    QDate today(2026, 3, 14);
    // The server reads the day through a reference to the local variable, so changing today below
    // moves its calendar while the fixture's clock stays put.
    backEnd.checkins().today = [&today] { return today; };
    const auto status = [&] { return blockingWait(checkins->fetchStatus(token)); };

    EXPECT_EQ(status()->streakDays, 0);
    EXPECT_FALSE(status()->lastCheckinAt.has_value());
    backEnd.checkins().seedDemo(writer->id);
    const std::optional<CheckinStatus> seeded = status();
    // The last check-in was on the 13th and today is the 14th, so the streak of 2 still stands and
    // today is open to claim.
    EXPECT_EQ(seeded->streakDays, 2);
    EXPECT_TRUE(seeded->canClaim);
    // A claim today would be the third day in a row: base 1 and streak 2.
    EXPECT_EQ(seeded->rewardDetail, (CheckinReward{1, 2, 3}));
    EXPECT_EQ(seeded->lastCheckinAt, QStringLiteral("2026-03-13T08:00:00Z"));
    EXPECT_EQ(load(token).streakDays, 2);
    // Now the 16th, with the 14th and 15th missed: the streak falls to 0, and a claim would earn
    // the base 1 alone.
    today = today.addDays(2);
    EXPECT_EQ(load(token).streakDays, 0);
    EXPECT_EQ(status()->rewardDetail, (CheckinReward{1, 0, 1}));
    // A refused token comes back as an empty optional, not as an exception.
    EXPECT_FALSE(blockingWait(checkins->fetchStatus(QStringLiteral("not-a-token"))).has_value());
}

TEST_F(StatsOverviewLoaderTest, TheStreakCacheAsksTheServerOnceForManyLoads) {
    backEnd.accounts().seedDemo();
    const FakeUser *writer = backEnd.accounts().userByEmail(QStringLiteral("writer@example.org"));
    ASSERT_TRUE(writer);
    const QString token = backEnd.accounts().issueTokens(writer->id).jwt;
    backEnd.checkins().seedDemo(writer->id);
    const auto cache = std::make_shared<CheckinStreakCache>(checkins, clock);
    // The loader is new each time, so whatever saves a request must live in the cache, which takes
    // the place of the plain repository here.
    const auto loadCached = [&](const QString &t) { return blockingWait(StatsOverviewLoader(stats, cache).loadToday(t)); };

    // Two sections loading at once and twenty saves after them: one request.
    const auto first = test::startDetached(StatsOverviewLoader(stats, cache).loadToday(token));
    const auto second = test::startDetached(StatsOverviewLoader(stats, cache).loadToday(token));
    ASSERT_TRUE(test::waitUntil([&] { return first->has_value() && second->has_value(); }));
    for (int save = 0; save < 20; ++save) EXPECT_EQ(loadCached(token).streakDays, 2);
    EXPECT_EQ(statusRequests(), 1);

    // The clock moves only by hand, so the kept answer is now exactly freshForMs old, and that
    // already counts as stale.
    clock->advance(CheckinStreakCache::freshForMs);
    loadCached(token);
    EXPECT_EQ(statusRequests(), 2);
    cache->invalidate();
    loadCached(token);
    EXPECT_EQ(statusRequests(), 3);
    // The same user with a new token: the kept answer belongs to the token, so this load must ask
    // again.
    const QString other = backEnd.accounts().issueTokens(writer->id).jwt;
    loadCached(other);
    EXPECT_EQ(statusRequests(), 4);

    // A failure is not kept.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/checkin/status"), {Reply::json(500, Json{{"message", "down"}})});
    // Without this the answer kept for this token would be served and the scripted 500 never met.
    cache->invalidate();
    EXPECT_EQ(loadCached(other).streakDays, 0);
    // The scripted reply is used up, so this load reaches the server's own accounts and finds 2
    // again. Both loads send a request, taking the count from 4 to 6.
    EXPECT_EQ(loadCached(other).streakDays, 2);
    EXPECT_EQ(statusRequests(), 6);
}

TEST_F(StatsOverviewLoaderTest, TheStatsModuleSharesOneCacheThatAsksAgainForAnotherToken) {
    backEnd.accounts().seedDemo();
    const FakeUser *writer = backEnd.accounts().userByEmail(QStringLiteral("writer@example.org"));
    ASSERT_TRUE(writer);
    backEnd.checkins().seedDemo(writer->id);
    AppServiceRegistry registry;
    // With nothing registered the lookup gives null and does not throw.
    EXPECT_EQ(StatsAppModule::checkinFor(registry), nullptr);
    const auto session = std::make_shared<test::TokenSession>();
    registry.registerSingleton<CheckinRepository>(checkins);
    registry.registerSingleton<UserSessionController>(session);
    registry.registerSingleton<AppClock>(clock);
    blockingWait(StatsAppModule().registerServices(registry));
    ASSERT_TRUE(registry.contains<CheckinStreakCache>());
    // The plain repository is registered too, but the lookup must prefer the cache, and return the
    // same instance each time, or callers would not share its answers.
    const std::shared_ptr<CheckinRepository> shared = StatsAppModule::checkinFor(registry);
    EXPECT_EQ(shared, registry.get<CheckinStreakCache>());
    EXPECT_EQ(StatsAppModule::checkinFor(registry), shared);

    const QString token = backEnd.accounts().issueTokens(writer->id).jwt;
    // Signed in before the first load, so this change of token has no kept answer to drop.
    session->signIn(token);
    for (int load = 0; load < 3; ++load) EXPECT_EQ(blockingWait(StatsOverviewLoader(stats, shared).loadToday(token)).streakDays, 2);
    EXPECT_EQ(statusRequests(), 1);
    // The same token again changes nothing; a sign-in with another one drops what was kept.
    session->signIn(token);
    blockingWait(shared->fetchStatus(token));
    EXPECT_EQ(statusRequests(), 1);
    session->signIn(backEnd.accounts().issueTokens(writer->id).jwt);
    // Asks with the old token on purpose. Its answer was kept a moment ago, so a second request
    // shows that the sign-in itself emptied the cache, not a mismatch of tokens.
    blockingWait(shared->fetchStatus(token));
    EXPECT_EQ(statusRequests(), 2);
    blockingWait(shared->fetchStatus(token));
    EXPECT_EQ(statusRequests(), 2);
    // Back in the foreground, the server is asked again.
    AppForegroundNotifier::shared()->notifyResumed();
    // Same token and an unmoved clock, so only the resume notice can account for the third
    // request.
    blockingWait(shared->fetchStatus(token));
    EXPECT_EQ(statusRequests(), 3);
}

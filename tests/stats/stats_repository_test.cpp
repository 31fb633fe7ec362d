/*
 * Checks daily statistics from recording to totals: providers pass amounts to a StatsRepository,
 * which merges them into one JSON preference entry per scope and day, and the loaders read those
 * entries back by scope, summed by day, or over all time. A manual clock fixes the day, so keys
 * and expected values can be written out literally. The repository tests share one preferences
 * object, seeding or inspecting raw entries beside the repository's own calls. Separate tests
 * cover which keys count as day entries, how reading time is measured, and the provider built
 * without a repository.
 */
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "features/stats/application/stats_providers.h"
#include "features/stats/data/reading_stat_provider.h"
#include "features/stats/data/stats_repository.h"
#include "features/stats/data/writing_stat_provider.h"
#include "features/stats/domain/reading_session_clock.h"

#include "manual_clock.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Members initialise in declaration order, and the later ones depend on it: the temporary root
// exists before the shared preferences are fetched, and now and stats are built from the clock
// above them.
class StatsRepositoryTest : public ::testing::Test {
protected:
    test::TempDataRoot root;
    std::shared_ptr<AppPreferences> prefs = AppPreferences::shared();
    // Today is 2026-03-14 throughout, the date spelled out in the literal keys below.
    std::shared_ptr<test::ManualClock> clock =
        std::make_shared<test::ManualClock>(QDateTime(QDate(2026, 3, 14), QTime(15, 9, 26)).toMSecsSinceEpoch());
    QDateTime now = clock->nowLocal();
    std::shared_ptr<StatsRepository> stats = std::make_shared<StatsRepository>(prefs, clock);

    QString entry(const QString &key) const { return prefs->getString(key).value_or(QStringLiteral("<none>")); }
};

TEST_F(StatsRepositoryTest, RecordingsAddUpInTodaysEntryOfTheScope) {
    WritingStatProvider writing(stats);
    ReadingStatProvider reading(stats);
    // The new count comes first, the previous one second. 1450 after 1200 adds 250; the drop to
    // 1000 and the unchanged count add nothing rather than subtracting; 10 after 0 adds 10, which
    // makes the 260 expected below.
    blockingWait(writing.recordWordCount(1450, 1200, QStringLiteral("w1")));
    blockingWait(writing.recordWordCount(1000, 1450, QStringLiteral("w1")));
    blockingWait(writing.recordWordCount(1000, 1000, QStringLiteral("w1")));
    blockingWait(writing.recordChapterCreated(QStringLiteral("w1")));
    blockingWait(writing.recordWordCount(10, 0, QStringLiteral("w1")));
    // Four seconds fall under the provider's minimum and leave no trace; five are stored in full.
    blockingWait(reading.recordReadingSeconds(4, QStringLiteral("w1")));
    blockingWait(reading.recordReadingSeconds(5, QStringLiteral("w1")));
    // An empty scope writes to the key without a scope part. Two halves add up to 1.0, so
    // fractions survive the merge instead of being cut to integers.
    Json fractional = Json::object();
    fractional["reading_seconds"] = 0.5;
    blockingWait(stats->saveToday(fractional, QString()));
    blockingWait(stats->saveToday(fractional, QString()));

    EXPECT_EQ(entry(QStringLiteral("stats.w1.2026-03-14")),
              QStringLiteral(R"({"word_count":260,"chapters_created":1,"reading_seconds":5})"));
    EXPECT_EQ(entry(QStringLiteral("stats.2026-03-14")), QStringLiteral(R"({"reading_seconds":1.0})"));
    EXPECT_EQ(writing.id(), QStringLiteral("writing"));
    EXPECT_EQ(reading.id(), QStringLiteral("reading"));
}

TEST_F(StatsRepositoryTest, LoadsBySCopeByDayAndOverAllTime) {
    prefs->setValue(QStringLiteral("stats.w1.2026-03-14"), QStringLiteral(R"({"reading_seconds":30,"word_count":5})"));
    prefs->setValue(QStringLiteral("stats.w2.2026-03-14"), QStringLiteral(R"({"reading_seconds":45})"));
    prefs->setValue(QStringLiteral("stats.2026-03-14"), QStringLiteral(R"({"word_count":1})"));
    prefs->setValue(QStringLiteral("stats.w1.2026-03-13"), QStringLiteral(R"({"word_count":7})"));
    prefs->setValue(QStringLiteral("stats.w3.2026-02-01"), QStringLiteral(R"({"reading_seconds":0.6})"));
    prefs->setValue(QStringLiteral("other.2026-03-14"), QStringLiteral("not json"));

    // Days come back oldest first and end with today, so index 0 is 13 March and index 1 is 14
    // March.
    const QList<StatSnapshot> recent = blockingWait(stats->loadRecent(QStringLiteral("w1"), 2));
    ASSERT_EQ(recent.size(), 2);
    EXPECT_EQ(recent.at(0).toJson().dump(), R"({"date":"2026-03-13","values":{"word_count":7}})");
    EXPECT_EQ(recent.at(1).values["reading_seconds"], 30);

    // Aggregation takes in each scope and the unscoped entry: 30 + 45 reading seconds, and 5 + 1
    // words.
    const QList<StatSnapshot> today = blockingWait(stats->loadRecentAggregated(1));
    EXPECT_EQ(today.at(0).values["reading_seconds"], 75);
    EXPECT_EQ(today.at(0).values["word_count"], 6);

    // Only the dates of the bounds matter. The start is later in the day than the end, yet both
    // end days are included, giving 31 snapshots; index 12 is 13 March, and days without entries
    // are still present with empty values.
    const QList<StatSnapshot> month =
        blockingWait(stats->loadRangeAggregated(QDateTime(QDate(2026, 3, 1), QTime(18, 0)), QDateTime(QDate(2026, 3, 31), QTime(1, 0))));
    ASSERT_EQ(month.size(), 31);
    EXPECT_EQ(month.at(12).values["word_count"], 7);
    EXPECT_TRUE(month.at(30).values.empty());
    EXPECT_TRUE(blockingWait(stats->loadRangeAggregated(now, now.addDays(-1))).isEmpty());

    ReadingStatProvider reading(stats);
    // 30 + 45 + 0.6 is 75.6, returned as 76: the fraction is summed first and not truncated.
    EXPECT_EQ(blockingWait(reading.loadTotalSeconds()), 76);
}

// Scopes the preferences file has to escape come back whole from a store reopened over the
// file, and their entries add up with the plain ones.
TEST_F(StatsRepositoryTest, ScopesTheFileEscapesAreFoundAgainAfterAReopen) {
    const QString file = root.path() + QStringLiteral("/escaped.ini");
    const QStringList scopes = {QStringLiteral("w1"), QString::fromUtf8("雪夜"), QStringLiteral("a/b"), QStringLiteral("50%"),
                                QStringLiteral("c\\d"), QString::fromUtf8("é-x_y~z")};
    QStringList keys;
    {
        // The writer is synced and destroyed before the file is opened again, so what is found
        // afterwards comes from the file and not from the writer's memory.
        FileAppPreferences writer(file);
        for (qsizetype i = 0; i < scopes.size(); ++i) {
            keys << QStringLiteral("stats.") + scopes.at(i) + QStringLiteral(".2026-03-14");
            // Each scope gets its own power of two, so a lost or doubled entry changes the sum in
            // a recognisable way; six scopes give 1 + 2 + 4 + 8 + 16 + 32 = 63.
            writer.setValue(keys.last(), QStringLiteral(R"({"word_count":%1})").arg(1 << i));
        }
        writer.sync();
    }
    const auto reopened = std::make_shared<FileAppPreferences>(file);
    QStringList found = reopened->keys();
    // Both lists are sorted because the order of keys() is not part of what is checked.
    found.sort();
    keys.sort();
    EXPECT_EQ(found, keys);
    const QList<StatSnapshot> today = blockingWait(StatsRepository(reopened, clock).loadRecentAggregated(1));
    EXPECT_EQ(today.at(0).values["word_count"], 63);
}

TEST_F(StatsRepositoryTest, ADamagedEntryReadsAsNothingIsLoggedAndTodaysStartsAfresh) {
    const QString key = QStringLiteral("stats.w1.2026-03-14");
    const QString yesterday = QStringLiteral("stats.w1.2026-03-13");
    // The second scope stays readable, so its values must come through unchanged beside the
    // damaged entries.
    prefs->setValue(QStringLiteral("stats.w2.2026-03-14"), QStringLiteral(R"({"word_count":3,"reading_seconds":30})"));
    prefs->setValue(QStringLiteral("stats.w2.2026-03-13"), QStringLiteral(R"({"reading_seconds":45})"));
    // Not day entries: never read, never logged.
    prefs->setValue(QStringLiteral("stats.migrated.v1"), QStringLiteral("done, nothing to move"));
    prefs->setValue(QStringLiteral("stats..2026-03-14"), QStringLiteral("{broken"));
    prefs->setValue(QStringLiteral("stats.w1.2026-3-14"), QStringLiteral("{broken"));
    ReadingStatProvider reading(stats);
    // Four kinds of damage: broken syntax, valid JSON that is not an object, an object whose value
    // is a string instead of a number, and 600 nested open brackets.
    for (const QString &text : {QStringLiteral("{broken"), QStringLiteral("[1]"), QStringLiteral(R"({"word_count":"5"})"),
                                QString(600, QLatin1Char('['))}) {
        SCOPED_TRACE(text.left(20).toStdString());
        // Written anew on each pass, because the saveToday at the end of the previous one replaced
        // today's damaged text.
        prefs->setValue(key, text);
        prefs->setValue(yesterday, text);
        test::ConsoleCapture console;
        const QList<StatSnapshot> today = blockingWait(stats->loadRecentAggregated(1));
        EXPECT_EQ(today.at(0).values.dump(), R"({"word_count":3,"reading_seconds":30})");
        // One line, for today only: a one-day load doesn't touch yesterday's entry, damaged though
        // it is.
        EXPECT_EQ(console.lines(), QStringList{QStringLiteral("[stats] unreadable entry stats.w1.2026-03-14")});
        const QList<StatSnapshot> days =
            blockingWait(stats->loadRangeAggregated(now.addDays(-1), now));
        EXPECT_EQ(days.at(0).values.dump(), R"({"reading_seconds":45})");
        EXPECT_EQ(days.at(1).values.dump(), R"({"word_count":3,"reading_seconds":30})");
        EXPECT_TRUE(blockingWait(stats->loadRecent(QStringLiteral("w1"), 1)).at(0).values.empty());
        // 30 + 45 from w2; the damaged w1 entries add nothing and don't make the total fail.
        EXPECT_EQ(blockingWait(reading.loadTotalSeconds()), 75);

        // Today's damaged entry gives way to the new recording; yesterday's is left as it was.
        Json values = Json::object();
        values["word_count"] = 1;
        blockingWait(stats->saveToday(values, QStringLiteral("w1")));
        EXPECT_EQ(entry(key), QStringLiteral(R"({"word_count":1})"));
        EXPECT_EQ(entry(yesterday), text);
        EXPECT_EQ(console.lines().filter(QStringLiteral("stats.migrated")), QStringList{});
    }
    // Text of nothing but spaces also loads as a day without values.
    prefs->setValue(key, QStringLiteral("  "));
    EXPECT_TRUE(blockingWait(stats->loadRecent(QStringLiteral("w1"), 1)).at(0).values.empty());
}

TEST(StatsDayKeyTest, OnlyDayEntriesAreDayKeys) {
    // A day key needs the stats prefix, a dot, and a zero-padded date in ASCII digits at the very
    // end. The scope may be absent or contain dots itself, but can't be empty between two dots.
    const struct {
        const char *key;
        bool day;
    } cases[] = {
        {"stats.2026-03-14", true},          {"stats.w1.2026-03-14", true},  {"stats.a.b.2026-03-14", true},
        {"stats.migrated.v1", false},        {"stats..2026-03-14", false},   {"stats.w12026-03-14", false},
        {"stats.w1.2026-3-14", false},       {"stats.w1.2026-03-1x", false}, {"other.2026-03-14", false},
        {"stats.w1.2026-03-14.bak", false},  {"stats.w1.٢٠٢٦-03-14", false},
    };
    for (const auto &c : cases) EXPECT_EQ(StatsRepository::isDayKey(QString::fromUtf8(c.key)), c.day) << c.key;
}

TEST(ReadingSessionClockTest, ElapsedTimeAccumulatesUntilFiveSeconds) {
    const auto time = std::make_shared<test::ManualClock>(QDateTime(QDate(2026, 1, 1), QTime(12, 0)).toMSecsSinceEpoch());
    ReadingSessionClock clock(time);
    // Three seconds are below the threshold, so nothing is returned and the time stays pending.
    // With the next 4900 ms it makes 7900 ms, consumed as 7 whole seconds, after which the mark
    // stands at the current time.
    time->advance(3000);
    EXPECT_FALSE(clock.consumeElapsedSeconds().has_value());
    time->advance(4900);
    EXPECT_EQ(clock.consumeElapsedSeconds(), 7);
    EXPECT_EQ(clock.lastMark(), time->nowLocal());
    time->advance(4000);
    EXPECT_FALSE(clock.consumeElapsedSeconds().has_value());
}

TEST(ReadingSessionClockTest, ChangingTheWallClockNeitherStallsNorCreditsTime) {
    const auto time = std::make_shared<test::ManualClock>(QDateTime(QDate(2026, 1, 1), QTime(12, 0)).toMSecsSinceEpoch());
    ReadingSessionClock clock(time);
    // Elapsed time is 2 + 4 = 6 seconds even though the wall clock went back an hour in between;
    // the mark, in contrast, follows the shifted wall time.
    time->advance(2000);
    time->shiftWallClock(-3'600'000);
    time->advance(4000);
    EXPECT_EQ(clock.consumeElapsedSeconds(), 6);
    EXPECT_EQ(clock.lastMark(), time->nowLocal());
    // The three-hour jump forward isn't credited: only 3 seconds have passed, and 2 more are
    // needed to reach 5.
    time->advance(3000);
    time->shiftWallClock(3 * 3'600'000);
    EXPECT_FALSE(clock.consumeElapsedSeconds().has_value());
    time->advance(2000);
    EXPECT_EQ(clock.consumeElapsedSeconds(), 5);
}

TEST(StatsProvidersTest, TheReadingProviderFallsBackToANewStore) {
    test::TempDataRoot root;
    const auto reading = readingStatProvider(nullptr);
    blockingWait(reading->recordReadingSeconds(9, QStringLiteral("w")));
    EXPECT_EQ(blockingWait(reading->loadTotalSeconds()), 9);
    // A provider created separately reads the same 9 seconds, so the fallback stores share their
    // data.
    EXPECT_EQ(blockingWait(readingStatProvider()->loadTotalSeconds()), 9);
}

} // namespace

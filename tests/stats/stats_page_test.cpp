/*
 * Drives the real statistics page from store and server to screen and checks what its widgets then
 * show. The fixture registers a preferences store, a settings database, a check-in client aimed at
 * a fake HTTP server, a session and a manual clock; open() then builds a router and window from
 * that registry. Tests therefore put entries, sign in or swap services before open(), and
 * afterwards press buttons or keys and wait for the page's state to change. The canned server
 * answers are fixture members, so a test alters them between requests. Two groups without the
 * fixture check the heatmap's layout and the trend chart's axis on bare widgets.
 */
#include "app/app_background.h"
#include "app/app_theme_presets.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_route_page.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"
#include "app/theme_service.h"
#include "data/database/app_database.h"
#include "data/database/app_schema_migrator.h"
#include "features/library/presentation/library_home_stats_section.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/settings/data/database_app_settings_repository.h"
#include "features/stats/application/checkin_streak_cache.h"
#include "features/stats/data/stats_repository.h"
#include "features/stats/presentation/stats_heatmap.h"
#include "features/stats/presentation/stats_page.h"
#include "features/stats/presentation/stats_trend_chart.h"
#include "features/stats/stats_app_module.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/user/data/user_checkin_repository.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/app_exception.h"
#include "shared/presentation/shared_person_cards.h"
#include "shared/presentation/shared_rounded_box.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include "accessible_controls.h"
#include "breakable_preferences.h"
#include "fake_back_end.h"
#include "token_session.h"

#include "features/library/presentation/library_home_stats_section.h"
#include "shared/presentation/shared_person_cards.h"
#include "manual_clock.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace inkvale;
using Reply = test::FakeBackEnd::Reply;

namespace {

using test::BreakablePreferences;

// Builds the body of a check-in status answer. The reward and the detail are independent: reward
// is what today brought, while totalReward is computed here, so status(true, false, 3, -5, 1, 2)
// carries a reward of -5 beside a total of 3.
Json status(bool checkedIn, bool canClaim, int streak, int reward, int base, int streakReward,
            std::optional<std::string> last = std::nullopt) {
    Json body = {{"checkedIn", checkedIn}, {"canClaim", canClaim}, {"streakDays", streak}, {"reward", reward},
                 {"rewardDetail", {{"baseReward", base}, {"streakReward", streakReward}, {"totalReward", base + streakReward}}}};
    // Without a time the key is left out altogether rather than sent as null; the table of
    // check-in cases relies on this when it expects no last check-in line.
    if (last) body["lastCheckinAt"] = *last;
    return body;
}

// The statistics route in a real router, over the preferences INI file and a settings database
// in a temporary folder and the check-in endpoints of the fake back end, on a manual clock in
// the middle of March 2026.
class StatsPageTest : public ::testing::Test {
protected:
    // The order matters: the database must be open before the settings are loaded from it, and
    // every service must be registered before open() builds the module's routes from the registry.
    void SetUp() override {
        AppPreferences::setShared(preferences);
        database = std::make_shared<AppDatabase>(
            std::make_unique<DatabaseWorker>(root.file(QStringLiteral("app_loom.sqlite")), &AppSchemaMigrator::ensureSchema));
        blockingWait(database->ensureOpen());
        settingsRepository = std::make_shared<DatabaseAppSettingsRepository>(database);
        // The notifier gets both the loaded values and the repository, so that a setting changed
        // on the page, such as the dismissed notice, can reach the database.
        settings->seed(settingsRepository, blockingWait(settingsRepository->load()));
        UserBackendAddresses addresses;
        // Both addresses lead to the fake server. The port is known only at run time, so it is
        // taken from the running fake.
        addresses.apiBaseUrl = backEnd.baseUrl();
        addresses.devApiBaseUrl = backEnd.baseUrl();
        auto config = std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, addresses, QLocale(QLocale::English));
        // A test that needs other client options registers its own repository over this one before
        // it calls open().
        registry->registerSingleton<CheckinRepository>(std::make_shared<InkvaleCheckinRepository>(config));
        // Registered under the controller interface, while the fixture keeps the concrete session
        // so that tests can sign in and out through it.
        registry->registerSingleton<UserSessionController>(session);
        registry->registerSingleton<AppSettingsNotifier>(settings);
        registry->registerSingleton<AppClock>(clock);
        // The handler reads statusAnswer through the fixture when it runs, so assigning the member
        // is enough to change later answers; it need not be installed again.
        backEnd.handle(QStringLiteral("GET"), QStringLiteral("/checkin/status"), [this](test::FakeRequest &) {
            return Reply::json(200, statusAnswer);
        });
        backEnd.handle(QStringLiteral("POST"), QStringLiteral("/checkin/claim"), [this](test::FakeRequest &) { return claimAnswer; });
    }
    void TearDown() override {
        // The window was built around the router's view, so it goes first. The events are then run
        // while the fixture's other members still exist, because anything posted during the
        // teardown may refer to them.
        host.reset();
        router.reset();
        QCoreApplication::processEvents();
    }

    // Opens a fresh window at the location and returns its statistics page once the first load has
    // ended, whether well or badly. Each call destroys the previous window, so page and widget
    // pointers from an earlier call must not be used again. Other locations return null.
    StatsPage *open(const QString &location = QStringLiteral("/stats")) {
        host.reset();
        router.reset();
        AppRouterConfig config;
        config.initialLocation = location;
        for (const AppRouteSpec &route : StatsAppModule().buildRoutes(*registry)) config.rootRoutes << route.toRouterRoute(registry, false);
        for (const auto &[name, path] : {std::pair{"user-login", "/login"}, std::pair{"library-mine", "/mine"}}) {
            config.rootRoutes << AppRouterRoute{QLatin1String(name), QLatin1String(path), false,
                                                [](QWidget *, const AppRouterState &state) {
                                                    return new AppRoutePage(state, new QLabel(state.uri));
                                                }};
        }
        // The services have to be in the configuration before the next line, which moves it into
        // the router.
        config.services = registry;
        router = std::make_unique<AppRouter>(std::move(config));
        host = std::make_unique<AppRootBackground>(router->view());
        host->resize(900, 1600);
        host->show();
        // A location elsewhere has no statistics page to wait for. A caller that pushes /stats
        // afterwards has to wait for it itself.
        if (!location.startsWith(QStringLiteral("/stats"))) return nullptr;
        // An EXPECT rather than an ASSERT, because the fatal form returns without a value and
        // cannot be used in a function that returns a pointer. Accepting a failed load as an end
        // lets the tests with a broken store use open() as well.
        EXPECT_TRUE(test::waitUntil([&] { return page() && (page()->hasLoaded() || page()->loadFailed()); }));
        settle();
        return page();
    }
    // Looked up anew on each call, so it follows the current window and gives null when there is
    // none.
    StatsPage *page() const { return host ? host->findChild<StatsPage *>() : nullptr; }
    // Lets pending answers and deferred deletions run.
    static void settle() {
        // Handling one event can post another, so several passes are made; the fixed number keeps
        // the loop finite. What needs an answer from the server or a worker is waited for with
        // waitUntil instead.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // Finds the first widget of that type and name that is not hidden within the page. A hidden
    // widget counts as absent, so a null result covers both "not built" and "built but hidden".
    // The page must be open, since page() is dereferenced.
    template <typename T = QWidget> T *find(const QString &name) const {
        for (T *widget : page()->findChildren<T *>(name)) {
            if (widget->isVisibleTo(page())) return widget;
        }
        return nullptr;
    }
    // Reads the card whether it is visible or not. The marker returned for a missing card matches
    // no expected value and makes the failure message readable, where a null pointer would end the
    // run.
    QString cardValue(const char *key) const {
        auto *card = page()->findChild<SharedMetricCard *>(QLatin1String(key));
        return card ? card->valueText()->text() : QStringLiteral("<none>");
    }
    // Some texts are plain labels and others the shared text widget, which a lookup by QLabel
    // would not find, so both types are tried under the same name.
    QString text(const char *name) const {
        if (auto *label = find<QLabel>(QLatin1String(name))) return label->text();
        if (auto *shared = find<SharedText>(QLatin1String(name))) return shared->text();
        return QStringLiteral("<none>");
    }
    // Searches the whole window and not just the page, so a message is also found after the
    // statistics page has been left.
    QStringList snacks() const {
        QStringList texts;
        for (QLabel *label : host->findChildren<QLabel *>(QStringLiteral("appSnackBar"))) texts << label->text();
        return texts;
    }
    // Keys have the form stats.<work>.<ISO date> for one work, or stats.<ISO date> without a work;
    // the value is a JSON object with word_count and reading_seconds.
    void putEntry(const QString &key, const QString &value) { preferences->setValue(key, value); }
    // Counts from the start of the test. Tests that send several requests compare with a count
    // taken just before the step.
    qsizetype statusRequests() const { return backEnd.requests(QStringLiteral("GET"), QStringLiteral("/checkin/status")).size(); }
    qsizetype claimRequests() const { return backEnd.requests(QStringLiteral("POST"), QStringLiteral("/checkin/claim")).size(); }
    void click(const char *name) {
        auto *button = find<QAbstractButton>(QLatin1String(name));
        // The fatal check leaves only this helper. The calling test goes on, so the checks after a
        // missing button can fail too.
        ASSERT_TRUE(button) << name;
        // Qt ignores click() on a disabled button, so a test that presses one sees nothing happen,
        // as a user would.
        button->click();
    }

    // Members are built in this order and destroyed in reverse. The locale is therefore set before
    // the services are made, and the temporary folder exists before the files placed in it and
    // outlives them.
    const test::LocaleScope english{QStringLiteral("en")};
    test::TempDataRoot root;
    std::shared_ptr<BreakablePreferences> preferences =
        std::make_shared<BreakablePreferences>(root.file(QStringLiteral("preferences.ini")));
    // 15:00 local time on 14 March 2026. March has 31 days and February 28, so the length of a
    // chart's list shows which of the two months is loaded.
    std::shared_ptr<test::ManualClock> clock =
        std::make_shared<test::ManualClock>(QDateTime(QDate(2026, 3, 14), QTime(15, 0)).toMSecsSinceEpoch());
    test::FakeBackEnd backEnd;
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<DatabaseAppSettingsRepository> settingsRepository;
    std::shared_ptr<AppSettingsNotifier> settings = std::make_shared<AppSettingsNotifier>();
    std::shared_ptr<AppServiceRegistry> registry = std::make_shared<AppServiceRegistry>();
    std::shared_ptr<test::TokenSession> session = std::make_shared<test::TokenSession>();
    // The usual starting point: not yet checked in, claimable, a streak of 2 days, and 1 base
    // credit plus 2 for the streak.
    Json statusAnswer = status(false, true, 2, 0, 1, 2);
    Reply claimAnswer = Reply::json(200, {{"ok", true}, {"reward", {{"baseReward", 1}, {"streakReward", 2}, {"totalReward", 3}}},
                                          {"balanceAfter", 123}});
    // The window is declared after the router and so would also be destroyed before it, the order
    // that TearDown follows explicitly.
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<AppRootBackground> host;
};

TEST_F(StatsPageTest, AFirstStartShowsZerosAnEmptyMonthAndChartsToppedAtTen) {
    StatsPage *stats = open();
    ASSERT_TRUE(stats->hasLoaded());
    EXPECT_EQ(cardValue("stats-reading-metric-card"), QStringLiteral("0 min"));
    EXPECT_EQ(cardValue("stats-writing-metric-card"), QStringLiteral("0 words"));
    EXPECT_EQ(cardValue("stats-streak-metric-card"), QStringLiteral("0 days"));
    auto *card = stats->findChild<SharedMetricCard *>(QStringLiteral("stats-streak-metric-card"));
    EXPECT_EQ(card->accessibleName(), QStringLiteral("Check-in streak: 0 days"));
    // The card only displays a value, so it is not a stop for the Tab key; its accessible name
    // carries both title and value.
    EXPECT_FALSE(card->focusPolicy() & Qt::TabFocus);

    StatsHeatmap *heatmap = stats->heatmap();
    EXPECT_EQ(heatmap->month(), QDate(2026, 3, 1));
    // 1 March 2026 is a Sunday. With weeks that start on Monday, six cells stay empty before it.
    EXPECT_EQ(heatmap->leadingEmptyCells(), 6);
    EXPECT_EQ(heatmap->dayCount(), 31);
    for (int day = 1; day <= 31; ++day) EXPECT_EQ(heatmap->cellColour(day), heatmap->cellColour(1)) << day;
    EXPECT_EQ(StatsHeatmap::colourStep(heatmap->minutesOn(14)), 0);
    for (StatsTrendChart *chart : {stats->writingChart(), stats->readingChart()}) {
        // A month without entries still gives one value for each of its 31 days. The axis ends at
        // 10 even though the largest value is 0, so there is a scale to draw against.
        EXPECT_EQ(chart->values(), QList<double>(31, 0.0));
        EXPECT_EQ(chart->scale().top, 10);
    }
    EXPECT_EQ(stats->writingChart()->leftLabels(), (QStringList{"0", "10"}));
    EXPECT_EQ(stats->readingChart()->leftLabels(), (QStringList{"0m", "10m"}));

    // Signed out: what a check-in is worth, and no request.
    EXPECT_EQ(text("stats-checkin-base-reward"), QStringLiteral("+1 credit for each daily check-in"));
    EXPECT_TRUE(find(QStringLiteral("stats-checkin-sign-in")));
    EXPECT_EQ(statusRequests(), 0);
    // Sections in order.
    QStringList order;
    for (const char *name : {"stats-overview-notice", "stats-dashboard", "stats-checkin-section", "stats-heatmap-section",
                             "stats-writing-section", "stats-reading-section"}) {
        QWidget *section = find(QLatin1String(name));
        ASSERT_TRUE(section) << name;
        // The sections may sit in different parents, so each position is mapped to the page before
        // they are compared. The numbers are kept as text only to fit the string list and are
        // turned back for the comparison.
        order << QString::number(section->mapTo(stats, QPoint()).y());
    }
    for (int i = 1; i < order.size(); ++i) EXPECT_LT(order.at(i - 1).toInt(), order.at(i).toInt());
}

// The page keeps two months: one shared by the writing and reading charts, and one for the
// calendar. The steps below move each in turn and check that the other stays where it was.
TEST_F(StatsPageTest, MonthsMoveBackAndForthTheChartsTogetherTheCalendarAlone) {
    StatsPage *stats = open();
    const auto label = [this](const char *name) { return text(name); };
    const auto nextEnabled = [this](const char *name) { return find<QToolButton>(QLatin1String(name))->isEnabled(); };
    EXPECT_EQ(label("stats-heatmap-month-label"), QStringLiteral("3/2026"));
    // The clock stands in March 2026 and the page opens on that month, so there is no later one to
    // go to.
    for (const char *next : {"stats-heatmap-month-next", "stats-writing-month-next", "stats-reading-month-next"}) {
        EXPECT_FALSE(nextEnabled(next)) << next;
    }
    // Each chart's arrows are named for their chart: six buttons, six names.
    QSet<QString> names;
    for (const char *chart : {"stats-heatmap-month", "stats-writing-month", "stats-reading-month"}) {
        for (const char *step : {"-previous", "-next"}) names << find<QToolButton>(QLatin1String(chart) + QLatin1String(step))->accessibleName();
    }
    EXPECT_EQ(names.size(), 6) << QStringList(names.begin(), names.end()).join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(find<QToolButton>(QStringLiteral("stats-heatmap-month-next"))->accessibleName().startsWith(QStringLiteral("Next month: ")));
    EXPECT_TRUE(find<QToolButton>(QStringLiteral("stats-heatmap-month-previous"))->accessibleName().startsWith(QStringLiteral("Previous month: ")));

    click("stats-writing-month-previous");
    // The click starts a load that ends later. A list of 28 values is the sign that February has
    // replaced the 31 days of March.
    ASSERT_TRUE(test::waitUntil([&] { return stats->writingChart()->values().size() == 28; }));
    settle();
    EXPECT_EQ(stats->trendMonth(), QDate(2026, 2, 1));
    EXPECT_EQ(stats->heatmapMonth(), QDate(2026, 3, 1));
    EXPECT_EQ(label("stats-reading-month-label"), QStringLiteral("2/2026"));
    EXPECT_EQ(stats->readingChart()->values().size(), 28);
    EXPECT_TRUE(nextEnabled("stats-writing-month-next"));
    EXPECT_TRUE(nextEnabled("stats-reading-month-next"));
    EXPECT_FALSE(nextEnabled("stats-heatmap-month-next"));

    // Three presses in a row without waiting between them: each must count from the month already
    // asked for, March to February to January to December, and the last one must be what remains
    // on screen.
    click("stats-heatmap-month-previous");
    click("stats-heatmap-month-previous");
    click("stats-heatmap-month-previous");
    ASSERT_TRUE(test::waitUntil([&] { return stats->heatmap()->month() == QDate(2025, 12, 1); }));
    settle();
    EXPECT_EQ(label("stats-heatmap-month-label"), QStringLiteral("12/2025"));
    EXPECT_EQ(stats->trendMonth(), QDate(2026, 2, 1));
    click("stats-reading-month-next");
    // The reading chart's arrow was pressed and the writing chart is watched, since both follow
    // the same month.
    ASSERT_TRUE(test::waitUntil([&] { return stats->writingChart()->values().size() == 31; }));
    EXPECT_EQ(stats->trendMonth(), QDate(2026, 3, 1));
    // A past month may move on, even across a year; the current month and any later one may not.
    EXPECT_TRUE(stats->canMoveToNextMonth(QDate(2025, 12, 1)));
    EXPECT_FALSE(stats->canMoveToNextMonth(QDate(2026, 3, 1)));
    EXPECT_FALSE(stats->canMoveToNextMonth(QDate(2027, 1, 1)));
}

// The steps change at 15, 30 and 60 minutes, and they are chosen from the exact time while the
// tooltip rounds. 894 seconds are 14.9 minutes: the tooltip says 15, yet the colour is still step
// 1, and only 900 seconds reach step 2.
TEST_F(StatsPageTest, DaysOfReadingStepThroughFiveColours) {
    const struct {
        int day;
        int seconds;
        int step;
        const char *tooltip;
    } cases[] = {
        {1, 0, 0, "2026-03-01: 0 min read"},     {2, 894, 1, "2026-03-02: 15 min read"},  {3, 900, 2, "2026-03-03: 15 min read"},
        {4, 1794, 2, "2026-03-04: 30 min read"}, {5, 1800, 3, "2026-03-05: 30 min read"}, {6, 3594, 3, "2026-03-06: 60 min read"},
        {7, 3600, 4, "2026-03-07: 60 min read"},
    };
    for (const auto &c : cases) {
        // Half of the day's reading under two works: the calendar shows their sum.
        putEntry(QStringLiteral("stats.w1.2026-03-0%1").arg(c.day), QStringLiteral("{\"reading_seconds\":%1}").arg(c.seconds / 2.0));
        // Each second count is even, so the halves are whole numbers: 894 becomes 447 under each
        // work.
        putEntry(QStringLiteral("stats.w2.2026-03-0%1").arg(c.day), QStringLiteral("{\"reading_seconds\":%1}").arg(c.seconds / 2.0));
    }
    StatsPage *stats = open();
    StatsHeatmap *heatmap = stats->heatmap();
    const SharedSchemeColors colors = SharedSchemeColors::of(heatmap);
    QSet<QRgb> colours;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.day);
        EXPECT_EQ(StatsHeatmap::colourStep(heatmap->minutesOn(c.day)), c.step);
        EXPECT_EQ(heatmap->toolTipFor(c.day), QLatin1String(c.tooltip));
        // The strongest fill needs the text colour made for the primary colour; the lighter steps
        // keep the ordinary one.
        EXPECT_EQ(heatmap->dayNumberColour(c.day), c.step == 4 ? colors.onPrimary : colors.onSurface);
        colours << heatmap->cellColour(c.day).rgba();
    }
    // Seven days but five colours: days 3 and 4 share step 2, and days 5 and 6 share step 3.
    EXPECT_EQ(colours.size(), 5);
    // The cells are painted: the hour-long day differs from the empty one on screen.
    const QImage shot = heatmap->grab().toImage();
    // Picks a pixel an eighth of the width in from the left edge at half height, away from the
    // middle of the cell, so that the fill is sampled and not a digit drawn there.
    const auto inside = [heatmap](int day) {
        const QRect cell = heatmap->cellRect(day);
        return QPoint(cell.left() + cell.width() / 8, cell.center().y());
    };
    // With more than 16 pixels of width the sampled point lies at least 2 pixels inside the edge.
    ASSERT_GT(heatmap->cellRect(1).width(), 16);
    EXPECT_NE(shot.pixelColor(inside(7)), shot.pixelColor(inside(1)));
    EXPECT_EQ(shot.pixelColor(inside(1)), heatmap->cellColour(1));
    // The reading chart shows the same days in minutes.
    EXPECT_DOUBLE_EQ(stats->readingChart()->values().at(6), 60);
}

TEST(StatsHeatmapTest, EmptyCellsLeadUpToTheFirstWeekdayFromMonday) {
    // The months begin on a Monday, two Sundays and a Thursday, which gives 0, 6, 6 and 3 empty
    // cells. The lengths include a plain February and a leap one.
    const struct {
        QDate month;
        int leading;
        int days;
    } cases[] = {{QDate(2024, 1, 1), 0, 31}, {QDate(2023, 10, 1), 6, 31}, {QDate(2026, 2, 1), 6, 28}, {QDate(2024, 2, 1), 3, 29}};
    StatsHeatmap heatmap;
    // Seven cells of 40 pixels and the six gaps between them fill the width exactly, so the
    // expected positions below are whole numbers without rounding.
    heatmap.resize(7 * 40 + 6 * StatsHeatmap::gap, 400);
    for (const auto &c : cases) {
        // The empty second argument leaves the month without readings; only the layout is under
        // test here.
        heatmap.setMonth(c.month, {});
        EXPECT_EQ(heatmap.leadingEmptyCells(), c.leading) << c.month.toString().toStdString();
        EXPECT_EQ(heatmap.dayCount(), c.days);
        EXPECT_EQ(heatmap.cellRect(1).left(), c.leading * (40 + StatsHeatmap::gap));
        // The last day sits in the last row: no trailing cells are laid out.
        const int rows = (c.leading + c.days + 6) / 7;
        // The rows are the cells rounded up to whole weeks: October 2023 needs (6 + 31 + 6) / 7 =
        // 6, February 2026 needs (6 + 28 + 6) / 7 = 5. QRect::bottom() is the last row of pixels
        // inside the rectangle, hence the 1 added before comparing with a height.
        EXPECT_EQ(heatmap.cellRect(c.days).bottom() + 1, heatmap.heightForWidth(heatmap.width())) << rows;
    }
}

// The axis ends a fifth above the largest value, or at 10 when there is none. Labels stand at the
// multiples of the grid step that fit below or at that end, with fractions cut off: for 100 the
// end is 120, the step 33.3, and the labels are 0, 33, 66 and 100, as 133 would lie beyond.
TEST(StatsTrendChartTest, TheAxisScalesToTheLargestValue) {
    const auto days = [](int count, double largest) {
        QList<StatSnapshot> snapshots;
        for (int i = 0; i < count; ++i) {
            StatSnapshot snapshot;
            snapshot.date = QDateTime(QDate(2026, 1, 1).addDays(i), QTime(0, 0));
            // Only the middle day carries a value. The other days lack the key, so the scale also
            // has to cope with days that hold nothing.
            if (i == count / 2) snapshot.values["word_count"] = largest;
            snapshots << snapshot;
        }
        return snapshots;
    };
    const struct {
        double largest;
        double top;
        double step;
        QStringList labels;
    } cases[] = {
        {0, 10, 10, {"0", "10"}},
        {9, 10.8, 5, {"0", "5", "10"}},
        {100, 120, 100.0 / 3, {"0", "33", "66", "100"}},
        {9000, 10800, 2000, {"0", "2000", "4000", "6000", "8000", "10000"}},
        {1e9, 1.2e9, 1.5e8,
         {"0", "150000000", "300000000", "450000000", "600000000", "750000000", "900000000", "1050000000", "1200000000"}},
    };
    StatsTrendChart chart(QStringLiteral("word_count"));
    chart.resize(600, 220);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.largest);
        chart.setSnapshots(days(31, c.largest));
        EXPECT_DOUBLE_EQ(chart.scale().largest, c.largest);
        EXPECT_DOUBLE_EQ(chart.scale().top, c.top);
        // The step is compared as a number because the labels cannot show it exactly: 100 / 3
        // appears there as 33.
        EXPECT_DOUBLE_EQ(chart.scale().gridStep, c.step);
        EXPECT_EQ(chart.leftLabels(), c.labels);
    }
    // The chart returns pairs of a zero-based position and its text; this keeps the positions so
    // that the spacing can be compared on its own.
    const auto indices = [&chart] {
        QList<int> found;
        for (const auto &[index, label] : chart.bottomLabels()) found << index;
        return found;
    };
    // The spacing of the day labels depends on the length: up to 16 days every second day is
    // named, and from 17 on every fourth. The texts are day numbers, so position 2, the second
    // label, reads 3.
    chart.setSnapshots(days(16, 1));
    EXPECT_EQ(indices(), (QList<int>{0, 2, 4, 6, 8, 10, 12, 14}));
    EXPECT_EQ(chart.bottomLabels().at(1).second, QStringLiteral("3"));
    chart.setSnapshots(days(17, 1));
    EXPECT_EQ(indices(), (QList<int>{0, 4, 8, 12, 16}));
    chart.setSnapshots(days(31, 1));
    EXPECT_EQ(indices(), (QList<int>{0, 4, 8, 12, 16, 20, 24, 28}));
    // New snapshots start an animation, while the values and labels checked above are already the
    // final ones.
    EXPECT_TRUE(chart.isAnimating());

    // The conversion is applied before the axis is scaled: 1200 seconds become 20 minutes, and the
    // step of 6.67 minutes gives the labels 6m, 13m and 20m.
    StatsTrendChart reading(QStringLiteral("reading_seconds"), [](double seconds) { return seconds / 60; });
    StatSnapshot day;
    day.date = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
    day.values["reading_seconds"] = 1200;
    // The second day is an empty object and must count as 0, not shorten the list.
    reading.setSnapshots({day, StatSnapshot{day.date.addDays(1), Json::object()}});
    EXPECT_EQ(reading.values(), (QList<double>{20, 0}));
    EXPECT_EQ(reading.leftLabels(), (QStringList{"0m", "6m", "13m", "20m"}));
}

TEST_F(StatsPageTest, TodaysWordsAreWrittenCompactlyInEitherLanguage) {
    const QString today = QStringLiteral("2026-03-14");
    // Today's total adds the entry of a work and the one without a work: 12000 + 345 = 12345,
    // shown as 12.3k. The 89 seconds are 1.48 minutes and show as 1.
    putEntry(QStringLiteral("stats.w1.") + today, QStringLiteral("{\"word_count\":12000,\"reading_seconds\":89}"));
    putEntry(QStringLiteral("stats.") + today, QStringLiteral("{\"word_count\":345}"));
    // This key shares the stats prefix but is not a day, and its text is not JSON. It must add
    // nothing to the totals.
    putEntry(QStringLiteral("stats.migrated.v1"), QStringLiteral("done, nothing to move"));
    open();
    EXPECT_EQ(cardValue("stats-writing-metric-card"), QStringLiteral("12.3k words"));
    EXPECT_EQ(cardValue("stats-reading-metric-card"), QStringLiteral("1 min"));
    {
        // The page is opened again under the new locale so that its texts are built in that
        // language. Chinese counts in ten thousands, so the same 12345 words become 1.2 of that
        // unit.
        const test::LocaleScope chinese(QStringLiteral("zh"));
        open();
        EXPECT_EQ(cardValue("stats-writing-metric-card"), appText(QStringLiteral("statsWordCountValue"), {{"count", "1.2万"}}));
    }
}

TEST_F(StatsPageTest, TheNoticeStaysDismissedOnLaterOpenings) {
    StatsPage *stats = open();
    ASSERT_TRUE(find(QStringLiteral("stats-overview-notice")));
    // An informative note, in no theme in the strong tones of that theme's errors.
    for (const AppThemePreset &preset : AppThemePresets::all()) {
        AppAppearanceState look = AppAppearanceState::defaults();
        look.presetId = preset.id;
        // The theme is applied while the page is open, so each round also shows that the notice
        // takes its new fill without being rebuilt by the test.
        ThemeService::instance()->apply(look);
        const QColor fill = find<SharedRoundedBox>(QStringLiteral("stats-overview-notice"))->fill().toHsl();
        const QColor error = ThemeService::instance()->theme().scheme.error.toHsl();
        // Hue is an angle, so the shorter way round counts: 350 and 10 are 340 apart one way but
        // only 20 the other. A fill is taken as error-like only when it is both strongly saturated
        // and less than 30 degrees from the error colour.
        const int hueApart = std::abs(fill.hslHue() - error.hslHue()) % 360;
        const bool errorLike = fill.hslSaturationF() > 0.6 && std::min(hueApart, 360 - hueApart) < 30;
        EXPECT_FALSE(errorLike) << preset.id.toStdString() << " " << fill.name().toStdString();
    }
    // The theme service is shared by the whole process, so the defaults are put back before going
    // on.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
    EXPECT_EQ(find<QToolButton>(QStringLiteral("stats-overview-notice-close"))->accessibleName(), QStringLiteral("Dismiss"));
    click("stats-overview-notice-close");
    EXPECT_FALSE(find(QStringLiteral("stats-overview-notice")));
    // The notice disappears at once but the setting is written in the background. Reading the
    // repository until the change shows up makes sure the later steps start from the stored value.
    ASSERT_TRUE(test::waitUntil([&] { return !blockingWait(settingsRepository->load()).showStatsOverviewCard; }));
    stats->setFocus();
    // F5 reloads the page. A refresh must not bring the notice back.
    QTest::keyClick(stats, Qt::Key_F5);
    settle();
    EXPECT_FALSE(find(QStringLiteral("stats-overview-notice")));
    // A later run reads the setting back from its store.
    settings->seed(std::make_shared<DatabaseAppSettingsRepository>(database), blockingWait(settingsRepository->load()));
    open();
    // The dashboard is checked first, so that the missing notice cannot be explained by a page
    // that did not load.
    EXPECT_TRUE(find(QStringLiteral("stats-dashboard")));
    EXPECT_FALSE(find(QStringLiteral("stats-overview-notice")));
}

TEST_F(StatsPageTest, AFailingStoreShowsTheErrorViewUntilARetrySucceeds) {
    // Set before open() so that the very first load meets the failure.
    preferences->broken = true;
    StatsPage *stats = open();
    EXPECT_TRUE(stats->loadFailed());
    EXPECT_EQ(text("stats-error-text"), QStringLiteral("Couldn't load statistics"));
    EXPECT_FALSE(find(QStringLiteral("stats-content")));
    preferences->broken = false;
    putEntry(QStringLiteral("stats.w1.2026-03-14"), QStringLiteral("{\"word_count\":40}"));
    click("stats-retry");
    // Both flags are needed: the error must be gone and a load must have finished, otherwise the
    // card could be read while the retry is still running.
    ASSERT_TRUE(test::waitUntil([&] { return !stats->loadFailed() && stats->hasLoaded(); }));
    settle();
    EXPECT_EQ(cardValue("stats-writing-metric-card"), QStringLiteral("40 words"));
    // A later failure keeps nothing stale on screen.
    preferences->broken = true;
    QTest::keyClick(stats, Qt::Key_F5);
    ASSERT_TRUE(test::waitUntil([&] { return stats->loadFailed(); }));
    // The figures loaded a moment ago must give way to the error, or old numbers would pass for
    // current ones.
    EXPECT_FALSE(find(QStringLiteral("stats-content")));
}

TEST_F(StatsPageTest, ADamagedDayShowsAsNoReadingAndTheRestAsStored) {
    // The text breaks off after the comma, so it does not parse as JSON. The loss is limited to
    // this day: 10 March counts as 0 while its neighbours keep their values.
    putEntry(QStringLiteral("stats.w1.2026-03-10"), QStringLiteral("{\"reading_seconds\":1800,"));
    putEntry(QStringLiteral("stats.w1.2026-03-11"), QStringLiteral("{\"reading_seconds\":3600,\"word_count\":50}"));
    putEntry(QStringLiteral("stats.w1.2026-03-14"), QStringLiteral("{\"word_count\":40}"));
    putEntry(QStringLiteral("stats.migrated.v1"), QStringLiteral("done, nothing to move"));
    // Capturing starts before the page opens, because the message is written during the load.
    test::ConsoleCapture console;
    StatsPage *stats = open();
    EXPECT_FALSE(stats->loadFailed());
    EXPECT_EQ(stats->heatmap()->minutesOn(10), 0);
    EXPECT_EQ(stats->heatmap()->minutesOn(11), 60);
    // Index 10 is 11 March, the day after the damaged one.
    EXPECT_EQ(stats->writingChart()->values().at(10), 50);
    EXPECT_EQ(cardValue("stats-writing-metric-card"), QStringLiteral("40 words"));
    // Exactly one line is expected, naming the damaged key. The migration marker is no JSON either
    // and must not be reported.
    EXPECT_EQ(console.lines().filter(QStringLiteral("[stats]")), QStringList{QStringLiteral("[stats] unreadable entry stats.w1.2026-03-10")});
}

// In Berlin, 29 March 2026 has 23 hours and 25 October has 25. Days stepped in blocks of 24 hours
// would go wrong in October: from midnight on the 25th the next step lands at 23:00 on the same
// day, so the 25th would appear twice and the 31st would be missing.
TEST_F(StatsPageTest, DaysAcrossADaylightSavingChangeEachShowOnce) {
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // The C library keeps the zone it read before; tzset() makes it read the variable again, so
    // the local dates built below follow Berlin.
    tzset();
    for (const QDate month : {QDate(2026, 3, 1), QDate(2026, 10, 1)}) {
        SCOPED_TRACE(month.toString().toStdString());
        // Moves the clock to noon on the 21st, before the change in both months. The target time
        // is built after the zone was set, since it is a local time.
        clock->shiftWallClock(QDateTime(month.addDays(20), QTime(12, 0)).toMSecsSinceEpoch() - clock->nowMs());
        putEntry(QStringLiteral("stats.w1.") + month.addDays(30).toString(Qt::ISODate), QStringLiteral("{\"word_count\":31}"));
        StatsPage *stats = open();
        EXPECT_EQ(stats->heatmap()->dayCount(), 31);
        const QList<double> values = stats->writingChart()->values();
        ASSERT_EQ(values.size(), 31);
        // The entry belongs to the 31st, the last day of the month. Finding it in the last of 31
        // places shows that no day was doubled or skipped on the way.
        EXPECT_EQ(values.last(), 31);
        // With 31 days every fourth is named, so the last label is at index 28, the 29th.
        EXPECT_EQ(stats->writingChart()->bottomLabels().last().second, QStringLiteral("29"));
    }
    if (zone.isEmpty()) qunsetenv("TZ"); else qputenv("TZ", zone);
    tzset();
}

// Back has two cases: with the statistics as the first page it goes to /mine, and with a page
// below it returns to that page. The second half checks the stack itself, because the location
// alone would not reveal a second /mine on top of the first.
TEST_F(StatsPageTest, BackGoesToTheMinePageWhenNothingIsBelow) {
    StatsPage *stats = open();
    ASSERT_TRUE(find(QStringLiteral("stats-back")));
    EXPECT_EQ(find(QStringLiteral("stats-back"))->accessibleName(), QStringLiteral("Back"));
    EXPECT_FALSE(stats->findChild<QToolButton *>(QStringLiteral("desktop-stats-close")));
    click("stats-back");
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/mine"));

    open(QStringLiteral("/mine"));
    router->push(QStringLiteral("/stats"));
    // open() returned null for /mine without waiting, so the pushed page's load is awaited here.
    ASSERT_TRUE(test::waitUntil([&] { return page() && page()->hasLoaded(); }));
    click("stats-back");
    EXPECT_EQ(router->rootStack(), (QStringList{"/mine"}));
}

// Two loads overlap: the first is held at the server and the second, started by F5, finishes
// before it. Whatever the first brings afterwards must not replace the newer figures.
TEST_F(StatsPageTest, ANewerRefreshWinsOverAnOlderSlowerOne) {
    session->signIn(QStringLiteral("token-1"));
    statusAnswer = status(false, true, 5, 0, 1, 2);
    // Holding works on the server's full path, whereas the handlers were installed under the
    // shorter /checkin/status.
    backEnd.server().setHeld(QStringLiteral("/api/inkvale/checkin/status"), true);
    host.reset();
    // Opening sends the two status requests (the streak card and the section) and holds.
    StatsPage *stats = nullptr;
    {
        // The window is built by hand, because open() would wait for a load that is meant to stay
        // unfinished.
        AppRouterConfig routes;
        routes.initialLocation = QStringLiteral("/stats");
        for (const AppRouteSpec &route : StatsAppModule().buildRoutes(*registry)) routes.rootRoutes << route.toRouterRoute(registry, false);
        routes.services = registry;
        router = std::make_unique<AppRouter>(std::move(routes));
        host = std::make_unique<AppRootBackground>(router->view());
        host->show();
        stats = page();
    }
    // Waiting for both requests to be held makes sure that F5 really starts a second load beside
    // the first.
    ASSERT_TRUE(test::waitUntil([&] { return backEnd.server().heldCount() == 2; }));
    EXPECT_FALSE(stats->hasLoaded());
    EXPECT_TRUE(find(QStringLiteral("stats-loading")));
    // Lifting the hold lets new requests through; the two already held stay until releaseAll().
    backEnd.server().setHeld(QStringLiteral("/api/inkvale/checkin/status"), false);
    statusAnswer = status(true, false, 7, 3, 1, 2);
    QTest::keyClick(stats, Qt::Key_F5);
    // The card and the check-in section load separately, so the wait covers both.
    ASSERT_TRUE(test::waitUntil([&] { return stats->hasLoaded() && stats->checkinStatus() && !stats->isCheckinLoading(); }));
    settle();
    EXPECT_EQ(cardValue("stats-streak-metric-card"), QStringLiteral("7 days"));
    backEnd.server().releaseAll();
    // The older answers arrive and are dropped.
    QTest::qWait(300);
    // A dropped answer leaves no trace to wait for, so the test gives it a fixed 300 milliseconds
    // and then checks that nothing changed.
    EXPECT_EQ(cardValue("stats-streak-metric-card"), QStringLiteral("7 days"));
    EXPECT_EQ(stats->checkinStatus()->streakDays, 7);
    EXPECT_EQ(text("stats-checkin-streak"), QStringLiteral("7 days"));
}

TEST_F(StatsPageTest, SignedOutTheCheckInLeadsToSignInAndSigningInReloadsIt) {
    StatsPage *stats = open();
    click("stats-checkin-sign-in");
    ASSERT_TRUE(test::waitUntil([&] { return router->currentLocation().startsWith(QStringLiteral("/login")); }));
    // The address to return to travels as a query parameter, with its slash percent-encoded as
    // %2F.
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/login?from=%2Fstats"));
    EXPECT_EQ(statusRequests(), 0);
    statusAnswer = status(false, true, 2, 0, 1, 2);
    // The sign-in happens while the login page lies on top. The statistics page stays in the stack
    // below, so its pointer remains valid and it can react to the session.
    session->signIn(QStringLiteral("token-1"));
    router->pop();
    ASSERT_TRUE(test::waitUntil([&] { return stats->checkinStatus().has_value(); }));
    settle();
    // One request, not the two that a full load sends when signed in.
    EXPECT_EQ(statusRequests(), 1);
    EXPECT_EQ(backEnd.last(QStringLiteral("GET"), QStringLiteral("/checkin/status")).bearer(), QStringLiteral("token-1"));
    EXPECT_TRUE(find(QStringLiteral("stats-checkin-claim")));
    // Only the section reloads; the streak card waits for the next refresh.
    EXPECT_EQ(cardValue("stats-streak-metric-card"), QStringLiteral("0 days"));
}

TEST_F(StatsPageTest, TheCheckInShowsWhatTodayIsWorthOrBrought) {
    session->signIn(QStringLiteral("token-1"));
    StatsPage *stats = open();
    const QString longTime(2000, QLatin1Char('9'));
    // The rows cover a claimable day and a day already claimed. While claimable, the text names
    // the base reward and the bonus gets a chip of its own; afterwards the text gives what was
    // received, 15 as 10 + 5, and a reward of zero or less reads as none.
    const struct {
        const char *label;
        Json answer;
        const char *chip;
        const char *reward;
        bool streakChip;
        bool claim;
    } cases[] = {
        {"claimable, no streak bonus", status(false, true, 0, 0, 1, 0), "Not checked in", "Today's reward: 1 credit", false, true},
        {"claimable with a bonus", status(false, true, 2, 0, 1, 2), "Not checked in", "Today's reward: 1 credit", true, true},
        {"received nothing", status(true, false, 3, 0, 1, 2), "Checked in today", "No reward today", false, false},
        {"received a negative reward", status(true, false, 3, -5, 1, 2), "Checked in today", "No reward today", false, false},
        {"received the base", status(true, false, 1, 3, 3, 0), "Checked in today", "Received 3 credits today (base 3)", false, false},
        {"received with a streak", status(true, false, 4, 15, 10, 5), "Checked in today",
         "Received 15 credits today: 10 base + 5 streak bonus", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        statusAnswer = c.answer;
        blockingWait(stats->refreshCheckinStatus());
        settle();
        auto *chip = find(QStringLiteral("stats-checkin-state-chip"));
        ASSERT_TRUE(chip);
        EXPECT_EQ(chip->accessibleName(), QLatin1String(c.chip));
        EXPECT_EQ(text("stats-checkin-reward"), QLatin1String(c.reward));
        EXPECT_EQ(find(QStringLiteral("stats-checkin-streak-chip")) != nullptr, c.streakChip);
        EXPECT_EQ(find(QStringLiteral("stats-checkin-claim")) != nullptr, c.claim);
        EXPECT_FALSE(find(QStringLiteral("stats-checkin-last")));
    }
    // The extremes: the largest 32-bit streak, and 2000 digits in place of a time. Text that is no
    // timestamp is shown as it came, but it may take at most two lines and must not be wider than
    // the page.
    statusAnswer = status(true, false, 2147483647, 1, 1, 0, longTime.toStdString());
    blockingWait(stats->refreshCheckinStatus());
    settle();
    auto *streak = find<SharedText>(QStringLiteral("stats-checkin-streak"));
    EXPECT_EQ(streak->text(), QStringLiteral("2147483647 days"));
    auto *last = find<SharedText>(QStringLiteral("stats-checkin-last"));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->text(), QStringLiteral("Last check-in: ") + longTime);
    EXPECT_LE(last->height(), last->fontMetrics().height() * 2);
    EXPECT_LE(last->width(), stats->width());
    // Text from the server may contain markup; it has to come through character for character.
    statusAnswer = status(true, false, 1, 1, 1, 0, "<b>8:00</b>");
    blockingWait(stats->refreshCheckinStatus());
    settle();
    EXPECT_EQ(text("stats-checkin-last"), QStringLiteral("Last check-in: <b>8:00</b>"));
    // The server's timestamp reads as a local date and time.
    statusAnswer = status(true, false, 1, 1, 1, 0, "2026-12-30T08:00:00Z");
    blockingWait(stats->refreshCheckinStatus());
    settle();
    // The expected text is converted with the machine's own zone, so the check holds wherever it
    // runs: 08:00 UTC reads 09:00 where local time is one hour ahead.
    EXPECT_EQ(text("stats-checkin-last"),
              QStringLiteral("Last check-in: ") +
                  QDateTime(QDate(2026, 12, 30), QTime(8, 0), Qt::UTC).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));

    // A status the server failed to give keeps the one shown and says why it is not new; the
    // signed-in author is never asked to sign in.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/checkin/status"), {Reply::json(500, {{"message", "down"}})});
    // The scripted 500 serves this one request; the refresh after it gets the usual answer again.
    blockingWait(stats->refreshCheckinStatus());
    settle();
    EXPECT_FALSE(find(QStringLiteral("stats-checkin-sign-in")));
    EXPECT_TRUE(find(QStringLiteral("stats-checkin-status")));
    EXPECT_EQ(text("stats-checkin-failure"), QStringLiteral("The server ran into a problem. Try again later."));
    // The next answer that comes clears it.
    blockingWait(stats->refreshCheckinStatus());
    settle();
    EXPECT_FALSE(find(QStringLiteral("stats-checkin-failure")));
}

TEST_F(StatsPageTest, AReloadKeepsTheShownStatusButNotASignedOutView) {
    session->signIn(QStringLiteral("token-1"));
    StatsPage *stats = open();
    ASSERT_TRUE(find(QStringLiteral("stats-checkin-status")));
    backEnd.server().setHeld(QStringLiteral("/api/inkvale/checkin/status"), true);
    // Started without waiting for it, because the answer is held and a blocking wait could not end
    // before releaseAll().
    detachTask(stats, stats->refreshCheckinStatus());
    ASSERT_TRUE(test::waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    settle();
    EXPECT_TRUE(stats->isCheckinLoading());
    // A status already on screen stays during the reload, and no loading sign takes its place.
    EXPECT_TRUE(find(QStringLiteral("stats-checkin-status")));
    EXPECT_FALSE(find(QStringLiteral("stats-checkin-loading")));
    backEnd.server().releaseAll();
    ASSERT_TRUE(test::waitUntil([&] { return !stats->isCheckinLoading(); }));

    backEnd.server().setHeld(QStringLiteral("/api/inkvale/checkin/status"), false);
    // A 401 counts as signed out even though the session still has its token, unlike the 500 in
    // the test before, which kept the status.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/checkin/status"), {Reply::json(401, {{"error", "unauthorized"}})});
    blockingWait(stats->refreshCheckinStatus());
    settle();
    ASSERT_TRUE(find(QStringLiteral("stats-checkin-signed-out")));
    backEnd.server().setHeld(QStringLiteral("/api/inkvale/checkin/status"), true);
    detachTask(stats, stats->refreshCheckinStatus());
    ASSERT_TRUE(test::waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    settle();
    // From the signed-out view there is no status worth keeping, so here the loading sign does
    // appear.
    EXPECT_TRUE(find(QStringLiteral("stats-checkin-loading")));
    backEnd.server().releaseAll();
    ASSERT_TRUE(test::waitUntil([&] { return !stats->isCheckinLoading(); }));
    settle();
    EXPECT_TRUE(find(QStringLiteral("stats-checkin-status")));
}

TEST_F(StatsPageTest, AClaimReloadsTheStatusAndSaysWhatItBrought) {
    session->signIn(QStringLiteral("token-1"));
    StatsPage *stats = open();
    // A successful claim reloads the status once; a refusal or an error does not. The balance may
    // come as a number or as text, and a fractional one gets two decimals: 88.5 reads 88.50, while
    // 123 stays whole.
    const struct {
        const char *label;
        Reply answer;
        const char *snack;
        int reloads;
    } cases[] = {
        {"with a balance", Reply::json(200, {{"ok", true}, {"reward", {{"totalReward", 3}}}, {"balanceAfter", 123}}),
         "Checked in: +3 credits. Balance: 123.", 1},
        {"with a fractional balance", Reply::json(200, {{"ok", true}, {"reward", {{"totalReward", 3}}}, {"balanceAfter", "88.5"}}),
         "Checked in: +3 credits. Balance: 88.50.", 1},
        {"without a balance", Reply::json(200, {{"ok", true}, {"reward", {{"totalReward", 3}}}}), "Checked in: +3 credits.", 1},
        {"refused", Reply::json(200, {{"ok", false}, {"reward", {{"totalReward", 0}}}}),
         "Check-in didn't go through. Try again later.", 0},
        {"server failure", Reply::json(500, {{"message", "签到服务暂不可用"}}), "Couldn't check in: 签到服务暂不可用", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // The canned status stays claimable even after a successful claim, so the reload brings
        // the button back and each row can press it again.
        statusAnswer = status(false, true, 2, 0, 1, 2);
        blockingWait(stats->refreshCheckinStatus());
        settle();
        claimAnswer = c.answer;
        // Taken after the refresh above, so that only the requests caused by the claim are
        // counted.
        const qsizetype before = statusRequests();
        const qsizetype posts = claimRequests();
        click("stats-checkin-claim");
        ASSERT_TRUE(test::waitUntil([&] { return !stats->isClaimingCheckin(); }));
        settle();
        EXPECT_EQ(claimRequests(), posts + 1);
        EXPECT_EQ(statusRequests(), before + c.reloads);
        // Messages from earlier rows may still be in the window, so the list only has to contain
        // the new one.
        EXPECT_TRUE(snacks().contains(QString::fromUtf8(c.snack))) << snacks().join(QStringLiteral(" | ")).toStdString();
        // The button is back for another try.
        EXPECT_TRUE(find<QPushButton>(QStringLiteral("stats-checkin-claim"))->isEnabled());
    }
    const test::FakeRequest claim = backEnd.last(QStringLiteral("POST"), QStringLiteral("/checkin/claim"));
    EXPECT_EQ(claim.body, QByteArray("{}"));
    EXPECT_EQ(claim.bearer(), QStringLiteral("token-1"));
}

TEST_F(StatsPageTest, TheFakeServersClaimPaysIntoTheWalletOnceADay) {
    // The fake's own check-in endpoints, in place of the fixture's canned answers.
    test::installFakeCheckinEndpoints(backEnd, backEnd.checkins());
    // The demo data is created per user, so the account has to exist before the check-ins and the
    // wallet are filled for its id.
    backEnd.accounts().seedDemo();
    const test::FakeUser *writer = backEnd.accounts().userByEmail(QStringLiteral("writer@example.org"));
    ASSERT_TRUE(writer);
    // The server's day is fixed to the day of the page's clock, so both agree on what today is.
    backEnd.checkins().today = [] { return QDate(2026, 3, 14); };
    backEnd.checkins().seedDemo(writer->id);
    backEnd.wallet().seedDemo(writer->id);
    session->signIn(backEnd.accounts().issueTokens(writer->id).jwt);
    // The module's shared streak cache, already holding today's status as the bookshelf's
    // figures leave it.
    blockingWait(StatsAppModule().registerServices(*registry));
    const std::shared_ptr<CheckinStreakCache> cache = registry->get<CheckinStreakCache>();
    const QString token = session->state().jwt.value_or(QString());
    // This first fetch puts the unclaimed status into the cache. Unless the claim renews it, both
    // views would go on showing the old one.
    EXPECT_FALSE(blockingWait(cache->fetchStatus(token))->checkedIn);
    // The bookshelf's figures, open beside the statistics, read the same cache.
    LibraryHomeStatsSectionInputs shelfInputs;
    shelfInputs.stats = std::make_shared<StatsRepository>(nullptr, clock);
    shelfInputs.checkin = cache;
    shelfInputs.session = session;
    LibraryHomeStatsSection shelf(std::move(shelfInputs));
    shelf.start();
    const auto shelfStreak = [&] { return shelf.cards().at(1)->valueText()->text(); };
    ASSERT_TRUE(test::waitUntil([&] { return shelfStreak() == QStringLiteral("2 days"); })) << shelfStreak().toStdString();
    StatsPage *stats = open();
    ASSERT_TRUE(stats->checkinStatus());
    // 1 credit for the day and 2 for the streak make the total of 3 that the claim then pays.
    EXPECT_EQ(stats->checkinStatus()->rewardDetail, (CheckinReward{1, 2, 3}));
    click("stats-checkin-claim");
    // The end of the claim and its message are separate signs, so both are awaited before the
    // message list is compared exactly.
    ASSERT_TRUE(test::waitUntil([&] { return !stats->isClaimingCheckin() && !snacks().isEmpty(); }));
    settle();
    EXPECT_EQ(snacks(), QStringList{QStringLiteral("Checked in: +3 credits. Balance: 123.")});
    EXPECT_DOUBLE_EQ(backEnd.wallet().account(writer->id).balance, 123);
    ASSERT_TRUE(stats->checkinStatus());
    EXPECT_TRUE(stats->checkinStatus()->checkedIn);
    EXPECT_EQ(stats->checkinStatus()->streakDays, 3);
    EXPECT_FALSE(find(QStringLiteral("stats-checkin-claim")));
    // The page claimed through the cache, so what the bookshelf reads next is today's, and it
    // reads it at once.
    EXPECT_TRUE(blockingWait(cache->fetchStatus(token))->checkedIn);
    EXPECT_TRUE(test::waitUntil([&] { return shelfStreak() == QStringLiteral("3 days"); })) << shelfStreak().toStdString();

    // The same day again: refused, nothing paid.
    EXPECT_FALSE(blockingWait(registry->get<CheckinRepository>()->claimToday(session->state().jwt.value_or(QString()))).ok);
    // The second claim went straight to the repository, because the page no longer offers the
    // button. The balance must be unchanged.
    EXPECT_DOUBLE_EQ(backEnd.wallet().account(writer->id).balance, 123);
    // A failing service says why, and pays nothing either.
    backEnd.checkins().today = [] { return QDate(2026, 3, 15); };
    // The server has moved to the next day, so a claim is possible again, and it is now made to
    // fail.
    backEnd.checkins().claimFails = true;
    // The cache still holds the checked-in status of the 14th. Dropping it makes the refresh fetch
    // the new day's, which brings the claim button back.
    cache->invalidate();
    blockingWait(stats->refreshCheckinStatus());
    settle();
    click("stats-checkin-claim");
    EXPECT_TRUE(test::waitUntil([&] { return snacks().contains(QStringLiteral("Couldn't check in: 签到服务暂不可用")); }))
        << snacks().join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(stats->isClaimingCheckin());
    EXPECT_DOUBLE_EQ(backEnd.wallet().account(writer->id).balance, 123);
}

TEST_F(StatsPageTest, AStatusThatNeverComesCostsOnlyTheStreakAndSaysTheServerDidNotAnswer) {
    // The check-in client's own time limit runs on the test's clock.
    InkvaleCheckinRepositoryOptions options;
    // With the manual clock the request times out when the test advances that clock, not after a
    // real wait.
    options.clock = clock;
    UserBackendAddresses addresses;
    addresses.apiBaseUrl = backEnd.baseUrl();
    // This must come before open(), so that the page is built with this client.
    registry->registerSingleton<CheckinRepository>(std::make_shared<InkvaleCheckinRepository>(
        std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, addresses, QLocale(QLocale::English)),
        options));
    putEntry(QStringLiteral("stats.w1.2026-03-14"), QStringLiteral("{\"word_count\":40}"));
    session->signIn(QStringLiteral("token-1"));
    backEnd.server().setHeld(QStringLiteral("/api/inkvale/checkin/status"), true);
    // Today's figures wait 4 seconds for the streak, then show without it.
    StatsPage *stats = open();
    ASSERT_TRUE(stats->hasLoaded());
    EXPECT_EQ(cardValue("stats-writing-metric-card"), QStringLiteral("40 words"));
    // No streak came: none is shown, not a 0 the author did not earn.
    EXPECT_EQ(cardValue("stats-streak-metric-card"), QString(QChar(0x2014)));
    // The dashboard has given up on the streak, while the check-in section still waits for its own
    // answer.
    EXPECT_TRUE(stats->isCheckinLoading());
    clock->advance(15'000);
    // The signed-in author is told the server did not answer, and may ask again.
    ASSERT_TRUE(test::waitUntil([&] { return find(QStringLiteral("stats-checkin-retry")) != nullptr; }));
    EXPECT_EQ(text("stats-checkin-failure"), QStringLiteral("Can't reach the server. Check your connection and try again."));
    EXPECT_FALSE(find(QStringLiteral("stats-checkin-sign-in")));
    EXPECT_FALSE(stats->checkinStatus());
    // Lets the held requests finish before the fixture is torn down.
    backEnd.server().releaseAll();
}

TEST_F(StatsPageTest, ADoublePressClaimsOnceAndALeftPageShowsNothingLate) {
    session->signIn(QStringLiteral("token-1"));
    StatsPage *stats = open();
    // Holding the claim keeps the page in its claiming state for as long as the checks below need.
    backEnd.server().setHeld(QStringLiteral("/api/inkvale/checkin/claim"), true);
    auto *claim = find<QPushButton>(QStringLiteral("stats-checkin-claim"));
    ASSERT_TRUE(claim);
    claim->click();
    settle();
    // Looked up again instead of reusing the first pointer, since the section may have replaced
    // the button when its state changed.
    auto *busy = find<QPushButton>(QStringLiteral("stats-checkin-claim"));
    ASSERT_TRUE(busy);
    EXPECT_FALSE(busy->isEnabled());
    EXPECT_TRUE(find(QStringLiteral("stats-checkin-claiming")));
    busy->click();
    // Calls the page directly, past the disabled button, so the page itself has to refuse a second
    // claim while one is running.
    detachTask(stats, stats->claimCheckin());
    ASSERT_TRUE(test::waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    settle();
    EXPECT_EQ(claimRequests(), 1);

    // The page goes while the answer is held: nothing shows when it arrives.
    open(QStringLiteral("/mine"));
    backEnd.server().releaseAll();
    QTest::qWait(300);
    // The late answer must neither start another request nor show a message over the page that is
    // now open.
    EXPECT_EQ(claimRequests(), 1);
    EXPECT_TRUE(snacks().isEmpty());
}

TEST_F(StatsPageTest, LooksRightInBothLanguagesAndThemesAndEveryControlIsNamed) {
    // The readings run from 5 to 70 minutes and so use each colour step above the empty one. The
    // word counts wrap at 1700, from 1620 on day 9 to 100 on day 10, which gives the chart a drop.
    for (int day = 1; day <= 14; ++day) {
        putEntry(QStringLiteral("stats.w1.2026-03-%1").arg(day, 2, 10, QLatin1Char('0')),
                 QStringLiteral("{\"reading_seconds\":%1,\"word_count\":%2}").arg(day * 300).arg(day * 180 % 1700));
    }
    session->signIn(QStringLiteral("token-1"));
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
        const test::LocaleScope scope(language);
        // The language override is set beside the locale scope and is process-wide, so it is set
        // to English again after the loop.
        AppLanguage::setOverride(QLocale(language == QLatin1String("zh") ? QLocale::Chinese : QLocale::English));
        for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
            ThemeService::instance()->apply(
                AppAppearanceState::defaults().copyWith({.presetId = preset, .background = AppBackgroundSpec::noBackground()}));
            const QString suffix = language + QLatin1Char('-') + preset;
            statusAnswer = status(false, true, 2, 0, 1, 2, "2026-03-13T08:00:00Z");
            StatsPage *stats = open();
            // An empty list means that the helper found no control to complain about; on a
            // mismatch, the names in the list show which ones it found.
            EXPECT_EQ(test::unreachableControls(stats), QStringList()) << suffix.toStdString();
            EXPECT_FALSE(test::screenshot(*host, QStringLiteral("stats-claimable-") + suffix).isNull());
            statusAnswer = status(true, false, 3, 3, 1, 2, "2026-03-14T08:00:00Z");
            blockingWait(stats->refreshCheckinStatus());
            settle();
            test::screenshot(*host, QStringLiteral("stats-checked-in-") + suffix);
        }
    }
    // The signed-out and error views are then taken once, in English and with the default theme.
    AppLanguage::setOverride(QLocale(QLocale::English));
    ThemeService::instance()->apply(AppAppearanceState::defaults());
    session->signIn(QString());
    StatsPage *stats = open();
    EXPECT_EQ(test::unreachableControls(stats), QStringList());
    test::screenshot(*host, QStringLiteral("stats-signed-out"));
    preferences->broken = true;
    QTest::keyClick(stats, Qt::Key_F5);
    ASSERT_TRUE(test::waitUntil([&] { return stats->loadFailed(); }));
    EXPECT_EQ(test::unreachableControls(stats), QStringList());
    test::screenshot(*host, QStringLiteral("stats-error"));
}

} // namespace

/*
 * Exercises the introduction shown before the app proper, from the stored flag up to the drawn
 * pictures. Plain tests cover the route guard, the start rule for a database that already holds
 * works, the size and title arithmetic and the illustrations. A fixture puts the real router,
 * guard and page in one window over recording toasts, a recording launcher and preferences whose
 * sync can fail, so a click can be followed to the keys written and the location reached. Clicks
 * finish their work later, so the flow tests wait for a visible result before they check the rest.
 */
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_toast_service.h"
#include "data/database/app_database.h"
#include "data/database/app_schema_migrator.h"
#include "features/onboarding/data/onboarding_store.h"
#include "features/onboarding/onboarding_app_module.h"
#include "features/onboarding/onboarding_route_guard.h"
#include "features/onboarding/presentation/onboarding_illustration.h"
#include "features/onboarding/presentation/onboarding_page.h"
#include "app/theme_service.h"
#include "l10n/localization_runtime.h"
#include "shared_kit_test_support.h"
#include "settings_test_support.h"
#include "test_support.h"
#include "recording_toasts.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Preferences in memory whose writes can be made to fail to become durable, as a full disk does.
class FlakyPreferences : public AppPreferences {
public:
    // Reads go straight to the memory store, so a value set before a failed sync is still
    // returned; the failure shows in sync alone.
    std::optional<QVariant> value(const QString &key) const override { return _inner.value(key); }
    void setValue(const QString &key, const QVariant &value) override {
        // Keys are noted in call order and with repeats, which lets a test compare the exact
        // sequence of writes. Removals leave no entry.
        writes << key;
        _inner.setValue(key, value);
    }
    void remove(const QString &key) override { _inner.remove(key); }
    QStringList keys() const override { return _inner.keys(); }
    void sync() override {
        // Throws on each call while the switch is on and rolls nothing back, so the caller is left
        // with values that are set but not durable.
        if (failing) throw AppException(QStringLiteral("preferences_sync_failed"), QStringLiteral("disk full"));
    }
    // Read at the moment of sync: a test can flip it between two clicks and see the same page fail
    // first and succeed afterwards.
    bool failing = false;
    QStringList writes;

private:
    MemoryAppPreferences _inner;
};

// Runs one guard over one store and changes just the flag between rows. Staying put on /onboarding
// before completion matters: a redirect from there to itself would never settle.
TEST(OnboardingGuardTest, EveryLocationLeadsToTheIntroductionUntilItIsDone) {
    auto preferences = std::make_shared<MemoryAppPreferences>();
    AppServiceRegistry registry;
    // The store sits on the same preferences object the loop writes to. The rows pass only if the
    // store's answer follows the key as it changes, not a value taken at construction.
    registry.registerSingleton<OnboardingStore>(std::make_shared<OnboardingStore>(preferences));
    struct Row {
        bool completed;
        QString location;
        // Empty means the guard lets the location stand, which is different from a redirect to the
        // same path.
        std::optional<QString> expected;
    };
    const QList<Row> rows = {
        {false, QStringLiteral("/library"), QStringLiteral("/onboarding")},
        {false, QStringLiteral("/settings"), QStringLiteral("/onboarding")},
        {false, QStringLiteral("/onboarding"), std::nullopt},
        {true, QStringLiteral("/onboarding"), QStringLiteral("/home")},
        {true, QStringLiteral("/library"), std::nullopt},
    };
    for (const Row &row : rows) {
        // Locations repeat in the table (/library and /onboarding each appear with both flags), so
        // the trace needs the flag as well to tell the rows apart.
        SCOPED_TRACE(row.location.toStdString() + (row.completed ? " completed" : " not completed"));
        preferences->setValue(OnboardingStore::completedKey, row.completed);
        EXPECT_EQ(OnboardingRouteGuard::redirectPath(registry, row.location), row.expected);
    }
}

// The start rule for installations from before the introduction, on a real database file.
TEST(OnboardingStartRuleTest, AnInstallationWithWorksOfItsOwnStartsOnTheShelf) {
    // completed is what the store answers in this run, flagStored what a second reader finds in
    // the file afterwards. They part in the last row, where the store says completed although
    // nothing could be written.
    struct Row {
        const char *name;
        QStringList sources; // one work per source type
        bool flagSet;
        bool unwritablePreferences;
        bool completed;
        bool flagStored;
    };
    // A model_essay alone leaves the introduction due, as the second row shows, so in the last row
    // it is the import beside it that decides. No works at all count the same as only a sample.
    const QList<Row> rows = {
        {"a work of the author's own, archived", {QStringLiteral("user")}, false, false, true, true},
        {"only a sample", {QStringLiteral("model_essay")}, false, false, false, false},
        {"no works", {}, false, false, false, false},
        {"flag set already", {}, true, false, true, true},
        {"own work, preferences that cannot be written", {QStringLiteral("model_essay"), QStringLiteral("import")}, false, true,
         true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new root for each row, so neither a work nor a flag from one row can decide the next.
        test::TempDataRoot root(test::TempDataRoot::Start::firstRun);
        auto database = std::make_shared<AppDatabase>(
            std::make_unique<DatabaseWorker>(root.file(QStringLiteral("app_loom.sqlite")), &AppSchemaMigrator::ensureSchema));
        // Opening is waited for because the inserts below need the tables that the schema step
        // creates.
        blockingWait(database->ensureOpen());
        int n = 0;
        for (const QString &source : row.sources) {
            // n is raised before it is used, so the ids run w1, w2; the last row stores its sample
            // as w1 and its import as w2. Each work is stored as archived, which means the rule
            // has to count archived works too.
            blockingWait(database->execute(QStringLiteral("INSERT INTO story_works (id, title, status, source_type, created_at, "
                                                          "updated_at) VALUES (?, ?, 'archived', ?, 1, 1)"),
                                           {QStringLiteral("w%1").arg(++n), QStringLiteral("Work"), source}));
        }
        std::shared_ptr<AppPreferences> preferences;
        if (row.unwritablePreferences) {
            // A folder where the file should be: nothing can be written there, not even by root.
            QDir().mkpath(root.file(QStringLiteral("blocked.ini")));
            // The same class as in the other branch, so the module meets a real write failure and
            // not a scripted one.
            preferences = std::make_shared<FileAppPreferences>(root.file(QStringLiteral("blocked.ini")));
        } else {
            preferences = std::make_shared<FileAppPreferences>(root.file(QStringLiteral("config/preferences.ini")));
        }
        // Set before the module runs, as an earlier start would have left it. With no works in
        // that row, the flag is the only thing that can make it completed.
        if (row.flagSet) preferences->setValue(OnboardingStore::completedKey, true);
        AppServiceRegistry registry;
        // The module is handed nothing but the registry, so the database and the preferences must
        // be in it before the first call.
        registry.registerSingleton<AppDatabase>(database);
        registry.registerSingleton<AppPreferences>(preferences);
        test::ConsoleCapture console;
        OnboardingAppModule module;
        // Both steps are tasks and each is finished before the next begins; the store is looked up
        // only after registration has ended.
        blockingWait(module.prepareServices(registry));
        blockingWait(module.registerServices(registry));
        EXPECT_EQ(registry.get<OnboardingStore>()->isCompleted(), row.completed);
        // The blocked row uses another path, so there is no file to read back. In the other rows a
        // second reader opens the file, which proves the flag reached the disk and not just the
        // first object's memory. A missing key reads as false.
        if (!row.unwritablePreferences) {
            EXPECT_EQ(FileAppPreferences(root.file(QStringLiteral("config/preferences.ini"))).getBool(OnboardingStore::completedKey)
                          .value_or(false),
                      row.flagStored);
        }
        // No answer on the improvement box is made up for the author.
        EXPECT_FALSE(preferences->containsKey(OnboardingStore::analyticsOptInKey));
        // Closed while the root still exists: root is declared before the database and is
        // therefore destroyed after it.
        blockingWait(database->close());
    }
}

// The introduction in a real router, on its own page stack with the guard.
class OnboardingFlowTest : public ::testing::Test {
protected:
    // Fills the registry, builds the configuration, then the router, and ends only when an
    // OnboardingPage is shown. The start location is /library, so the page can be reached only
    // through the redirect and each flow test has passed the guard before its first line.
    void SetUp() override {
        registry->registerSingleton<OnboardingStore>(store);
        registry->registerSingleton<AppToastService>(toasts);
        registry->registerSingleton<AppUrlLauncher>(launcher);
        auto guards = std::make_shared<AppRouteGuardRegistry>();
        // The guards and the routes below come from two temporary modules that are gone after
        // their statement, so neither may depend on a module that is still alive.
        guards->guards = OnboardingAppModule().buildRouteGuards();
        registry->registerSingleton<AppRouteGuardRegistry>(guards);
        AppRouterConfig config;
        for (const AppRouteSpec &spec : OnboardingAppModule().buildRoutes(*registry)) {
            config.rootRoutes << spec.toRouterRoute(registry, false);
        }
        // Plain labels stand in for the two other places: /library is where the router starts and
        // /home is where the guard sends a completed introduction. mid(1) turns "/home" into the
        // route name "home".
        for (const QString &path : {QStringLiteral("/home"), QStringLiteral("/library")}) {
            AppRouteSpec spec{path.mid(1), path, [](QWidget *, AppServiceRegistry &, const AppRouterState &state) -> QWidget * {
                                  return new QLabel(state.path);
                              }};
            config.rootRoutes << spec.toRouterRoute(registry, false);
        }
        config.initialLocation = QStringLiteral("/library");
        config.services = registry;
        // The redirect holds the registry weakly, so this closure does not become one more owner.
        // Once the registry is gone it answers with no redirect.
        const std::weak_ptr<AppServiceRegistry> weak = registry;
        config.redirect = [weak](const AppRouterState &state) -> std::optional<QString> {
            const auto services = weak.lock();
            return services ? AppRouteGuardRegistry::redirect(*services, state.path, state) : std::nullopt;
        };
        // The configuration is moved from here, so routes, start location and redirect have to be
        // complete before this line.
        router = new AppRouter(std::move(config), &window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router->view());
        window.resize(900, 700);
        window.show();
        // The router's current page may be the OnboardingPage itself or a widget around it; both
        // are accepted. Null while there is no page yet, which keeps the wait below going.
        const auto shownPage = [&]() -> OnboardingPage * {
            QWidget *current = router->currentPage();
            if (!current) return nullptr;
            auto *found = qobject_cast<OnboardingPage *>(current);
            return found ? found : current->findChild<OnboardingPage *>();
        };
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use page
        // without a null check.
        ASSERT_TRUE(test::waitUntil([&] { return shownPage() != nullptr; }));
        // Taken once and not renewed. After a test has left for /home, this pointer should no
        // longer be relied on.
        page = shownPage();
    }
    // Runs before the members are destroyed, so the services are disposed while the window and the
    // store still exist.
    void TearDown() override { blockingWait(registry->dispose()); }

    // Finds the shown widget of a type and name. The name alone is not enough:
    // onboarding-primary-action is a QToolButton on the slides and a QPushButton on the consent
    // page. Gives null when nothing matching is visible, so go to the right page before asking.
    template <typename T>
    T *control(const QString &name) const {
        const auto all = page->findChildren<T *>(name);
        for (T *widget : all) {
            // Visibility is judged relative to the page, so controls on the stacked pages that are
            // not in front are passed over.
            if (widget->isVisibleTo(page)) return widget;
        }
        return nullptr;
    }

    // First member, so it is built before the others and destroyed after them. One test compares a
    // toast with a written-out English sentence and needs this language.
    test::LocaleScope locale{QStringLiteral("en")};
    std::shared_ptr<FlakyPreferences> preferences = std::make_shared<FlakyPreferences>();
    // Built from preferences in its initialiser, so the two members must keep this order.
    std::shared_ptr<OnboardingStore> store = std::make_shared<OnboardingStore>(preferences);
    std::shared_ptr<test::RecordingToasts> toasts = std::make_shared<test::RecordingToasts>();
    std::shared_ptr<test::RecordingLauncher> launcher = std::make_shared<test::RecordingLauncher>();
    std::shared_ptr<AppServiceRegistry> registry = std::make_shared<AppServiceRegistry>();
    // Declared after the services and so destroyed before them; the widgets in it never outlive
    // the objects they use.
    QWidget window;
    AppRouter *router = nullptr;
    OnboardingPage *page = nullptr;
};

// Indexes 0 to 3 are the slides and 4 is the consent page. The walk goes 0, by skip to 4, back to
// 3, previous to 2, then two right arrows to 3 and 4.
TEST_F(OnboardingFlowTest, TheSlidesLeadToTheConsentPageAndItsButtonFollowsTheBoxes) {
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/onboarding"));
    EXPECT_EQ(page->pageIndex(), 0);
    EXPECT_FALSE(control<QToolButton>(QStringLiteral("onboarding-previous"))->isEnabled());
    control<QPushButton>(QStringLiteral("onboarding-skip"))->click();
    EXPECT_EQ(page->pageIndex(), 4);
    control<QToolButton>(QStringLiteral("onboarding-consent-back"))->click();
    EXPECT_EQ(page->pageIndex(), 3);
    // Fetched on slide 3 and kept: the same button serves slide 2, and only its tooltip changes
    // between the two.
    auto *next = control<QToolButton>(QStringLiteral("onboarding-primary-action"));
    EXPECT_EQ(next->toolTip(), appText(QStringLiteral("onboardingContinue")));
    EXPECT_TRUE(control<QToolButton>(QStringLiteral("onboarding-previous"))->isEnabled());
    control<QToolButton>(QStringLiteral("onboarding-previous"))->click();
    EXPECT_EQ(next->toolTip(), appText(QStringLiteral("onboardingNext")));
    QTest::keyClick(page, Qt::Key_Right);
    QTest::keyClick(page, Qt::Key_Right);
    EXPECT_EQ(page->pageIndex(), 4);

    // Looked up after the consent page is in front, since control passes over hidden widgets. The
    // type picks the start button, not the slides' arrow of the same name.
    auto *start = control<QPushButton>(QStringLiteral("onboarding-primary-action"));
    auto *terms = page->findChild<QCheckBox *>(QStringLiteral("onboarding-terms"));
    auto *privacy = page->findChild<QCheckBox *>(QStringLiteral("onboarding-privacy"));
    auto *improve = page->findChild<QCheckBox *>(QStringLiteral("onboarding-improve"));
    struct Row {
        bool terms, privacy, improve, enabled;
    };
    // The rows run one after another on the same boxes. The improvement box is on both in rows
    // that stay disabled and in one that enables, so it has no say; the last row also shows that
    // clearing the two required boxes disables the button again.
    for (const Row &row : QList<Row>{{true, false, true, false}, {false, true, true, false}, {true, true, false, true},
                                     {true, true, true, true}, {false, false, true, false}}) {
        terms->setChecked(row.terms);
        privacy->setChecked(row.privacy);
        improve->setChecked(row.improve);
        EXPECT_EQ(start->isEnabled(), row.enabled) << row.terms << row.privacy << row.improve;
    }
    EXPECT_FALSE(terms->accessibleName().isEmpty());
    EXPECT_FALSE(start->accessibleName().isEmpty());
}

TEST_F(OnboardingFlowTest, TheTermsAndPrivacyOpenInTheSystemBrowser) {
    // The links are on the consent page, and control would give null for them while a slide is in
    // front.
    page->skipFeatureSlides();
    const QString site = OnboardingPage::websiteBase();
    control<QPushButton>(QStringLiteral("onboarding-terms-link"))->click();
    // Each link makes two launcher calls, so the total is 2 after the terms and 4 after the
    // privacy page.
    ASSERT_TRUE(test::waitUntil([&] { return launcher->calls.size() == 2; }));
    // This desktop has no in-app view: the system browser takes the page.
    EXPECT_EQ(launcher->calls, QStringList({"inApp " + site + "/terms.html", "external " + site + "/terms.html"}));
    control<QPushButton>(QStringLiteral("onboarding-privacy-link"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return launcher->calls.size() == 4; }));
    EXPECT_EQ(launcher->calls.last(), "external " + site + "/privacy.html");
}

// The improvement box is left alone, so this is also the case of an author who gives no consent to
// it.
TEST_F(OnboardingFlowTest, CompletingStoresTheAnswerThenTheFlagAndGoesHome) {
    page->skipFeatureSlides();
    page->findChild<QCheckBox *>(QStringLiteral("onboarding-terms"))->setChecked(true);
    page->findChild<QCheckBox *>(QStringLiteral("onboarding-privacy"))->setChecked(true);
    control<QPushButton>(QStringLiteral("onboarding-primary-action"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return router->currentLocation() == QLatin1String("/home"); }));
    // Compares an optional with false: a missing key would be empty and fail. Completing thus
    // stores an explicit no, whereas the start rule must leave the key absent.
    EXPECT_EQ(preferences->getBool(OnboardingStore::analyticsOptInKey), false);
    EXPECT_EQ(preferences->getBool(OnboardingStore::completedKey), true);
    // The answer first, so a completed flag never stands without it.
    EXPECT_EQ(preferences->writes, (QStringList{OnboardingStore::analyticsOptInKey, OnboardingStore::completedKey}));
    // The flag now turns the guard round: /onboarding leads to /home, this time through the router
    // itself.
    router->go(QStringLiteral("/onboarding"));
    EXPECT_TRUE(test::waitUntil([&] { return router->currentLocation() == QLatin1String("/home"); }));
}

TEST_F(OnboardingFlowTest, AFailedWriteIsSaidAndCanBeTriedAgain) {
    page->skipFeatureSlides();
    page->findChild<QCheckBox *>(QStringLiteral("onboarding-terms"))->setChecked(true);
    page->findChild<QCheckBox *>(QStringLiteral("onboarding-privacy"))->setChecked(true);
    auto *start = control<QPushButton>(QStringLiteral("onboarding-primary-action"));
    // Only sync fails; the writes before it are accepted. That is the harder case, since the
    // values are already set when the error arrives.
    preferences->failing = true;
    test::ConsoleCapture console;
    start->click();
    ASSERT_TRUE(test::waitUntil([&] { return !toasts->shown.isEmpty(); }));
    EXPECT_EQ(toasts->shown, QStringList{QStringLiteral("Couldn't save your choice. Try again.")});
    // The busy state has to end after a failure, otherwise the button would stay unusable and no
    // second try could be made.
    EXPECT_FALSE(page->isCompleting());
    EXPECT_TRUE(start->isEnabled());
    // The memory store undoes nothing by itself, so a false answer here means the page's save did
    // not leave the flag standing after the failed sync.
    EXPECT_FALSE(store->isCompleted());
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/onboarding"));

    // The same page and the same ticked boxes are used again; nothing has to be filled in a second
    // time.
    preferences->failing = false;
    start->click();
    EXPECT_TRUE(test::waitUntil([&] { return router->currentLocation() == QLatin1String("/home"); }));
    EXPECT_TRUE(store->isCompleted());
}

TEST(OnboardingLayoutTest, TheDialogAndTheTitlesFitTheirSpace) {
    // The heights fit a margin of 48: 700 gives 652, while 1000 would give 952 and is held at 780.
    // A space of 500 by 500 still gets 520 by 560, so the lower bound wins even when the dialog is
    // larger than its space.
    EXPECT_EQ(OnboardingPage::dialogSizeFor({900, 700}), QSize(720, 652));
    EXPECT_EQ(OnboardingPage::dialogSizeFor({1400, 1000}), QSize(720, 780));
    EXPECT_EQ(OnboardingPage::dialogSizeFor({500, 500}), QSize(520, 560));

    const QFont font = QFont(QStringLiteral("Noto Sans CJK SC"), 30);
    const QString twoCommas = QStringLiteral("安心写作，专注长篇，从这里开始你的故事");
    struct Row {
        QString title;
        int width;
        QString expected;
    };
    // 50 is far too narrow for the English title, which still comes back whole. At 5000 the
    // Chinese title needs no break. At 200 the one with two commas breaks after the first only,
    // and the rest stays on one line.
    const QList<Row> rows = {
        {QStringLiteral("A quiet place for long stories"), 50, QStringLiteral("A quiet place for long stories")},
        {QStringLiteral("安心写作，专注长篇"), 5000, QStringLiteral("安心写作，专注长篇")},
        {twoCommas, 200, QStringLiteral("安心写作，\n专注长篇，从这里开始你的故事")},
    };
    for (const Row &row : rows) EXPECT_EQ(OnboardingPage::balanceTitle(row.title, font, row.width), row.expected);
}

TEST(OnboardingIllustrationTest, TheScenesFollowTheirProgress) {
    using Painter = OnboardingSceneMotionPainter;
    // These two points explain the window used for counting ink below: the start lies above its
    // top edge at y 104, the end to the right of its last column, x 177.
    EXPECT_EQ(Painter(OnboardingIllustrationKind::writingStudio, 0.0).pencilTip(), QPointF(113, 101));
    EXPECT_EQ(Painter(OnboardingIllustrationKind::writingStudio, 1.0).pencilTip(), QPointF(217, 160));

    // At 0.3 the map's threads are partly grown, the first furthest, and the clue not begun.
    const Painter map(OnboardingIllustrationKind::graphCompanion, 0.3);
    // As a plain share of each span at 0.3 these would be about 0.92, 0.58 and 0.25. The checks
    // ask only for the order and the bounds, so an easing curve may sit on top.
    const double first = map.phase(0.08, 0.32), second = map.phase(0.16, 0.40), third = map.phase(0.24, 0.48);
    EXPECT_GT(first, second);
    EXPECT_GT(second, third);
    EXPECT_GT(third, 0.0);
    EXPECT_LT(first, 1.0);
    // The span starts at 0.51, after 0.3, and must give exactly zero, not a negative share.
    EXPECT_EQ(map.phase(0.51, 0.94), 0.0);

    // No ink on the page before the pencil touches it; two marks once it has finished.
    const auto inkPixels = [](double progress) {
        // Starts fully transparent, so a pixel with alpha was painted by the scene.
        QImage image(300, 210, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        Painter(OnboardingIllustrationKind::writingStudio, progress).paint(painter, image.size());
        // The painter has to let go of the image before its pixels are read.
        painter.end();
        int count = 0;
        // Below where the pencil waits at the start; the finished pencil rests further right.
        for (int y = 104; y < 135; ++y) {
            // The window is 68 by 31 pixels. Alpha must exceed 64 of 255, so faint edge pixels are
            // not taken for ink.
            for (int x = 110; x < 178; ++x) count += qAlpha(image.pixel(x, y)) > 0x40 ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(inkPixels(0.0), 0);
    EXPECT_GT(inkPixels(1.0), 60);
    // Five painters have been made by this point and the count is still 3, so paths are not built
    // anew for each painter.
    EXPECT_EQ(Painter::pathConstructions(), 3);

    // The radii fit 0.36 of the shorter side within bounds: 300 gives 108, 100 would give 36 and
    // is raised to 64, 1000 would give 360 and is held at 160.
    for (const auto &[side, radius] : QList<std::pair<double, double>>{{100, 64}, {300, 108}, {1000, 160}}) {
        EXPECT_DOUBLE_EQ(OnboardingBackdrop::radiusFor({side, side * 2}), radius) << side;
    }
}

TEST(OnboardingIllustrationTest, MotionPlaysOnEachEntryUnlessTurnedOff) {
    OnboardingIllustration illustration(OnboardingIllustrationKind::writingStudio);
    // Before it is first activated the picture is the finished one, so a scene that never plays is
    // still complete.
    EXPECT_DOUBLE_EQ(illustration.progress(), 1.0);
    illustration.setActive(true);
    EXPECT_TRUE(illustration.isPlaying());
    EXPECT_LT(illustration.progress(), 1.0);
    // Leaving in the middle jumps to the end rather than stopping halfway.
    illustration.setActive(false);
    EXPECT_FALSE(illustration.isPlaying());
    EXPECT_DOUBLE_EQ(illustration.progress(), 1.0);
    illustration.setActive(true);
    EXPECT_TRUE(illustration.isPlaying());
    // No event loop runs between the calls, so the new run is still at its very start.
    EXPECT_DOUBLE_EQ(illustration.progress(), 0.0);
    EXPECT_FALSE(illustration.picture()->accessibleName().isEmpty());

    // The override is static and reaches each illustration in the process. It is set before the
    // second one is activated and withdrawn at the end, or later tests would find no motion.
    OnboardingIllustration::setReducedMotionOverride(true);
    OnboardingIllustration still(OnboardingIllustrationKind::aiCompanion);
    still.setActive(true);
    EXPECT_FALSE(still.isPlaying());
    EXPECT_DOUBLE_EQ(still.progress(), 1.0);
    OnboardingIllustration::setReducedMotionOverride(std::nullopt);
}

} // namespace

namespace {

TEST_F(OnboardingFlowTest, TheIntroductionFollowsTheThemeAndTheLanguage) {
    // Still pictures: the finished scenes, pages in place at once.
    OnboardingIllustration::setReducedMotionOverride(true);
    // One page object lives through all four combinations, so its texts and colours must follow
    // each change without being rebuilt by the test.
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
        blockingWait(LocalizationRuntime::current()->setLocale(language));
        for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
            ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith({.presetId = preset}));
            page->goToPage(1);
            // Lets pending layout and paint work finish, so the picture shows the page just
            // chosen.
            QCoreApplication::processEvents();
            test::screenshot(window, QStringLiteral("onboarding-slide-") + preset + QLatin1Char('-') + language);
            page->goToPage(4);
            QCoreApplication::processEvents();
            test::screenshot(window, QStringLiteral("onboarding-consent-") + preset + QLatin1Char('-') + language);
            // The expected text is looked up in the language now in force; a name kept from the
            // English round would fail in the Chinese one.
            EXPECT_EQ(page->findChild<QCheckBox *>(QStringLiteral("onboarding-terms"))->accessibleName(),
                      appText(QStringLiteral("onboardingTermsTitle")));
        }
    }
    // The theme service is shared by the process, so the defaults are put back for the tests that
    // follow.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
    OnboardingIllustration::setReducedMotionOverride(std::nullopt);
}

} // namespace

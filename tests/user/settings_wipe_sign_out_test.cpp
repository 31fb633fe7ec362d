/*
 * Runs the local data wipe from the settings page through a router, a database file in a temporary
 * folder, the secure store and the fake back end. SetUp opens the database and fills one set of
 * services; the test hands these to the page, so the tiles work on the same session, preferences
 * and database that the checks read. The wipe has to end the server session while the refresh
 * token still exists, then clear the local data and lead to the introduction.
 */
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "app/shell/app_package_info.h"
#include "app/shell/app_sheet.h"
#include "data/database/app_database.h"
#include "data/database/app_schema_migrator.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/settings/data/data_management_service.h"
#include "features/settings/presentation/app_settings_page.h"
#include "features/settings/presentation/app_settings_tile.h"
#include "features/settings/presentation/settings_data_management_tiles.h"
#include "recording_toasts.h"
#include "session_fixture.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The local data wipe of the settings page while signed in on the fake back end.
class SettingsWipeSignOutTest : public test::SessionFixture {
protected:
    void SetUp() override {
        test::SessionFixture::SetUp();
        database = std::make_shared<AppDatabase>(
            std::make_unique<DatabaseWorker>(root.file(QStringLiteral("app_loom.sqlite")), &AppSchemaMigrator::ensureSchema));
        // Blocks until the database is open, so the service below and the test's own SQL find it
        // ready.
        blockingWait(database->ensureOpen());
        DataManagementOptions options;
        options.preferences = preferences;
        flows.data = createPlatformDataManagementService(database, AppPackageInfo::testHarness(), secureStore, options);
        flows.toast = toasts;
        flows.session = session;
        flows.settings = std::make_shared<AppSettingsNotifier>();
        flows.database = database;
    }
    void TearDown() override {
        // Rejects the topmost sheet until none is left, and lets events run after each one, so no
        // sheet is still open when the database closes.
        while (AppSheetFrame *open = AppSheetFrame::topmostIn(&window)) {
            open->reject();
            QCoreApplication::processEvents();
        }
        blockingWait(database->close());
        test::SessionFixture::TearDown();
    }

    // Members are destroyed in reverse order: the folder is declared first, so it outlives the
    // database and the services that hold it.
    test::TempDataRoot root;
    test::LocaleScope locale{QStringLiteral("en")};
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<test::RecordingToasts> toasts = std::make_shared<test::RecordingToasts>();
    SettingsDataManagementFlows::Services flows;
    // Declared last and so destroyed first, together with the router and the page inside it, while
    // the services they use still exist.
    QWidget window;
};

TEST_F(SettingsWipeSignOutTest, TheServerSessionEndsBeforeTheTokenIsForgottenAndTheIntroductionShows) {
    signInWriter();
    ASSERT_TRUE(session->state().isAuthenticated());
    // Kept now because the wipe deletes the stored token; the logout request is compared with this
    // copy later.
    const std::optional<QString> refreshToken = storedRefreshToken();
    ASSERT_TRUE(refreshToken.has_value());
    // Gives the wipe a row to delete. Without it the empty result at the end would prove nothing.
    blockingWait(database->execute(
        QStringLiteral("INSERT INTO story_works (id, title, created_at, updated_at) VALUES ('w1', 'Lighthouse', 1, 1)")));

    auto registry = std::make_shared<AppServiceRegistry>();
    AppSettingsPage::Services pageServices;
    pageServices.platform.isLinux = true;
    pageServices.toast = toasts;
    pageServices.session = session;
    pageServices.settings = flows.settings;
    pageServices.preferences = preferences;
    // A local copy lets the tile builder capture the services by value instead of reaching into
    // the fixture.
    const SettingsDataManagementFlows::Services dataServices = flows;
    pageServices.dataTiles = [dataServices](QWidget *page) { return SettingsDataManagementFlows::buildTiles(page, dataServices); };
    AppRouterConfig config;
    // The start location /settings/group/workspace matches this pattern with groupId "workspace".
    // The builder does not read the parameter and always opens that group.
    const AppRouteSpec settings{QStringLiteral("settings-group"), QStringLiteral("/settings/group/:groupId"),
                                [pageServices](QWidget *, AppServiceRegistry &, const AppRouterState &) -> QWidget * {
                                    return new AppSettingsPage(pageServices, QStringLiteral("workspace"));
                                }};
    // A plain label is enough here, since the test checks the location and not the content.
    const AppRouteSpec intro{QStringLiteral("onboarding"), QStringLiteral("/onboarding"),
                             [](QWidget *, AppServiceRegistry &, const AppRouterState &) -> QWidget * {
                                 return new QLabel(QStringLiteral("introduction"));
                             }};
    config.rootRoutes << settings.toRouterRoute(registry, false) << intro.toRouterRoute(registry, false);
    config.initialLocation = QStringLiteral("/settings/group/workspace");
    config.services = registry;
    auto *router = new AppRouter(std::move(config), &window);
    (new QVBoxLayout(&window))->addWidget(router->view());
    window.resize(600, 900);
    window.show();

    AppSettingsTile *wipe = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (wipe = window.findChild<AppSettingsTile *>(QStringLiteral("_buildClearDataTile"))); }));
    QTest::mouseClick(wipe, Qt::LeftButton);
    QCheckBox *box = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (box = window.findChild<QCheckBox *>(QStringLiteral("settings-clear-data-acknowledge"))); }));
    // The acknowledgement is ticked before the confirm button is pressed, in the order a user
    // follows.
    box->click();
    window.findChild<QPushButton *>(QStringLiteral("settings-clear-data-confirm-button"))->click();
    // The toast marks the end of the wipe. The checks below, except the one for the location, read
    // their values once without waiting and so depend on it.
    ASSERT_TRUE(test::waitUntil([&] { return !toasts->shown.isEmpty(); }));

    EXPECT_EQ(toasts->shown, QStringList{appText(QStringLiteral("settingsDataClearLocalDataSuccessTitle"))});
    const QList<test::FakeRequest> logouts = backEnd.requests(QStringLiteral("POST"), QStringLiteral("/auth/logout"));
    // Stops the test on any other count, because the next check takes the first element.
    ASSERT_EQ(logouts.size(), 1);
    EXPECT_EQ(logouts.first().text("refreshToken"), refreshToken) << "the server got the token before it was deleted";
    EXPECT_FALSE(session->state().isAuthenticated());
    EXPECT_FALSE(storedRefreshToken().has_value());
    EXPECT_TRUE(preferences->keys().isEmpty()) << "nothing remembered, the sign-out mark included";
    // The query also shows that the wipe empties the table but leaves it in place.
    EXPECT_EQ(blockingWait(database->select(QStringLiteral("SELECT id FROM story_works"))).size(), 0);
    // The change of location may come after the toast, so it is polled.
    EXPECT_TRUE(test::waitUntil([&] { return router->currentLocation() == QStringLiteral("/onboarding"); }));
}

} // namespace

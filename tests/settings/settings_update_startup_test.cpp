/*
 * Starts the app's root widget with the real settings module against a fake back end, and checks
 * when a newer release is looked up, announced and remembered. StartupModule supplies the server
 * configuration, the store and a home page, while SettingsAppModule is the code under test. The
 * fixture's start() builds a root and runs it until its delayed check is pending; a test then
 * fires the timers by hand and ends with stop(). Back end, store and timers belong to the fixture,
 * so what one start writes is there for a second start in the same test. One test leaves the root
 * out and drives the module's registration directly on a bare registry.
 */
#include "app/app_loom.h"
#include "app/modular/app_service_registry.h"
#include "app/shell/app_secure_store.h"
#include "app/shell/app_sheet.h"
#include "features/settings/application/settings_app_update_notifier.h"
#include "features/settings/data/inkvale_settings_update_service.h"
#include "features/settings/presentation/settings_about_update_tile.h"
#include "features/settings/settings_app_module.h"
#include "features/settings/presentation/app_update_dialog.h"
#include "manual_loom_timers.h"
#include "recording_toasts.h"
#include "settings_test_support.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// The server configuration and the keychain the test keeps across starts, the home page, and
// then the real settings module.
class StartupModule : public AppModule {
public:
    // Both pointers are shared: the store is the fixture's own object, while start() makes a new
    // configuration for the module each time the registry is built.
    StartupModule(std::shared_ptr<UserAuthFeatureConfig> config, std::shared_ptr<AppSecureStore> store)
        : _config(std::move(config)), _store(std::move(store)) {}
    // The id "library" is the one start() passes to AppRegistry beside the modules, and "/home" is
    // the path buildRoutes serves; change these strings together.
    AppManifest manifest() const override { return {QStringLiteral("library"), {}, QStringLiteral("/home"), {}}; }
    int shellBranch() const override { return 2; }
    // Puts the existing objects in the registry rather than making new ones, so a version
    // dismissed in one run can still be read from the store in the next.
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override {
        registry.registerSingleton<UserAuthFeatureConfig>(_config);
        registry.registerSingleton<AppSecureStore>(_store);
        co_return;
    }
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &) override {
        return {{QStringLiteral("library"), QStringLiteral("/home"),
                 [](QWidget *, AppServiceRegistry &, const AppRouterState &) -> QWidget * { return new QLabel(QStringLiteral("home")); }}};
    }

private:
    std::shared_ptr<UserAuthFeatureConfig> _config;
    std::shared_ptr<AppSecureStore> _store;
};


class SettingsUpdateStartupTest : public ::testing::Test {
protected:
    // Returns a visible root whose update check is scheduled but not yet run. The checks in here
    // are EXPECT, as GoogleTest's ASSERT macros can't be used in a function that returns a value.
    std::unique_ptr<AppLoom> start() {
        auto loom = std::make_unique<AppLoom>(
            [this] {
                AppRegistry registry({std::make_shared<StartupModule>(fakeBackEndConfig(backEnd), store),
                                      std::make_shared<SettingsAppModule>()},
                                     QStringLiteral("library"));
                // Only two modules are listed and the home page sits on branch 2, so the other
                // shell branches may have no module.
                registry.allowEmptyShellBranches = true;
                return registry;
            },
            timers.factory());
        loom->resize(900, 700);
        loom->show();
        EXPECT_TRUE(waitUntil([&] { return loom->phase() == AppLoom::Phase::ready; }));
        // The check waits for its minute once the seen version is read.
        EXPECT_TRUE(waitUntil([&] { return !timers.pending.isEmpty(); }));
        // Compares the requested delay instead of waiting for it; the test decides when the time
        // is up by calling fireAll().
        EXPECT_EQ(timers.pending.first().delay, std::chrono::milliseconds(AppLoom::updateCheckDelay));
        return loom;
    }
    static std::shared_ptr<AppUpdateNotifier> notifierOf(AppLoom &loom) {
        return loom.runtime()->services().get<AppUpdateNotifier>();
    }
    // Takes the root over by value, waits until the runtime is disposed and only then destroys the
    // widget. The caller's pointer is null afterwards and can be assigned a new start().
    static void stop(std::unique_ptr<AppLoom> loom) {
        blockingWait(loom->disposeRuntime());
        loom.reset();
    }

    TempDataRoot root;
    LocaleScope locale{QStringLiteral("en")};
    FakeBackEnd backEnd;
    std::shared_ptr<MemoryAppSecureStore> store = std::make_shared<MemoryAppSecureStore>();
    ManualLoomTimers timers;
};

TEST_F(SettingsUpdateStartupTest, ANewReleaseIsAnnouncedOnceAndThenOnlyNamed) {
    backEnd.releases().version = QStringLiteral("9.9.9");
    std::unique_ptr<AppLoom> loom = start();
    // Reaching the ready phase alone must not contact the server; the single request counted
    // further down comes from the fired timer.
    EXPECT_TRUE(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/version")).isEmpty());
    ASSERT_TRUE(timers.fireAll());

    AppSheetFrame *prompt = nullptr;
    // The prompt opens some time after the timer fires, so the lambda polls and keeps the sheet it
    // found for the checks below.
    ASSERT_TRUE(waitUntil([&] { return (prompt = AppSheetFrame::topmostIn(loom.get())) != nullptr; }));
    bool titled = false;
    for (QLabel *label : prompt->findChildren<QLabel *>()) titled |= label->text() == QStringLiteral("Update available · v9.9.9");
    EXPECT_TRUE(titled);
    EXPECT_TRUE(notifierOf(*loom)->showsDot());
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/version")).size(), 1);
    // Closing the prompt is what counts as having seen the release: the dot goes out and 9.9.9 is
    // written to the store, which the second start relies on.
    prompt->findChild<QPushButton *>(QStringLiteral("settings-update-close"))->click();
    ASSERT_TRUE(waitUntil([&] { return !notifierOf(*loom)->showsDot(); }));
    EXPECT_EQ(blockingWait(store->read(SettingsAppUpdateNotifier::dismissedVersionKey)), QStringLiteral("9.9.9"));
    stop(std::move(loom));

    // The next start finds the same release: no prompt, but the about tile still names it.
    loom = start();
    ASSERT_TRUE(timers.fireAll());
    // Waits for the check to finish with a result first; without this, a missing prompt could just
    // mean that the answer had not arrived.
    ASSERT_TRUE(waitUntil([&] { return notifierOf(*loom)->state().phase == AppUpdatePhase::available; }));
    // An absent prompt can't be waited for, so the event loop gets 100 ms in which a wrong one
    // could open.
    QTest::qWait(100);
    EXPECT_EQ(AppSheetFrame::topmostIn(loom.get()), nullptr);
    EXPECT_FALSE(notifierOf(*loom)->showsDot());
    const AppServiceRegistry &services = loom->runtime()->services();
    // Builds the tile from the running root's services, so its subtitle comes from the same
    // notifier whose dot is off: dismissing silences the release but doesn't hide it.
    AboutUpdateTile tile({*services.get<AppPackageInfo>(), services.get<SettingsUpdateService>(),
                           std::make_shared<RecordingToasts>(), std::make_shared<RecordingLauncher>(), notifierOf(*loom)});
    EXPECT_EQ(tile.subtitleText(), QStringLiteral("Update available · v9.9.9"));
    stop(std::move(loom));
}

// Each row uses a fresh registry. Without a configuration no update service appears; with one the
// module adds its own; with services already registered, those same objects must still be there.
TEST_F(SettingsUpdateStartupTest, TheModuleRegistersTheCheckOnlyWithAServerAndKeepsAnEarlierOne) {
    struct Row {
        const char *name;
        bool config;
        bool earlier;
    };
    for (const Row &row : {Row{"no server", false, false}, Row{"a server", true, false}, Row{"an earlier check", true, true}}) {
        SCOPED_TRACE(row.name);
        AppServiceRegistry registry;
        if (row.config) registry.registerSingleton<UserAuthFeatureConfig>(fakeBackEndConfig(backEnd));
        // Made in every round but registered only in the "an earlier check" row, where pointer
        // equality below proves the module did not replace it.
        const auto earlier = std::make_shared<InkvaleSettingsUpdateService>(fakeBackEndConfig(backEnd), PlatformProfile::current());
        if (row.earlier) registry.registerSingleton<SettingsUpdateService>(earlier);
        const auto notifier = std::make_shared<SettingsAppUpdateNotifier>(&showAppUpdateDialog);
        if (row.earlier) registry.registerSingleton<AppUpdateNotifier>(notifier);
        SettingsAppModule module;
        // The module's two phases run in this order and each is waited for, so the registry is
        // complete before it is inspected.
        blockingWait(module.prepareServices(registry));
        blockingWait(module.registerServices(registry));
        EXPECT_EQ(registry.contains<SettingsUpdateService>(), row.config);
        if (row.earlier) {
            EXPECT_EQ(registry.get<SettingsUpdateService>(), earlier);
            EXPECT_EQ(registry.get<AppUpdateNotifier>(), notifier);
        } else if (row.config) {
            EXPECT_TRUE(std::dynamic_pointer_cast<InkvaleSettingsUpdateService>(registry.get<SettingsUpdateService>()));
        }
        // Holds for all three rows: even with no server there is a notifier to ask for, though no
        // update service stands behind it.
        EXPECT_TRUE(std::dynamic_pointer_cast<SettingsAppUpdateNotifier>(registry.get<AppUpdateNotifier>()));
        blockingWait(registry.dispose());
    }
}

// Stops the root while its check is still pending. The timers outlive the root in the fixture, so
// they can be fired afterwards to show that nothing is left to run and no request goes out.
TEST_F(SettingsUpdateStartupTest, ARootGoneBeforeTheMinuteChecksNothing) {
    backEnd.releases().version = QStringLiteral("9.9.9");
    std::unique_ptr<AppLoom> loom = start();
    stop(std::move(loom));
    EXPECT_FALSE(timers.fireAll());
    QTest::qWait(100);
    EXPECT_TRUE(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/version")).isEmpty());
}

} // namespace

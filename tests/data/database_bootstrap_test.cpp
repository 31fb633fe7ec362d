#include "database_test_support.h"

#include "app/app_loom.h"
#include "app/modular/app_registry.h"
#include "app/platform/app_tasks.h"
#include "data/database/database_connection.h"
#include "features/library/library_app_module.h"
#include "features/settings/settings_app_module.h"
#include "l10n/localization_runtime.h"
#include "app/platform/app_preferences.h"
#include "test_support.h"

#include <QLabel>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <chrono>

using namespace inkvale;
using namespace std::chrono_literals;

namespace {

std::shared_ptr<AppRuntime> bootstrapDatabaseModules(QList<std::shared_ptr<AppModule>> modules,
                                          std::chrono::milliseconds limit = 15s) {
    AppRegistry registry(std::move(modules), QStringLiteral("library"));
    registry.stepLimit = limit;
    // These modules contribute no routes; only the database is under test.
    registry.allowEmptyShellBranches = true;
    return blockingWait(registry.bootstrap());
}

TEST(DatabaseBootstrapTest, WhicheverModuleRunsFirstOpensTheDatabaseOnce) {
    using Modules = QList<std::shared_ptr<AppModule>>;
    const QList<Modules> orders = {
        {std::make_shared<LibraryAppModule>(), std::make_shared<SettingsAppModule>()},
        {std::make_shared<SettingsAppModule>(), std::make_shared<LibraryAppModule>()},
        {std::make_shared<SettingsAppModule>()},
    };
    for (const Modules &modules : orders) {
        test::TempDataRoot root;
        test::ConsoleCapture console;
        const auto runtime = bootstrapDatabaseModules(modules);
        ASSERT_TRUE(runtime->services().contains<AppDatabase>());
        const std::shared_ptr<AppDatabase> database = runtime->services().get<AppDatabase>();
        EXPECT_EQ(console.lines().filter(QStringLiteral("[seed] bundled seed installed=")).size(), 1);
        EXPECT_EQ(database->filePath(), root.file(QStringLiteral("app_loom.sqlite")));
        blockingWait(runtime->dispose());
        EXPECT_TRUE(database->isClosed());
    }
}

// The open runs outside the bounded part of the step: even a step limit no real open can
// meet does not fail the start.
TEST(DatabaseBootstrapTest, OpeningTheDatabaseIsNotBoundByTheStepLimit) {
    test::TempDataRoot root;
    const auto runtime = bootstrapDatabaseModules({std::make_shared<SettingsAppModule>()}, 0ms);
    EXPECT_TRUE(runtime->services().contains<AppDatabase>());
    blockingWait(runtime->dispose());
}

// Opens the database ahead of the library and keeps a transaction open until told: every
// other statement waits behind it, as behind a database that hangs.
class HoldingDatabaseModule final : public AppModule {
public:
    AppManifest manifest() const override { return {QStringLiteral("holder"), {}, {}, {}}; }
    int shellBranch() const override { return 0; }
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override {
        database = co_await obtainRegisteredAppDatabase(registry);
        std::function<QCoro::Task<>(DatabaseTransaction &)> body = [this](DatabaseTransaction &) -> QCoro::Task<> {
            while (!released) co_await QCoro::sleepFor(10ms);
        };
        detachTask(database->transaction(body));
    }

    std::shared_ptr<AppDatabase> database;
    bool released = false;
};

// Only the open is unbounded: the library's own preparation (its repositories and a first
// read of the database) is a bounded step, so a hang there ends the start with the step's
// time-out instead of a spinner for ever.
TEST(DatabaseBootstrapTest, TheLibrarysOwnPreparationIsBoundByTheStepLimit) {
    test::TempDataRoot root;
    auto holder = std::make_shared<HoldingDatabaseModule>();
    // Lets a start that waits for the database go on after a while, so the test ends either way.
    QTimer::singleShot(3000, [holder] { holder->released = true; });
    std::optional<QString> error;
    try {
        bootstrapDatabaseModules({holder, std::make_shared<LibraryAppModule>()}, 300ms);
    } catch (const StateError &failure) {
        error = failure.message();
    }
    holder->released = true;
    EXPECT_EQ(error, QStringLiteral("Bootstrap timeout at module:library: timed out after 300 ms"));
    blockingWait(holder->database->close());
}

// With the application's own assets: the seed archive built with the application installs.
TEST(DatabaseBootstrapTest, StartingOnAnEmptyFolderLeavesAVersionSixteenDatabase) {
    test::TempDataRoot root;
    test::ConsoleCapture console;
    {
        AppLoom loom;
        ASSERT_TRUE(test::waitUntil([&] { return loom.phase() != AppLoom::Phase::loading; }, 20000));
        ASSERT_EQ(loom.phase(), AppLoom::Phase::ready) << loom.bootstrapError().value_or(QString()).toStdString();
        blockingWait(loom.disposeRuntime());
    }
    auto raw = test::rawConnection(root.file(QStringLiteral("app_loom.sqlite")));
    EXPECT_EQ(raw->userVersion(), 16);
    EXPECT_EQ(test::tableNames(*raw).size(), 19);
    EXPECT_FALSE(QFileInfo::exists(root.file(QStringLiteral(".seed_install"))));
    EXPECT_EQ(console.lines().filter(QStringLiteral("[seed]")), QStringList({"[seed] bundled seed installed=true"}));
}

TEST(DatabaseBootstrapTest, NewerDatabaseStopsTheStartWithItsCodeAndStaysUntouched) {
    test::TempDataRoot root;
    const QString path = root.file(QStringLiteral("app_loom.sqlite"));
    test::createFixtureAtVersion(path, 16);
    test::rawConnection(path)->setUserVersion(20);
    LocalizationRuntime localization(std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared());
    blockingWait(localization.initialize(QStringLiteral("en_US")));
    LocalizationRuntime::setCurrent(&localization);
    AppLoom loom([] { return AppRegistry({std::make_shared<LibraryAppModule>()}, QStringLiteral("library")); });
    ASSERT_TRUE(test::waitUntil([&] { return loom.phase() != AppLoom::Phase::loading; }, 20000));
    EXPECT_EQ(loom.phase(), AppLoom::Phase::failed);
    const QString error = loom.bootstrapError().value_or(QString());
    EXPECT_TRUE(error.startsWith(QStringLiteral("Bootstrap failed at module:library: database_version_newer: ")))
        << error.toStdString();
    auto *text = loom.findChild<QLabel *>(QStringLiteral("appBootstrapErrorText"));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->text().contains(QStringLiteral("database_version_newer")));
    EXPECT_EQ(test::rawConnection(path)->userVersion(), 20);
    LocalizationRuntime::setCurrent(nullptr);
}

// The open started with the engine is the one the registry registers: the seed is looked at
// once, and a file this version cannot use still stops the start with its own error.
TEST(DatabaseBootstrapTest, AnOpenStartedEarlyIsTakenOverByTheRegistry) {
    {
        test::TempDataRoot root;
        test::ConsoleCapture console;
        startOpeningAppDatabase();
        const auto runtime = bootstrapDatabaseModules({std::make_shared<SettingsAppModule>(), std::make_shared<LibraryAppModule>()});
        const std::shared_ptr<AppDatabase> database = runtime->services().get<AppDatabase>();
        EXPECT_EQ(database->filePath(), root.file(QStringLiteral("app_loom.sqlite")));
        EXPECT_EQ(console.lines().filter(QStringLiteral("[seed]")), QStringList({"[seed] bundled seed installed=true"}));
        blockingWait(runtime->dispose());
        EXPECT_TRUE(database->isClosed());
        EXPECT_EQ(test::rawConnection(root.file(QStringLiteral("app_loom.sqlite")))->userVersion(), 16);
    }
    {
        test::TempDataRoot root;
        const QString path = root.file(QStringLiteral("app_loom.sqlite"));
        test::createFixtureAtVersion(path, 16);
        test::rawConnection(path)->setUserVersion(20);
        startOpeningAppDatabase();
        std::optional<QString> error;
        try {
            bootstrapDatabaseModules({std::make_shared<SettingsAppModule>()});
        } catch (const std::exception &failure) {
            error = describeException(failure);
        }
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->contains(QStringLiteral("database_version_newer"))) << error->toStdString();
        EXPECT_EQ(test::rawConnection(path)->userVersion(), 20);
    }
}

// An early open of a folder that is no longer the data root is closed, not used, and one
// nobody took is closed at shutdown.
TEST(DatabaseBootstrapTest, AnEarlyOpenOfAnotherFolderOrNeverTakenIsClosed) {
    test::TempDataRoot first;
    startOpeningAppDatabase();
    {
        test::TempDataRoot second;
        test::ConsoleCapture console;
        const auto runtime = bootstrapDatabaseModules({std::make_shared<SettingsAppModule>()});
        EXPECT_EQ(runtime->services().get<AppDatabase>()->filePath(), second.file(QStringLiteral("app_loom.sqlite")));
        blockingWait(runtime->dispose());
    }
    startOpeningAppDatabase();
    blockingWait(closeUntakenAppDatabase());
    test::ConsoleCapture console;
    const auto runtime = bootstrapDatabaseModules({std::make_shared<SettingsAppModule>()});
    // Opened anew after the close: the seed is looked at again.
    EXPECT_EQ(console.lines().filter(QStringLiteral("[seed]")).size(), 1);
    EXPECT_FALSE(runtime->services().get<AppDatabase>()->isClosed());
    blockingWait(runtime->dispose());
}

} // namespace

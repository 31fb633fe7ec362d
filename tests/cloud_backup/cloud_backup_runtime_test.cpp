/*
 * Tests how cloud backup decides which works to back up, notices edits, reads the device's network
 * and foreground state, and is wired into the application's services. The first test feeds
 * hand-written state rows to a static filter. The second runs the runtime over a real database
 * with a fake back end and a controllable clock, so it polls with waitUntil before it asserts. The
 * adapter test drives lifecycle and network changes directly and counts the signals. The module
 * test registers the services, disposes the registry and reads the teardown order back from the
 * diagnostics log.
 */
#include "app/diagnostics/app_diagnostics.h"
#include "app/modular/app_service_registry.h"
#include "app/platform/app_tasks.h"
#include "features/cloud_backup/application/cloud_backup_platform_adapter.h"
#include "features/cloud_backup/application/cloud_backup_runtime.h"
#include "features/cloud_backup/cloud_backup_app_module.h"
#include "features/cloud_backup/data/cloud_backup_network_preferences.h"
#include "features/cloud_backup/data/writing_handoff_repository.h"
#include "features/story/data/story_workspace_repository.h"

#include "cloud_backup_engine_rig.h"

#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using test::EngineHalf;
using test::FakeBackEnd;

namespace {

// Each row but the first fails for one reason: w2 and w3 have a source other than "user", w4
// belongs to u2, w5 holds the string "true" instead of a JSON boolean, w6 has no entry in sources,
// and w7 appears once as broken JSON and once as disabled. Only w1 is left for u1.
TEST(CloudBackupRuntimeTest, OnlyTheBackedUpWorksOfTheAccountAreTakenUp) {
    const QHash<QString, QString> sources = {{QStringLiteral("w1"), QStringLiteral("user")},
                                             {QStringLiteral("w2"), QStringLiteral("seed")},
                                             {QStringLiteral("w3"), QStringLiteral("model_essay")},
                                             {QStringLiteral("w4"), QStringLiteral("user")},
                                             {QStringLiteral("w5"), QStringLiteral("user")},
                                             {QStringLiteral("w7"), QStringLiteral("user")}};
    // The enabled argument is pasted in as raw JSON text, so "true" gives a boolean while
    // "\"true\"" gives a string. The account and work go into both the key and the value, which
    // keeps the two in agreement.
    const auto row = [](const QString &account, const QString &work, const char *enabled) {
        return std::pair{QStringLiteral("cloud_backup.v1.work.%1.%2").arg(account, work),
                         QStringLiteral("{\"accountId\":\"%1\",\"workId\":\"%2\",\"enabled\":%3}")
                             .arg(account, work, QLatin1String(enabled))};
    };
    const QList<std::pair<QString, QString>> rows = {
        row(QStringLiteral("u1"), QStringLiteral("w1"), "true"),
        row(QStringLiteral("u1"), QStringLiteral("w2"), "true"),
        row(QStringLiteral("u1"), QStringLiteral("w3"), "true"),
        row(QStringLiteral("u2"), QStringLiteral("w4"), "true"),
        row(QStringLiteral("u1"), QStringLiteral("w5"), "\"true\""),
        row(QStringLiteral("u1"), QStringLiteral("w6"), "true"),
        {QStringLiteral("cloud_backup.v1.work.u1.w7"), QStringLiteral("{not json")},
        row(QStringLiteral("u1"), QStringLiteral("w7"), "false"),
    };
    EXPECT_EQ(CloudBackupRuntime::_backedUpWorks(rows, sources, QStringLiteral("u1")), QStringList{QStringLiteral("w1")});

    // Rows read before are taken from the memo only while their text is unchanged.
    CloudBackupRuntime::StateRowMemo memo;
    // This call fills the empty memo and must give the same answer as the call without one.
    EXPECT_EQ(CloudBackupRuntime::_backedUpWorks(rows, sources, QStringLiteral("u1"), &memo), QStringList{QStringLiteral("w1")});
    QList<std::pair<QString, QString>> changed = rows;
    // Index 0 is w1 and index 4 is w5; their keys stay the same and only the text differs. A memo
    // that trusted the key alone would still answer w1 here, so the expected w5 proves that both
    // rows were parsed again.
    changed[0] = row(QStringLiteral("u1"), QStringLiteral("w1"), "false");
    changed[4] = row(QStringLiteral("u1"), QStringLiteral("w5"), "true");
    EXPECT_EQ(CloudBackupRuntime::_backedUpWorks(changed, sources, QStringLiteral("u1"), &memo),
              QStringList{QStringLiteral("w5")});
    // The eight rows carry seven distinct keys, because both w7 rows share one. The expected 7
    // also shows that changed text replaces an entry instead of adding a second one.
    EXPECT_EQ(memo.size(), changed.size() - 1);
}

TEST(CloudBackupRuntimeTest, AStoryWriteMarksOnlyTheWorkWhoseRowsChanged) {
    FakeBackEnd backEnd;
    // EngineHalf takes the back end by reference, so backEnd is declared first and outlives it.
    EngineHalf a(backEnd, QStringLiteral("device-a"));
    const QStringList works = {QStringLiteral("w-one"), QStringLiteral("w-two"), QStringLiteral("w-three")};
    for (const QString &work : works) {
        a.device.seedFixtureWork(work);
        a.drive(a.coordinator->enable(work));
    }
    auto runtime = std::make_shared<CloudBackupRuntime>(a.device.database, a.coordinator, a.session, a.clock);
    runtime->start();
    // Startup must be over and all three works taken up before the edit; otherwise a mark made by
    // the start could be mistaken for one caused by the write.
    ASSERT_TRUE(test::waitUntil([&] { return !runtime->isRunning() && runtime->backedUpWorks().size() == 3; }));
    for (const QString &work : works) EXPECT_FALSE(a.state(work)->lastEditedAt) << work.toStdString();

    // The chapter belongs to w-two, so the runtime has to get from the changed chapter row to its
    // work.
    blockingWait(a.device.story->saveChapterMarkdown(QStringLiteral("w-two-ch-3"), QStringLiteral("An edit.")));
    ASSERT_TRUE(test::waitUntil([&] { return a.state(QStringLiteral("w-two"))->lastEditedAt.has_value(); }));
    // The next two checks expect that nothing happened, which means something only once the
    // runtime is neither running nor dirty. Checked earlier, they could pass before a wrong mark
    // had been written.
    ASSERT_TRUE(test::waitUntil([&] { return !runtime->isRunning() && !runtime->isDirty(); }));
    EXPECT_FALSE(a.state(QStringLiteral("w-one"))->lastEditedAt);
    EXPECT_FALSE(a.state(QStringLiteral("w-three"))->lastEditedAt);

    // After 30 minutes without a full mark, the next story write marks every work.
    a.clock->advance(31 * 60 * 1000);
    // Moving the clock may itself start a run, so that run is allowed to end before the write.
    ASSERT_TRUE(test::waitUntil([&] { return !runtime->isRunning(); }));
    // The same chapter of w-two is edited again, yet w-one and w-three must now be marked too: 31
    // minutes is past the limit for marking single works.
    blockingWait(a.device.story->saveChapterMarkdown(QStringLiteral("w-two-ch-3"), QStringLiteral("Another.")));
    ASSERT_TRUE(test::waitUntil([&] { return a.state(QStringLiteral("w-one"))->lastEditedAt.has_value(); }));
    ASSERT_TRUE(test::waitUntil([&] { return a.state(QStringLiteral("w-three"))->lastEditedAt.has_value(); }));
    // Both runtimes share one database, so the first is disposed before statements are counted for
    // the idle one.
    blockingWait(runtime->dispose());

    // Signed out, the timer's rechecks read nothing.
    a.session->signOut();
    auto idle = std::make_shared<CloudBackupRuntime>(a.device.database, a.coordinator, a.session, a.clock);
    idle->start();
    // What the sign-out itself still writes settles first: only the idle timer is measured.
    quint64 statements = a.device.database->executedStatementCount();
    // Each pass waits 100 ms and compares the statement count with the previous sample. Two equal
    // samples end the wait, and the last one stays in statements as the baseline for the final
    // check.
    ASSERT_TRUE(test::waitUntil([&] {
        QTest::qWait(100);
        const quint64 now = a.device.database->executedStatementCount();
        const bool settled = now == statements;
        statements = now;
        return settled;
    }));
    // Three whole intervals make the recheck due, and processEvents delivers what the timer has
    // queued. Without both steps the count would be unchanged simply because no recheck had run.
    a.clock->advance(CloudBackupRuntime::recheckIntervalMs * 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(a.device.database->executedStatementCount(), statements);
    blockingWait(idle->dispose());
}

TEST(CloudBackupPlatformAdapterTest, TransportsAndLifecycleMapOntoTheEnginesFlags) {
    using T = CloudBackupTransport;
    using Access = CloudBackupNetworkAccess;
    // Mobile anywhere in the list wins, so wifi with mobile is metered. None means offline only
    // when it stands alone: together with vpn, the result is unknown, as it is for an empty list.
    const struct {
        QList<T> transports;
        Access access;
    } rows[] = {
        {{T::mobile}, Access::metered},       {{T::wifi, T::mobile}, Access::metered}, {{T::wifi}, Access::unmetered},
        {{T::ethernet}, Access::unmetered},   {{T::none}, Access::offline},           {{T::vpn}, Access::unknown},
        {{T::bluetooth}, Access::unknown},    {{}, Access::unknown},                  {{T::none, T::vpn}, Access::unknown},
    };
    for (const auto &row : rows) EXPECT_EQ(LoomCloudBackupPlatformAdapter::classify(row.transports), row.access);
    EXPECT_EQ(LoomCloudBackupPlatformAdapter::lifecycleStateOf(Qt::ApplicationActive), CloudBackupLifecycleState::resumed);
    EXPECT_EQ(LoomCloudBackupPlatformAdapter::lifecycleStateOf(Qt::ApplicationInactive), CloudBackupLifecycleState::inactive);
    EXPECT_EQ(LoomCloudBackupPlatformAdapter::lifecycleStateOf(Qt::ApplicationHidden), CloudBackupLifecycleState::hidden);
    EXPECT_EQ(LoomCloudBackupPlatformAdapter::lifecycleStateOf(Qt::ApplicationSuspended), CloudBackupLifecycleState::paused);

    // On a desktop the window without the keyboard is still the foreground ("Backups run while
    // Inkvale is open"); hidden or suspended is not.
    LoomCloudBackupPlatformAdapter desktop([] { return std::optional<QList<T>>(QList<T>{T::wifi}); }, true);
    // Inactive comes up again after hidden to show that the foreground follows the current state,
    // not the one before it.
    for (const auto &[state, foreground] : {std::pair{CloudBackupLifecycleState::resumed, true},
                                            std::pair{CloudBackupLifecycleState::inactive, true},
                                            std::pair{CloudBackupLifecycleState::hidden, false},
                                            std::pair{CloudBackupLifecycleState::inactive, true},
                                            std::pair{CloudBackupLifecycleState::paused, false}}) {
        desktop.didChangeAppLifecycleState(state);
        EXPECT_EQ(desktop.isForeground(), foreground) << int(state);
    }

    std::optional<QList<T>> answer = QList<T>{T::wifi};
    int asked = 0;
    // The query lambda captures answer and asked by reference, so the test can change the network
    // later and count the queries. The false argument selects the non-desktop rule, under which an
    // inactive window is not in the foreground.
    LoomCloudBackupPlatformAdapter adapter(
        [&] {
            ++asked;
            return answer;
        },
        false);
    EXPECT_EQ(adapter.networkAccess(), Access::unmetered);
    // The offscreen application starts inactive: bring it to the foreground first.
    adapter.didChangeAppLifecycleState(CloudBackupLifecycleState::resumed);
    // The spy is attached after the first resume, so its count starts from a known foreground
    // state. Reporting the same state again must emit nothing.
    QSignalSpy changes(&adapter, &CloudBackupPlatformAdapter::changed);
    adapter.didChangeAppLifecycleState(CloudBackupLifecycleState::resumed);
    EXPECT_EQ(changes.count(), 0);
    adapter.didChangeAppLifecycleState(CloudBackupLifecycleState::inactive);
    EXPECT_FALSE(adapter.isForeground());
    EXPECT_EQ(changes.count(), 1);
    // Back in the foreground the network is asked again.
    answer = QList<T>{T::mobile};
    // The count so far is saved because only the one extra query made by resuming matters here.
    const int before = asked;
    adapter.didChangeAppLifecycleState(CloudBackupLifecycleState::resumed);
    EXPECT_TRUE(adapter.isForeground());
    EXPECT_EQ(asked, before + 1);
    EXPECT_EQ(adapter.networkAccess(), Access::metered);
    // One signal came from going inactive. Resuming added two: one for the foreground and one for
    // access going from unmetered to metered.
    EXPECT_EQ(changes.count(), 3);
    // The same list again changes nothing.
    adapter.refreshNetwork();
    EXPECT_EQ(changes.count(), 3);
    // A failing query is unknown; after disposal nothing changes any more.
    answer.reset();
    // An empty optional means the query failed, which differs from a list holding only none: the
    // first gives unknown, the second offline.
    adapter.refreshNetwork();
    EXPECT_EQ(adapter.networkAccess(), Access::unknown);
    blockingWait(adapter.dispose());
    adapter.updateNetworkAccess(Access::offline);
    adapter.didChangeAppLifecycleState(CloudBackupLifecycleState::detached);
    // Both late calls would have changed something: offline would replace unknown, and detached
    // would end the foreground state. The old values remain, so disposal really stops updates.
    EXPECT_EQ(adapter.networkAccess(), Access::unknown);
    EXPECT_TRUE(adapter.isForeground());
}

TEST(CloudBackupModuleTest, TheEngineIsRegisteredInOrderAndTornDownInReverse) {
    test::TempDataRoot root;
    AppDiagnostics::resetForTesting();
    // Diagnostics are installed before any service exists, because the teardown order is later
    // read from their log file.
    blockingWait(AppDiagnostics::install());
    FakeBackEnd backEnd;
    test::BackupDevice device;
    auto session = std::make_shared<test::CloudBackupTestSession>();
    AppServiceRegistry registry;
    registry.registerSingleton<AppDatabase>(device.database);
    registry.registerSingleton<StoryWorkspaceRepository>(
        std::make_shared<StoryWorkspaceRepository>(device.database, device.story, device.covers));
    // This configuration and the session below are what the second registry lacks; with them
    // present the module builds the engine.
    registry.registerSingleton<UserAuthFeatureConfig>(test::fakeBackEndConfig(backEnd));
    registry.registerSingleton<UserSessionController>(session);
    CloudBackupAppModule module;
    blockingWait(module.registerServices(registry));
    EXPECT_TRUE(registry.contains<CloudBackupNetworkPreferences>());
    EXPECT_TRUE(registry.contains<CloudBackupStateStore>());
    EXPECT_TRUE(registry.contains<OpenEditorRegistry>());
    EXPECT_TRUE(registry.contains<CloudBackupRemoteRepository>());
    EXPECT_TRUE(registry.contains<CloudBackupCoordinator>());
    EXPECT_TRUE(registry.contains<CloudBackupRuntime>());
    EXPECT_TRUE(registry.contains<WritingHandoffRepository>());
    // The story store must hold the very instance that is registered, not a second one, or editors
    // opened through one would be unknown to the other.
    EXPECT_EQ(device.story->editorRegistry, registry.get<OpenEditorRegistry>());
    // Kept in a local because it is asked for isDisposed() after the registry has been torn down.
    const auto coordinator = registry.get<CloudBackupCoordinator>();
    // Uploads name this computer, so the devices of one account can be told apart.
    EXPECT_EQ(coordinator->settings().deviceName, QSysInfo::machineHostName());
    blockingWait(registry.dispose());
    EXPECT_TRUE(coordinator->isDisposed());
    QStringList disposed = test::logMessages(*AppDiagnostics::logFilePath()).filter(QStringLiteral("[cloud_backup]"));
    // The whole list is compared, so a missing, extra or reordered line fails. The runtime goes
    // before the coordinator it was built on, so it cannot call one that is already disposed.
    EXPECT_EQ(disposed, (QStringList{QStringLiteral("[cloud_backup] CloudBackupRuntime disposed"),
                                     QStringLiteral("[cloud_backup] CloudBackupCoordinator disposed"),
                                     QStringLiteral("[cloud_backup] InkvaleCloudBackupRepository disposed"),
                                     QStringLiteral("[cloud_backup] WritingHandoffRepository disposed"),
                                     QStringLiteral("[cloud_backup] OpenEditorRegistry disposed")}));

    // Without the account's services the works stay local: no engine.
    AppServiceRegistry local;
    local.registerSingleton<AppDatabase>(device.database);
    local.registerSingleton<StoryWorkspaceRepository>(
        std::make_shared<StoryWorkspaceRepository>(device.database, device.story, device.covers));
    blockingWait(CloudBackupAppModule().registerServices(local));
    // The editor registry does not depend on an account, so it is registered even when the
    // coordinator is not.
    EXPECT_TRUE(local.contains<OpenEditorRegistry>());
    EXPECT_FALSE(local.contains<CloudBackupCoordinator>());
    blockingWait(local.dispose());
    // Diagnostics are process-wide state, so they are reset again to leave nothing behind for the
    // next test.
    AppDiagnostics::resetForTesting();
}

} // namespace

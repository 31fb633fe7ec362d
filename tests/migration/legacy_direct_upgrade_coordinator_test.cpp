#include "features/migration/application/inkvale_legacy_direct_upgrade_coordinator.h"

#include "features/migration/domain/legacy_cloud_backup_records.h"
#include "features/migration/domain/legacy_migration_exceptions.h"
#include "legacy_direct_upgrade_support.h"

#include <gtest/gtest.h>

using namespace inkvale;
using test::UpgradeEvidence;
using test::UpgradeIdentity;
using test::UpgradeSitting;
using UpgradeStage = LegacyDirectUpgradeStage;
using UpgradeProgress = LegacyDirectUpgradeProgress;
using UpgradeReply = test::FakeBackEnd::Reply;

namespace {

// Account 42's seeded backups: the novel is imported; its older copy and the poem are
// skipped, and the Latin-1 file cannot be read.
constexpr qint64 demoImported = 1;
constexpr qint64 demoFailed = 3;

struct Scenario {
    const char *name;
    QString saved;
    bool legacyData;
    UpgradeIdentity identity;
    UpgradeEvidence evidence;
    std::function<void(UpgradeSitting &)> script;
    bool shouldStart;
    UpgradeStage stage;
    QString savedAfter;
    // The local flow's ready works; -1 when the run had no local flow.
    qint64 works;
    qint64 cloudImported;
    qint64 cloudFailed;
    std::optional<QString> code;
    bool canSkip;
    bool signedIn;
    qsizetype upgrades;
    bool cloudListed;
};

void withoutSignIn(UpgradeSitting &sitting) { sitting.seedUpgradedAccountWithoutSignIn(); }

void bindingsAnswer(UpgradeSitting &sitting, UpgradeReply reply) {
    sitting.seedUpgradedAccountWithoutSignIn();
    sitting.backEnd.handle(QStringLiteral("GET"), QStringLiteral("/auth/bindings"), [reply](test::FakeRequest &) { return reply; });
}

} // namespace

TEST(LegacyDirectUpgradeCoordinatorTest, ScenariosFromEachSavedProgress) {
    const std::optional<QString> none;
    const QList<Scenario> rows{
        {"a guest without evidence: the works only, no cloud step", "", true, UpgradeIdentity::guest, UpgradeEvidence::none, {},
         true, UpgradeStage::completed, "completed", 1, 0, 0, none, false, false, 0, false},
        {"a guest with the old e-mail and password", "", true, UpgradeIdentity::guest, UpgradeEvidence::password, {}, true,
         UpgradeStage::completed, "completed", 1, demoImported, demoFailed, none, false, true, 1, true},
        {"a guest with the old QQ login", "", true, UpgradeIdentity::guest, UpgradeEvidence::qq, {}, true, UpgradeStage::completed,
         "completed", 1, demoImported, demoFailed, none, false, true, 1, true},
        {"a guest with the old Apple login", "", true, UpgradeIdentity::guest, UpgradeEvidence::apple, {}, true, UpgradeStage::completed,
         "completed", 1, demoImported, demoFailed, none, false, true, 1, true},
        {"the old password refused: the guest stays and may skip", "", true, UpgradeIdentity::guest,
         UpgradeEvidence::wrongPassword, {}, true, UpgradeStage::accountActionRequired, "accountActionRequired", 1, 0, 0, none, true,
         false, 1, false},
        {"signed out on purpose: never signed back in", "", true, UpgradeIdentity::signedOut, UpgradeEvidence::password, {}, true,
         UpgradeStage::accountActionRequired, "accountActionRequired", 1, 0, 0, none, true, false, 0, false},
        {"signed out on purpose without evidence", "", true, UpgradeIdentity::signedOut, UpgradeEvidence::none, {}, true,
         UpgradeStage::completed, "completed", 1, 0, 0, none, false, false, 0, false},
        {"already an account: no upgrade, the cloud step", "", true, UpgradeIdentity::account, UpgradeEvidence::password, {},
         true, UpgradeStage::completed, "completed", 1, demoImported, demoFailed, none, false, true, 0, true},
        {"an upgraded account without a way to sign in stops for set-up", "", true, UpgradeIdentity::guest, UpgradeEvidence::qq,
         withoutSignIn, true, UpgradeStage::settingUpLogin, "loginSetupRequired", 1, 0, 0, none, false, true, 1, false},
        {"a pending provider claim counts as a way in", "", true, UpgradeIdentity::guest, UpgradeEvidence::qq,
         [](UpgradeSitting &sitting) {
             sitting.seedUpgradedAccountWithoutSignIn();
             sitting.backEnd.legacyMigration().pendingProvider = QStringLiteral(" qq ");
         },
         true, UpgradeStage::completed, "completed", 1, demoImported, demoFailed, none, false, true, 1, true},
        {"a pending provider that is not text is none", "", true, UpgradeIdentity::guest, UpgradeEvidence::qq,
         [](UpgradeSitting &sitting) {
             sitting.seedUpgradedAccountWithoutSignIn();
             sitting.backEnd.script(QStringLiteral("GET"), QStringLiteral("/migration/dav-odure/status"),
                                    {UpgradeReply::json(200, {{"linked", true}, {"legacyUserId", "42"}, {"pendingProvider", 7}})});
         },
         true, UpgradeStage::settingUpLogin, "loginSetupRequired", 1, 0, 0, none, false, true, 1, false},
        {"bindings answering 500 count as needing set-up", "", true, UpgradeIdentity::guest, UpgradeEvidence::qq,
         [](UpgradeSitting &sitting) { bindingsAnswer(sitting, UpgradeReply::json(500, {{"error", "internal"}})); }, true,
         UpgradeStage::settingUpLogin, "loginSetupRequired", 1, 0, 0, none, false, true, 1, false},
        {"bindings cut off count as needing set-up", "", true, UpgradeIdentity::guest, UpgradeEvidence::qq,
         [](UpgradeSitting &sitting) { bindingsAnswer(sitting, UpgradeReply::reset()); }, true, UpgradeStage::settingUpLogin,
         "loginSetupRequired", 1, 0, 0, none, false, true, 1, false},
        {"an empty bindings list after the password link still needs set-up", "", true, UpgradeIdentity::guest,
         UpgradeEvidence::password,
         [](UpgradeSitting &sitting) {
             sitting.backEnd.handle(QStringLiteral("GET"), QStringLiteral("/auth/bindings"), [](test::FakeRequest &) {
                 return UpgradeReply::json(200, {{"bindings", Json::array()}, {"enabledBindMethods", Json::array()}});
             });
         },
         true, UpgradeStage::settingUpLogin, "loginSetupRequired", 1, 0, 0, none, false, true, 1, false},
        {"501 backup files: the cloud step is given up and says so", "", true, UpgradeIdentity::guest, UpgradeEvidence::password,
         [](UpgradeSitting &sitting) {
             for (int index = 0; index < 497; ++index) {
                 sitting.backEnd.legacyMigration().add(
                     42, QStringLiteral("extra-%1.ikvx").arg(index),
                     test::FakeLegacyMigrationModel::smallDocument(QStringLiteral("x%1").arg(index), QStringLiteral("稿")),
                     QStringLiteral("2024-01-01T00:00:00Z"));
             }
         },
         true, UpgradeStage::completed, "completed", 1, 0, 0, QStringLiteral("legacy_cloud_backup_too_many_files"), false, true, 1, true},
        // Resumes.
        {"cloudPending resumes without legacy data and skips the local step", "cloudPending", false, UpgradeIdentity::account,
         UpgradeEvidence::none, {}, true, UpgradeStage::completed, "completed", -1, demoImported, demoFailed, none, false, true, 0, true},
        {"accountActionRequired resumes at the account step", "accountActionRequired", false, UpgradeIdentity::guest,
         UpgradeEvidence::password, {}, true, UpgradeStage::completed, "completed", -1, demoImported, demoFailed, none, false, true, 1,
         true},
        {"loginSetupRequired resumes at the account step", "loginSetupRequired", false, UpgradeIdentity::account,
         UpgradeEvidence::none, {}, true, UpgradeStage::completed, "completed", -1, demoImported, demoFailed, none, false, true, 0, true},
        {"localPending runs the local step again", "localPending", false, UpgradeIdentity::guest, UpgradeEvidence::none, {}, true,
         UpgradeStage::completed, "completed", 0, 0, 0, none, false, false, 0, false},
        {"completed is never run again", "completed", true, UpgradeIdentity::guest, UpgradeEvidence::password, {}, false,
         UpgradeStage::idle, "completed", -1, 0, 0, none, false, false, 0, false},
        {"accountSkipped is never run again", "accountSkipped", true, UpgradeIdentity::guest, UpgradeEvidence::password, {},
         false, UpgradeStage::idle, "accountSkipped", -1, 0, 0, none, false, false, 0, false},
        {"an unknown progress text reads as none", "CLOUDPENDING", false, UpgradeIdentity::account, UpgradeEvidence::none, {},
         false, UpgradeStage::completed, "completed", 0, demoImported, demoFailed, none, false, true, 0, true},
    };
    for (const Scenario &row : rows) {
        SCOPED_TRACE(row.name);
        UpgradeSitting sitting;
        sitting.backEnd.legacyMigration().seedDemo();
        if (!row.saved.isEmpty()) sitting.saveProgress(row.saved);
        if (!row.legacyData) sitting.gateway->snapshot = test::LegacySnapshotBuilder().text();
        sitting.gateway->evidence = test::upgradeEvidence(row.evidence);
        if (row.script) row.script(sitting);
        sitting.become(row.identity);
        sitting.registerPhone();
        const auto coordinator = sitting.direct();
        EXPECT_EQ(sitting.probe()->state(), row.legacyData ? LegacyAndroidMigrationProbeState::legacyDataFound
                                                          : LegacyAndroidMigrationProbeState::noLegacyData);
        EXPECT_EQ(coordinator->shouldStart(), row.shouldStart);
        sitting.backEnd.clearLog();

        blockingWait(coordinator->run());
        const LegacyDirectUpgradeState state = coordinator->state();
        EXPECT_EQ(state.stage, row.stage);
        EXPECT_EQ(sitting.savedProgress(), row.savedAfter);
        EXPECT_EQ(state.localFlow ? state.localFlow->readyWorkCount : -1, row.works);
        EXPECT_EQ(state.cloudImportedCount, row.cloudImported);
        EXPECT_EQ(state.cloudFailedCount, row.cloudFailed);
        EXPECT_EQ(state.errorCode, row.code);
        EXPECT_EQ(state.canSkipAccount, row.canSkip);
        EXPECT_EQ(sitting.session->isAuthenticated(), row.signedIn);
        EXPECT_EQ(sitting.requests("POST", "/migration/dav-odure/upgrade"), row.upgrades);
        EXPECT_EQ(sitting.requests("GET", "/migration/dav-odure/cloud-backups") > 0, row.cloudListed);
        EXPECT_FALSE(coordinator->isRunning());
        // Whatever was saved decides the next start.
        const bool finished = row.savedAfter == QLatin1String("completed") || row.savedAfter == QLatin1String("accountSkipped");
        EXPECT_EQ(coordinator->shouldStart(), !finished);
    }
}

TEST(LegacyDirectUpgradeCoordinatorTest, LoginSetUpContinuesOnceABindingExists) {
    UpgradeSitting sitting;
    sitting.backEnd.legacyMigration().seedDemo();
    sitting.gateway->evidence = test::upgradeEvidence(UpgradeEvidence::qq);
    sitting.seedUpgradedAccountWithoutSignIn();
    sitting.become(UpgradeIdentity::guest);
    sitting.registerPhone();
    const auto coordinator = sitting.direct();
    blockingWait(coordinator->run());
    ASSERT_EQ(coordinator->state().stage, UpgradeStage::settingUpLogin);

    // Still nothing bound: the stage stays and so does the saved step.
    blockingWait(coordinator->continueAfterLoginSetup());
    EXPECT_EQ(coordinator->state().stage, UpgradeStage::settingUpLogin);
    EXPECT_EQ(sitting.savedProgress(), QStringLiteral("loginSetupRequired"));
    EXPECT_EQ(sitting.requests("GET", "/migration/dav-odure/cloud-backups"), 0);

    // The user bound a phone on the security page.
    for (test::FakeUser &user : sitting.backEnd.accounts().users) {
        if (user.legacyUserId == 42) user.phone = QStringLiteral("+8613800000042");
    }
    blockingWait(coordinator->continueAfterLoginSetup());
    const LegacyDirectUpgradeState state = coordinator->state();
    EXPECT_EQ(state.stage, UpgradeStage::completed);
    EXPECT_EQ(state.cloudImportedCount, demoImported);
    EXPECT_EQ(state.cloudFailedCount, demoFailed);
    ASSERT_TRUE(state.localFlow);
    EXPECT_EQ(state.localFlow->readyWorkCount, 1);
    EXPECT_EQ(sitting.savedProgress(), QStringLiteral("completed"));

    // Only from loginSetupRequired.
    sitting.backEnd.clearLog();
    blockingWait(coordinator->continueAfterLoginSetup());
    EXPECT_EQ(sitting.backEnd.requests().size(), 0);
}

TEST(LegacyDirectUpgradeCoordinatorTest, ALocalFailureKeepsTheProgressAndRetryResumes) {
    UpgradeSitting sitting;
    sitting.gateway->captureFailure = QStringLiteral("Android returned an empty legacy snapshot.");
    sitting.become(UpgradeIdentity::guest);
    sitting.registerPhone();
    const auto coordinator = sitting.direct();
    blockingWait(coordinator->run());
    const LegacyDirectUpgradeState failed = coordinator->state();
    EXPECT_EQ(failed.stage, UpgradeStage::failed);
    ASSERT_TRUE(failed.errorCode);
    EXPECT_FALSE(failed.errorCode->isEmpty());
    EXPECT_NE(*failed.errorCode, QStringLiteral("direct_upgrade_unexpected_failure"));
    ASSERT_TRUE(failed.localFlow);
    EXPECT_EQ(failed.localFlow->stage, LegacyMigrationFlowStage::failed);
    EXPECT_EQ(sitting.savedProgress(), QStringLiteral("localPending"));
    EXPECT_TRUE(coordinator->shouldStart());

    sitting.gateway->captureFailure.reset();
    blockingWait(coordinator->run());
    EXPECT_EQ(coordinator->state().stage, UpgradeStage::completed);
    ASSERT_TRUE(coordinator->state().localFlow);
    EXPECT_EQ(coordinator->state().localFlow->readyWorkCount, 1);
    EXPECT_EQ(sitting.savedProgress(), QStringLiteral("completed"));
}

TEST(LegacyDirectUpgradeCoordinatorTest, ARestoreThatNeverSettlesAsksTheUserInsteadOfFinishing) {
    UpgradeSitting sitting;
    sitting.gateway->evidence = test::upgradeEvidence(UpgradeEvidence::password);
    sitting.become(UpgradeIdentity::restoring);
    sitting.registerPhone();
    const auto coordinator = sitting.direct();
    auto running = coordinator->run();
    ASSERT_TRUE(test::waitUntil([&] { return coordinator->state().stage == UpgradeStage::upgradingAccount; }));
    sitting.clock->advance(LegacyDavOdureAutoUpgradeCoordinator::settlementWaitMs);
    blockingWait(std::move(running));
    const LegacyDirectUpgradeState state = coordinator->state();
    // Not finished as if there were nothing to upgrade: the identity is there to sign in with.
    EXPECT_EQ(state.stage, UpgradeStage::accountActionRequired);
    EXPECT_TRUE(state.canSkipAccount);
    EXPECT_EQ(sitting.savedProgress(), QStringLiteral("accountActionRequired"));
    EXPECT_EQ(sitting.requests("POST", "/migration/dav-odure/upgrade"), 0);
    EXPECT_EQ(sitting.clock->pendingTimers(), 0);
}

TEST(LegacyDirectUpgradeCoordinatorTest, SkippingEndsTheUpgradeForGoodEvenWhenTheSaveFails) {
    for (const bool failingSave : {false, true}) {
        SCOPED_TRACE(failingSave ? "the save fails" : "the save works");
        UpgradeSitting sitting;
        sitting.gateway->evidence = test::upgradeEvidence(UpgradeEvidence::wrongPassword);
        sitting.become(UpgradeIdentity::guest);
        sitting.registerPhone();
        const auto coordinator = sitting.direct();
        blockingWait(coordinator->run());
        ASSERT_EQ(coordinator->state().stage, UpgradeStage::accountActionRequired);
        const qint64 works = coordinator->state().localFlow->readyWorkCount;

        if (failingSave) sitting.upgradePreferences->failWrites = true;
        blockingWait(coordinator->skipAccountUpgrade());
        const LegacyDirectUpgradeState state = coordinator->state();
        EXPECT_EQ(state.stage, UpgradeStage::completed);
        ASSERT_TRUE(state.localFlow);
        EXPECT_EQ(state.localFlow->readyWorkCount, works);
        EXPECT_EQ(state.cloudImportedCount, 0);
        EXPECT_FALSE(coordinator->shouldStart());
        EXPECT_EQ(sitting.savedProgress(), failingSave ? QStringLiteral("accountActionRequired") : QStringLiteral("accountSkipped"));

        // Nothing runs after a skip in this app run.
        sitting.backEnd.clearLog();
        blockingWait(coordinator->run());
        EXPECT_EQ(coordinator->state().stage, UpgradeStage::completed);
        EXPECT_EQ(sitting.backEnd.requests().size(), 0);
    }
}

TEST(LegacyDirectUpgradeCoordinatorTest, TheProbeFindingDataIsHeardAndDisposeSilencesIt) {
    UpgradeSitting sitting;
    sitting.gateway->held = true;
    sitting.become(UpgradeIdentity::guest);
    sitting.registry = std::make_shared<AppServiceRegistry>();
    sitting.registry->registerSingleton<PlatformProfile>(std::make_shared<PlatformProfile>(test::settingsPlatform(QStringLiteral("android"))));
    sitting.registry->registerSingleton<AppDatabase>(sitting.fx.story.database);
    sitting.registry->registerSingleton<UserAuthFeatureConfig>(sitting.config);
    sitting.registry->registerSingleton<UserSessionController>(sitting.session);
    sitting.registry->registerSingleton<AppPreferences>(sitting.upgradePreferences);
    LegacyMigrationAppModule module(sitting.factories());
    blockingWait(module.registerServices(*sitting.registry));
    const auto coordinator = sitting.direct();
    EXPECT_FALSE(coordinator->shouldStart());
    int heard = 0;
    QObject receiver;
    QObject::connect(coordinator.get(), &LegacyDirectUpgradeCoordinator::changed, &receiver, [&] { ++heard; });
    // Released once the probe's capture waits on it.
    ASSERT_TRUE(test::waitUntil([&] { return sitting.gateway->captures == 1; }));
    sitting.gateway->open();
    ASSERT_TRUE(test::waitUntil([&] { return heard > 0; }));
    EXPECT_TRUE(coordinator->shouldStart());
    const int before = heard;
    coordinator->dispose();
    emit sitting.probe()->changed();
    EXPECT_EQ(heard, before);
    EXPECT_FALSE(coordinator->shouldStart());
}

TEST(LegacyDirectUpgradeCoordinatorTest, ErrorCodesOfFailures) {
    const auto code = [](std::exception_ptr failure, std::optional<QString> last) {
        return InkvaleLegacyDirectUpgradeCoordinator::directUpgradeErrorCode(std::move(failure), last);
    };
    const auto cloud = std::make_exception_ptr(LegacyCloudBackupRepositoryException(QStringLiteral("legacy_cloud_backup_too_large")));
    const auto other = std::make_exception_ptr(std::runtime_error("boom"));
    EXPECT_EQ(code(cloud, QStringLiteral("snapshot_capture_failed")), QStringLiteral("legacy_cloud_backup_too_large"));
    EXPECT_EQ(code(other, QStringLiteral("  snapshot_capture_failed \u3000")), QStringLiteral("snapshot_capture_failed"));
    EXPECT_EQ(code(other, QStringLiteral(" \u00a0")), QStringLiteral("direct_upgrade_unexpected_failure"));
    EXPECT_EQ(code(other, std::nullopt), QStringLiteral("direct_upgrade_unexpected_failure"));
}

TEST(LegacyDirectUpgradeProgressStoreTest, StoredTextsReadExactly) {
    const QList<std::pair<QVariant, UpgradeProgress>> rows{
        {QStringLiteral("none"), UpgradeProgress::none},
        {QStringLiteral("localPending"), UpgradeProgress::localPending},
        {QStringLiteral("accountActionRequired"), UpgradeProgress::accountActionRequired},
        {QStringLiteral("loginSetupRequired"), UpgradeProgress::loginSetupRequired},
        {QStringLiteral("accountSkipped"), UpgradeProgress::accountSkipped},
        {QStringLiteral("cloudPending"), UpgradeProgress::cloudPending},
        {QStringLiteral("completed"), UpgradeProgress::completed},
        {QStringLiteral("CLOUDPENDING"), UpgradeProgress::none},
        {QStringLiteral("cloudPending "), UpgradeProgress::none},
        {QStringLiteral(""), UpgradeProgress::none},
        {QVariant(5), UpgradeProgress::none},
        {QVariant(), UpgradeProgress::none},
    };
    for (const auto &[stored, progress] : rows) {
        SCOPED_TRACE(stored.toString().toStdString());
        auto preferences = std::make_shared<MemoryAppPreferences>();
        if (stored.isValid()) preferences->setValue(LegacyDirectUpgradeProgressStore::preferenceKey, stored);
        const auto store = blockingWait(LegacyDirectUpgradeProgressStore::create(preferences));
        EXPECT_EQ(store->progress(), progress);
        const bool resumes = progress == UpgradeProgress::localPending || progress == UpgradeProgress::accountActionRequired ||
                             progress == UpgradeProgress::loginSetupRequired || progress == UpgradeProgress::cloudPending;
        EXPECT_EQ(store->needsAutomaticResume(), resumes);
    }
    auto preferences = std::make_shared<MemoryAppPreferences>();
    const auto store = blockingWait(LegacyDirectUpgradeProgressStore::create(preferences));
    blockingWait(store->save(UpgradeProgress::loginSetupRequired));
    EXPECT_EQ(preferences->value(LegacyDirectUpgradeProgressStore::preferenceKey), QVariant(QStringLiteral("loginSetupRequired")));
    EXPECT_EQ(store->progress(), UpgradeProgress::loginSetupRequired);
}

TEST(LegacyDirectUpgradeCoordinatorTest, APhoneRegistersTheUpgradeAndALaterStartUpgradesTheGuestOnItsOwn) {
    UpgradeSitting sitting;
    sitting.become(UpgradeIdentity::guest);
    sitting.registerPhone();
    // No earlier migration: the auto-upgrade waits for the direct upgrade to ask.
    EXPECT_FALSE(sitting.autoUpgrade()->attempted());
    LegacyMigrationAppModule module;
    QStringList routes;
    for (const AppRouteSpec &route : module.buildRoutes(*sitting.registry)) routes << route.name;
    EXPECT_EQ(routes.value(0), QStringLiteral("legacy-direct-upgrade"));
    EXPECT_TRUE(routes.contains(QStringLiteral("legacy-migration")));
    blockingWait(sitting.direct()->run());
    ASSERT_EQ(sitting.direct()->state().stage, UpgradeStage::completed);
    blockingWait(sitting.registry->dispose());
    sitting.registry.reset();

    // The next start, after the old app learnt a sign-in: the guest is upgraded without the page.
    sitting.gateway->evidence = test::upgradeEvidence(UpgradeEvidence::password);
    sitting.registerPhone();
    EXPECT_EQ(sitting.probe()->state(), LegacyAndroidMigrationProbeState::alreadyCompleted);
    EXPECT_FALSE(sitting.direct()->shouldStart());
    EXPECT_TRUE(sitting.autoUpgrade()->attempted());
    ASSERT_TRUE(test::waitUntil([&] { return sitting.session->isAuthenticated(); }));
    EXPECT_EQ(sitting.requests("POST", "/migration/dav-odure/upgrade"), 1);
}

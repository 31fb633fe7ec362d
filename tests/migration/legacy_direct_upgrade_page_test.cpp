/*
 * Runs the direct-upgrade page inside a booted application, with a fake back end and a scripted
 * phone gateway behind it. UpgradeApp owns that stack: a test sets the evidence, the identity and
 * any held request on its sitting, calls open(), then clicks controls by object name and polls for
 * the next location, stage, toast or saved progress. One table-driven test replaces the working
 * coordinator with ScriptedUpgradeCoordinator, so a stage can be shown without the work behind it.
 * The page and the coordinator act over later turns of the event loop, so a result that follows a
 * click is waited for with waitUntil.
 */
#include "features/migration/presentation/legacy_direct_upgrade_page.h"

#include "app/modular/app_registry.h"
#include "app/navigation/app_route_page.h"
#include "app/navigation/app_router.h"
#include "app/shell/shell_services.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "legacy_direct_upgrade_support.h"
#include "legacy_migration_host.h"
#include "recording_toasts.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;
using test::UpgradeEvidence;
using test::UpgradeIdentity;
using test::UpgradeSitting;
using UpgradeStage = LegacyDirectUpgradeStage;

namespace {

// The login test expects this same path percent-encoded in the login page's from parameter, so a
// change here has to be made there too.
const QString upgradePath = QStringLiteral("/migration/legacy/direct-upgrade");

// A coordinator the test moves from stage to stage, recording what the page asked of it.
class ScriptedUpgradeCoordinator final : public LegacyDirectUpgradeCoordinator {
public:
    // Says that no upgrade is due, so a test using this coordinator goes to the page itself with
    // go(upgradePath).
    bool shouldStart() const override { return false; }
    LegacyDirectUpgradeState state() const override { return current; }
    // Counts the call and ends at once without touching the stage, so the page keeps showing
    // whatever set() gave last.
    QCoro::Task<> run() override {
        ++runs;
        co_return;
    }
    QCoro::Task<> continueAfterLoginSetup() override {
        ++continues;
        co_return;
    }
    // The count goes up before the throw, so a skip that could not be saved still shows as one
    // request. The error reaches the page when it awaits the task.
    QCoro::Task<> skipAccountUpgrade() override {
        ++skips;
        if (failSkip) throw StateError(QStringLiteral("preferences are read-only"));
        co_return;
    }
    // The state is replaced before the signal goes out, because a listener reads state() from
    // inside its handler and would otherwise see the previous stage.
    void set(LegacyDirectUpgradeState next) {
        current = std::move(next);
        emit changed();
    }
    // Default-constructed until the first set(); the page already reads it when it opens.
    LegacyDirectUpgradeState current;
    int runs = 0;
    int continues = 0;
    int skips = 0;
    // Has to be set before the page asks for the skip, since skipAccountUpgrade() reads it at the
    // time of the call.
    bool failSkip = false;
};

// Registers the scripted coordinator under the interface type the page works with. The table test
// opens it on linux, where the migration module registers no coordinator of its own, so the two do
// not compete for one service slot.
class ScriptedUpgradeModule final : public AppModule {
public:
    // Ownership is shared: the test keeps its own pointer and goes on driving the script after
    // bootstrap.
    explicit ScriptedUpgradeModule(std::shared_ptr<ScriptedUpgradeCoordinator> coordinator) : _coordinator(std::move(coordinator)) {}
    AppManifest manifest() const override { return {QStringLiteral("upgrade-stand-in"), QStringLiteral("Upgrade"), QStringLiteral("/home"), {}}; }
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override {
        registry.registerSingleton<LegacyDirectUpgradeCoordinator>(_coordinator);
        co_return;
    }
    int shellBranch() const override { return 3; }

private:
    std::shared_ptr<ScriptedUpgradeCoordinator> _coordinator;
};

// The running application's router over the migration module, the real account side and the
// library's home page, on a phone unless told otherwise.
struct UpgradeApp {
    // The widgets go first because the page works with services that the runtime holds. Disposal
    // is asynchronous, so it is driven to its end here, before the members are destroyed. The
    // runtime is null when open() was never reached.
    ~UpgradeApp() {
        view.reset();
        if (runtime) blockingWait(runtime->dispose());
    }

    // Boots the application and returns its router, which lives as long as the runtime. The
    // sitting has to be prepared beforehand: evidence or an identity set after this call comes too
    // late for the start-up probe that bootstrap sets going.
    AppRouter &open(const QString &platform = QStringLiteral("android"), std::shared_ptr<ScriptedUpgradeCoordinator> scripted = nullptr) {
        QList<std::shared_ptr<AppModule>> modules{std::make_shared<test::MigrationLibraryStandIn>(sitting.fx.story.database),
                                                  std::make_shared<test::MigrationAccountStandIn>(sitting.config, sitting.session),
                                                  std::make_shared<LegacyMigrationAppModule>(sitting.factories())};
        if (scripted) modules << std::make_shared<ScriptedUpgradeModule>(scripted);
        AppRegistry registry(modules, QStringLiteral("library"));
        registry.allowEmptyShellBranches = true;
        // The captures live in the lambda object and not in the coroutine's frame, so the lambda
        // has to outlast its co_await; the registry that keeps it is a local that stays until
        // blockingWait returns. The preferences and toasts are shared pointers, so the test sees
        // what the application writes and shows.
        registry.shellServicesFactory = [platform, preferences = sitting.upgradePreferences,
                                         toasts = toasts]() -> QCoro::Task<ShellServiceBundle> {
            ShellServiceBundle bundle = co_await ShellServices::create();
            bundle.platformProfile = test::settingsPlatform(platform);
            bundle.preferences = preferences;
            bundle.toast = toasts;
            co_return bundle;
        };
        runtime = blockingWait(registry.bootstrap());
        // Waits for the probe's answer, so that the first location already reflects it. With a
        // held gateway the probe could not finish and the wait would run out, so that case is left
        // to the test. EXPECT is used because a failing ASSERT returns without a value, which a
        // function returning a reference cannot do.
        if (runtime->services().contains<LegacyAndroidMigrationProbe>() && !sitting.gateway->held) {
            const auto probe = runtime->services().get<LegacyAndroidMigrationProbe>();
            EXPECT_TRUE(test::waitUntil([probe] {
                return probe->state() != LegacyAndroidMigrationProbeState::idle &&
                       probe->state() != LegacyAndroidMigrationProbeState::probing;
            }));
        }
        // The unique_ptr takes over the widget, so resetting it later deletes the whole window
        // together with its pages. The closing test relies on this.
        view.reset(runtime->router()->view());
        view->resize(900, 1000);
        view->show();
        return *runtime->router();
    }

    AppRouter &router() const { return *runtime->router(); }
    // The router's current page may be the upgrade page itself or a wrapper around it, so both are
    // tried. Null means that another route is showing; control(), buttons() and stageText() accept
    // that, which lets them be polled in the middle of a navigation.
    LegacyDirectUpgradePage *page() const {
        QWidget *current = router().currentPage();
        if (!current) return nullptr;
        if (auto *direct = qobject_cast<LegacyDirectUpgradePage *>(current)) return direct;
        return current->findChild<LegacyDirectUpgradePage *>();
    }
    // Usable only where the service is registered. On a computer it is not, and the test for that
    // platform asks contains() instead.
    std::shared_ptr<LegacyDirectUpgradeCoordinator> coordinator() const {
        return runtime->services().get<LegacyDirectUpgradeCoordinator>();
    }
    // Finds a descendant by type and object name, or gives null when the page or the control is
    // missing, so the result can serve directly as a wait condition. Unlike buttons(), it does not
    // check that the control is showing.
    template <typename Control>
    Control *control(const char *name) const {
        LegacyDirectUpgradePage *shown = page();
        return shown ? shown->findChild<Control *>(QLatin1String(name)) : nullptr;
    }
    // Names of the push buttons in child order, so comparing with a list checks their order as
    // well as their presence. The exit control in the app bar is a QToolButton and therefore does
    // not appear here.
    QStringList buttons() const {
        QStringList names;
        if (LegacyDirectUpgradePage *shown = page()) {
            for (QPushButton *button : shown->findChildren<QPushButton *>()) {
                // findChildren also returns hidden descendants, which would add controls that the
                // user cannot see.
                if (test::partOfShown(button, shown)) names << button->objectName();
            }
        }
        return names;
    }
    // Joins the text of the labels in the stage card, so a test can look for a message without
    // knowing which label carries it. Without a page or a card the result is empty and a
    // contains() check fails.
    QString stageText() const {
        QStringList texts;
        if (LegacyDirectUpgradePage *shown = page()) {
            if (QWidget *card = shown->findChild<QWidget *>(QStringLiteral("legacy-direct-upgrade-stage"))) {
                for (QLabel *label : card->findChildren<QLabel *>()) texts << label->text();
            }
        }
        return texts.join(QLatin1Char('\n'));
    }

    // The screens read the real tables.
    test::LocaleScope english{QStringLiteral("en")};
    // Declared before the runtime and the view because members are destroyed in reverse order: the
    // database, session and gateway in here have to outlive the application built over them.
    UpgradeSitting sitting;
    std::shared_ptr<test::RecordingToasts> toasts = std::make_shared<test::RecordingToasts>();
    std::shared_ptr<AppRuntime> runtime;
    std::unique_ptr<QWidget> view;
};

// Gives false when the location does not arrive in time, so callers wrap it in ASSERT_TRUE and
// stop before touching controls of a page that is not there.
bool waitForLocation(AppRouter &router, const QString &location) {
    return test::waitUntil([&] { return router.currentLocation() == location; });
}

} // namespace

// Follows a guest with a working old password from the start to home. The listener is attached
// right after open(), before the event loop turns again, so the recorded list holds the run's
// stages from its beginning.
TEST(LegacyDirectUpgradePageTest, StartsOnceAfterTheFirstFrameAndRetryWhileRunningStartsNothing) {
    UpgradeApp app;
    app.sitting.backEnd.legacyMigration().seedDemo();
    app.sitting.gateway->evidence = test::upgradeEvidence(UpgradeEvidence::password);
    app.sitting.become(UpgradeIdentity::guest);
    AppRouter &router = app.open();
    // The start finds the old data, so home is the upgrade page.
    EXPECT_EQ(router.currentLocation(), upgradePath);
    ASSERT_TRUE(app.page());
    EXPECT_FALSE(app.control<QToolButton>("shared-feature-back"));
    ASSERT_TRUE(app.control<QToolButton>("legacy-direct-upgrade-appbar-exit"));
    EXPECT_EQ(app.control<QToolButton>("legacy-direct-upgrade-appbar-exit")->accessibleName(),
              appText(MessageKeys::migrationDirectUpgradeExitTooltip));

    QList<UpgradeStage> stages;
    // Context object for the connection. It is destroyed before the list it writes to and before
    // the application, so no late signal can reach a list that is gone.
    QObject receiver;
    QObject::connect(app.coordinator().get(), &LegacyDirectUpgradeCoordinator::changed, &receiver,
                     [&] { stages << app.coordinator()->state().stage; });
    // The gateway is held only now because open() has already waited for the probe's capture. The
    // next capture is the upgrade's own; it stops here and keeps the stage at
    // backingUpAndImportingLocal long enough to inspect the page.
    app.sitting.gateway->held = true;
    // Still empty after open() returned: the run is not started while the page is being built.
    EXPECT_TRUE(stages.isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return stages.contains(UpgradeStage::backingUpAndImportingLocal); }));
    EXPECT_TRUE(app.page()->findChild<QWidget *>(QStringLiteral("legacy-direct-upgrade-progress")));
    EXPECT_TRUE(app.buttons().isEmpty());
    // A second start while one runs does nothing.
    detachTask(app.page(), app.page()->run());
    // The probe's capture and the upgrade's own, which waits.
    ASSERT_TRUE(test::waitUntil([&] { return app.sitting.gateway->captures == 2; }));
    // Lets the waiting capture go on, and with it the rest of the run.
    app.sitting.gateway->open();
    ASSERT_TRUE(test::waitUntil([&] { return app.coordinator()->state().stage == UpgradeStage::completed; }));
    // A second run that had really started would have entered this stage again and made the count
    // 2; the single POST below checks the same on the server's side.
    EXPECT_EQ(stages.count(UpgradeStage::backingUpAndImportingLocal), 1);
    EXPECT_EQ(stages.count(UpgradeStage::completed), 1);
    EXPECT_EQ(app.sitting.requests("POST", "/migration/dav-odure/upgrade"), 1);
    EXPECT_EQ(app.buttons(), QStringList{QStringLiteral("legacy-direct-upgrade-done")});
    EXPECT_TRUE(app.stageText().contains(appText(MessageKeys::migrationDirectUpgradeCompletedDescription,
                                                 {{QStringLiteral("works"), QStringLiteral("1")}, {QStringLiteral("cloud"), QStringLiteral("1")}})));

    app.control<QPushButton>("legacy-direct-upgrade-done")->click();
    ASSERT_TRUE(waitForLocation(router, QStringLiteral("/home")));
    // The upgrade page was replaced and not left underneath, so going back from home cannot return
    // to it.
    EXPECT_FALSE(router.canPop());
    EXPECT_FALSE(app.coordinator()->shouldStart());
}

// Takes evidence with a password the server refuses, which stops the upgrade at the account step.
// The test first goes to login and back without signing in, then skips.
TEST(LegacyDirectUpgradePageTest, AccountActionSignsInOrSkipsForGood) {
    UpgradeApp app;
    app.sitting.gateway->evidence = test::upgradeEvidence(UpgradeEvidence::wrongPassword);
    app.sitting.become(UpgradeIdentity::guest);
    AppRouter &router = app.open();
    ASSERT_TRUE(test::waitUntil([&] { return app.coordinator()->state().stage == UpgradeStage::accountActionRequired; }));
    // A separate wait, since the coordinator can reach its stage before the page has built the
    // matching buttons.
    ASSERT_TRUE(test::waitUntil([&] { return app.control<QPushButton>("legacy-direct-upgrade-skip-account"); }));
    EXPECT_EQ(app.buttons(), (QStringList{QStringLiteral("legacy-direct-upgrade-account"), QStringLiteral("legacy-direct-upgrade-skip-account")}));
    EXPECT_TRUE(app.stageText().contains(appText(MessageKeys::migrationDirectUpgradeAccountSkipHint)));

    app.control<QPushButton>("legacy-direct-upgrade-account")->click();
    ASSERT_TRUE(waitForLocation(router, QStringLiteral("/login?from=%2Fmigration%2Flegacy%2Fdirect-upgrade")));
    // Leaving login without an account brings the same page back, with the skip button still there
    // to click.
    router.pop();
    ASSERT_TRUE(waitForLocation(router, upgradePath));
    app.control<QPushButton>("legacy-direct-upgrade-skip-account")->click();
    ASSERT_TRUE(waitForLocation(router, QStringLiteral("/home")));
    // The skip is written to the preferences and not just kept in memory; with it saved,
    // shouldStart() turns false and home is no longer redirected.
    EXPECT_EQ(app.sitting.savedProgress(), QStringLiteral("accountSkipped"));
    EXPECT_FALSE(app.coordinator()->shouldStart());
    // Home stays home.
    router.go(QStringLiteral("/home"));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/home"));
}

// Covers an account that exists for the old user but has no way to sign in. The upgrade pauses at
// settingUpLogin and checks again when the user returns from the security page or asks for it by
// hand.
TEST(LegacyDirectUpgradePageTest, LoginSetUpRechecksAfterTheSecurityPage) {
    UpgradeApp app;
    app.sitting.backEnd.legacyMigration().seedDemo();
    app.sitting.gateway->evidence = test::upgradeEvidence(UpgradeEvidence::qq);
    // Seeded before open(), so the account step meets this account when the upgrade starts.
    app.sitting.seedUpgradedAccountWithoutSignIn();
    app.sitting.become(UpgradeIdentity::guest);
    AppRouter &router = app.open();
    ASSERT_TRUE(test::waitUntil([&] { return app.control<QPushButton>("legacy-direct-upgrade-login-setup"); }));
    EXPECT_EQ(app.buttons(), (QStringList{QStringLiteral("legacy-direct-upgrade-login-setup"), QStringLiteral("legacy-direct-upgrade-login-recheck"),
                                          QStringLiteral("legacy-direct-upgrade-login-skip")}));

    // Back from the security page without a way to sign in: said so, nothing moves on.
    app.control<QPushButton>("legacy-direct-upgrade-login-setup")->click();
    ASSERT_TRUE(waitForLocation(router, QStringLiteral("/mine/security")));
    router.pop();
    // The stage does not change when the check fails, so the toast is what shows that the check
    // has run. The same message comes twice in this test, which is why the toasts are counted and
    // not just compared.
    ASSERT_TRUE(test::waitUntil([&] { return app.toasts->shown.size() == 1; }));
    EXPECT_EQ(app.toasts->shown.first(), appText(MessageKeys::migrationDirectUpgradeLoginSetupStillMissing));
    EXPECT_EQ(app.coordinator()->state().stage, UpgradeStage::settingUpLogin);
    EXPECT_TRUE(app.control<QPushButton>("legacy-direct-upgrade-login-setup"));

    // A re-check by hand says the same.
    app.control<QPushButton>("legacy-direct-upgrade-login-recheck")->click();
    ASSERT_TRUE(test::waitUntil([&] { return app.toasts->shown.size() == 2; }));

    // A phone bound on the security page: on to the cloud step.
    app.control<QPushButton>("legacy-direct-upgrade-login-setup")->click();
    ASSERT_TRUE(waitForLocation(router, QStringLiteral("/mine/security")));
    // Iterates by reference to change the server's own record. The id 42 is the one
    // seedUpgradedAccountWithoutSignIn() gave the account; a phone number is its first way to sign
    // in, so the check after the next pop succeeds.
    for (test::FakeUser &user : app.sitting.backEnd.accounts().users) {
        if (user.legacyUserId == 42) user.phone = QStringLiteral("+8613800000042");
    }
    router.pop();
    ASSERT_TRUE(test::waitUntil([&] { return app.coordinator()->state().stage == UpgradeStage::completed; }));
    EXPECT_EQ(app.coordinator()->state().cloudImportedCount, 1);
    // Still the two earlier messages: a check that succeeds moves on without a toast.
    EXPECT_EQ(app.toasts->shown.size(), 2);
    ASSERT_TRUE(test::waitUntil([&] { return app.control<QPushButton>("legacy-direct-upgrade-done"); }));
}

// Shows the page in each listed state and expects exact buttons, progress and error line.
// Afterwards it leaves through the app bar, which has to work even where the row offers no button.
TEST(LegacyDirectUpgradePageTest, ControlsByStageAndTheCloseButtonInEvery) {
    struct Row {
        UpgradeStage stage;
        bool canSkip;
        std::optional<QString> code;
        QStringList buttons;
        bool progress;
    };
    const QString code = QStringLiteral("legacy_cloud_backup_too_many_files");
    // canSkip decides the second button of accountActionRequired: false gives continue, true gives
    // skip-account. A completed stage may still carry an error code; the code is then shown, but
    // Done stays the one button, while failed offers retry and exit.
    const QList<Row> rows{
        {UpgradeStage::idle, false, std::nullopt, {}, true},
        {UpgradeStage::backingUpAndImportingLocal, false, std::nullopt, {}, true},
        {UpgradeStage::upgradingAccount, false, std::nullopt, {}, true},
        {UpgradeStage::settingUpLogin, false, std::nullopt,
         {"legacy-direct-upgrade-login-setup", "legacy-direct-upgrade-login-recheck", "legacy-direct-upgrade-login-skip"}, false},
        {UpgradeStage::upgradingCloud, false, std::nullopt, {}, true},
        {UpgradeStage::accountActionRequired, false, std::nullopt, {"legacy-direct-upgrade-account", "legacy-direct-upgrade-continue"}, false},
        {UpgradeStage::accountActionRequired, true, std::nullopt, {"legacy-direct-upgrade-account", "legacy-direct-upgrade-skip-account"}, false},
        {UpgradeStage::completed, false, std::nullopt, {"legacy-direct-upgrade-done"}, false},
        {UpgradeStage::completed, false, code, {"legacy-direct-upgrade-done"}, false},
        {UpgradeStage::failed, false, QStringLiteral("snapshot_capture_failed"), {"legacy-direct-upgrade-retry", "legacy-direct-upgrade-exit"}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(int(row.stage));
        // A fresh application per row, because each row ends on the home page and the counts of
        // runs and skips have to start from zero.
        UpgradeApp app;
        auto scripted = std::make_shared<ScriptedUpgradeCoordinator>();
        // In this one row the skip request throws, which shows that leaving the page does not
        // depend on the skip being saved.
        scripted->failSkip = row.stage == UpgradeStage::upgradingCloud;
        AppRouter &router = app.open(QStringLiteral("linux"), scripted);
        router.go(upgradePath);
        ASSERT_TRUE(app.page());
        // Waits for the run the page starts by itself before changing the state, so that the start
        // cannot come in the middle of the row's checks.
        ASSERT_TRUE(test::waitUntil([&] { return scripted->runs == 1; }));
        LegacyDirectUpgradeState state;
        state.stage = row.stage;
        state.canSkipAccount = row.canSkip;
        state.errorCode = row.code;
        scripted->set(state);
        EXPECT_TRUE(test::waitUntil([&] { return app.buttons() == row.buttons; })) << app.buttons().join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(bool(app.page()->findChild<QWidget *>(QStringLiteral("legacy-direct-upgrade-progress"))), row.progress);
        // Null when the page shows no code, so its presence alone has to match whether the row has
        // one.
        QLabel *codeLine = app.control<QLabel>("legacy-direct-upgrade-error-code");
        EXPECT_EQ(bool(codeLine), row.code.has_value());
        // Long runs carry break opportunities.
        if (codeLine) {
            EXPECT_EQ(QString(codeLine->text()).remove(QChar(0x200B)),
                      appText(MessageKeys::migrationLegacyErrorCode, {{QStringLiteral("code"), *row.code}}));
        }
        if (row.stage == UpgradeStage::completed) {
            // No local flow: no works.
            EXPECT_TRUE(app.stageText().contains(appText(MessageKeys::migrationDirectUpgradeCompletedDescription,
                                                           {{QStringLiteral("works"), QStringLiteral("0")}, {QStringLiteral("cloud"), QStringLiteral("0")}})));
        }

        // Out in every stage, also while one runs and when the skip cannot be saved.
        app.control<QToolButton>("legacy-direct-upgrade-appbar-exit")->click();
        ASSERT_TRUE(waitForLocation(router, QStringLiteral("/home")));
        EXPECT_EQ(scripted->skips, 1);
        // Still the first run: neither the stage changes nor the way out started another.
        EXPECT_EQ(scripted->runs, 1);
    }
}

// On linux no coordinator is registered, yet the route exists. The page opens with an explanation
// and a way to the other migration routes, and not as an error page.
TEST(LegacyDirectUpgradePageTest, OnAComputerThePageSaysWhatWorksHere) {
    UpgradeApp app;
    AppRouter &router = app.open(QStringLiteral("linux"));
    EXPECT_FALSE(app.runtime->services().contains<LegacyDirectUpgradeCoordinator>());
    // Never redirected to it.
    router.go(QStringLiteral("/home"));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/home"));
    router.go(upgradePath);
    ASSERT_TRUE(app.page());
    EXPECT_FALSE(router.currentPage()->findChild<AppRouteErrorPage *>());
    EXPECT_TRUE(app.stageText().contains(appText(MessageKeys::migrationDirectUpgradeUnavailableDescription)));
    EXPECT_EQ(app.buttons(), (QStringList{QStringLiteral("legacy-direct-upgrade-other-ways"), QStringLiteral("legacy-direct-upgrade-done")}));
    app.control<QPushButton>("legacy-direct-upgrade-other-ways")->click();
    ASSERT_TRUE(waitForLocation(router, QStringLiteral("/settings/migration/legacy-center")));
}

// The gateway is held before open(), so the application starts on home while the probe is still
// waiting; the redirect has to happen later, when the answer comes.
TEST(LegacyDirectUpgradePageTest, TheStartUpRedirectOpensThePageOnceTheProbeFindsData) {
    UpgradeApp app;
    app.sitting.gateway->held = true;
    app.sitting.become(UpgradeIdentity::guest);
    AppRouter &router = app.open();
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/home"));
    ASSERT_TRUE(test::waitUntil([&] { return app.sitting.gateway->captures == 1; }));
    // The hold is lifted before the waiting capture is let go, so that the upgrade's own capture,
    // which follows the redirect, is not stopped as well.
    app.sitting.gateway->held = false;
    app.sitting.gateway->open();
    ASSERT_TRUE(waitForLocation(router, upgradePath));
    ASSERT_TRUE(test::waitUntil([&] { return app.coordinator()->state().stage == UpgradeStage::completed; }));
    router.go(QStringLiteral("/mine"));
    // Once the user has moved on, a further change signal must not pull them back. Events are
    // processed so that a queued redirect would have happened before the location is read.
    emit app.coordinator()->changed();
    QCoreApplication::processEvents();
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/mine"));
}

// The page goes while the upgrade waits on the server's account step (the whole window closes):
// the upgrade is the coordinator's and ends as it would have, and the late answer reaches no
// page, so nothing is shown or reported for it.
TEST(LegacyDirectUpgradePageTest, ClosingThePageWhileTheAccountStepWaitsLeavesTheUpgradeToTheCoordinator) {
    UpgradeApp app;
    app.sitting.backEnd.legacyMigration().seedDemo();
    app.sitting.gateway->evidence = test::upgradeEvidence(UpgradeEvidence::password);
    app.sitting.become(UpgradeIdentity::guest);
    // The request is held at the server and not at the gateway, so the local import finishes and
    // the run stops at upgradingAccount.
    const QString held = test::FakeBackEnd::basePath + QStringLiteral("/migration/dav-odure/upgrade");
    app.sitting.backEnd.server().setHeld(held, true);
    // Created before open(), so it also captures what is logged during the start.
    test::ConsoleCapture console;
    app.open();
    // A QPointer turns null when its object is deleted, which lets the test confirm after the
    // reset that the page is really gone.
    QPointer<LegacyDirectUpgradePage> page = app.page();
    ASSERT_TRUE(page);
    ASSERT_TRUE(test::waitUntil([&] { return app.sitting.backEnd.server().heldCount() > 0; })) << "the account step never asked";
    ASSERT_EQ(app.coordinator()->state().stage, UpgradeStage::upgradingAccount);

    app.view.reset();
    EXPECT_FALSE(page);
    // New requests are let through first, then the waiting one is answered; in the opposite order
    // a request arriving in between would be held again.
    app.sitting.backEnd.server().setHeld(held, false);
    app.sitting.backEnd.server().releaseAll();
    ASSERT_TRUE(test::waitUntil([&] { return app.coordinator()->state().stage == UpgradeStage::completed; }))
        << "the upgrade never ended after its page closed";
    EXPECT_EQ(app.sitting.savedProgress(), QStringLiteral("completed"));
    EXPECT_EQ(app.sitting.requests("POST", "/migration/dav-odure/upgrade"), 1);
    EXPECT_TRUE(app.toasts->shown.isEmpty());
    // A failure in the page's abandoned task would show up as a logged line and not as a failed
    // wait, so the console is searched for it.
    for (const QString &line : console.lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("unhandled failure"))) << line.toStdString();
    }
}

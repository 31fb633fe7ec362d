/*
 * Drives the local migration page inside a whole app host with a scripted phone gateway and a
 * manual clock, and checks what is on screen. The tests click visible controls, wait until the
 * coordinator has left its running stages, and compare label texts with the localized messages.
 * Page and coordinator share one flow state, so several tests also call the coordinator directly
 * and watch the page follow. A table-driven test registers the app module in a bare registry for
 * six platform and account pairs, checking services, routes, the settings entry and the probe's
 * time limit.
 */
#include "features/migration/presentation/legacy_local_migration_page.h"

#include "features/migration/application/legacy_android_migration_probe.h"
#include "features/migration/application/legacy_ikvx_cloud_batch_migration_coordinator.h"
#include "features/migration/application/legacy_migration_coordinator.h"
#include "features/migration/data/legacy_migration_status_repository.h"
#include "features/migration/presentation/legacy_migration_center_page.h"
#include "app/app_appearance.h"
#include "app/theme_service.h"
#include "accessible_controls.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "legacy_migration_host.h"
#include "manual_clock.h"
#include "migration_test_support.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;
using Stage = LegacyMigrationFlowStage;

namespace {

// Deferred deletes need their own pass: Qt does not deliver them from a plain processEvents call
// at the loop level where deleteLater was called. Without it, widgets already replaced would still
// turn up in findChildren and be read as part of the page.
void settlePage() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Zero-width spaces are taken out so that a label holding extra break points still equals the
// plain message. The label itself is untouched, because text() returns a copy.
QStringList pageTexts(QWidget *page) {
    settlePage();
    QStringList found;
    for (QLabel *label : page->findChildren<QLabel *>()) {
        // isVisibleTo asks whether the label would show if the page did, so the result does not
        // depend on the window being on screen.
        if (label->isVisibleTo(page)) found << label->text().remove(QChar(0x200B));
    }
    return found;
}

// The match is against a label's whole text, not a part of it, so the expected message needs all
// its arguments filled in.
bool pageShows(QWidget *page, const QString &text) { return pageTexts(page).contains(text); }

// Finds a control by object name and skips hidden ones, since a hidden control may carry the same
// name. Null means none is shown, which the tests also use to prove that a control is absent. It
// settles the page first, so widgets waiting for deletion are gone before the search.
template <typename Control>
Control *shownControl(QWidget *page, const char *name) {
    settlePage();
    for (Control *found : page->findChildren<Control *>(QString::fromLatin1(name))) {
        if (found->isVisibleTo(page)) return found;
    }
    return nullptr;
}

QPushButton *shownButton(QWidget *page, const char *name) { return shownControl<QPushButton>(page, name); }
QCheckBox *shownCheckBox(QWidget *page, const char *name) { return shownControl<QCheckBox>(page, name); }

class LegacyLocalMigrationPageTest : public ::testing::Test {
protected:
    // Starts on /home and pushes the migration page on top, so there is a page underneath to go
    // back to when the test pops it or clicks "done".
    LegacyMigrationPage *openPage(const QString &platform = QStringLiteral("android")) {
        host.open(QStringLiteral("/home"), platform);
        host.navigator->router()->push(QStringLiteral("/settings/migration/legacy-local"));
        return host.page<LegacyMigrationPage>();
    }
    std::shared_ptr<LegacyMigrationCoordinator> coordinator() { return host.runtime->services().get<LegacyMigrationCoordinator>(); }
    // Clicks and waits until the coordinator has settled on a stage the page shows.
    void clickAndSettle(LegacyMigrationPage *page, const char *name) {
        QPushButton *control = shownButton(page, name);
        // A failed ASSERT leaves only this helper and not the calling test, so callers need their
        // own check of the stage afterwards.
        ASSERT_TRUE(control) << name;
        ASSERT_TRUE(control->isEnabled()) << name;
        // The export names its archive by the second; each run gets its own.
        host.fx.clock->advance(1000);
        control->click();
        // The wait ends at any stage that is not running, so one helper serves plans, completed
        // imports and failures alike. It relies on the click having moved the stage already;
        // otherwise the old stage would end the wait at once.
        ASSERT_TRUE(waitUntil([page] {
            return page->flow().stage != Stage::exportingBackup && page->flow().stage != Stage::importing;
        }));
    }
    // Needs a flow that still names its backup, because the optional is dereferenced without a
    // check. A cancelled flow keeps the name, but a failed preparation has none.
    QString backupText(LegacyMigrationPage *page) {
        return appText(MessageKeys::migrationLegacyBackupDescription,
                       {{QStringLiteral("path"), QStringLiteral("Download/Inkvale/") + *page->flow().backupDisplayName}});
    }

    // Googletest builds a new fixture for each test, so the database, gateway script and clock
    // start afresh every time.
    LegacyMigrationHost host;
};

} // namespace

TEST(LegacyLocalMigrationPageBackupPathTest, PartsAreTrimmedAndBlankOnesLeftOut) {
    // Each row holds the relative path, the display name and the expected result. The slash is put
    // only between parts that remain after trimming: "  " becomes empty and is dropped, giving
    // "a.ivlegacy" and not "/a.ivlegacy". With neither part the result is empty.
    const QList<std::tuple<std::optional<QString>, std::optional<QString>, QString>> rows{
        {QStringLiteral(" Download/Inkvale "), QStringLiteral(" a.ivlegacy "), QStringLiteral("Download/Inkvale/a.ivlegacy")},
        {std::nullopt, QStringLiteral("a.ivlegacy"), QStringLiteral("a.ivlegacy")},
        {QStringLiteral("  "), QStringLiteral("a.ivlegacy"), QStringLiteral("a.ivlegacy")},
        {QStringLiteral("Download"), std::nullopt, QStringLiteral("Download")},
        {std::nullopt, std::nullopt, QString()},
    };
    for (const auto &[path, name, expected] : rows) {
        LegacyMigrationFlowState flow;
        flow.backupRelativePath = path;
        flow.backupDisplayName = name;
        EXPECT_EQ(legacyLocalMigrationBackupPath(flow), expected);
    }
}

// Walks the plain path of prepare, tick, import and done, with a second preparation in the middle.
// The acknowledgement belongs to one prepared plan, so a tick given for the first plan must not
// allow the import of the next.
TEST_F(LegacyLocalMigrationPageTest, APlanNeedsAFreshTickAndImportsItsWorks) {
    LegacyMigrationPage *page = openPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->flow().stage, Stage::idle);
    EXPECT_TRUE(pageShows(page, appText(MessageKeys::migrationLegacyProtectionDescription)));
    clickAndSettle(page, "legacy-migration-prepare");
    ASSERT_EQ(page->flow().stage, Stage::awaitingConfirmation);
    EXPECT_TRUE(pageShows(page, backupText(page)));
    EXPECT_TRUE(pageShows(page, appText(MessageKeys::migrationLegacyPlanDescription,
                                        {{QStringLiteral("works"), QStringLiteral("1")},
                                         {QStringLiteral("chapters"), QString::number(page->flow().plannedChapterCount)}})));
    // Nothing has been imported into this database yet, so the plan must not speak of replacing
    // anything.
    EXPECT_FALSE(pageShows(page, appText(MessageKeys::migrationLegacyReplaceWarning)));
    QPushButton *import = shownButton(page, "legacy-migration-import");
    ASSERT_TRUE(import);
    EXPECT_EQ(import->text(), appText(MessageKeys::migrationLegacyImportAction));
    // The import button is shown with the plan but stays disabled until the box is ticked.
    EXPECT_FALSE(import->isEnabled());
    shownCheckBox(page, "legacy-migration-acknowledgement")->click();
    EXPECT_TRUE(page->acknowledged());
    EXPECT_TRUE(import->isEnabled());

    // A new state (another preparation, from elsewhere) clears the tick.
    host.fx.clock->advance(1000);
    // This call goes past the page's own button, so the page can learn of the new plan only by
    // listening to the coordinator.
    blockingWait(coordinator()->prepare());
    EXPECT_FALSE(page->acknowledged());
    // Both controls are looked up again instead of reusing the earlier pointer, so the check holds
    // even if the page rebuilt them for the new state.
    EXPECT_FALSE(shownCheckBox(page, "legacy-migration-acknowledgement")->isChecked());
    EXPECT_FALSE(shownButton(page, "legacy-migration-import")->isEnabled());

    shownCheckBox(page, "legacy-migration-acknowledgement")->click();
    clickAndSettle(page, "legacy-migration-import");
    ASSERT_EQ(page->flow().stage, Stage::completed);
    // Two preparations and one import leave a single row, so preparing alone adds no work to the
    // story tables.
    EXPECT_EQ(host.fx.rows("story_works"), 1);
    EXPECT_TRUE(pageShows(page, appText(MessageKeys::migrationLegacyCompletedDescription,
                                        {{QStringLiteral("works"), QStringLiteral("1")},
                                         {QStringLiteral("chapters"), QString::number(page->flow().plannedChapterCount)}})));
    shownButton(page, "legacy-migration-done")->click();
    EXPECT_EQ(host.navigator->router()->currentLocation(), QStringLiteral("/home"));
}

// Runs three imports against one database: a first one, the same data without replacing, and
// changed data with replacing. The page must tell "completed", "already there" and "replace"
// apart, although the counts shown are the same kind each time.
TEST_F(LegacyLocalMigrationPageTest, AnEarlierImportAsksToReplaceAndSaysWhenItWasAlreadyThere) {
    LegacyMigrationPage *page = openPage(QStringLiteral("ios"));
    ASSERT_TRUE(page);
    clickAndSettle(page, "legacy-migration-prepare");
    shownCheckBox(page, "legacy-migration-acknowledgement")->click();
    clickAndSettle(page, "legacy-migration-import");
    ASSERT_EQ(page->flow().stage, Stage::completed);

    // The same data again, imported without replacing (as the direct upgrade would): already there.
    host.fx.clock->advance(1000);
    // The preview is kept because its fingerprint and session id must be handed back to the
    // import, and because the expected text takes its chapter count from it.
    const LegacyMigrationFlowState preview = blockingWait(coordinator()->prepare());
    blockingWait(coordinator()->importAfterExplicitConfirmation(*preview.planFingerprint, *preview.sessionId, false));
    EXPECT_TRUE(pageShows(page, appText(MessageKeys::migrationLegacyAlreadyCompletedDescription,
                                        {{QStringLiteral("works"), QStringLiteral("1")},
                                         {QStringLiteral("chapters"), QString::number(preview.plannedChapterCount)}})));

    // Changed data: the plan warns and the page asks for the replacement.
    host.phoneGateway->snapshot = lighthouseSnapshot(QStringLiteral("潮声"));
    host.fx.clock->advance(1000);
    blockingWait(coordinator()->prepare());
    // The flag belongs to the fresh plan: a completed state does not carry it, so it is true here
    // only because preparing found the earlier import.
    ASSERT_TRUE(page->flow().hasCompletedLocalMigration);
    EXPECT_TRUE(pageShows(page, appText(MessageKeys::migrationLegacyReplaceWarning)));
    EXPECT_EQ(shownCheckBox(page, "legacy-migration-acknowledgement")->text(), appText(MessageKeys::migrationLegacyReplaceAcknowledge));
    EXPECT_EQ(shownButton(page, "legacy-migration-import")->text(), appText(MessageKeys::migrationLegacyReplaceAction));
    // On a phone's width the sentence wraps under its box instead of widening the page.
    host.navigator->resize(360, 1000);
    settlePage();
    QCheckBox *tick = shownCheckBox(page, "legacy-migration-acknowledgement");
    auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("shared-feature-scroll"));
    ASSERT_TRUE(scroll);
    // A maximum of 0 means the content is no wider than the viewport, so there is nothing to
    // scroll sideways.
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
    // The right edge of the box is mapped into page coordinates, since the box sits inside nested
    // containers and its own x says nothing about the page.
    EXPECT_LE(tick->mapTo(page, QPoint(tick->width(), 0)).x(), page->width());
    // Proves that the text really wrapped. With a font height of 16, for example, the box must be
    // taller than 32 pixels, which a single line of text would not need.
    EXPECT_GT(tick->height(), 2 * tick->fontMetrics().height());
    windowWithSheets(*host.navigator, QStringLiteral("legacy-local-replace-phone-width"));
    // The window goes back to its wide size before the import, so the narrow layout affects only
    // the checks above.
    host.navigator->resize(900, 1000);
    tick->click();
    clickAndSettle(page, "legacy-migration-import");
    ASSERT_EQ(page->flow().stage, Stage::completed);
    // Replaced, so not "already imported".
    EXPECT_EQ(page->flow().materializationStatus, LegacyImportMaterializationStatus::materialized);
    EXPECT_TRUE(pageShows(page, appText(MessageKeys::migrationLegacyCompletedDescription,
                                        {{QStringLiteral("works"), QStringLiteral("1")},
                                         {QStringLiteral("chapters"), QString::number(page->flow().plannedChapterCount)}})));
}

// One page goes through a blocked plan, a cancel, a failed preparation, a failed import and a
// successful retry. The steps build on one another: each starts from the stage the previous one
// left, so they cannot be reordered.
TEST_F(LegacyLocalMigrationPageTest, BlockedPlansCancelAndFailures) {
    // The snapshot is read when a preparation captures it, so it has to be set before the prepare
    // button is clicked.
    host.phoneGateway->snapshot = poemSnapshot();
    LegacyMigrationPage *page = openPage();
    ASSERT_TRUE(page);
    clickAndSettle(page, "legacy-migration-prepare");
    ASSERT_EQ(page->flow().stage, Stage::awaitingConfirmation);
    EXPECT_TRUE(pageShows(page, appText(MessageKeys::migrationLegacyBlockedDescription, {{QStringLiteral("count"), QStringLiteral("1")}})));
    // With one work blocked and none ready there is nothing to confirm, so neither the tick nor
    // the import button may appear.
    EXPECT_FALSE(shownCheckBox(page, "legacy-migration-acknowledgement"));
    EXPECT_FALSE(shownButton(page, "legacy-migration-import"));

    // Cancelled: where the backup was saved stays on screen.
    const QString backup = backupText(page);
    shownButton(page, "legacy-migration-cancel")->click();
    // No wait is needed here, because cancelling finishes within the click.
    ASSERT_EQ(page->flow().stage, Stage::cancelled);
    EXPECT_TRUE(pageShows(page, backup));
    EXPECT_TRUE(shownButton(page, "legacy-migration-restart"));

    // A failed preparation retries the preparation, without a tick.
    host.phoneGateway->captureFailure = QStringLiteral("Android returned an empty legacy snapshot.");
    // Restarting from the cancelled state runs a preparation again, and that is where the scripted
    // capture failure takes effect.
    clickAndSettle(page, "legacy-migration-restart");
    ASSERT_EQ(page->flow().stage, Stage::failed);
    EXPECT_TRUE(pageShows(page, appText(MessageKeys::migrationLegacyPrepareFailedDescription)));
    // The page shows the coordinator's short code, which is what any failed export maps to,
    // whatever the gateway's own wording was.
    EXPECT_TRUE(pageShows(page, appText(MessageKeys::migrationLegacyErrorCode, {{QStringLiteral("code"), QStringLiteral("backup_export_failed")}})));
    // The retry box has its own object name. It must be absent here, since preparing again writes
    // no works and needs no consent.
    EXPECT_FALSE(shownCheckBox(page, "legacy-migration-retry-acknowledgement"));
    EXPECT_EQ(shownButton(page, "legacy-migration-retry")->text(), appText(MessageKeys::migrationLegacyRetryPrepare));

    // A failed import (the cast's receipt is damaged) offers the retry after a tick.
    host.phoneGateway->captureFailure.reset();
    host.phoneGateway->snapshot = lighthouseSnapshot();
    // The preparation still succeeds with this receipt in place; it is the later step that writes
    // the cast which fails.
    host.fx.putSetting(legacyLocalPeopleReceiptKey(), QStringLiteral("{}"));
    clickAndSettle(page, "legacy-migration-retry");
    shownCheckBox(page, "legacy-migration-acknowledgement")->click();
    clickAndSettle(page, "legacy-migration-import");
    ASSERT_EQ(page->flow().stage, Stage::failed);
    EXPECT_TRUE(pageShows(page, appText(MessageKeys::migrationLegacyImportFailedDescription)));
    QPushButton *retry = shownButton(page, "legacy-migration-retry");
    EXPECT_EQ(retry->text(), appText(MessageKeys::migrationLegacyRetryImport));
    // Retrying an import writes data, so it needs a new tick; the one given before the failed
    // import does not count.
    EXPECT_FALSE(retry->isEnabled());
    shownCheckBox(page, "legacy-migration-retry-acknowledgement")->click();
    EXPECT_TRUE(retry->isEnabled());
    // The damaged receipt has to go before the retry, or the cast would fail on it in the same
    // way.
    host.fx.story.exec(QStringLiteral("DELETE FROM \"app_settings_entries\" WHERE \"key\" = ?"), {SqlValue(legacyLocalPeopleReceiptKey())});
    // Reaching "completed" in one click shows that the retry uses the kept plan; a new preparation
    // would have stopped at awaitingConfirmation.
    clickAndSettle(page, "legacy-migration-retry");
    EXPECT_EQ(page->flow().stage, Stage::completed);
}

TEST_F(LegacyLocalMigrationPageTest, AnotherCoordinatorIsShownFromItsOwnState) {
    LegacyMigrationPage *page = openPage();
    ASSERT_TRUE(page);
    clickAndSettle(page, "legacy-migration-prepare");
    shownCheckBox(page, "legacy-migration-acknowledgement")->click();
    ASSERT_TRUE(page->acknowledged());
    // The second coordinator works on the same database, files and clock, but has its own gateway
    // and its own flow state.
    auto other = createPlatformLegacyMigrationCoordinator(host.fx.story.database, settingsPlatform(QStringLiteral("android")),
                                                          std::make_shared<ScriptedPhoneGateway>(), host.fx.files, host.fx.clock);
    // Swapping must do three things: show the new coordinator's state, drop the tick given for the
    // old plan, and stop listening to the old coordinator.
    page->setCoordinator(other);
    EXPECT_EQ(page->flow().stage, Stage::idle);
    EXPECT_FALSE(page->acknowledged());
    // The old coordinator is no longer heard.
    host.fx.clock->advance(1000);
    blockingWait(coordinator()->prepare());
    // The old coordinator has just reached a new plan, so a connection left in place would have
    // moved the page off idle.
    EXPECT_EQ(page->flow().stage, Stage::idle);
    EXPECT_TRUE(shownButton(page, "legacy-migration-prepare"));
}

TEST(LegacyPhoneMigrationModuleTest, PhonesRegisterTheLocalMigrationBesideTheDesktopFlowsAndStartTheProbe) {
    struct Row {
        const char *platform;
        bool account;
        QStringList routes;
        const char *entry;
    };
    // The lists are compared with their order, so this is also the order in which the module must
    // return its routes. Without an account, five phone routes shrink to three: the centre and the
    // cloud backup recovery drop out.
    const QStringList phoneRoutes{"legacy-migration-center", "legacy-migration", "legacy-cloud-backup-recovery",
                                  "legacy-cloud-file-migration", "legacy-archive-file-migration"};
    const QList<Row> rows{
        {"android", true, phoneRoutes, "legacy-migration-center"},
        {"ios", true, phoneRoutes, "legacy-migration-center"},
        // Without a session the entry opens the local migration where there is one.
        {"android", false, {"legacy-migration", "legacy-cloud-file-migration", "legacy-archive-file-migration"}, "legacy-migration"},
        {"ios", false, {"legacy-migration", "legacy-cloud-file-migration", "legacy-archive-file-migration"}, "legacy-migration"},
        {"macos", false, {"legacy-direct-upgrade", "legacy-cloud-file-migration", "legacy-archive-file-migration"},
         "legacy-archive-file-migration"},
        {"linux", false, {"legacy-direct-upgrade", "legacy-cloud-file-migration", "legacy-archive-file-migration"},
         "legacy-archive-file-migration"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.platform) + (row.account ? " account" : ""));
        const bool phone = QLatin1String(row.platform) == QLatin1String("android") || QLatin1String(row.platform) == QLatin1String("ios");
        // A new host for each row, so that the gateway's capture count starts from zero and the
        // check for exactly one capture holds.
        LegacyMigrationHost host;
        // The capture is held, so the probe waits on the registry's clock.
        host.phoneGateway->held = true;
        // This clock is separate from the host's, so only the advance further down can use up the
        // probe's time.
        auto clock = std::make_shared<ManualClock>();
        AppServiceRegistry registry;
        registry.registerSingleton<PlatformProfile>(std::make_shared<PlatformProfile>(settingsPlatform(QLatin1String(row.platform))));
        registry.registerSingleton<AppClock>(clock);
        registry.registerSingleton<AppDatabase>(host.fx.story.database);
        // These two services stand for a signed-in account. The module decides by what the
        // registry holds, so leaving them out is what makes a row sessionless.
        if (row.account) {
            registry.registerSingleton<UserAuthFeatureConfig>(migrationConfig(host.backEnd));
            registry.registerSingleton<UserSessionController>(host.session);
        }
        LegacyMigrationAppModule module(host.factories());
        // The profile, clock, database and any session are registered before this call, because
        // the module reads them while it registers its own services.
        blockingWait(module.registerServices(registry));
        EXPECT_EQ(registry.contains<LegacyMigrationCoordinator>(), phone);
        EXPECT_EQ(registry.contains<LegacyAndroidMigrationProbe>(), phone);
        EXPECT_TRUE(registry.contains<LegacyArchiveFileMigrationCoordinator>());
        EXPECT_TRUE(registry.contains<LegacyIkvxCloudFileMigrationCoordinator>());
        // The status repository and the batch coordinator depend on an account and not on the
        // platform, so they follow that column alone.
        EXPECT_EQ(registry.contains<LegacyMigrationStatusRepository>(), row.account);
        EXPECT_EQ(registry.contains<LegacyIkvxCloudBatchMigrationCoordinator>(), row.account);
        QStringList routes;
        for (const AppRouteSpec &route : module.buildRoutes(registry)) {
            routes << route.name;
            if (route.name == QLatin1String("legacy-migration")) {
                EXPECT_EQ(route.path, QStringLiteral("/settings/migration/legacy-local"));
            }
        }
        EXPECT_EQ(routes, row.routes);
        const QList<AppSettingsContribution> sections = module.buildSettingsContributions(registry);
        ASSERT_EQ(sections.size(), 1);
        // The settings entry names a route, so it must be one of the names in this row's list, or
        // tapping it would lead nowhere.
        EXPECT_EQ(sections.first().items.first().routeName, QString::fromLatin1(row.entry));
        if (phone) {
            const auto probe = registry.get<LegacyAndroidMigrationProbe>();
            // Started during registration, not awaited by it.
            EXPECT_EQ(probe->state(), LegacyAndroidMigrationProbeState::probing);
            // Time is moved only once the capture has begun. Advancing earlier could spend the
            // time before the probe's limit starts to run.
            ASSERT_TRUE(waitUntil([&] { return host.phoneGateway->captures == 1; }));
            clock->advance(LegacyAndroidMigrationProbe::captureTimeLimitMs);
            ASSERT_TRUE(waitUntil([&] { return probe->state() == LegacyAndroidMigrationProbeState::unavailable; }));
            EXPECT_EQ(probe->unavailableCode(), QStringLiteral("snapshot_capture_timeout"));
        }
        // The abandoned capture answers late, into nobody.
        host.phoneGateway->open();
        settlePage();
        blockingWait(registry.dispose());
    }
}

TEST_F(LegacyLocalMigrationPageTest, TheCentreOffersTheLocalCardOnAPhone) {
    host.open(QStringLiteral("/settings/migration/legacy-center"), QStringLiteral("android"));
    auto *centre = host.page<LegacyMigrationCenterPage>();
    ASSERT_TRUE(centre);
    settlePage();
    QPushButton *local = nullptr;
    for (QPushButton *found : centre->findChildren<QPushButton *>()) {
        // The card is found by a part of its object name, and the visibility test keeps out a
        // hidden card of the same kind.
        if (found->isVisibleTo(centre) && found->objectName().contains(QLatin1String("local"))) local = found;
    }
    ASSERT_TRUE(local);
    local->click();
    // Navigation may finish after the click returns, so the test waits for the page before reading
    // the location.
    ASSERT_TRUE(waitUntil([&] { return host.page<LegacyMigrationPage>() != nullptr; }));
    EXPECT_EQ(host.navigator->router()->currentLocation(), QStringLiteral("/settings/migration/legacy-local"));
}

// The page as an author sees it, warm paper and night voyage, English and Chinese (pictures
// when INKVALE_SCREENSHOT_DIR is set): the plan with its replace warning, then a failed import.
TEST_F(LegacyLocalMigrationPageTest, ThePageInEveryLookNamesItsControls) {
    LegacyMigrationPage *page = openPage();
    ASSERT_TRUE(page);
    // One import is completed first, so that each plan prepared in the loops finds an earlier
    // migration and shows the replace warning.
    clickAndSettle(page, "legacy-migration-prepare");
    shownCheckBox(page, "legacy-migration-acknowledgement")->click();
    clickAndSettle(page, "legacy-migration-import");
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
        LocaleScope scoped{language};
        // Opened again in the language: the coordinator keeps the flow.
        host.navigator->router()->pop();
        host.navigator->router()->push(QStringLiteral("/settings/migration/legacy-local"));
        // Popping destroyed the earlier page, so the pointer has to be fetched again before the
        // inner loop uses it.
        page = host.page<LegacyMigrationPage>();
        ASSERT_TRUE(page);
        for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
            ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith({.presetId = preset}));
            const QString suffix = preset + QLatin1Char('-') + language;
            SCOPED_TRACE(suffix.toStdString());
            // The suffix makes the text differ for each of the four looks, so each pass prepares a
            // plan of its own.
            host.phoneGateway->snapshot = lighthouseSnapshot(QStringLiteral("潮声 ") + suffix);
            host.fx.clock->advance(1000);
            blockingWait(coordinator()->prepare());
            ASSERT_EQ(page->flow().stage, Stage::awaitingConfirmation);
            windowWithSheets(*host.navigator, QStringLiteral("legacy-local-replace-") + suffix);
            EXPECT_EQ(unreachableControls(page), QStringList());

            // Throwing at the transaction step makes the import fail on demand, while the
            // preparation before it runs untouched.
            coordinator()->worksMaterializer()->setStepHookForTesting([](LegacyImportMaterializer::Step step) -> QCoro::Task<> {
                if (step == LegacyImportMaterializer::Step::transaction) throw StateError(QStringLiteral("injected"));
                co_return;
            });
            shownCheckBox(page, "legacy-migration-acknowledgement")->click();
            clickAndSettle(page, "legacy-migration-import");
            ASSERT_EQ(page->flow().stage, Stage::failed);
            windowWithSheets(*host.navigator, QStringLiteral("legacy-local-failed-") + suffix);
            EXPECT_EQ(unreachableControls(page), QStringList());
            // An empty function removes the hook, so the next preparation and later imports run
            // without the injected failure.
            coordinator()->worksMaterializer()->setStepHookForTesting({});
        }
    }
    // The theme service is a single instance that outlives this test's host, so the default look
    // is put back for the tests that follow.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

// The coordinator lives with the app's services and not with the page, so closing the page neither
// cancels the preparation nor loses its result.
TEST_F(LegacyLocalMigrationPageTest, ClosingWhilePreparingLeavesThePlanWithTheCoordinator) {
    LegacyMigrationPage *page = openPage();
    ASSERT_TRUE(page);
    // Holding the gateway stops the capture halfway, which keeps the stage at exportingBackup long
    // enough to close the page.
    host.phoneGateway->held = true;
    host.fx.clock->advance(1000);
    shownButton(page, "legacy-migration-prepare")->click();
    ASSERT_EQ(page->flow().stage, Stage::exportingBackup);
    host.navigator->router()->pop();
    settlePage();
    EXPECT_EQ(host.page<LegacyMigrationPage>(), nullptr);
    host.phoneGateway->open();
    ASSERT_TRUE(waitUntil([&] { return coordinator()->state().stage == Stage::awaitingConfirmation; }));

    // Opened again, the page shows the plan prepared meanwhile.
    host.navigator->router()->push(QStringLiteral("/settings/migration/legacy-local"));
    page = host.page<LegacyMigrationPage>();
    ASSERT_TRUE(page);
    // The whole state is compared, not just the stage, so counts, session and backup name must
    // reach the reopened page as well.
    EXPECT_EQ(page->flow(), coordinator()->state());
    EXPECT_TRUE(shownCheckBox(page, "legacy-migration-acknowledgement"));
}

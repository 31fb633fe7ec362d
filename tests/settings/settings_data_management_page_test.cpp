/*
 * Drives the data tiles of the settings workspace page with clicks and key presses, through the
 * module's own routes and registrations and the real data service. The picker, the work closer,
 * the toasts, the secure store and, on the phone, the share sheet are test doubles, held by the
 * fixture and the registry together, so a test can change an answer between two taps. Flows run as
 * coroutines on the event loop: a test taps, waits for a sheet, a toast or an enabled tile, and
 * then reads the toasts, the database or the route. Tiles are disabled while a flow runs, so a tap
 * that should count needs its tile enabled again first.
 */
#include "data_management_test_support.h"

#include "accessible_controls.h"

#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_paths.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_share_service.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_toast_service.h"
#include "app/theme_service.h"
#include "data/database/database_connection.h"
#include "shared/domain/library_open_work_closer.h"
#include "features/onboarding/data/onboarding_store.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/settings/presentation/app_settings_page.h"
#include "features/settings/presentation/app_settings_tile.h"
#include "features/settings/presentation/settings_data_management_tiles.h"
#include "features/settings/settings_app_module.h"
#include "l10n/localization_runtime.h"
#include "recording_toasts.h"
#include "shared_kit_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Answers each pick as the test says; a held pick waits until it is let go.
class ScriptedPicker : public AppFilePicker {
public:
    // Unset answers read as a cancelled pick, which is how both start.
    std::optional<QString> folder;
    std::optional<QString> file;
    bool held = false;
    // Counts file and folder picks together, at their start, so a test can tell that a held pick
    // has begun.
    int picks = 0;

    QCoro::Task<std::optional<FilePickResult>> pickSingleFile() override {
        // Counted before the wait: with held set, picks is already 1 while the caller still has no
        // answer.
        ++picks;
        while (held) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        if (!file) co_return std::nullopt;
        FilePickResult result;
        result.files << PickedFile{QFileInfo(*file).fileName(), *file, std::nullopt};
        co_return result;
    }
    // This one and pickFilePath answer as cancelled and leave picks alone, so a flow that went
    // through them would not show in the count.
    QCoro::Task<std::optional<FilePickResult>> pickFiles(FilePickType, bool, QStringList) override { co_return std::nullopt; }
    QCoro::Task<std::optional<FilePickResult>> pickFilePath(QStringList) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickDirectoryPath() override {
        ++picks;
        while (held) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        // Read after the wait, so the folder that counts is the one set when the pick is let go,
        // not when it began.
        std::optional<QString> answer = folder;
        co_return answer;
    }
    // Stays true in the phone fixture too, so the package backup there comes from the platform
    // profile and not from a picker without folders.
    bool supportsDirectoryPicker() const override { return true; }
};

// Closes works as the test says, keeping the ids it was asked for.
class ScriptedCloser : public LibraryOpenWorkCloser {
public:
    QStringList asked;
    // A refusal is an answer of false, not an exception; the flow is then expected to stop without
    // touching the data.
    bool refuses = false;
    QCoro::Task<bool> closeOpenWork(QString workId) override {
        // Noted before the answer is given, so refused requests are in the list as well.
        asked << workId;
        co_return !refuses;
    }
};

// The real service, whose backups can be made to fail with a text of the test's choice.
class FailingBackups : public DataManagementService {
public:
    // In the initializer the argument names the parameter, which hides the member of the same
    // name, so the pointer is moved from the parameter into the member.
    explicit FailingBackups(std::shared_ptr<DataManagementService> inner) : inner(std::move(inner)) {}
    QCoro::Task<DataManagementLocationInfo> inspectLocations() override { co_return co_await inner->inspectLocations(); }
    QCoro::Task<DataBackupResult> backupWorks(QString folder) override {
        // The inner service is not reached when failure is set, so no backup is written. The
        // exception leaves through the task and is rethrown where the caller awaits it.
        if (failure) throw AppException(QStringLiteral("backup_write_failed"), *failure);
        co_return co_await inner->backupWorks(std::move(folder));
    }
    QCoro::Task<DataBackupResult> createTemporaryBackupPackage() override {
        // Goes up before the hold, and finishedPackages after the inner call has returned. While a
        // package is held the counts are 1 and 0.
        ++packages;
        while (holdPackage) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        DataBackupResult result = co_await inner->createTemporaryBackupPackage();
        ++finishedPackages;
        co_return result;
    }
    QCoro::Task<DataRestorePreview> previewRestore(QString path) override { co_return co_await inner->previewRestore(std::move(path)); }
    // The progress callback is handed on untouched, so the numbers the page sees are those of the
    // real service.
    QCoro::Task<> restoreWorks(QString path, DataRestoreProgress progress) override {
        co_await inner->restoreWorks(std::move(path), std::move(progress));
    }
    QCoro::Task<DataCacheClearResult> clearCaches() override { co_return co_await inner->clearCaches(); }
    QCoro::Task<> clearAllLocalData() override { co_await inner->clearAllLocalData(); }
    // Asks the inner service alone. While holdPackage keeps a call waiting in this wrapper the
    // inner one has not started, so this can be false with a backup still under way;
    // finishedPackages tells the rest.
    bool isBusy() const override { return inner->isBusy(); }

    std::shared_ptr<DataManagementService> inner;
    // Unset lets backups through. A set text becomes the message of the exception, and it concerns
    // backupWorks alone, not the temporary package.
    std::optional<QString> failure;
    // The phone's backup package waits while this is set.
    bool holdPackage = false;
    int packages = 0;
    int finishedPackages = 0;
};

// Counts what it is asked to share and says it was shared.
class CountingShare final : public AppShareService {
public:
    // The payload is dropped; tests look at the count and at the toast that follows the success.
    QCoro::Task<ShareResult> share(SharePayload) override {
        ++shared;
        co_return ShareResult::success;
    }
    int shared = 0;
};

// The settings page on its route, over the module's own registrations, in a window whose
// router also knows "/onboarding".
class SettingsDataManagementPageTest : public ::testing::Test {
protected:
    // The order matters: the doubles are registered before the module adds its services, and the
    // registry is filled before the routes are built and the router opens the page.
    void SetUp() override {
        registry->registerSingleton<AppPreferences>(AppPreferences::shared());
        const auto database = blockingWait(obtainRegisteredAppDatabase(*registry));
        registry->registerSingleton<AppSecureStore>(secure);
        registry->registerSingleton<AppToastService>(toasts);
        registry->registerSingleton<AppFilePicker>(picker);
        registry->registerSingleton<LibraryOpenWorkCloser>(closer);
        // Built on the same shared preferences that were registered above, so the store and the
        // page's services look at one set of values.
        onboarding = std::make_shared<OnboardingStore>(AppPreferences::shared());
        registry->registerSingleton<OnboardingStore>(onboarding);
        AppPackageInfo package = AppPackageInfo::testHarness();
        registry->registerSingleton<AppPackageInfo>(std::make_shared<AppPackageInfo>(package));
        // Kept under its own type for the switches and registered under the base type below, so
        // the page and the test hold the same object.
        failing = std::make_shared<FailingBackups>(createPlatformDataManagementService(database, package, secure, {}));
        registry->registerSingleton<DataManagementService>(failing);
        blockingWait(module.registerServices(*registry));
        const auto settings = registry->get<AppSettingsNotifier>();
        // The default state is in place before the router builds the page that reads it.
        settings->seed(registry->get<AppSettingsRepository>(), AppSettingsState{});

        AppRouterConfig config;
        for (const AppRouteSpec &spec : module.buildRoutes(*registry)) config.rootRoutes << spec.toRouterRoute(registry, false);
        // A plain label serves as the introduction, enough for a test to see the route change.
        const AppRouteSpec intro{QStringLiteral("onboarding"), QStringLiteral("/onboarding"),
                                 [](QWidget *, AppServiceRegistry &, const AppRouterState &) -> QWidget * {
                                     auto *label = new QLabel(QStringLiteral("introduction"));
                                     label->setObjectName(QStringLiteral("test-introduction"));
                                     return label;
                                 }};
        config.rootRoutes << intro.toRouterRoute(registry, false);
        config.initialLocation = QStringLiteral("/settings/group/workspace");
        config.services = registry;
        // The config is moved from here and must not be read afterwards.
        router = new AppRouter(std::move(config), &window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router->view());
        window.resize(600, 900);
        window.show();
        // The page comes up on the event loop. A fatal failure in SetUp makes gtest skip the test
        // body, so the bodies can count on the tiles being there.
        ASSERT_TRUE(waitUntil([&] { return tile(QStringLiteral("_buildBackupWorksTile")) != nullptr; }));
    }
    // Sheets are closed first because a flow may still be waiting for one; the short wait lets
    // such a flow finish while the services it uses are still registered, and the registry is
    // disposed last.
    void TearDown() override {
        // Rejects from the top down until no sheet is left, with a turn of the events in between
        // so that a closed sheet stops being the topmost.
        while (AppSheetFrame *open = AppSheetFrame::topmostIn(&window)) {
            open->reject();
            QCoreApplication::processEvents();
        }
        QTest::qWait(20);
        blockingWait(registry->dispose());
    }

    // Null when the current page has no such tile, for instance after the router has left the
    // settings.
    AppSettingsTile *tile(const QString &name) { return window.findChild<AppSettingsTile *>(name); }
    // Looks only in the sheet that is open: a closed one is deleted later, and until then its
    // hidden buttons (of the same names) would be found first, and a click on them does nothing.
    template <typename T = QPushButton>
    T *sheetWidget(const QString &name) {
        // The result of the wait is not looked at, because the pointer tells it: it stays null if
        // the widget did not appear in time.
        T *found = nullptr;
        waitUntil([&] {
            AppSheetFrame *open = AppSheetFrame::topmostIn(&window);
            return open && (found = open->findChild<T *>(name)) != nullptr;
        });
        return found;
    }
    // Sends a mouse click rather than calling the flow, so a disabled tile ignores it as it would
    // for a user. A failed assertion here ends this helper, not the test that called it.
    void tap(const QString &name) {
        AppSettingsTile *target = tile(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        QTest::mouseClick(target, Qt::LeftButton);
    }
    // A closed sheet is deleted later; until then its buttons could be found again.
    bool waitSheetsGone() {
        // Stricter than having no topmost sheet: closed frames that are still children of the
        // window count too. Deferred deletions wait for control to return to an outer event loop,
        // so they are sent by hand.
        return waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return window.findChildren<AppSheetFrame *>().isEmpty();
        });
    }
    // The count is the total since the test began, not the number of new toasts; a test with
    // earlier toasts passes the old size plus one.
    bool waitForToast(int count = 1) { return waitUntil([&] { return toasts->shown.size() >= count; }); }
    // Id w1 with the title Lighthouse. The archives in the tests carry the same title under the id
    // wa, which gives a title conflict while the ids stay distinct.
    void seedOneWork() {
        blockingWait(registry->get<AppDatabase>()->execute(
            QStringLiteral("INSERT INTO story_works (id, title, created_at, updated_at) VALUES ('w1', 'Lighthouse', 1, 1)")));
    }

    // Members are destroyed in reverse order, so the window goes before the services its pages
    // use, and the data root and the locale go last. Keep the window below them.
    TempDataRoot root;
    LocaleScope locale{QStringLiteral("en")};
    std::shared_ptr<AppServiceRegistry> registry = std::make_shared<AppServiceRegistry>();
    std::shared_ptr<MemoryAppSecureStore> secure = std::make_shared<MemoryAppSecureStore>();
    std::shared_ptr<RecordingToasts> toasts = std::make_shared<RecordingToasts>();
    std::shared_ptr<ScriptedPicker> picker = std::make_shared<ScriptedPicker>();
    std::shared_ptr<ScriptedCloser> closer = std::make_shared<ScriptedCloser>();
    std::shared_ptr<OnboardingStore> onboarding;
    std::shared_ptr<FailingBackups> failing;
    SettingsAppModule module;
    QWidget window;
    AppRouter *router = nullptr;
};

// Compares the order on the screen with the names listed, since findChildren follows the object
// tree and says nothing about positions.
TEST_F(SettingsDataManagementPageTest, TheFiveTilesFollowTheRetentionTileInOrderAsButtons) {
    const QStringList names = {"_buildBackupWorksTile", "_buildRestoreWorksTile", "_buildClearCacheTile", "_buildClearDataTile",
                               "_buildDataBoundaryTile"};
    QList<AppSettingsTile *> tiles;
    for (AppSettingsTile *candidate : window.findChildren<AppSettingsTile *>()) {
        if (names.contains(candidate->objectName())) tiles << candidate;
    }
    // Fatal because tiles.first() is used below; the retention tile and other tiles of the page
    // were left out by name.
    ASSERT_EQ(tiles.size(), 5);
    std::sort(tiles.begin(), tiles.end(), [](AppSettingsTile *a, AppSettingsTile *b) {
        // Both tops are mapped to the window, so tiles with different parents can still be
        // compared.
        return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y();
    });
    QStringList order;
    for (AppSettingsTile *each : tiles) {
        order << each->objectName();
        EXPECT_TRUE(each->isTappable());
        EXPECT_FALSE(each->accessibleName().isEmpty()) << each->objectName().toStdString();
    }
    EXPECT_EQ(order, names);
    EXPECT_EQ(tiles.first()->title(), appText(QStringLiteral("settingsDataBackupWorks")));
}

// Goes through three ways of picking nothing, a backup that works, and two failures whose causes
// differ only in having text or not.
TEST_F(SettingsDataManagementPageTest, CancelledPickersSayCancelledAndBackupsReportTheirPathOrTheirCause) {
    tap(QStringLiteral("_buildBackupWorksTile"));
    ASSERT_TRUE(waitForToast());
    // A folder of blanks must count as cancelled. It is set before the restore tap, which asks for
    // a file and so still meets an unset answer; the backup tap after it is the one that gets the
    // blanks.
    picker->folder = QStringLiteral("   ");
    // The toast may be out before the flow has ended, and a tap on a tile that is still disabled
    // would be lost.
    ASSERT_TRUE(waitUntil([&] { return tile(QStringLiteral("_buildRestoreWorksTile"))->isEnabled(); }));
    tap(QStringLiteral("_buildRestoreWorksTile"));
    ASSERT_TRUE(waitForToast(2));
    tap(QStringLiteral("_buildBackupWorksTile"));
    ASSERT_TRUE(waitForToast(3));
    const QString cancelled = appText(QStringLiteral("settingsDataActionCancelled"));
    EXPECT_EQ(toasts->shown, (QStringList{cancelled, cancelled, cancelled}));
    EXPECT_EQ(toasts->styles.first(), AppToastStyle::info);

    seedOneWork();
    picker->folder = root.file(QStringLiteral("exports"));
    tap(QStringLiteral("_buildBackupWorksTile"));
    ASSERT_TRUE(waitForToast(4));
    EXPECT_EQ(toasts->shown.last(), appText(QStringLiteral("settingsDataBackupSuccessTitle")));
    // The service chooses the file name, so it is read back from the folder. Exactly one file also
    // means that no partial file stayed beside the backup.
    const QStringList written = QDir(root.file(QStringLiteral("exports"))).entryList(QDir::Files);
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(toasts->descriptions.last(),
              appText(QStringLiteral("settingsDataBackupSuccessDescription"),
                      {{QStringLiteral("count"), QStringLiteral("1")},
                       {QStringLiteral("path"), QDir(root.file(QStringLiteral("exports"))).filePath(written.first())}}));

    const QString fallback = appText(QStringLiteral("settingsDataBackupFailureDescription"));
    // The cause is trimmed and added on a line of its own: "  disk full \n" becomes the fallback,
    // a line break and "disk full". Tabs and blanks trim to nothing, so the fallback stands alone
    // without an empty line.
    for (const auto &[cause, expected] : {std::pair{QStringLiteral("  disk full \n"), fallback + QStringLiteral("\ndisk full")},
                                          std::pair{QStringLiteral(" \t "), fallback}}) {
        failing->failure = cause;
        // Four toasts are out before the first round, so it waits for the fifth and the second
        // round for the sixth.
        const qsizetype before = toasts->shown.size();
        ASSERT_TRUE(waitUntil([&] { return tile(QStringLiteral("_buildBackupWorksTile"))->isEnabled(); }));
        tap(QStringLiteral("_buildBackupWorksTile"));
        ASSERT_TRUE(waitForToast(int(before) + 1));
        EXPECT_EQ(toasts->shown.last(), appText(QStringLiteral("settingsDataBackupFailureTitle")));
        EXPECT_EQ(toasts->styles.last(), AppToastStyle::error);
        EXPECT_EQ(toasts->descriptions.last(), expected);
    }
}

// Follows a restore from pick to preview to confirm, then previews an archive with nothing to warn
// about, then picks a file that is no archive, all from the same path.
TEST_F(SettingsDataManagementPageTest, ThePreviewSheetShowsTheArchiveAndItsConfirmClosesTheWorksAndRestores) {
    seedOneWork();
    const QString path = root.file(QStringLiteral("in.ivbackup"));
    writeArchive(path, {{QStringLiteral("manifest.json"),
                         R"({"kind":"works_backup","formatVersion":1,"createdAt":"2026-03-14T09:05:07.123","schemaVersion":16,"workCount":1,"fileCount":0})"},
                        {QStringLiteral("data/story_works.json"), R"([{"id":"wa","title":"Lighthouse","created_at":1,"updated_at":1}])"}});
    picker->file = path;
    tap(QStringLiteral("_buildRestoreWorksTile"));
    // This call waits for the sheet to open; once it has returned, the later lookups find their
    // widgets at the first try.
    auto *created = sheetWidget<AppSettingsTile>(QStringLiteral("settings-restore-preview-created"));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->subtitle(), QStringLiteral("2026-03-14 09:05:07.123"));
    EXPECT_EQ(sheetWidget<AppSettingsTile>(QStringLiteral("settings-restore-preview-package"))->subtitle(), path);
    // One work is current, w1, and one conflicts, since wa has its title. The ids differ, so the
    // conflict can only come from the title.
    EXPECT_EQ(sheetWidget<AppSettingsTile>(QStringLiteral("settings-restore-preview-impact"))->subtitle(),
              appText(QStringLiteral("settingsDataRestorePreviewImpactDescription"),
                      {{QStringLiteral("current"), QStringLiteral("1")}, {QStringLiteral("conflicts"), QStringLiteral("1")}}));
    // A count of one must not be worded as a plural.
    EXPECT_FALSE(sheetWidget<AppSettingsTile>(QStringLiteral("settings-restore-preview-impact"))->subtitle().contains(QStringLiteral("1 works")));
    ASSERT_NE(window.findChild<QLabel *>(QStringLiteral("settings-restore-preview-warnings")), nullptr);
    QStringList warnings;
    // The whole window is searched here, which works because this is the first sheet of the test
    // and no closed one is left over.
    for (QLabel *line : window.findChildren<QLabel *>(QStringLiteral("settings-restore-preview-warning"))) warnings << line->text();
    EXPECT_EQ(warnings, (QStringList{QStringLiteral("• ") + appText(QStringLiteral("restore.replaces_current_works")),
                                     QStringLiteral("• ") + appText(QStringLiteral("restore.same_title_conflicts"))}));
    // An open preview is part of a running flow, so the other tiles stay disabled before anything
    // has been confirmed.
    EXPECT_FALSE(tile(QStringLiteral("_buildClearDataTile"))->isEnabled()) << "one flow at a time";

    QPushButton *confirm = sheetWidget(QStringLiteral("settings-restore-confirm"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->accessibleName(), appText(QStringLiteral("settingsDataRestoreConfirm")));
    confirm->click();
    ASSERT_TRUE(waitForToast());
    // Needed for the second half: the check for a missing warnings heading searches the whole
    // window and would find the label of a closed sheet that is not yet deleted.
    ASSERT_TRUE(waitSheetsGone());
    EXPECT_EQ(toasts->shown, QStringList{appText(QStringLiteral("settingsDataRestoreSuccessTitle"))});
    // The closer is asked about the work that is about to be replaced, w1, not about the one
    // coming in.
    EXPECT_EQ(closer->asked, QStringList{QStringLiteral("w1")});
    const SqlRows rows = blockingWait(registry->get<AppDatabase>()->select(QStringLiteral("SELECT id FROM story_works")));
    ASSERT_EQ(rows.size(), 1);
    // A restore replaces the works rather than merging them: w1 is gone and wa is the single row.
    EXPECT_EQ(rows.at(0, 0).text(), QStringLiteral("wa"));

    // Without warnings there is no heading; a bad file gets the fixed texts only.
    writeArchive(path, {{QStringLiteral("manifest.json"), R"({"kind":"works_backup","formatVersion":1,"schemaVersion":16})"}});
    // With no works there is nothing to replace and no title to clash with, so both warnings fall
    // away. The manifest also lacks its date and counts, and the preview must still open.
    blockingWait(registry->get<AppDatabase>()->execute(QStringLiteral("DELETE FROM story_works")));
    ASSERT_TRUE(waitUntil([&] { return tile(QStringLiteral("_buildRestoreWorksTile"))->isEnabled(); }));
    tap(QStringLiteral("_buildRestoreWorksTile"));
    ASSERT_NE(sheetWidget(QStringLiteral("settings-restore-confirm")), nullptr);
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("settings-restore-preview-warnings")), nullptr);
    AppSheetFrame::topmostIn(&window)->reject();
    ASSERT_TRUE(waitSheetsGone());
    ASSERT_TRUE(waitUntil([&] { return tile(QStringLiteral("_buildRestoreWorksTile"))->isEnabled(); }));
    // Same path, other content, so the picker needs no new answer.
    writeFile(path, "not an archive");
    tap(QStringLiteral("_buildRestoreWorksTile"));
    ASSERT_TRUE(waitForToast(2));
    EXPECT_EQ(toasts->shown.last(), appText(QStringLiteral("settingsDataRestoreInvalidTitle")));
    // Unlike a failed backup, the description must not carry the cause.
    EXPECT_EQ(toasts->descriptions.last(), appText(QStringLiteral("settingsDataRestoreInvalidDescription")));
}

// A restore of many files says on its tile how far it is, and the tile reads as before once
// it is over.
TEST_F(SettingsDataManagementPageTest, ARestoreOfManyFilesShowsItsProgressOnTheTile) {
    // The manifest below repeats this number as a literal, so the two must be changed together.
    // The entries run from c0.md to c599.md.
    constexpr int files = 600;
    QList<ArchiveEntry> entries = {
        {QStringLiteral("manifest.json"), R"({"kind":"works_backup","formatVersion":1,"schemaVersion":16,"workCount":1,"fileCount":600})"},
        {QStringLiteral("data/story_works.json"), R"([{"id":"wa","title":"Lighthouse","created_at":1,"updated_at":1}])"}};
    for (int i = 0; i < files; ++i) entries.append({QStringLiteral("files/plumet_workspace/works/wa/chapters/c%1.md").arg(i), "words"});
    const QString path = root.file(QStringLiteral("in.ivbackup"));
    writeArchive(path, entries);
    picker->file = path;
    AppSettingsTile *restore = tile(QStringLiteral("_buildRestoreWorksTile"));
    // Taken before the tap, as the text the tile has to return to at the end.
    const QString description = restore->subtitle();
    auto *flows = router->currentPage()->findChild<SettingsDataManagementFlows *>();
    ASSERT_NE(flows, nullptr);
    QStringList shown;
    QList<qint64> done;
    // Slots on a direct connection run in the order they were connected. The text read here has to
    // be the one already updated for this report, or the check of the last text below would be one
    // step behind.
    QObject::connect(flows, &SettingsDataManagementFlows::restoreProgress, restore, [&](qint64 written, qint64 total) {
        EXPECT_EQ(total, files);
        done << written;
        shown << restore->subtitle();
    });
    tap(QStringLiteral("_buildRestoreWorksTile"));
    sheetWidget(QStringLiteral("settings-restore-confirm"))->click();
    ASSERT_TRUE(waitForToast());
    EXPECT_EQ(toasts->shown, QStringList{appText(QStringLiteral("settingsDataRestoreSuccessTitle"))});
    // Three reports are the least that shows movement: 0 at the start, 600 at the end and one in
    // between.
    ASSERT_GE(done.size(), 3);
    EXPECT_EQ(done.first(), 0);
    EXPECT_EQ(done.last(), files);
    // Equal neighbours are allowed; the number must just not go back.
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    // Both numbers are formatted with the default locale, so the check holds however that locale
    // writes 600.
    EXPECT_EQ(shown.last(), appText(QStringLiteral("settingsDataRestoreProgress"),
                                    {{QStringLiteral("done"), QLocale().toString(files)}, {QStringLiteral("total"), QLocale().toString(files)}}));
    ASSERT_TRUE(waitUntil([&] { return restore->isEnabled(); }));
    EXPECT_EQ(restore->subtitle(), description);
}

// One refusing closer ends two flows in turn. Neither gives a toast, so the test waits for sheets
// to go and tiles to come back.
TEST_F(SettingsDataManagementPageTest, ARefusingCloserEndsTheRestoreAndTheWipeWithNothingChanged) {
    seedOneWork();
    closer->refuses = true;
    const QString path = root.file(QStringLiteral("in.ivbackup"));
    // The archive is good enough to reach the confirm button and holds no works, so the row still
    // present at the end shows that the restore did not go through.
    writeArchive(path, {{QStringLiteral("manifest.json"), R"({"kind":"works_backup","formatVersion":1,"schemaVersion":16})"}});
    picker->file = path;
    tap(QStringLiteral("_buildRestoreWorksTile"));
    sheetWidget(QStringLiteral("settings-restore-confirm"))->click();
    ASSERT_TRUE(waitSheetsGone());
    ASSERT_TRUE(waitUntil([&] { return tile(QStringLiteral("_buildClearDataTile"))->isEnabled(); }));
    tap(QStringLiteral("_buildClearDataTile"));
    sheetWidget<QCheckBox>(QStringLiteral("settings-clear-data-acknowledge"))->setChecked(true);
    sheetWidget(QStringLiteral("settings-clear-data-confirm-button"))->click();
    // One request comes from the restore and one from the wipe. The enabled tile alone would not
    // prove that the wipe had got as far as the closer.
    ASSERT_TRUE(waitUntil([&] { return closer->asked.size() == 2 && tile(QStringLiteral("_buildClearDataTile"))->isEnabled(); }));
    EXPECT_TRUE(toasts->shown.isEmpty()) << "the closer told the author why";
    EXPECT_EQ(blockingWait(registry->get<AppDatabase>()->select(QStringLiteral("SELECT id FROM story_works"))).size(), 1);
    // A wipe that went through would have led to the introduction, so the unchanged location is
    // part of the proof.
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/settings/group/workspace"));
}

// Seeds the database, the secure store and the onboarding store, cancels one wipe, confirms the
// next, and checks all three and the route.
TEST_F(SettingsDataManagementPageTest, TheWipeAsksWithABoxThenEmptiesEverythingAndGoesToTheIntroduction) {
    seedOneWork();
    blockingWait(secure->write(QStringLiteral("user.anonymous_id"), QStringLiteral("anon")));
    blockingWait(onboarding->markCompleted(false));
    tap(QStringLiteral("_buildClearDataTile"));
    auto *box = sheetWidget<QCheckBox>(QStringLiteral("settings-clear-data-acknowledge"));
    QPushButton *confirm = sheetWidget(QStringLiteral("settings-clear-data-confirm-button"));
    ASSERT_TRUE(box && confirm);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(confirm->isEnabled());
    EXPECT_FALSE(box->accessibleName().isEmpty());
    box->click();
    EXPECT_TRUE(confirm->isEnabled());
    // The button has to follow the box both ways, not merely unlock at the first tick.
    box->click();
    EXPECT_FALSE(confirm->isEnabled());
    // Ticked a third time so that the sheet is cancelled with the tick set; the next opening would
    // show it if the state were kept.
    box->click();
    sheetWidget(QStringLiteral("settings-clear-data-cancel"))->click();
    ASSERT_TRUE(waitSheetsGone());
    ASSERT_TRUE(waitUntil([&] { return tile(QStringLiteral("_buildClearDataTile"))->isEnabled(); }));
    // A cancel leaves the work in place, even with the box ticked.
    EXPECT_EQ(blockingWait(registry->get<AppDatabase>()->select(QStringLiteral("SELECT id FROM story_works"))).size(), 1);

    tap(QStringLiteral("_buildClearDataTile"));
    // The first sheet and its widgets have been deleted, so the box is looked up again and the old
    // confirm pointer is not used any more.
    box = sheetWidget<QCheckBox>(QStringLiteral("settings-clear-data-acknowledge"));
    EXPECT_FALSE(box->isChecked()) << "unticked at every opening";
    box->click();
    sheetWidget(QStringLiteral("settings-clear-data-confirm-button"))->click();
    ASSERT_TRUE(waitForToast());
    EXPECT_EQ(toasts->shown, QStringList{appText(QStringLiteral("settingsDataClearLocalDataSuccessTitle"))});
    EXPECT_EQ(blockingWait(registry->get<AppDatabase>()->select(QStringLiteral("SELECT id FROM story_works"))).size(), 0);
    EXPECT_FALSE(blockingWait(secure->read(QStringLiteral("user.anonymous_id"))).has_value());
    EXPECT_FALSE(onboarding->isCompleted());
    // The route is waited for, as the toast may come before the page has changed.
    ASSERT_TRUE(waitUntil([&] { return router->currentLocation() == QStringLiteral("/onboarding"); }));
}

TEST_F(SettingsDataManagementPageTest, CacheClearingConfirmsAndCountsAndTheBoundarySheetShowsThePaths) {
    // A single cached file, so the count in the toast must be 1.
    writeFile(AppPaths::temporaryDirectory() + QStringLiteral("/character_avatars/a.png"), "a");
    tap(QStringLiteral("_buildClearCacheTile"));
    sheetWidget(QStringLiteral("library-confirm-cancel"))->click();
    ASSERT_TRUE(waitSheetsGone());
    ASSERT_TRUE(waitUntil([&] { return tile(QStringLiteral("_buildClearCacheTile"))->isEnabled(); }));
    // A cancelled question says nothing, unlike a cancelled picker, which gives a toast. The file
    // survives it too: the confirmed run below still counts 1.
    EXPECT_TRUE(toasts->shown.isEmpty());
    tap(QStringLiteral("_buildClearCacheTile"));
    // The confirming button carries this name although it clears caches here.
    sheetWidget(QStringLiteral("library-confirm-delete"))->click();
    ASSERT_TRUE(waitForToast());
    EXPECT_EQ(toasts->descriptions.last(),
              appText(QStringLiteral("settingsDataClearCacheSuccessDescription"), {{QStringLiteral("count"), QStringLiteral("1")}}));

    ASSERT_TRUE(waitUntil([&] { return tile(QStringLiteral("_buildDataBoundaryTile"))->isEnabled(); }));
    tap(QStringLiteral("_buildDataBoundaryTile"));
    auto *dataPath = sheetWidget<AppSettingsTile>(QStringLiteral("settings-data-boundary-data-path"));
    ASSERT_NE(dataPath, nullptr);
    // The path shown lies under the temporary root of the test, which ties the sheet to the paths
    // really in use.
    EXPECT_EQ(dataPath->subtitle(), root.file(QStringLiteral("plumet_workspace")));
    EXPECT_EQ(sheetWidget<AppSettingsTile>(QStringLiteral("settings-data-boundary-cache-path"))->subtitle(), AppPaths::cacheDirectory());
    EXPECT_NE(window.findChild<AppSettingsTile *>(QStringLiteral("settings-data-boundary-local")), nullptr);
    EXPECT_NE(window.findChild<AppSettingsTile *>(QStringLiteral("settings-data-boundary-remote")), nullptr);
    windowWithSheets(window, QStringLiteral("settings-data-boundary"));
}

// The tiles, the preview sheet and the wipe question as an author sees them, light and night,
// English and Chinese (saved as pictures when INKVALE_SCREENSHOT_DIR is set).
TEST_F(SettingsDataManagementPageTest, TheTilesAndSheetsFollowTheThemeAndTheLanguageAndNameTheirControls) {
    seedOneWork();
    const QString path = root.file(QStringLiteral("in.ivbackup"));
    // This archive is previewed and never restored: the rounds leave the sheet by reject, so w1
    // stays and they all preview against the same database.
    writeArchive(path, {{QStringLiteral("manifest.json"),
                         R"({"kind":"works_backup","formatVersion":1,"createdAt":"2026-03-14T09:05:07.123","schemaVersion":15,"workCount":1,"fileCount":0})"},
                        {QStringLiteral("data/story_works.json"), R"([{"id":"wa","title":"Lighthouse"}])"}});
    picker->file = path;
    // Two languages with two presets make four rounds, and the suffix keeps their pictures apart,
    // as in night_voyage-zh.
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
        blockingWait(LocalizationRuntime::current()->setLocale(language));
        for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
            ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith({.presetId = preset}));
            QTest::qWait(30);
            const QString suffix = preset + QLatin1Char('-') + language;
            // The tile is looked up anew at each try and compared with the text of the current
            // language, so the picture is not taken before the page has changed over.
            ASSERT_TRUE(waitUntil([&] {
                AppSettingsTile *backup = tile(QStringLiteral("_buildBackupWorksTile"));
                return backup && backup->title() == appText(QStringLiteral("settingsDataBackupWorks"));
            }));
            screenshot(window, QStringLiteral("settings-data-tiles-") + suffix);
            // An empty list is the pass; on a failure gtest prints the entries that were returned,
            // with the theme and language of the round.
            EXPECT_EQ(unreachableControls(router->currentPage()), QStringList()) << suffix.toStdString();
            tap(QStringLiteral("_buildRestoreWorksTile"));
            ASSERT_NE(sheetWidget(QStringLiteral("settings-restore-confirm")), nullptr);
            const QImage preview = windowWithSheets(window, QStringLiteral("settings-data-preview-") + suffix);
            EXPECT_FALSE(preview.isNull());
            EXPECT_EQ(unreachableControls(AppSheetFrame::topmostIn(&window)), QStringList()) << suffix.toStdString();
            AppSheetFrame::topmostIn(&window)->reject();
            // The next lookup and the next tap depend on this pair: the old sheet has to be
            // deleted and the tile enabled again.
            ASSERT_TRUE(waitSheetsGone());
            ASSERT_TRUE(waitUntil([&] { return tile(QStringLiteral("_buildClearDataTile"))->isEnabled(); }));
            tap(QStringLiteral("_buildClearDataTile"));
            ASSERT_NE(sheetWidget<QCheckBox>(QStringLiteral("settings-clear-data-acknowledge")), nullptr);
            windowWithSheets(window, QStringLiteral("settings-data-wipe-") + suffix);
            EXPECT_EQ(unreachableControls(AppSheetFrame::topmostIn(&window)), QStringList()) << suffix.toStdString();
            AppSheetFrame::topmostIn(&window)->reject();
            ASSERT_TRUE(waitSheetsGone());
            ASSERT_TRUE(waitUntil([&] { return tile(QStringLiteral("_buildClearDataTile"))->isEnabled(); }));
        }
    }
    // The theme service and the localization runtime live beyond this test, so the defaults are
    // put back for those that follow.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
    blockingWait(LocalizationRuntime::current()->setLocale(QStringLiteral("en")));
}

// A tile is disabled while its flow runs, so the keyboard comes back to it once the flow ends,
// whether its sheet was left by Escape, its cancel or a confirmation followed by a toast; a key
// press then acts on the tile again.
TEST_F(SettingsDataManagementPageTest, TheKeyboardComesBackToTheTileOnceItsFlowEnds) {
    // Gives the confirmed row below something to clear.
    writeFile(AppPaths::temporaryDirectory() + QStringLiteral("/character_avatars/a.png"), "a");
    window.activateWindow();
    // Qt reports a focus widget only in the active window, so without this the checks below would
    // find nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The key goes to whatever has the focus instead of to a named widget, so a lost focus shows
    // as a failure. An assertion inside the lambda ends the lambda alone.
    const auto press = [](Qt::Key key) {
        QWidget *target = QApplication::focusWidget();
        ASSERT_TRUE(target) << "nothing has the keyboard";
        QTest::keyClick(target, key);
    };
    const auto click = [&](const QString &name) {
        QPushButton *button = sheetWidget(name);
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
    };
    // A row names the tile to open, a widget that proves its sheet is up, and the way the sheet is
    // left. The closing lambdas capture by reference and are run within this test.
    struct Row {
        const char *name;
        const char *tile;
        const char *sheet;  // a widget of the sheet the tile opens
        std::function<void()> close;
    };
    const QList<Row> rows{
        {"clear cache, Escape", "_buildClearCacheTile", "library-confirm-cancel", [&] { press(Qt::Key_Escape); }},
        {"clear cache, cancel", "_buildClearCacheTile", "library-confirm-cancel",
         [&] { click(QStringLiteral("library-confirm-cancel")); }},
        {"clear cache, confirmed and a toast", "_buildClearCacheTile", "library-confirm-delete",
         [&] {
             // Counted when the row runs, not when the table is built, so toasts from earlier rows
             // do not satisfy the wait.
             const qsizetype before = toasts->shown.size();
             click(QStringLiteral("library-confirm-delete"));
             EXPECT_TRUE(waitForToast(int(before) + 1));
         }},
        {"data boundary, Escape", "_buildDataBoundaryTile", "settings-data-boundary-data-path", [&] { press(Qt::Key_Escape); }},
    };
    const auto sheetOpen = [&](const char *widget) {
        return waitUntil([&] {
            AppSheetFrame *frame = AppSheetFrame::topmostIn(&window);
            return frame && frame->findChild<QWidget *>(QString::fromLatin1(widget));
        });
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        AppSettingsTile *opener = tile(QString::fromLatin1(row.tile));
        ASSERT_TRUE(opener && waitUntil([&] { return opener->isEnabled(); }));
        // Focus is given as by the Tab key and the sheet opened with Space, so the mouse plays no
        // part in the opening.
        opener->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        ASSERT_TRUE(sheetOpen(row.sheet));
        row.close();
        // Both parts are needed: a disabled widget cannot hold the focus, so it can return only
        // after the tile is enabled.
        ASSERT_TRUE(waitUntil([&] { return AppSheetFrame::topmostIn(&window) == nullptr && opener->isEnabled(); }));
        // The focus may come back a little later than the enabling, hence a wait of its own.
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == opener; }, 2000))
            << "the keyboard is on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
        // Sent to the focus widget, so a sheet that opens proves that the tile takes keys again
        // and does not merely look focused.
        press(Qt::Key_Space);
        EXPECT_TRUE(sheetOpen(row.sheet)) << "the key did not act on the tile";
        // Closes the second sheet so that the next row starts with no sheet open and its tile
        // enabled.
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return AppSheetFrame::topmostIn(&window) == nullptr && opener->isEnabled(); }));
    }
}

// Holds a backup inside the folder picker and taps four tiles meanwhile; neither a second pick nor
// a sheet may come of it.
TEST_F(SettingsDataManagementPageTest, ATapWhileAFlowRunsDoesNothing) {
    picker->held = true;
    tap(QStringLiteral("_buildBackupWorksTile"));
    // The taps must fall while the flow is inside the picker, and a count of 1 shows that it has
    // got there.
    ASSERT_TRUE(waitUntil([&] { return picker->picks == 1; }));
    for (const QString &name : {QStringLiteral("_buildBackupWorksTile"), QStringLiteral("_buildRestoreWorksTile"),
                               QStringLiteral("_buildClearCacheTile"), QStringLiteral("_buildClearDataTile")}) {
        EXPECT_FALSE(tile(name)->isEnabled()) << name.toStdString();
        tap(name);
    }
    // Leaves time for a flow started by mistake to show itself before the checks that nothing
    // happened.
    QTest::qWait(50);
    EXPECT_EQ(picker->picks, 1);
    EXPECT_EQ(AppSheetFrame::topmostIn(&window), nullptr);
    // No folder was set, so the pick ends as cancelled, and the toast waited for is the one that
    // says so.
    picker->held = false;
    ASSERT_TRUE(waitForToast());
    EXPECT_TRUE(waitUntil([&] { return tile(QStringLiteral("_buildClearDataTile"))->isEnabled(); }));
}

// The page on a phone, where the backup is a package handed to the share sheet.
class SettingsDataManagementOnAPhoneTest : public SettingsDataManagementPageTest {
protected:
    // The profile and the share service go in before the base SetUp, because that one builds the
    // routes and opens the page.
    void SetUp() override {
        PlatformProfile phone;
        phone.isAndroid = true;
        registry->registerSingleton<PlatformProfile>(std::make_shared<PlatformProfile>(phone));
        registry->registerSingleton<AppShareService>(share);
        SettingsDataManagementPageTest::SetUp();
    }
    std::shared_ptr<CountingShare> share = std::make_shared<CountingShare>();
};

// The settings close while the package is being written: once it is written, nothing is shared
// and nothing is said.
TEST_F(SettingsDataManagementOnAPhoneTest, ClosingTheSettingsWhileTheBackupPackageIsWrittenSharesNothing) {
    // The page is destroyed while its backup coroutine is still waiting, and then the same backup
    // runs with the page in place, so the silence of the first part cannot come from a share that
    // never works.
    seedOneWork();
    failing->holdPackage = true;
    // A guarded pointer turns null when the page is deleted, which lets the test see the deletion
    // without touching a dead object.
    const QPointer<QWidget> page = tile(QStringLiteral("_buildBackupWorksTile"))->window() == &window
                                       ? router->view()->findChild<AppSettingsPage *>()
                                       : nullptr;
    ASSERT_TRUE(page);
    tap(QStringLiteral("_buildBackupWorksTile"));
    // Leaving earlier could end the flow before it reaches the package, which is another case.
    ASSERT_TRUE(waitUntil([&] { return failing->packages == 1; }));
    router->go(QStringLiteral("/onboarding"));
    // The package is let go after the page has really been deleted, not just replaced on the
    // screen; deferred deletions are sent by hand to get there.
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return page.isNull();
    }));
    failing->holdPackage = false;
    // isBusy alone would not do, as it is false both before the inner call starts and after it
    // ends; the finished count tells the two apart.
    ASSERT_TRUE(waitUntil([&] { return !failing->isBusy() && failing->finishedPackages == 1; }));
    // One more turn of the events gives a flow that wrongly went on the chance to share or to
    // speak before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(share->shared, 0);
    EXPECT_TRUE(toasts->shown.isEmpty());

    // With the page in place the package is shared and the success said.
    router->go(QStringLiteral("/settings/group/workspace"));
    // The old page is gone, so this waits for the tile of a newly built one.
    ASSERT_TRUE(waitUntil([&] { return tile(QStringLiteral("_buildBackupWorksTile")) != nullptr; }));
    tap(QStringLiteral("_buildBackupWorksTile"));
    ASSERT_TRUE(waitForToast());
    EXPECT_EQ(share->shared, 1);
}

} // namespace

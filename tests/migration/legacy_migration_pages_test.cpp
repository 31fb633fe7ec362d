/*
 * Exercises the legacy migration feature from three sides: which services, routes and settings
 * entries the module registers, how the desktop locator and the failure code tables answer, and
 * how the migration pages behave on screen. The page tests share one pattern: a host opens a route
 * against a fake back end, a widget is found by object name and clicked, and waitUntil spins until
 * the page leaves its busy stage. The test then reads the stage, the visible labels and the
 * database or request log. Replies can be scripted or held on the fake server, which is how
 * failures, overlapping reads and closing mid-request are arranged. A hold has to be in place
 * before the action that sends the request, and released before waiting for its result.
 */
#include "features/migration/data/legacy_backup_archive_codec.h"
#include "features/migration/data/legacy_cloud_backup_repository.h"
#include "features/migration/data/legacy_desktop_source_locator.h"
#include "features/migration/data/legacy_ikvx_cloud_file_decoder.h"
#include "features/migration/data/legacy_migration_status_repository.h"
#include "features/migration/data/legacy_people_materializer.h"
#include "features/migration/domain/legacy_people_preflight_planner.h"
#include "features/migration/presentation/legacy_cloud_backup_recovery_page.h"
#include "features/migration/presentation/legacy_file_migration_page.h"
#include "features/migration/presentation/legacy_migration_center_page.h"
#include "app/app_appearance.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/theme_service.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"

#include "fake_legacy_migration_model.h"
#include "legacy_fixtures.h"
#include "legacy_migration_host.h"
#include "migration_test_support.h"
#include "accessible_controls.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QPromise>
#include <QTemporaryDir>

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

using Reply = FakeBackEnd::Reply;

// Relative to FakeBackEnd::basePath. Scripts and the request log take it as it stands, while the
// server's hold list wants the full path, so tests prefix basePath before calling setHeld.
const QString linkStatusPath = QStringLiteral("/migration/dav-odure/status");

// The lookup helpers below start with this call, so they see a rebuilt page and not the one it
// replaced. A widget already due for deletion is gone once it returns, so don't carry a pointer to
// such a widget across a lookup.
void settle() {
    // New content shows once its queued show has run; the old goes with the deferred deletes.
    QCoreApplication::processEvents();
    // processEvents leaves deferred deletes pending when no event loop is running, as in a test
    // body, so they are sent by hand. Without this, findChildren would still return widgets that
    // the page has already discarded. The null receiver means the deletes of any object are sent.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Drops zero-width spaces (U+200B), which let long unbroken text wrap but would make an exact
// comparison fail. A label holding "77", U+200B, "77" compares equal to "7777". The expected text
// isn't treated this way, so it must not contain the character itself.
QString shown(const QString &text) {
    QString plain = text;
    return plain.remove(QChar(0x200B));
}

// The cards a page shows, top to bottom, by name.
QStringList cardNames(QWidget *page) {
    // findChildren walks the widget tree depth first in child order, so the order of the names is
    // the order in which widgets were added to their parents, not their measured position. Tests
    // that read the first or last name depend on that.
    settle();
    QStringList names;
    for (QWidget *child : page->findChildren<QWidget *>()) {
        // isVisibleTo asks whether the widget would be visible if the page were, so this also
        // works for a page built on the stack and never shown. isVisible would be false for each
        // of its cards.
        if (child->objectName().endsWith(QStringLiteral("-card")) && child->isVisibleTo(page)) names << child->objectName();
    }
    return names;
}

// Gathers the text of the visible labels, stripped of break characters. Button captions aren't
// included, since QPushButton is no QLabel; tests read those from the button.
QStringList texts(QWidget *page) {
    settle();
    QStringList found;
    for (QLabel *label : page->findChildren<QLabel *>()) {
        if (label->isVisibleTo(page)) found << shown(label->text());
    }
    return found;
}

// Matches a whole label, not a part of one: a label reading "a\nb" is found by "a\nb" but not by
// "a".
bool showsText(QWidget *page, const QString &text) { return texts(page).contains(text); }

// Returns the first visible button of that name, or null. A hidden button counts as missing, so
// tests assert that an action isn't offered by expecting null here.
QPushButton *button(QWidget *page, const QString &name) {
    settle();
    for (QPushButton *found : page->findChildren<QPushButton *>(name)) {
        if (found->isVisibleTo(page)) return found;
    }
    return nullptr;
}

// The same rule as for buttons: the first visible match or null, after pending page changes have
// been applied.
QCheckBox *checkBox(QWidget *page, const QString &name) {
    settle();
    for (QCheckBox *found : page->findChildren<QCheckBox *>(name)) {
        if (found->isVisibleTo(page)) return found;
    }
    return nullptr;
}

// Answers at once with a default status and counts the calls to close, so a test can tell that the
// registry closed it, and that it did so once.
class ClosingStatus final : public LegacyMigrationStatusRepository {
public:
    QCoro::Task<LegacyMigrationLinkStatus> readLinkStatus() override { co_return LegacyMigrationLinkStatus{}; }
    void close() override { ++closed; }
    // Public so the test can read it through the shared_ptr it keeps after handing the same object
    // to the module.
    int closed = 0;
};

// The counterpart for the backups client. Its reads finish immediately with empty results, so
// nothing in the module waits on a network.
class ClosingBackups final : public LegacyCloudBackupRepository {
public:
    QCoro::Task<QList<LegacyCloudBackupSource>> listSources() override { co_return QList<LegacyCloudBackupSource>{}; }
    QCoro::Task<LegacyCloudBackupPage> listBackups(std::optional<QString>) override { co_return LegacyCloudBackupPage{}; }
    QCoro::Task<LegacyCloudBackupDownloadedFile> download(LegacyCloudBackupRemoteFile) override {
        co_return LegacyCloudBackupDownloadedFile{};
    }
    void close() override { ++closed; }
    int closed = 0;
};

} // namespace

// Each row registers a platform, optionally a database and optionally an account, then checks what
// the module builds from them. The rows show the dependencies: the status service needs the
// account, cloud-file and archive need the database, cloud-backups and batch appear only with
// both. The lists are compared in order, so a change in route order fails here too.
TEST(LegacyMigrationModuleTest, PlatformAndRegisteredServicesDecideServicesRoutesAndSettings) {
    struct Row {
        const char *platform;
        bool database;
        bool account;
        // Filled below by probing the registry in a fixed sequence, status first and archive last,
        // so expected lists must keep that sequence whatever order the module registers in.
        QStringList services;
        QStringList routes;
        QStringList items; // id>route
    };
    const QStringList all{"status", "cloud-file", "cloud-backups", "batch", "archive"};
    // A computer also routes the direct upgrade's page, which says what works here instead.
    const QStringList allRoutes{"legacy-direct-upgrade", "legacy-migration-center", "legacy-cloud-backup-recovery", "legacy-cloud-file-migration",
                                "legacy-archive-file-migration"};
    // With both dependencies the entries lead to the centre and the recovery page. Without an
    // account those two pages aren't routed, and the same entry ids point at the archive and
    // cloud-file pages instead, as the macos row without an account shows.
    const QStringList allItems{"legacy-migration.entry>legacy-migration-center",
                               "legacy-migration.cloud-backup-entry>legacy-cloud-backup-recovery"};
    // The last row is the empty case: a desktop with neither database nor account gets no service,
    // no settings entry and not even the direct upgrade's route, although the row with an account
    // and no database does get that route.
    const QList<Row> rows{
        {"macos", true, true, all, allRoutes, allItems},
        {"windows", true, true, all, allRoutes, allItems},
        // Linux is offered what the other desktops are.
        {"linux", true, true, all, allRoutes, allItems},
        // The web gets no service, but a session still routes the centre.
        {"web", true, true, {}, {"legacy-migration-center"}, {"legacy-migration.entry>legacy-migration-center"}},
        {"macos", false, true, {"status"}, {"legacy-direct-upgrade", "legacy-migration-center"}, {"legacy-migration.entry>legacy-migration-center"}},
        {"macos", true, false, {"cloud-file", "archive"}, {"legacy-direct-upgrade", "legacy-cloud-file-migration", "legacy-archive-file-migration"},
         {"legacy-migration.entry>legacy-archive-file-migration", "legacy-migration.cloud-backup-entry>legacy-cloud-file-migration"}},
        {"linux", false, false, {}, {}, {}},
    };
    // Built once and shared by the rows, so the rows with a database register the same one.
    // Nothing in the loop imports anything into it.
    LegacyWriterFixture fx;
    FakeBackEnd backEnd;
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.platform) + (row.database ? " db" : "") + (row.account ? " account" : ""));
        // A fresh registry for each row keeps services of the previous row from answering the
        // contains checks.
        AppServiceRegistry registry;
        registry.registerSingleton<PlatformProfile>(std::make_shared<PlatformProfile>(settingsPlatform(QLatin1String(row.platform))));
        if (row.database) registry.registerSingleton<AppDatabase>(fx.story.database);
        // The auth configuration and the session controller are registered as a pair; no row tries
        // one without the other.
        if (row.account) {
            registry.registerSingleton<UserAuthFeatureConfig>(migrationConfig(backEnd));
            registry.registerSingleton<UserSessionController>(std::make_shared<MigrationTestSession>());
        }
        LegacyMigrationAppModule module;
        blockingWait(module.registerServices(registry));
        QStringList services;
        if (registry.contains<LegacyMigrationStatusRepository>()) services << "status";
        if (registry.contains<LegacyIkvxCloudFileMigrationCoordinator>()) services << "cloud-file";
        if (registry.contains<LegacyCloudBackupRepository>()) services << "cloud-backups";
        if (registry.contains<LegacyIkvxCloudBatchMigrationCoordinator>()) services << "batch";
        if (registry.contains<LegacyArchiveFileMigrationCoordinator>()) services << "archive";
        EXPECT_EQ(services, row.services);
        QStringList routes;
        // Routes are asked for after registerServices because they depend on what ended up in the
        // registry, as the differing rows show.
        for (const AppRouteSpec &route : module.buildRoutes(registry)) routes << route.name;
        EXPECT_EQ(routes, row.routes);
        QStringList items;
        // Kept in a named list so the loop below walks a container that outlives it. A platform
        // with no entries makes the loop run zero times, and the empty item list then matches the
        // row.
        const QList<AppSettingsContribution> sections = module.buildSettingsContributions(registry);
        for (const AppSettingsContribution &section : sections) {
            EXPECT_EQ(section.id, QStringLiteral("legacy-migration.data"));
            EXPECT_EQ(section.group, AppSettingsGroup::workspace);
            EXPECT_EQ(section.order, 25);
            // Joins id and route name into one string, such as
            // "legacy-migration.entry>legacy-migration-center", so one comparison covers both. An
            // item without a route name would end in a bare ">" and match no row.
            for (const AppSettingsContributionItem &item : section.items) items << item.id + QLatin1Char('>') + item.routeName.value_or(QString());
        }
        EXPECT_EQ(items, row.items);
        // Disposal runs before the registry and the module go out of scope at the end of the row,
        // and blockingWait makes sure it has finished by then.
        blockingWait(registry.dispose());
    }
}

// One factory throws while the module registers its services. Registration must still return
// normally, log one line, keep what was built earlier and leave the missing service's page out of
// the routes. Disposal must then still close the clients that were built.
TEST(LegacyMigrationModuleTest, AFailingFactoryDegradesTheModuleAndDisposalClosesBothClients) {
    LegacyWriterFixture fx;
    FakeBackEnd backEnd;
    QStringList console;
    // The sink is process-wide and holds a reference to the local list, so it is cleared again
    // right after registration, before the list can go out of scope and before other output could
    // add lines to the count.
    AppDiagnostics::setDebugConsoleSink([&console](const QString &line) { console << line; });
    AppServiceRegistry registry;
    registry.registerSingleton<PlatformProfile>(std::make_shared<PlatformProfile>(settingsPlatform(QStringLiteral("macos"))));
    registry.registerSingleton<AppDatabase>(fx.story.database);
    registry.registerSingleton<UserAuthFeatureConfig>(migrationConfig(backEnd));
    registry.registerSingleton<UserSessionController>(std::make_shared<MigrationTestSession>());
    auto status = std::make_shared<ClosingStatus>();
    auto backups = std::make_shared<ClosingBackups>();
    // Starts from the platform's own factories and replaces three of them, so the remaining
    // services are built as usual and the failure is isolated to the archive one.
    LegacyMigrationServiceFactories factories = LegacyMigrationServiceFactories::platform();
    // The lambda holds its own shared_ptr, and so does the test. The counter therefore stays
    // readable after the registry has let go of the service.
    factories.statusRepository = [status](auto, auto) { return status; };
    factories.cloudBackups = [backups](auto, auto) { return backups; };
    // The explicit return type is needed because the body has no return statement to deduce it
    // from. The exception's message, not its code, is what the log line is expected to quote.
    factories.archiveFile = [](auto, const PlatformProfile &) -> std::shared_ptr<LegacyArchiveFileMigrationCoordinator> {
        throw AppException(QStringLiteral("archive_factory_broken"), QStringLiteral("archive factory broken"));
    };
    LegacyMigrationAppModule module(factories);
    blockingWait(module.registerServices(registry));
    AppDiagnostics::setDebugConsoleSink({});

    // An assertion and not an expectation, since the next line takes the first element and that is
    // undefined on an empty list. It also rules out a second report of the same failure.
    ASSERT_EQ(console.size(), 1);
    EXPECT_TRUE(console.first().startsWith(QStringLiteral("legacy-migration bootstrap degraded: archive factory broken"))) << console.first().toStdString();
    // What came before the failure stays, and so do its routes.
    EXPECT_TRUE(registry.contains<LegacyCloudBackupRepository>());
    // The batch coordinator is present although the archive factory threw, so the module must
    // build it before the archive one. Moving the archive step forward in the module would break
    // this expectation.
    EXPECT_TRUE(registry.contains<LegacyIkvxCloudBatchMigrationCoordinator>());
    EXPECT_FALSE(registry.contains<LegacyArchiveFileMigrationCoordinator>());
    QStringList routes;
    for (const AppRouteSpec &route : module.buildRoutes(registry)) routes << route.name;
    // The same list as on a full desktop, minus legacy-archive-file-migration: a route is offered
    // only when the service behind it was registered.
    EXPECT_EQ(routes, (QStringList{"legacy-direct-upgrade", "legacy-migration-center", "legacy-cloud-backup-recovery",
                                   "legacy-cloud-file-migration"}));

    // The counts must be exactly one. Zero would mean a leaked client, two would mean that both
    // the registry and another owner close it.
    blockingWait(registry.dispose());
    EXPECT_EQ(status->closed, 1);
    EXPECT_EQ(backups->closed, 1);
}

// The archive page and the cloud-file page map the same code to different messages.
// "archive_file_extension_invalid" reads as an invalid or changed file on the archive page but as
// a plain failure on the cloud page, and "cloud_file_decode_failed" the other way round.
// Collisions with existing content are the codes both pages recognise. Whatever isn't in the table
// falls back to the generic message.
TEST(LegacyFileMigrationPageTest, FailureCodesMapToTheirMessages) {
    const QList<std::tuple<const char *, QLatin1StringView, QLatin1StringView, LegacyIkvxCloudFileFailureKind>> rows{
        {"target_work_id_collision", MessageKeys::migrationArchiveFileExistingContentProtected,
         MessageKeys::migrationCloudFileExistingContentProtected, LegacyIkvxCloudFileFailureKind::existingContentProtected},
        {"legacy_people_target_id_collision", MessageKeys::migrationArchiveFileExistingContentProtected,
         MessageKeys::migrationCloudFileExistingContentProtected, LegacyIkvxCloudFileFailureKind::existingContentProtected},
        {"archive_file_extension_invalid", MessageKeys::migrationArchiveFileInvalidOrChanged, MessageKeys::migrationCloudFileFailed,
         LegacyIkvxCloudFileFailureKind::generic},
        {"archive_file_validation_failed", MessageKeys::migrationArchiveFileInvalidOrChanged, MessageKeys::migrationCloudFileFailed,
         LegacyIkvxCloudFileFailureKind::generic},
        {"cloud_file_decode_failed", MessageKeys::migrationArchiveFileFailed, MessageKeys::migrationCloudFileInvalidOrChanged,
         LegacyIkvxCloudFileFailureKind::invalidOrChangedBackup},
        {"cloud_file_plan_contains_blocked_works", MessageKeys::migrationArchiveFileFailed,
         MessageKeys::migrationCloudFileInvalidOrChanged, LegacyIkvxCloudFileFailureKind::invalidOrChangedBackup},
        // Exact and case-sensitive.
        {"Target_work_id_collision", MessageKeys::migrationArchiveFileFailed, MessageKeys::migrationCloudFileFailed,
         LegacyIkvxCloudFileFailureKind::generic},
        {" cloud_file_decode_failed", MessageKeys::migrationArchiveFileFailed, MessageKeys::migrationCloudFileFailed,
         LegacyIkvxCloudFileFailureKind::generic},
        {"cloud_file_operation_pending", MessageKeys::migrationArchiveFileFailed, MessageKeys::migrationCloudFileFailed,
         LegacyIkvxCloudFileFailureKind::generic},
        {"unknown", MessageKeys::migrationArchiveFileFailed, MessageKeys::migrationCloudFileFailed, LegacyIkvxCloudFileFailureKind::generic},
    };
    // Order matters in this binding: code, archive message, cloud message, kind. The two message
    // columns have the same type, so swapping them compiles and only shows as failing rows.
    for (const auto &[code, archive, cloud, kind] : rows) {
        SCOPED_TRACE(code);
        // The functions take the bare code and return a message key, not translated text, so this
        // test needs no locale.
        EXPECT_EQ(legacyArchiveFileFailureMessageKey(QLatin1String(code)), QString(archive));
        EXPECT_EQ(legacyIkvxCloudFileFailureMessageKey(QLatin1String(code)), QString(cloud));
        EXPECT_EQ(legacyIkvxCloudFileFailureKind(QLatin1String(code)), kind);
    }
}

namespace {

// ASSERT_TRUE needs a function returning void, which is why this reports through the test and not
// through a return value. A failure here leaves this helper but not the calling test. mkpath also
// succeeds when the folder already exists.
void makeFolder(const QString &path) { ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString(); }

} // namespace

// Covers the locator in two parts: first which roots come from the environment, with no file
// system involved, then what a scan reports for real folders, links and repeated roots.
TEST(LegacyDesktopSourceLocatorTest, RootsNamesSignalsAndDuplicates) {
    const auto environment = [](QHash<QString, QString> values) {
        return [values](const char *name) { return values.value(QLatin1String(name)); };
    };
    // The second flag selects the two application data variables, roaming before local. The order
    // matters because a folder reached twice is reported under the first path found.
    EXPECT_EQ(LegacyDesktopSourceLocator::defaultRoots(false, true, environment({{"APPDATA", "C:/A"}, {"LOCALAPPDATA", "C:/L"}})),
              (QStringList{"C:/A", "C:/L"}));
    // An empty APPDATA adds no root; otherwise the result would start with an empty path, which
    // would be taken as the current folder.
    EXPECT_EQ(LegacyDesktopSourceLocator::defaultRoots(false, true, environment({{"LOCALAPPDATA", "C:/L"}, {"APPDATA", ""}})),
              (QStringList{"C:/L"}));
    // The first flag selects the path below HOME: "/Users/w" becomes "/Users/w/Library/Application
    // Support".
    EXPECT_EQ(LegacyDesktopSourceLocator::defaultRoots(true, false, environment({{"HOME", "/Users/w"}})),
              (QStringList{"/Users/w/Library/Application Support"}));
    // Without HOME there is no root at all, rather than the suffix alone, which would point at a
    // system-wide or relative folder.
    EXPECT_TRUE(LegacyDesktopSourceLocator::defaultRoots(true, false, environment({})).isEmpty());
    // With neither flag set there are no default roots even when HOME is known, so discovery below
    // returns nothing without looking at the disk.
    EXPECT_TRUE(LegacyDesktopSourceLocator::defaultRoots(false, false, environment({{"HOME", "/home/w"}})).isEmpty());
    EXPECT_TRUE(discoverLegacyDesktopCandidates(false, false, environment({{"HOME", "/"}})).isEmpty());

    // Removed with its contents when the test ends. The links below point inside it, so nothing
    // outside is touched.
    QTemporaryDir root;
    const QDir dir(root.path());
    // The leveldb subfolder is what turns "Local Storage" into a signal. "File System" counts by
    // its own presence.
    makeFolder(dir.filePath("Inkvale/Local Storage/leveldb"));
    makeFolder(dir.filePath("Inkvale/File System"));
    // "Local Storage" without its "leveldb" is no signal.
    makeFolder(dir.filePath("penmoor/Local Storage"));
    // A link back to its own parent: nothing below a candidate is walked, so no loop.
    ASSERT_TRUE(QFile::link(dir.path(), dir.filePath("penmoor/loop")));
    // The same folder reached through a link under the next name is reported once, as the first.
    ASSERT_TRUE(QFile::link(dir.filePath("Inkvale"), dir.filePath("inkvale")));
    // The root is passed twice with a blank entry between. Two results, not four, show that a
    // repeated root adds nothing and that a blank one is skipped instead of being scanned as the
    // current folder.
    const QList<LegacyDesktopSourceCandidate> found = LegacyDesktopSourceLocator::scan({dir.path(), QStringLiteral("  "), dir.path()});
    // Stops the test before the indexed reads below if the count is off.
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].path, dir.filePath("Inkvale"));
    // The trailing underscore keeps the member clear of Qt's signals macro, which would otherwise
    // be expanded in this expression.
    EXPECT_EQ(found[0].signals_, (QList<LegacyDesktopStorageSignal>{LegacyDesktopStorageSignal::localStorage,
                                                                    LegacyDesktopStorageSignal::applicationFiles}));
    EXPECT_EQ(found[1].path, dir.filePath("penmoor"));
    // A folder with a known name but no storage signal is still reported, with an empty list. The
    // page shows such a folder as unverified instead of hiding it.
    EXPECT_TRUE(found[1].signals_.isEmpty());

    // The same tree through the public entry point: the root now comes from APPDATA, and the
    // signals come back as display labels.
    const QList<LegacyDesktopDiscoveryResult> results = discoverLegacyDesktopCandidates(
        false, true, environment({{"APPDATA", dir.path()}}));
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].signalLabels, (QStringList{"Local Storage", "File System"}));
    // Created last but listed in the middle: the labels follow a fixed order of their own and not
    // the order in which the folders appeared on disk.
    makeFolder(dir.filePath("Inkvale/IndexedDB"));
    EXPECT_EQ(discoverLegacyDesktopCandidates(false, true, environment({{"APPDATA", dir.path()}}))[0].signalLabels,
              (QStringList{"Local Storage", "IndexedDB", "File System"}));
}

// Opens the centre on a chosen platform. The default is linux, which has no desktop detection
// card, so tests of the account section don't depend on folders of the machine they run on.
class LegacyMigrationCenterTest : public ::testing::Test {
protected:
    LegacyMigrationCenterPage *openCenter(const QString &platform = QStringLiteral("linux")) {
        host.open(QStringLiteral("/settings/migration/legacy-center"), platform);
        return host.page<LegacyMigrationCenterPage>();
    }
    // Says that no read is running, which is also true before the first one starts. Tests
    // therefore pair it with status() or statusErrorCode() to know that a read has ended and how.
    static bool settled(LegacyMigrationCenterPage *page) { return !page->loadingStatus(); }
    // Counts the status requests in the fake's log, which lets a test prove that a read did not
    // happen or was not repeated.
    qsizetype statusReads() { return host.backEnd.requests(QStringLiteral("GET"), linkStatusPath).size(); }

    LegacyMigrationHost host;
};

// A visitor without a session can still use the file-based cards. The account section shrinks to
// the sign-in card, and no request goes out that could only be refused.
TEST_F(LegacyMigrationCenterTest, SignedOutShowsTheSignInCardAndReadsNothing) {
    LegacyMigrationCenterPage *page = openCenter();
    ASSERT_TRUE(page);
    // Linux has no desktop detection card.
    EXPECT_EQ(cardNames(page), (QStringList{"legacy-center-protection-card", "legacy-center-archive-card", "legacy-center-cloud-file-card",
                                            "legacy-center-sign-in-card"}));
    EXPECT_EQ(statusReads(), 0);
    // The current location travels along percent-encoded, each "/" as "%2F", so that it stays a
    // single query value and signing in can lead back here.
    button(page, QStringLiteral("legacy-center-sign-in"))->click();
    EXPECT_EQ(host.navigator->router()->currentLocation(), QStringLiteral("/login?from=%2Fsettings%2Fmigration%2Flegacy-center"));
}

// One open page is taken through two sessions, first unlinked and then linked, without being
// reopened. That checks that the account section is rebuilt when the session changes.
TEST_F(LegacyMigrationCenterTest, TheAccountSectionFollowsTheLinkStatus) {
    host.signInWriter(false);
    LegacyMigrationCenterPage *page = openCenter();
    // Both conditions are needed: the page is also idle before its first read, and only a status
    // shows that an answer has arrived.
    ASSERT_TRUE(waitUntil([page] { return settled(page) && page->status(); }));
    // The account section stands last on the page, so the last card tells its state without
    // listing the cards above it.
    EXPECT_EQ(cardNames(page).last(), QStringLiteral("legacy-center-bind-card"));
    button(page, QStringLiteral("legacy-center-bind"))->click();
    EXPECT_EQ(host.navigator->router()->currentLocation(), QStringLiteral("/mine/security"));
    // Returns to the same page object. The pointer taken at the start stays in use below, so the
    // centre must survive having another page pushed over it.
    host.navigator->router()->pop();

    // Linked, with a 5,000-character id: shown whole as text, the recovery card enabled.
    host.writer->legacyUserId = 42;
    // An extreme length, to show that an id from the server is neither cut nor able to stretch the
    // page.
    const QString longId = QString(5000, QLatin1Char('7'));
    // Scripted before the sign-in below, since the sign-in is what makes the page read its status
    // again.
    host.backEnd.script(QStringLiteral("GET"), linkStatusPath, {Reply::json(200, Json{{"linked", true}, {"legacyUserId", longId.toStdString()}})});
    host.session->signIn(host.writer->id, host.backEnd.accounts().issueTokens(host.writer->id).jwt);
    // Waiting for any status would pass at once on the unlinked one from the first read, so the
    // condition asks for the linked one.
    ASSERT_TRUE(waitUntil([page] { return settled(page) && page->status() && page->status()->linked; }));
    const QStringList cards = cardNames(page);
    EXPECT_EQ(cards.mid(cards.size() - 2), (QStringList{"legacy-center-linked-card", "legacy-center-cloud-backups-card"}));
    EXPECT_TRUE(showsText(page, appText(MessageKeys::migrationCenterLinkedTitle, {{QStringLiteral("id"), longId}})));
    // 5,000 digits on one line would need far more than 1000 pixels. The hint stays small only if
    // the id can wrap, which is also why label texts are compared with break characters removed.
    EXPECT_LE(page->sizeHint().width(), 1000);
    QPushButton *cloud = button(page, QStringLiteral("legacy-center-cloud-backups"));
    ASSERT_TRUE(cloud);
    EXPECT_TRUE(cloud->isEnabled());
    cloud->click();
    EXPECT_EQ(host.navigator->router()->currentLocation(), QStringLiteral("/settings/migration/legacy-cloud-backups"));
}

// Builds the page directly from its inputs so that capabilities can be left out one by one, which
// a routed page wouldn't allow. Only the archive card is switched on.
TEST_F(LegacyMigrationCenterTest, ALinkedAccountWithoutRecoveryGetsADisabledCloudCard) {
    host.signInWriter(true);
    // The host is opened first because the status repository below is taken from the running
    // application's services.
    host.open(QStringLiteral("/home"));
    LegacyMigrationCenterPageInputs inputs;
    inputs.sessionController = host.session;
    inputs.statusRepository = host.runtime->services().get<LegacyMigrationStatusRepository>();
    inputs.supportsArchiveFile = true;
    LegacyMigrationCenterPage page(inputs);
    ASSERT_TRUE(waitUntil([&page] { return settled(&page) && page.status(); }));
    // The card is still shown to a linked account when recovery isn't available, but its button
    // can't be pressed.
    EXPECT_FALSE(button(&page, QStringLiteral("legacy-center-cloud-backups"))->isEnabled());
    // Takes the one card after the protection card. Neither a desktop nor another card may come
    // before the archive card, as the inputs asked for none.
    EXPECT_EQ(cardNames(&page).mid(1, 1), (QStringList{"legacy-center-archive-card"}));
}

// Follows one page through a slow but successful read and then through three failing ones. A code
// sent by the server is shown as it is, an answer without a readable code gets the request's own
// fallback, and a broken connection gets a network code.
TEST_F(LegacyMigrationCenterTest, HeldAndFailedReadsShowProgressThenTheirCode) {
    struct Row {
        const char *name;
        Reply reply;
        QString code;
    };
    const QList<Row> rows{
        {"500 with an error", Reply::json(500, Json{{"error", "status_store_down"}}), "status_store_down"},
        {"500 of HTML", Reply::text(500, "<html>oops</html>", "text/html"), "legacy_migration_status_request_failed"},
        // Qt sends a GET once more after a dropped connection: both attempts are dropped.
        {"a reset", Reply::reset(), "network_unavailable"},
    };
    host.signInWriter(true);
    const QString held = FakeBackEnd::basePath + linkStatusPath;
    // Set before the page opens. A read that had already been answered would leave no moment at
    // which to see the progress card.
    host.backEnd.server().setHeld(held, true);
    LegacyMigrationCenterPage *page = openCenter();
    ASSERT_TRUE(waitUntil([this] { return host.backEnd.server().heldCount() == 1; }));
    // Only the progress card stands in the account section while a read runs.
    EXPECT_TRUE(page->loadingStatus());
    EXPECT_EQ(cardNames(page).last(), QStringLiteral("legacy-center-account-card"));
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("legacy-center-status-progress")));
    // The hold is lifted first and the waiting request let go second, so that reads started later
    // in this test aren't caught as well.
    host.backEnd.server().setHeld(held, false);
    host.backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([page] { return settled(page) && page->status(); }));
    EXPECT_EQ(cardNames(page).last(), QStringLiteral("legacy-center-cloud-backups-card"));

    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Two copies serve the dropped connection, where one read uses up both. The rows that
        // answer with a 500 may leave the second copy behind.
        host.backEnd.script(QStringLiteral("GET"), linkStatusPath, {row.reply, row.reply});
        // Signing in again with the same id and the current token changes nothing about the
        // account but makes the page read its status anew.
        host.session->signIn(host.writer->id, *host.session->current.jwt);
        ASSERT_TRUE(waitUntil([page] { return settled(page) && page->statusErrorCode(); }));
        EXPECT_EQ(*page->statusErrorCode(), row.code);
        EXPECT_TRUE(showsText(page, appText(MessageKeys::migrationCenterStatusUnavailable, {{QStringLiteral("code"), row.code}})));
        // A failed read falls back to the same account card that carried the progress, not to the
        // bind or sign-in card, which would state something unknown about the link.
        EXPECT_EQ(cardNames(page).last(), QStringLiteral("legacy-center-account-card"));
        // Throws away the unused second copy, which would otherwise answer the next row's read
        // with the wrong failure.
        host.backEnd.clearScripts();
    }
}

// A slow answer must not be credited to whoever is signed in when it arrives. Here the first
// account is linked and the second isn't, so showing the first answer would be visible as a wrong
// card.
TEST_F(LegacyMigrationCenterTest, AnAnswerForTheAccountSignedInBeforeIsDroppedAndReadAgain) {
    host.signInWriter(true);
    const QString held = FakeBackEnd::basePath + linkStatusPath;
    host.backEnd.server().setHeld(held, true);
    LegacyMigrationCenterPage *page = openCenter();
    ASSERT_TRUE(waitUntil([this] { return host.backEnd.server().heldCount() == 1; }));
    // Another account, not linked, signs in while the linked one's answer is on its way.
    FakeUser *reader = host.backEnd.accounts().userByEmail(QStringLiteral("reader@example.org"));
    // The pointer is dereferenced just below, so a missing demo account must end the test here.
    ASSERT_TRUE(reader);
    host.session->signIn(reader->id, host.backEnd.accounts().issueTokens(reader->id).jwt);
    // Lets go of the oldest request only, which belongs to the first account. The hold itself
    // stays on, so the read for the second account is caught and the state between the two answers
    // can be examined.
    host.backEnd.server().release(0);
    ASSERT_TRUE(waitUntil([this] { return host.backEnd.server().heldCount() == 1; }));
    // The linked answer has been delivered by now, yet the page is still loading and has no
    // status: the answer was discarded, not shown for a moment.
    EXPECT_TRUE(page->loadingStatus());
    EXPECT_FALSE(page->status());
    host.backEnd.server().setHeld(held, false);
    host.backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([page] { return settled(page) && page->status(); }));
    EXPECT_FALSE(page->status()->linked);
    EXPECT_EQ(cardNames(page).last(), QStringLiteral("legacy-center-bind-card"));
    // One read for each account. A higher number would mean that the page repeats reads it doesn't
    // need.
    EXPECT_EQ(statusReads(), 2);
}

// The page is destroyed while its request is still on the server. The late answer then has to end
// without touching the deleted page, and a crash here would be the failure.
TEST_F(LegacyMigrationCenterTest, ClosingWhileAReadWaitsDropsItsAnswer) {
    host.signInWriter(true);
    const QString held = FakeBackEnd::basePath + linkStatusPath;
    host.backEnd.server().setHeld(held, true);
    // Opened as the page underneath, so that the pop below has somewhere to return to.
    host.open(QStringLiteral("/home"));
    host.navigator->router()->pushNamed(QStringLiteral("legacy-migration-center"));
    ASSERT_TRUE(waitUntil([this] { return host.backEnd.server().heldCount() == 1; }));
    // Becomes null when the page is destroyed, which a plain pointer couldn't show.
    QPointer<LegacyMigrationCenterPage> page = host.page<LegacyMigrationCenterPage>();
    host.navigator->router()->pop();
    // The page goes through a deferred delete, so each round of the wait has to flush those as
    // well; waiting alone would not make the pointer null.
    ASSERT_TRUE(waitUntil([&page] {
        settle();
        return page.isNull();
    }));
    host.backEnd.server().releaseAll();
    // The answer arrives to nobody; the home page stays.
    ASSERT_TRUE(waitUntil([this] { return host.backEnd.server().heldCount() == 0; }));
    // Gives whatever the answer queued a chance to run before the test looks at the result.
    QCoreApplication::processEvents();
    EXPECT_EQ(host.navigator->router()->currentLocation(), QStringLiteral("/home"));
}

namespace {

// A scan that a test can stop halfway. The parameters are taken by value because the coroutine
// goes on after its caller has returned; references to the caller's locals could be dead by then.
QCoro::Task<QList<LegacyDesktopDiscoveryResult>> gatedScan(QFuture<void> gate, bool failing) {
    co_await gate;
    // Thrown after the wait, so the error reaches the page through the awaited task, as a failure
    // during a real scan would, and not from the call that starts it.
    if (failing) throw AppException(QStringLiteral("scan_failed"), QStringLiteral("scan failed"));
    co_return QList<LegacyDesktopDiscoveryResult>{{QStringLiteral("/data/Inkvale"), {QStringLiteral("IndexedDB")}}};
}

} // namespace

// Points HOME at an empty temporary folder for each test. The macOS scan looks below HOME, so
// without this the results would depend on the profile folders of whoever runs the tests.
class LegacyDesktopCardTest : public LegacyMigrationCenterTest {
protected:
    void SetUp() override {
        // Saved before the variable is replaced. The environment belongs to the whole process, so
        // later tests would otherwise look in a deleted folder.
        _home = qEnvironmentVariable("HOME");
        qputenv("HOME", home.path().toUtf8());
        support = QDir(home.path()).filePath(QStringLiteral("Library/Application Support"));
        makeFolder(support);
    }
    // Runs before the fixture's members are destroyed, so HOME is back in place by the time the
    // temporary folder is removed.
    void TearDown() override { qputenv("HOME", _home.toUtf8()); }

    QTemporaryDir home;
    QString support;

private:
    QString _home;
};

// Scans twice on one open page: first with nothing to find, then with one folder reachable under
// two names and the language switched in between.
TEST_F(LegacyDesktopCardTest, TheScanListsWhatItFoundInTheLanguageOfTheScreen) {
    LegacyMigrationCenterPage *page = openCenter(QStringLiteral("macos"));
    ASSERT_TRUE(page);
    EXPECT_EQ(cardNames(page).mid(0, 2), (QStringList{"legacy-center-protection-card", "legacy-center-desktop-card"}));
    QPushButton *scan = button(page, QStringLiteral("legacy-desktop-scan"));
    EXPECT_EQ(scan->text(), QStringLiteral("Find old data"));
    scan->click();
    // An empty result is a value of its own: has_value() is true with a list of size zero, and the
    // page then says that nothing was found. Before the first scan there is no value.
    ASSERT_TRUE(waitUntil([page] { return page->desktopResults().has_value() && !page->scanningDesktop(); }));
    EXPECT_TRUE(showsText(page, QStringLiteral("No candidate folder found. You can still use a manual archive import below.")))
        << texts(page).join(QLatin1Char('|')).toStdString();

    // An empty profile, and the same folder again under the next name through a link.
    makeFolder(QDir(support).filePath("Inkvale"));
    // Two known names lead to one folder, and the wait below accepts exactly one result, so a
    // duplicate would make it time out.
    ASSERT_TRUE(QFile::link(QDir(support).filePath("Inkvale"), QDir(support).filePath("penmoor")));
    // Held in an optional so that it can be created here, in the middle of the test, with the page
    // already open and showing English.
    std::optional<LocaleScope> chinese(std::in_place, QStringLiteral("zh"));
    button(page, QStringLiteral("legacy-desktop-scan"))->click();
    // The first scan left an empty list behind, so the size is part of the condition; has_value()
    // alone would be true before the new results are in.
    ASSERT_TRUE(waitUntil([page] { return page->desktopResults() && page->desktopResults()->size() == 1 && !page->scanningDesktop(); }));
    EXPECT_EQ(button(page, QStringLiteral("legacy-desktop-scan"))->text(), QStringLiteral("查找旧版数据"));
    // A folder without any storage signal shows this line below its path in place of the signal
    // names, here also with the Chinese locale on.
    EXPECT_TRUE(showsText(page, QDir(support).filePath("Inkvale") + QStringLiteral("\nUnverified profile")));
}

// The scan function is replaced by one the test controls: a gate keeps the first scan running for
// as long as needed, and a flag makes later scans fail.
TEST_F(LegacyDesktopCardTest, OneScanAtATimeAndAFailedScanKeepsTheLastResults) {
    host.open(QStringLiteral("/home"));
    int scans = 0;
    bool fail = false;
    QPromise<void> gate;
    // Marks the future as started but not finished, so a coroutine awaiting it is suspended until
    // finish() is called.
    gate.start();
    LegacyMigrationCenterPageInputs inputs;
    inputs.sessionController = host.session;
    // Captures locals by reference. They are declared before the page, so they outlive it: locals
    // are destroyed in reverse order.
    inputs.discoverDesktopCandidates = [&scans, &fail, &gate] {
        ++scans;
        // A failing scan gets a future that is ready from the start, since the gate matters only
        // for the first, long-running scan.
        return gatedScan(fail ? QtFuture::makeReadyFuture() : gate.future(), fail);
    };
    LegacyMigrationCenterPage page(inputs);
    page.show();
    button(&page, QStringLiteral("legacy-desktop-scan"))->click();
    // The second press meets a disabled "Scanning…" button, and a direct call is dropped too.
    QPushButton *busy = button(&page, QStringLiteral("legacy-desktop-scan"));
    EXPECT_FALSE(busy->isEnabled());
    EXPECT_EQ(busy->text(), QStringLiteral("Scanning…"));
    // Goes past the disabled button straight to the method, to show that the guard is in the
    // method too. The count of one below depends on it.
    detachTask(&page, page.scanDesktopCandidates());
    gate.finish();
    ASSERT_TRUE(waitUntil([&page] { return page.desktopResults().has_value(); }));
    EXPECT_EQ(scans, 1);
    EXPECT_TRUE(showsText(&page, QStringLiteral("/data/Inkvale\nIndexedDB")));

    fail = true;
    // Fails once in each language. The message is chosen when the scan fails, so each round must
    // produce its own text and replace that of the round before.
    for (const auto &[locale, message] : {std::pair{"en", "Unable to inspect candidate folders."}, std::pair{"zh", "无法检查候选数据目录。"}}) {
        LocaleScope language{QLatin1String(locale)};
        button(&page, QStringLiteral("legacy-desktop-scan"))->click();
        ASSERT_TRUE(waitUntil([&page] { return page.desktopScanError().has_value() && !page.scanningDesktop(); }));
        EXPECT_EQ(*page.desktopScanError(), QString::fromUtf8(message));
        // Results from the last good scan stay on the page next to the error; a failure doesn't
        // clear them.
        EXPECT_TRUE(showsText(&page, QStringLiteral("/data/Inkvale\nIndexedDB")));
    }
}

namespace {

// The people receipt of an archive, planted damaged so its characters cannot be written.
QString archivePeopleKey(const QByteArray &archive) {
    // Decodes the archive and plans its people just as a fingerprint needs, from payload and
    // source, then turns that fingerprint into the settings key. The key depends on the contents,
    // so it must be computed from the very bytes that the test later imports.
    const DecodedLegacyBackup decoded = LegacyBackupArchiveCodec().decode(archive);
    return legacyCloudFilePeopleReceiptKey(
        LegacyPeoplePreflightPlanner().build(decoded.payload(), decoded.manifest().source()).fingerprint());
}

} // namespace

// Serves both file pages. The picker is a fake that returns a path set beforehand, and the files
// themselves are real ones in a temporary folder.
class LegacyFileMigrationPagesTest : public ::testing::Test {
protected:
    // Pushes the page over /home instead of opening it directly, so that finishing returns to a
    // known place.
    template <typename Page>
    Page *openPage(const QString &location) {
        host.open(QStringLiteral("/home"));
        host.navigator->router()->push(location);
        return host.page<Page>();
    }
    // Returns the full path, which lets a table row create its file and name it in one expression.
    QString put(const QString &name, const QByteArray &bytes) {
        const QString path = QDir(files.path()).filePath(name);
        writeFile(path, bytes);
        return path;
    }
    // Both stages are ones the page leaves by itself, either for a result or for a failure, so
    // waiting for their end can't hang on user input.
    static bool waiting(LegacyFileMigrationPage *page) {
        return page->stage() == LegacyFileMigrationPage::Stage::selecting || page->stage() == LegacyFileMigrationPage::Stage::importing;
    }
    // Sets the picker's answer before the click, since the click is what asks for it; no path
    // stands for a cancelled dialog. The wait after it means something only if the click has
    // already moved the page to a busy stage when it returns. The last parameter has an underscore
    // because the body calls the function button().
    void pick(LegacyFileMigrationPage *page, const std::optional<QString> &path, const QString &button_) {
        host.picker->nextPath = path;
        button(page, button_)->click();
        ASSERT_TRUE(waitUntil([page] { return !waiting(page); }));
    }

    LegacyMigrationHost host;
    QTemporaryDir files;
};

// Runs five picks on one page. A cancelled pick and an empty file lead back to idle without an
// error, and the others fail with a code. The last check shows that no refused file wrote a work.
TEST_F(LegacyFileMigrationPagesTest, TheArchivePageRefusesBadPicksWithASupportCode) {
    auto *page = openPage<LegacyArchiveFileMigrationPage>(QStringLiteral("/settings/migration/legacy-archive-file"));
    ASSERT_TRUE(page);
    QFile huge(QDir(files.path()).filePath(QStringLiteral("huge.ivlegacy")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // Resizing sets the length without writing the contents. The size is one MiB over the page's
    // limit, and the row calls it 257 MiB, so the limit is 256 MiB.
    ASSERT_TRUE(huge.resize(LegacyArchiveFileMigrationPage::maxArchiveBytes + 1024 * 1024));
    huge.close();
    struct Row {
        const char *name;
        std::optional<QString> path;
        LegacyFileMigrationPage::Stage stage;
        QString code;
    };
    // The zip row holds a valid archive under the wrong extension, so its failure comes from the
    // name alone. The damaged row is the reverse: a good extension and contents that begin like a
    // ZIP but aren't one.
    const QList<Row> rows{
        {"cancelled", std::nullopt, LegacyFileMigrationPage::Stage::idle, {}},
        {"empty", put("empty.ivlegacy", {}), LegacyFileMigrationPage::Stage::idle, {}},
        {"zip", put("works.zip", FakeLegacyMigrationModel::sampleArchive()), LegacyFileMigrationPage::Stage::failed,
         "archive_file_extension_invalid"},
        {"257 MiB", huge.fileName(), LegacyFileMigrationPage::Stage::failed, "archive_file_validation_failed"},
        {"damaged", put("damaged.ivlegacy", "PK\x03\x04 not really"), LegacyFileMigrationPage::Stage::failed,
         "archive_file_validation_failed"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The button depends on how the previous row ended. The first three rows start from idle
        // and use select; after the zip row has failed, the remaining ones go through retry, so
        // both ways into the picker are covered.
        const QString start = page->stage() == LegacyFileMigrationPage::Stage::failed ? QStringLiteral("legacy-archive-file-retry")
                                                                                       : QStringLiteral("legacy-archive-file-select");
        pick(page, row.path, start);
        EXPECT_EQ(page->stage(), row.stage);
        if (row.stage == LegacyFileMigrationPage::Stage::failed) {
            EXPECT_EQ(page->errorCode().value_or(QString()), row.code);
            // The failures share one message, and the support code below it is what tells them
            // apart.
            EXPECT_TRUE(showsText(page, appText(MessageKeys::migrationArchiveFileInvalidOrChanged)));
            EXPECT_TRUE(showsText(page, appText(MessageKeys::migrationArchiveFileSupportCode, {{QStringLiteral("code"), row.code}})));
        } else {
            EXPECT_TRUE(button(page, QStringLiteral("legacy-archive-file-select")));
        }
    }
    EXPECT_EQ(host.fx.rows("story_works"), 0);
}

// Follows an archive from preview to import. The tick stands for consent to one chosen file, so
// choosing again must clear it, and the import has to check it even when called directly.
TEST_F(LegacyFileMigrationPagesTest, TheArchiveImportsOnlyAfterAFreshTick) {
    auto *page = openPage<LegacyArchiveFileMigrationPage>(QStringLiteral("/settings/migration/legacy-archive-file"));
    const QByteArray archive = FakeLegacyMigrationModel::sampleArchive();
    // The upper-case extension passes.
    const QString path = put(QStringLiteral("INKVALE-LEGACY.IVLEGACY"), archive);
    pick(page, path, QStringLiteral("legacy-archive-file-select"));
    ASSERT_EQ(page->stage(), LegacyFileMigrationPage::Stage::preview);
    // A copy, so the counts remain available after the page moves on.
    const LegacyFileMigrationPreviewCounts preview = *page->preview();
    EXPECT_EQ(preview.displayName, QStringLiteral("INKVALE-LEGACY.IVLEGACY"));
    EXPECT_EQ(preview.readyWorkCount, 2);
    EXPECT_EQ(preview.mappedActorCount, 3);
    EXPECT_EQ(preview.mappedRelationshipCount, 2);
    // The counts also have to reach the text. The chapter count is taken from the preview itself,
    // while works, characters and relationships are fixed at 2, 3 and 2.
    EXPECT_TRUE(showsText(page, appText(MessageKeys::migrationArchiveFilePlan,
                                        {{QStringLiteral("works"), QStringLiteral("2")},
                                         {QStringLiteral("chapters"), QString::number(preview.plannedChapterCount)},
                                         {QStringLiteral("characters"), QStringLiteral("3")},
                                         {QStringLiteral("relationships"), QStringLiteral("2")}})));
    QPushButton *import = button(page, QStringLiteral("legacy-archive-file-import"));
    EXPECT_FALSE(import->isEnabled());
    checkBox(page, QStringLiteral("legacy-archive-file-acknowledge"))->click();
    // Uses the button found before the tick: ticking changes its state in place and doesn't
    // replace it.
    EXPECT_TRUE(import->isEnabled());

    // Choosing another file unticks.
    pick(page, path, QStringLiteral("legacy-archive-file-choose-another"));
    ASSERT_EQ(page->stage(), LegacyFileMigrationPage::Stage::preview);
    // The same path was chosen again, so even an unchanged file needs a new tick.
    EXPECT_FALSE(page->acknowledged());
    EXPECT_FALSE(checkBox(page, QStringLiteral("legacy-archive-file-acknowledge"))->isChecked());
    EXPECT_FALSE(button(page, QStringLiteral("legacy-archive-file-import"))->isEnabled());
    // Skips the disabled button. The stage must still be preview right after the call, which shows
    // that the method itself refuses without a tick.
    detachTask(page, page->importPreviewed());
    EXPECT_EQ(page->stage(), LegacyFileMigrationPage::Stage::preview);

    // The characters cannot be written: the works come in and the page says so, with the code.
    host.fx.putSetting(archivePeopleKey(archive), QStringLiteral("{}"));
    // The damaged receipt has been planted after the preview, so the import is the step that meets
    // it.
    checkBox(page, QStringLiteral("legacy-archive-file-acknowledge"))->click();
    button(page, QStringLiteral("legacy-archive-file-import"))->click();
    ASSERT_TRUE(waitUntil([page] { return !waiting(page); }));
    // Completed, not failed: works and people are written as separate steps, and trouble with the
    // people leaves the two works in place and adds a warning.
    ASSERT_EQ(page->stage(), LegacyFileMigrationPage::Stage::completed);
    EXPECT_EQ(host.fx.rows("story_works"), 2);
    ASSERT_TRUE(page->peopleWarningCode());
    EXPECT_TRUE(showsText(page, appText(MessageKeys::migrationArchiveFilePeopleWarning)));
    EXPECT_TRUE(showsText(page, appText(MessageKeys::migrationArchiveFileSupportCode,
                                        {{QStringLiteral("code"), *page->peopleWarningCode()}})));
    button(page, QStringLiteral("legacy-archive-file-done"))->click();
    // Done closes the page and uncovers the home page it was pushed over.
    EXPECT_EQ(host.navigator->router()->currentLocation(), QStringLiteral("/home"));
}

// Titles and file names come from outside and may look like markup. They must be shown letter by
// letter, and a file that isn't UTF-8 must be refused rather than shown with replaced characters.
TEST_F(LegacyFileMigrationPagesTest, TheCloudFilePageShowsTitlesAsTextAndRefusesLatin1) {
    auto *page = openPage<LegacyIkvxCloudFileMigrationPage>(QStringLiteral("/settings/migration/legacy-cloud-file"));
    ASSERT_TRUE(page);
    LegacyCloudDocumentBuilder document;
    // A title that Qt's automatic format detection would take for rich text with an image from a
    // local path.
    document.book({{"id", "odd"}, {"booktype", "novel"}, {"name", "<img src=/etc/hosts>"}, {"softversion", "3.4.0"}});
    document.topic({{"id", "r"}, {"type", "root"}, {"title", "<img src=/etc/hosts>"}, {"body", "正文。"}});
    pick(page, put(QStringLiteral("<b>odd<i>.ikvx"), document.text().toUtf8()), QStringLiteral("legacy-cloud-file-select"));
    ASSERT_EQ(page->stage(), LegacyFileMigrationPage::Stage::preview);
    // Checks the labels one by one, hidden ones too. Qt's default is to guess the format from the
    // text, so a label that was left at the default fails here even if its present text is
    // harmless.
    for (QLabel *label : page->findChildren<QLabel *>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_TRUE(showsText(page, appText(MessageKeys::migrationCloudFileSelected, {{QStringLiteral("name"), QStringLiteral("<b>odd<i>.ikvx")}})))
        << texts(page).join(QLatin1Char('|')).toStdString();

    // The byte 0xE9 is é in Latin-1. In UTF-8 it opens a three-byte sequence, and the quote that
    // follows can't continue one, so decoding must fail.
    pick(page, put(QStringLiteral("latin.ikvx"), QByteArray("{\"name\":\"caf\xe9\"}")), QStringLiteral("legacy-cloud-file-choose-another"));
    ASSERT_EQ(page->stage(), LegacyFileMigrationPage::Stage::failed);
    // This code isn't in the message table, so the page shows the generic failure below instead of
    // the one for a changed backup.
    EXPECT_EQ(page->errorCode().value_or(QString()), QStringLiteral("unexpected_cloud_file_migration_failure"));
    EXPECT_TRUE(showsText(page, appText(MessageKeys::migrationCloudFileFailed)));
}

// Serves the page that fetches a linked account's backups itself. The demo documents of the fake
// back end are what it finds unless a test replaces them first.
class LegacyCloudRecoveryPageTest : public ::testing::Test {
protected:
    // Signing in comes before opening, so the page meets a linked account from the start. Opening
    // it fetches nothing yet; that waits for the start button.
    LegacyCloudBackupRecoveryPage *openRecovery(bool signedIn = true) {
        if (signedIn) host.signInWriter(true);
        host.open(QStringLiteral("/home"));
        host.navigator->router()->push(QStringLiteral("/settings/migration/legacy-cloud-backups"));
        return host.page<LegacyCloudBackupRecoveryPage>();
    }
    // Loading covers listing, downloading and planning together, so leaving it means that the
    // preview, the failure or the unavailable state has been reached.
    static bool waiting(LegacyCloudBackupRecoveryPage *page) {
        return page->stage() == LegacyCloudBackupRecoveryPage::Stage::loading ||
               page->stage() == LegacyCloudBackupRecoveryPage::Stage::importing;
    }
    // Clicks and waits for the outcome, with a longer limit because one press runs a whole batch
    // of requests. A missing button is reported by name, but as this is a helper, the calling test
    // goes on afterwards.
    void press(LegacyCloudBackupRecoveryPage *page, const QString &name) {
        QPushButton *found = button(page, name);
        ASSERT_TRUE(found) << name.toStdString();
        found->click();
        ASSERT_TRUE(waitUntil([page] { return !waiting(page); }, 60000));
    }
    qsizetype requests() { return host.backEnd.requests().size(); }

    LegacyMigrationHost host;
};

// The complete path on the demo data: three files, of which one can be imported, one is planned
// but blocked and one can't be read. The numbers have to agree at each step, from the plan to the
// result and to the database.
TEST_F(LegacyCloudRecoveryPageTest, TheLinkedAccountsBackupsArePreviewedAuditedAndImported) {
    LegacyCloudBackupRecoveryPage *page = openRecovery();
    ASSERT_TRUE(page);
    const qsizetype before = requests();
    QCoreApplication::processEvents();
    // The page is open and events have run, but no further request has gone out: downloading
    // private backups waits for a press.
    EXPECT_EQ(requests(), before);
    EXPECT_EQ(page->stage(), LegacyCloudBackupRecoveryPage::Stage::idle);
    EXPECT_TRUE(button(page, QStringLiteral("legacy-cloud-recovery-manual")));

    press(page, QStringLiteral("legacy-cloud-recovery-start"));
    ASSERT_EQ(page->stage(), LegacyCloudBackupRecoveryPage::Stage::preview);
    EXPECT_TRUE(showsText(page, appText(MessageKeys::migrationCloudRecoveryPlan,
                                        {{QStringLiteral("files"), QStringLiteral("3")},
                                         {QStringLiteral("works"), QStringLiteral("2")},
                                         {QStringLiteral("ready"), QStringLiteral("2")},
                                         {QStringLiteral("blocked"), QStringLiteral("1")},
                                         {QStringLiteral("downloadFailed"), QStringLiteral("1")}})))
        << texts(page).join(QLatin1Char('|')).toStdString();
    // Files that can't come along are listed by name with their code already in the preview,
    // before the user agrees to anything.
    EXPECT_TRUE(showsText(page, QStringLiteral("• 残篇.ikvx (cloud_file_plan_contains_blocked_works)")));
    EXPECT_TRUE(showsText(page, QStringLiteral("• 损坏.ikvx (unexpected_cloud_backup_recovery_failure)")));

    // Audit rows open on their toggle, named by the work's title.
    QList<QPushButton *> audits;
    for (QPushButton *row : page->findChildren<QPushButton *>(QStringLiteral("legacy-cloud-recovery-audit"))) audits << row;
    // Guards the indexed access below.
    ASSERT_EQ(audits.size(), 3);
    EXPECT_EQ(audits[0]->accessibleName(), QStringLiteral("雾港旧稿"));
    // Looked up from the toggle's own parent, so it is the panel of this row. A search from the
    // page would return the first panel whatever row was meant.
    QWidget *panel = audits[0]->parentWidget()->findChild<QWidget *>(QStringLiteral("legacy-cloud-recovery-audit-panel"));
    EXPECT_FALSE(panel->isVisibleTo(page));
    audits[0]->click();
    // The panel object is the one found before the click, so the toggle shows it in place.
    EXPECT_TRUE(panel->isVisibleTo(page));
    EXPECT_TRUE(showsText(page, QStringLiteral("第1章")));

    QPushButton *import = button(page, QStringLiteral("legacy-cloud-recovery-import"));
    EXPECT_FALSE(import->isEnabled());
    // A direct call without the tick must leave the page in preview, the same rule as on the file
    // pages.
    detachTask(page, page->importBatch());
    EXPECT_EQ(page->stage(), LegacyCloudBackupRecoveryPage::Stage::preview);
    checkBox(page, QStringLiteral("legacy-cloud-recovery-acknowledge"))->click();
    press(page, QStringLiteral("legacy-cloud-recovery-import"));
    ASSERT_EQ(page->stage(), LegacyCloudBackupRecoveryPage::Stage::completed);
    // One imported file and two others make up the three of the preview. The blocked and the
    // unreadable file don't stop the good one.
    EXPECT_EQ(page->result()->importedCount(), 1);
    EXPECT_TRUE(showsText(page, appText(MessageKeys::migrationCloudRecoveryCompleted,
                                        {{QStringLiteral("imported"), QStringLiteral("1")}, {QStringLiteral("other"), QStringLiteral("2")}})));
    // Counted so that the loop can't pass by finding nothing: the two files that weren't imported
    // must each carry a code and a line on the page.
    int coded = 0;
    for (const LegacyIkvxCloudBatchFileResult &file : page->result()->files) {
        if (!file.code) continue;
        ++coded;
        EXPECT_TRUE(showsText(page, QStringLiteral("• ") + file.name + QStringLiteral(": ") +
                                        appText(legacyIkvxCloudFileFailureMessageKey(*file.code)) + QStringLiteral(" (") + *file.code +
                                        QLatin1Char(')')));
    }
    EXPECT_EQ(coded, 2);
    // Exactly one row with that title, so the work was written and wasn't written twice.
    EXPECT_EQ(host.fx.story.count(QStringLiteral("SELECT COUNT(*) FROM story_works WHERE title = ?"), {SqlValue(QStringLiteral("雾港旧稿"))}), 1);
}

// One page goes through five situations in a row. Having no source or no file is "unavailable" and
// carries no code; the others are failures with one. In each of them the manual route must stay on
// offer.
TEST_F(LegacyCloudRecoveryPageTest, WhatCannotBeRestoredSaysWhyAndKeepsTheFallback) {
    FakeLegacyMigrationModel &model = host.backEnd.legacyMigration();
    struct Row {
        const char *name;
        std::function<void()> arrange;
        LegacyCloudBackupRecoveryPage::Stage stage;
        QString code;
    };
    const QList<Row> rows{
        {"no source", [&model] { model.sources.clear(); }, LegacyCloudBackupRecoveryPage::Stage::unavailable, {}},
        {"no file", [&model] { model.documents.clear(); }, LegacyCloudBackupRecoveryPage::Stage::unavailable, {}},
        {"only a Latin-1 file",
         [&model] {
             // The usual documents are removed first, because one good file would be enough to
             // turn the failure into a preview.
             model.documents.clear();
             model.add(42, QStringLiteral("损坏.ikvx"), QByteArray("caf\xe9"), QStringLiteral("2025-01-01T00:00:00Z"));
         },
         LegacyCloudBackupRecoveryPage::Stage::failed, "legacy_cloud_backup_all_files_failed"},
        {"501 files",
         [&model] {
             model.documents.clear();
             model.seedDemo(497);
         },
         LegacyCloudBackupRecoveryPage::Stage::failed, "legacy_cloud_backup_too_many_files"},
        {"a server error", [this] { host.backEnd.script(QStringLiteral("GET"), QStringLiteral("/migration/dav-odure/cloud-backups/sources"),
                                                         {Reply::json(500, Json{{"error", "backup_store_down"}})}); },
         LegacyCloudBackupRecoveryPage::Stage::failed, "backup_store_down"},
    };
    LegacyCloudBackupRecoveryPage *page = openRecovery();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Puts the fake back to its full state before the row changes it. Without this the sources
        // removed by the first row would be missing in the later ones. The order matters: restore,
        // then arrange.
        model.sources = {{QStringLiteral("dav-odure-cloud"), QStringLiteral("云端备份")}};
        model.documents.clear();
        model.seedDemo();
        row.arrange();
        // The download check further down reads this log, so requests from earlier rows must not
        // be in it.
        host.backEnd.clearLog();
        const QString start = page->stage() == LegacyCloudBackupRecoveryPage::Stage::failed ? QStringLiteral("legacy-cloud-recovery-retry")
                                                                                            : QStringLiteral("legacy-cloud-recovery-start");
        // Not each stage offers one of the two buttons. Where neither is visible, the load is
        // started directly so that the next row can still run on the same page.
        if (button(page, start)) {
            press(page, start);
        } else {
            detachTask(page, page->loadAndPrepare());
            ASSERT_TRUE(waitUntil([page] { return !waiting(page); }, 60000));
        }
        // These hold for each row; the empty code of the unavailable rows is compared with an
        // unset one, which value_or turns into an empty string.
        EXPECT_EQ(page->stage(), row.stage);
        EXPECT_EQ(page->errorCode().value_or(QString()), row.code);
        EXPECT_TRUE(button(page, QStringLiteral("legacy-cloud-recovery-manual")));
        if (!row.code.isEmpty()) {
            EXPECT_TRUE(showsText(page, appText(MessageKeys::migrationCloudFileSupportCode, {{QStringLiteral("code"), row.code}})));
        }
        // The file limit is met before anything is downloaded.
        if (QString(row.name) == QLatin1String("501 files")) {
            // Looks for requests of single documents. Listing must have happened to learn the
            // count, but no document may have been fetched.
            for (const FakeRequest &request : host.backEnd.requests()) {
                EXPECT_FALSE(request.path.contains(QStringLiteral("/cloud-backups/doc-")));
            }
        }
    }
    // Pressed once, after the last row, as it leaves the page.
    button(page, QStringLiteral("legacy-cloud-recovery-manual"))->click();
    EXPECT_EQ(host.navigator->router()->currentLocation(), QStringLiteral("/settings/migration/legacy-cloud-file"));
}

// Two endings without an import: a batch whose only file is blocked, and a session that ends while
// the page is open.
TEST_F(LegacyCloudRecoveryPageTest, AllBlockedOffersNoImportAndSignedOutFailsAuthRequired) {
    FakeLegacyMigrationModel &model = host.backEnd.legacyMigration();
    model.documents.clear();
    LegacyCloudDocumentBuilder poem;
    // This one uses the book type "poem", which the planner blocks. The document itself is well
    // formed, so it gets as far as the preview.
    poem.book({{"id", "fragments"}, {"booktype", "poem"}, {"name", "残篇"}, {"softversion", "3.4.0"}});
    poem.topic({{"id", "r"}, {"type", "root"}, {"title", "残篇"}, {"body", "一行诗。"}});
    model.add(42, QStringLiteral("残篇.ikvx"), poem.text().toUtf8(), QStringLiteral("2025-01-01T00:00:00Z"));
    LegacyCloudBackupRecoveryPage *page = openRecovery();
    press(page, QStringLiteral("legacy-cloud-recovery-start"));
    // A blocked file has been read and can be listed, so this is a preview; a batch in which no
    // file could be read at all ends in failure instead.
    ASSERT_EQ(page->stage(), LegacyCloudBackupRecoveryPage::Stage::preview);
    EXPECT_TRUE(showsText(page, appText(MessageKeys::migrationCloudRecoveryNoImportable)));
    // The button and the tick are absent and not just disabled, since no action of the user could
    // make this batch importable.
    EXPECT_FALSE(button(page, QStringLiteral("legacy-cloud-recovery-import")));
    EXPECT_FALSE(checkBox(page, QStringLiteral("legacy-cloud-recovery-acknowledge")));
    EXPECT_TRUE(button(page, QStringLiteral("legacy-cloud-recovery-reload")));
    EXPECT_TRUE(button(page, QStringLiteral("legacy-cloud-recovery-manual")));

    // The page stays open and unchanged until the next load, which then has to notice the missing
    // session and fail with its own code, not with one from the server.
    host.session->signOut();
    press(page, QStringLiteral("legacy-cloud-recovery-reload"));
    EXPECT_EQ(page->stage(), LegacyCloudBackupRecoveryPage::Stage::failed);
    EXPECT_EQ(page->errorCode().value_or(QString()), QStringLiteral("auth_required"));
    EXPECT_TRUE(button(page, QStringLiteral("legacy-cloud-recovery-manual")));
}

// Works and people are counted separately: a file whose works came in but whose people didn't is
// an import with a warning, not a failure.
TEST_F(LegacyCloudRecoveryPageTest, APeopleWarningCountsAsImportedAndIsListed) {
    FakeLegacyMigrationModel &model = host.backEnd.legacyMigration();
    model.documents.clear();
    const QByteArray text = FakeLegacyMigrationModel::demoDocument(false);
    model.add(42, QStringLiteral("雾港旧稿.ikvx"), text, QStringLiteral("2025-01-01T00:00:00Z"));
    // Decodes the same bytes that the page will download, so the planned people give the same
    // fingerprint and the planted receipt lies under the key the import uses.
    const LegacySnapshotExtraction extraction = LegacyIkvxCloudFileDecoder().decode(QString::fromUtf8(text));
    host.fx.putSetting(legacyCloudFilePeopleReceiptKey(
                           LegacyPeoplePreflightPlanner().build(extraction.payload(), extraction.source()).fingerprint()),
                       QStringLiteral("{}"));
    // The receipt is already damaged when the page loads, and the preview still appears with its
    // tick and import button. The trouble comes up during the import.
    LegacyCloudBackupRecoveryPage *page = openRecovery();
    press(page, QStringLiteral("legacy-cloud-recovery-start"));
    checkBox(page, QStringLiteral("legacy-cloud-recovery-acknowledge"))->click();
    press(page, QStringLiteral("legacy-cloud-recovery-import"));
    ASSERT_EQ(page->stage(), LegacyCloudBackupRecoveryPage::Stage::completed);
    EXPECT_EQ(page->result()->importedCount(), 1);
    // Both counts are one for a single file, so the warning is added to the import and doesn't
    // take its place.
    EXPECT_EQ(page->result()->peopleWarningCount(), 1);
    EXPECT_TRUE(showsText(page, appText(MessageKeys::migrationCloudRecoveryPeopleWarning, {{QStringLiteral("count"), QStringLiteral("1")}})));
    // A file that was imported can carry a code too. A check for success must therefore not rely
    // on the code being absent.
    const QString code = *page->result()->files.first().code;
    EXPECT_TRUE(showsText(page, QStringLiteral("• 雾港旧稿.ikvx: ") + appText(legacyIkvxCloudFileFailureMessageKey(code)) +
                                    QStringLiteral(" (") + code + QLatin1Char(')')));
}

// The page is closed during its first request, the list of sources. The rest of the load must not
// go on with a deleted page or bring it back.
TEST_F(LegacyCloudRecoveryPageTest, ClosingWhileDownloadingDropsTheResult) {
    LegacyCloudBackupRecoveryPage *page = openRecovery();
    const QString held = FakeBackEnd::basePath + QStringLiteral("/migration/dav-odure/cloud-backups/sources");
    // The full path, as the hold list needs it. It is set after opening, which is early enough
    // because nothing is fetched before the start button.
    host.backEnd.server().setHeld(held, true);
    button(page, QStringLiteral("legacy-cloud-recovery-start"))->click();
    ASSERT_TRUE(waitUntil([this] { return host.backEnd.server().heldCount() == 1; }));
    // Taken before the pop, so that it can observe the destruction.
    QPointer<LegacyCloudBackupRecoveryPage> watched = page;
    host.navigator->router()->pop();
    ASSERT_TRUE(waitUntil([&watched] {
        settle();
        return watched.isNull();
    }));
    // Lifted before the release, so that any follow-up request would be answered instead of being
    // held and upsetting the count below.
    host.backEnd.server().setHeld(held, false);
    host.backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([this] { return host.backEnd.server().heldCount() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(host.navigator->router()->currentLocation(), QStringLiteral("/home"));
}

// The pages as an author sees them, warm paper and night voyage, English and Chinese (pictures
// when INKVALE_SCREENSHOT_DIR is set); every control a screen reader can name and press.
TEST_F(LegacyCloudRecoveryPageTest, ThePagesInEveryLookNameTheirControls) {
    // macos, so that the centre also shows its desktop card and its controls are checked with the
    // rest.
    host.signInWriter(true);
    host.open(QStringLiteral("/home"), QStringLiteral("macos"));
    AppRouter &router = *host.navigator->router();
    // Lies in the shared temporary folder under a name of its own and is removed at the end. The
    // page keeps the extension check, so the name has to end as the sample's does.
    const QString archive = QDir(QDir::tempPath()).filePath(QStringLiteral("look-") + FakeLegacyMigrationModel::sampleArchiveName());
    writeFile(archive, FakeLegacyMigrationModel::sampleArchive());
    // Two languages times two presets make four passes through the same three pages. Nothing is
    // imported in any of them, so each pass finds the same data.
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
        LocaleScope scoped{language};
        for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
            // The theme service is one object for the whole process. It is set again in each pass
            // and put back to the defaults after the loops, so later tests don't inherit the last
            // look.
            ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith({.presetId = preset}));
            const QString suffix = preset + QLatin1Char('-') + language;
            SCOPED_TRACE(suffix.toStdString());

            // The centre stays open below the two other pages for the rest of the pass and is
            // closed by the last pop.
            router.pushNamed(QStringLiteral("legacy-migration-center"));
            auto *center = host.page<LegacyMigrationCenterPage>();
            ASSERT_TRUE(center);
            ASSERT_TRUE(waitUntil([center] { return !center->loadingStatus() && center->status(); }));
            windowWithSheets(*host.navigator, QStringLiteral("legacy-center-") + suffix);
            // Expects an empty list; a failure prints the controls that couldn't be reached, which
            // names the culprit at once.
            EXPECT_EQ(unreachableControls(center), QStringList());

            router.pushNamed(QStringLiteral("legacy-archive-file-migration"));
            auto *file = host.page<LegacyArchiveFileMigrationPage>();
            host.picker->nextPath = archive;
            button(file, QStringLiteral("legacy-archive-file-select"))->click();
            ASSERT_TRUE(waitUntil([file] { return file->stage() == LegacyFileMigrationPage::Stage::preview; }));
            windowWithSheets(*host.navigator, QStringLiteral("legacy-archive-preview-") + suffix);
            EXPECT_EQ(unreachableControls(file), QStringList());
            router.pop();

            router.pushNamed(QStringLiteral("legacy-cloud-backup-recovery"));
            LegacyCloudBackupRecoveryPage *recovery = host.page<LegacyCloudBackupRecoveryPage>();
            press(recovery, QStringLiteral("legacy-cloud-recovery-start"));
            ASSERT_EQ(recovery->stage(), LegacyCloudBackupRecoveryPage::Stage::preview);
            // Opens one audit row, so that the picture and the check cover the panel, which is
            // hidden until its toggle is pressed.
            recovery->findChild<QPushButton *>(QStringLiteral("legacy-cloud-recovery-audit"))->click();
            windowWithSheets(*host.navigator, QStringLiteral("legacy-recovery-preview-") + suffix);
            EXPECT_EQ(unreachableControls(recovery), QStringList());
            router.pop();
            // The first pop closed the recovery page and this one closes the centre. With the
            // archive page's own pop, three pushes meet three pops, and the next pass starts from
            // home again.
            router.pop();
        }
    }
    ThemeService::instance()->apply(AppAppearanceState::defaults());
    QFile::remove(archive);
}

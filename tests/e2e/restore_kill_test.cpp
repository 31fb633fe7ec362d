#include "app_delegate.h"
#include "context_story_fixture.h"
#include "e2e_child_program.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/app_loom.h"
#include "app/platform/app_paths.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/startup/app_engine.h"
#include "data/database/sqlite_connection.h"
#include "data/database/workspace_restore_recovery.h"
#include "features/cloud_backup/application/cloud_backup_coordinator.h"
#include "features/migration/application/legacy_file_migration_coordinators.h"
#include "features/migration/application/legacy_ikvx_cloud_batch_migration_coordinator.h"
#include "features/migration/data/legacy_cloud_backup_repository.h"
#include "features/settings/data/data_management_service.h"
#include "features/user/application/inkvale_user_session_controller.h"
#include "shared/data/atomic_file.h"
#include "shared/domain/text_rules.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <random>
#include <string>

using namespace inkvale;

namespace {

const char *restoreKillChildVariable = "INKVALE_RESTORE_KILL_CHILD";

void restoreKillSay(const QString &line) { e2e::childSay("restore-kill ", line); }

// The child: the program on the parent's data folder (signed in against the parent's fake back
// end when one is given), doing what the parent writes to its standard input one line at a
// time until it is told to quit or is killed:
//   "backup <folder>"        the works backup archive into the folder: "backup <path>";
//   "restore-archive <path>" "restoring", the settings page's restore of all works, "restored";
//   "upload <workId>"        cloud backup switched on and run now: "uploaded";
//   "restore-cloud <workId>" "restoring", the cloud space page's restore of the work, "restored";
//   "import-legacy <path>"   the old product's export archive previewed, "importing", the
//                            confirmed import, "imported";
//   "recover-legacy"         the old account's cloud backups fetched and previewed, "importing",
//                            the confirmed batch, "imported <count>".
TEST(RestoreKillChild, DoesWhatTheParentAsks) {
    const QStringList spec = QString::fromUtf8(qgetenv(restoreKillChildVariable)).split(QLatin1Char('\n'));
    if (spec.size() != 2) GTEST_SKIP() << "started by the restore kill tests only";
    auto preferences = std::make_shared<MemoryAppPreferences>();
    test::markIntroductionDone(*preferences);
    AppPreferences::setShared(preferences);
    AppPaths::setDataRoot(spec.at(0));
    if (!spec.at(1).isEmpty()) qputenv("INKVALE_API_BASE_URL", spec.at(1).toUtf8());

    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> window = e2e::startMainWindow(delegate);
    ASSERT_TRUE(window);
    const AppServiceRegistry &services = window->engine()->rootView()->runtime()->services();
    if (!spec.at(1).isEmpty()) {
        auto session = std::dynamic_pointer_cast<InkvaleUserSessionController>(services.get<UserSessionController>());
        ASSERT_TRUE(session);
        if (!session->state().isAuthenticated()) {
            ASSERT_TRUE(blockingWait(session->signInWithPassword(QStringLiteral("writer@example.org"),
                                                                 QStringLiteral("inkvale-demo"))));
        }
    }
    restoreKillSay(QStringLiteral("ready"));
    std::string line;
    while (std::getline(std::cin, line)) {
        const QString command = QString::fromStdString(line).trimmed();
        const QString word = command.section(QLatin1Char(' '), 0, 0);
        const QString argument = command.section(QLatin1Char(' '), 1);
        try {
            if (word == QLatin1String("quit")) break;
            if (word == QLatin1String("backup")) {
                const DataBackupResult result = blockingWait(services.get<DataManagementService>()->backupWorks(argument));
                restoreKillSay(QStringLiteral("backup ") + result.path);
            } else if (word == QLatin1String("restore-archive")) {
                auto data = services.get<DataManagementService>();
                restoreKillSay(QStringLiteral("restoring"));
                blockingWait(data->restoreWorks(argument));
                restoreKillSay(QStringLiteral("restored"));
            } else if (word == QLatin1String("upload")) {
                auto coordinator = services.get<CloudBackupCoordinator>();
                blockingWait(coordinator->enable(argument));
                blockingWait(coordinator->backupNow(argument, true));
                restoreKillSay(QStringLiteral("uploaded"));
            } else if (word == QLatin1String("import-legacy")) {
                auto archive = services.get<LegacyArchiveFileMigrationCoordinator>();
                auto preparing = archive->prepare(test::readFile(argument), QFileInfo(argument).fileName());
                const LegacyArchiveFileMigrationPreview preview = blockingWait(std::move(preparing));
                restoreKillSay(QStringLiteral("importing"));
                auto importing = archive->importAfterExplicitConfirmation(preview.planFingerprint, preview.sessionId);
                blockingWait(std::move(importing));
                restoreKillSay(QStringLiteral("imported"));
            } else if (word == QLatin1String("recover-legacy")) {
                auto batch = services.get<LegacyIkvxCloudBatchMigrationCoordinator>();
                auto gathering = gatherLegacyCloudBatchCandidates(services.get<LegacyCloudBackupRepository>());
                const LegacyCloudBatchGathering gathered = blockingWait(std::move(gathering));
                auto preparing = batch->prepare(gathered.candidates);
                const LegacyIkvxCloudBatchPreview preview = blockingWait(std::move(preparing));
                restoreKillSay(QStringLiteral("importing"));
                auto importing = batch->importAfterExplicitConfirmation(preview.planFingerprint, preview.sessionId);
                const LegacyIkvxCloudBatchMigrationResult result = blockingWait(std::move(importing));
                restoreKillSay(QStringLiteral("imported %1").arg(result.importedCount()));
            } else if (word == QLatin1String("restore-cloud")) {
                auto coordinator = services.get<CloudBackupCoordinator>();
                blockingWait(coordinator->inspectForRestore(argument));
                restoreKillSay(QStringLiteral("restoring"));
                blockingWait(coordinator->useCloud(argument));
                restoreKillSay(QStringLiteral("restored"));
            }
        } catch (const std::exception &error) {
            restoreKillSay(QStringLiteral("failed ") + QString::fromUtf8(error.what()));
        }
    }
    blockingWait(window->engine()->shutdown());
}

// What the next start finds: one line per chapter (work, chapter, body), or why it cannot be
// trusted (the database unsound, a staging folder or staged file left, a body missing).
struct RestoreKillDisk {
    QString works;
    QString failure;
};

RestoreKillDisk restoreKillInspect(const QString &root) {
    RestoreKillDisk disk;
    const QString support = AppPaths::applicationSupportDirectory();
    const QString workspace = support + QStringLiteral("/plumet_workspace");
    for (const QString &entry : QDir(support).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (entry.startsWith(worksRestoreStagingPrefix) || entry.startsWith(worksRestoreReplacedPrefix)) {
            disk.failure = QStringLiteral("a restore's folder is left: ") + entry;
            return disk;
        }
    }
    QStringList named;
    QStringList lines;
    try {
        auto connection = SqliteConnection::open(root + QStringLiteral("/app_loom.sqlite"));
        const SqlRows check = connection->select(QStringLiteral("PRAGMA integrity_check"));
        if (check.isEmpty() || check.at(0, 0).text() != QLatin1String("ok")) {
            disk.failure = QStringLiteral("the database fails its integrity check");
            return disk;
        }
        const SqlRows marker = connection->select(QStringLiteral("SELECT count(*) FROM app_settings_entries WHERE key = ?"),
                                                  {SqlValue(worksRestoreCommittedKey)});
        if (marker.at(0, 0).integer() != 0) {
            disk.failure = QStringLiteral("the restore's commit mark is left");
            return disk;
        }
        const SqlRows rows = connection->select(
            QStringLiteral("SELECT w.title, c.title, c.content_path FROM story_works w "
                           "LEFT JOIN story_chapters c ON c.work_id = w.id ORDER BY w.title, c.sort_order, c.title"));
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QString relative = rows.at(i, 2).isNull() ? QString() : rows.at(i, 2).text();
            QString body;
            if (!relative.isEmpty()) {
                named << relative;
                QString target;
                QDirIterator it(workspace, QDir::Files, QDirIterator::Subdirectories);
                while (it.hasNext() && target.isEmpty()) {
                    QString path = it.next();
                    if (path.endsWith(QLatin1String(".bak"))) path.chop(4);
                    if (path.endsWith(QLatin1Char('/') + relative)) target = path;
                }
                const std::optional<QString> readable =
                    target.isEmpty() ? std::nullopt : AtomicFile::readablePath(target);
                if (!readable) {
                    disk.failure = QStringLiteral("no body for ") + relative;
                    return disk;
                }
                body = TextRules::decodeUtf8Strict(test::readFile(*readable));
            }
            lines << rows.at(i, 0).text() + QLatin1Char('|') + (rows.at(i, 1).isNull() ? QString() : rows.at(i, 1).text()) +
                         QLatin1Char('|') + body;
        }
    } catch (const std::exception &error) {
        disk.failure = QStringLiteral("the database does not open: ") + QString::fromUtf8(error.what());
        return disk;
    }
    // A cloud restore stages bodies as "<chapter>.restore.<uuid>"; only those a row names may stay.
    QDirIterator files(workspace, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (!files.fileName().contains(QLatin1String(".restore."))) continue;
        if (std::none_of(named.begin(), named.end(), [&](const QString &r) { return path.endsWith(QLatin1Char('/') + r); })) {
            disk.failure = QStringLiteral("a staged file is left: ") + path.mid(workspace.size());
            return disk;
        }
    }
    disk.works = lines.join(QLatin1Char('\n'));
    return disk;
}

struct RestoreKillChildProcess : e2e::ChildProgram {
    RestoreKillChildProcess() : e2e::ChildProgram("restore-kill ") {}
    bool start(const QString &root, const QString &baseUrl) {
        return e2e::ChildProgram::start(restoreKillChildVariable, root + QLatin1Char('\n') + baseUrl,
                                        QStringLiteral("RestoreKillChild.DoesWhatTheParentAsks"));
    }
};

std::pair<int, quint32> restoreKillPlan(const char *what) {
    const int count = qEnvironmentVariableIsSet("INKVALE_RESTORE_KILL_COUNT")
                          ? qEnvironmentVariableIntValue("INKVALE_RESTORE_KILL_COUNT")
                          : 10;
    const quint32 seed = qEnvironmentVariableIsSet("INKVALE_KILL_SEED")
                             ? quint32(qEnvironmentVariable("INKVALE_KILL_SEED").toUInt())
                             : QRandomGenerator::global()->generate();
    std::fprintf(stderr, "%s: INKVALE_KILL_SEED=%u, %d kills\n", what, seed, count);
    return {count, seed};
}

// The kill loop both restores share. Every start first finds the works whole, in the state
// before the last restore or in the state it restored, then is told to restore the other
// state (`ask` names it and readies the source) and is killed at a random moment of it: the
// first restore runs to its end and times how long one takes.
void restoreKillLoop(const QString &root, const QString &baseUrl, int count, quint32 seed, const QString &stateA,
                     const QString &stateB, const std::function<QString(bool towardsA)> &ask) {
    std::mt19937 random(seed);
    QString expected = stateB;
    std::optional<QString> orExpected;
    qint64 restoreMs = 0;
    int kept = 0, landed = 0;
    for (int round = 0; round <= count; ++round) {
        SCOPED_TRACE(QStringLiteral("start %1").arg(round + 1).toStdString());
        RestoreKillChildProcess child;
        ASSERT_TRUE(child.start(root, baseUrl));
        ASSERT_FALSE(child.await(QStringLiteral("ready")).isEmpty()) << "the child did not start:\n" << child.why();
        const RestoreKillDisk disk = restoreKillInspect(root);
        ASSERT_TRUE(disk.failure.isEmpty()) << disk.failure.toStdString();
        const bool asBefore = disk.works == expected;
        const bool asRestored = orExpected && disk.works == *orExpected;
        ASSERT_TRUE(asBefore || asRestored) << "the works are a mix:\n" << disk.works.toStdString();
        if (round > 0) ++(asRestored ? landed : kept);
        if (round == count) {
            child.quit();
            break;
        }
        const bool towardsA = disk.works != stateA;
        expected = disk.works;
        orExpected = towardsA ? stateA : stateB;
        child.tell(ask(towardsA));
        ASSERT_FALSE(child.await(QStringLiteral("restoring")).isEmpty()) << "the restore did not begin:\n" << child.why();
        QElapsedTimer clock;
        clock.start();
        if (round == 0) {
            ASSERT_FALSE(child.await(QStringLiteral("restored")).isEmpty()) << "the restore failed:\n" << child.why();
            restoreMs = std::max<qint64>(clock.elapsed(), 20);
            std::fprintf(stderr, "restore kill test: one restore takes %lld ms\n", static_cast<long long>(restoreMs));
        } else {
            const int delay = std::uniform_int_distribution<int>(0, int(restoreMs))(random);
            test::waitUntil([] { return false; }, delay);
        }
        child.kill();
    }
    std::fprintf(stderr, "restore kill test: %d kills found the works as before, %d as restored\n", kept, landed);
}

void restoreKillWriteBook(test::ContextStory &story, const QString &work, const QString &tag) {
    for (int n = 1; n <= 3; ++n) {
        story.addChapter(work, QStringLiteral("%1 %2").arg(tag).arg(n),
                         QStringLiteral("%1: the ferry left the quay at night, chapter %2.\n\n").arg(tag).arg(n).repeated(40));
    }
}

// The settings page's restore of all works is killed at random moments, again and again.
// INKVALE_RESTORE_KILL_COUNT sets the number of kills, INKVALE_KILL_SEED repeats a run.
TEST(RestoreKillTest, AKilledArchiveRestoreLeavesTheWorksAsBeforeOrAsInTheArchive) {
    const auto [count, seed] = restoreKillPlan("archive restore kill test");
    SCOPED_TRACE(QStringLiteral("INKVALE_KILL_SEED=%1").arg(seed).toStdString());
    test::ContextStory story;
    const QString harbour = story.newWork(QStringLiteral("Lantern Harbour"));
    restoreKillWriteBook(story, harbour, QStringLiteral("Harbour"));
    restoreKillWriteBook(story, story.newWork(QStringLiteral("雾港夜航")), QStringLiteral("雾港"));
    const QString stateA = restoreKillInspect(story.root.path()).works;
    const QTemporaryDir archives;

    RestoreKillChildProcess seeding;
    ASSERT_TRUE(seeding.start(story.root.path(), QString()));
    ASSERT_FALSE(seeding.await(QStringLiteral("ready")).isEmpty()) << seeding.why();
    seeding.tell(QStringLiteral("backup ") + archives.filePath(QStringLiteral("a")));
    const QString archiveA = seeding.await(QStringLiteral("backup ")).mid(7);
    ASSERT_FALSE(archiveA.isEmpty()) << seeding.why();
    ASSERT_TRUE(seeding.quit());

    // Another state: a body rewritten, a work added.
    const SqlRows first = blockingWait(story.database->select(
        QStringLiteral("SELECT id FROM story_chapters WHERE work_id = ? ORDER BY sort_order"), {SqlValue(harbour)}));
    blockingWait(story.repository->saveChapterMarkdown(first.at(0, 0).text(), QStringLiteral("Rewritten at dawn.\n")));
    restoreKillWriteBook(story, story.newWork(QStringLiteral("Quay Lights")), QStringLiteral("Quay"));
    const QString stateB = restoreKillInspect(story.root.path()).works;
    ASSERT_NE(stateA, stateB);
    ASSERT_TRUE(seeding.start(story.root.path(), QString()));
    ASSERT_FALSE(seeding.await(QStringLiteral("ready")).isEmpty()) << seeding.why();
    seeding.tell(QStringLiteral("backup ") + archives.filePath(QStringLiteral("b")));
    const QString archiveB = seeding.await(QStringLiteral("backup ")).mid(7);
    ASSERT_FALSE(archiveB.isEmpty()) << seeding.why();
    ASSERT_TRUE(seeding.quit());

    restoreKillLoop(story.root.path(), QString(), count, seed, stateA, stateB, [&](bool towardsA) {
        return QStringLiteral("restore-archive ") + (towardsA ? archiveA : archiveB);
    });
}

// The cloud space page's restore of a work is killed at random moments, again and again; the
// fake back end holds one of two revisions of the work, the one the work does not have.
// INKVALE_RESTORE_KILL_COUNT sets the number of kills, INKVALE_KILL_SEED repeats a run.
TEST(RestoreKillTest, AKilledCloudRestoreLeavesTheWorkAsBeforeOrAsInTheCloud) {
    const auto [count, seed] = restoreKillPlan("cloud restore kill test");
    SCOPED_TRACE(QStringLiteral("INKVALE_KILL_SEED=%1").arg(seed).toStdString());
    test::ContextStory story;
    test::FakeBackEnd backEnd;
    backEnd.accounts().seedDemo();
    const QString work = story.newWork(QStringLiteral("Lantern Harbour"));
    restoreKillWriteBook(story, work, QStringLiteral("Harbour"));
    const QString stateA = restoreKillInspect(story.root.path()).works;
    const auto revision = [&]() -> std::optional<test::FakeCloudBackupAccount::Work> {
        for (const test::FakeCloudBackupAccount &account : std::as_const(backEnd.cloudBackup().accounts)) {
            if (account.works.contains(work)) return account.works.value(work);
        }
        return std::nullopt;
    };

    RestoreKillChildProcess seeding;
    ASSERT_TRUE(seeding.start(story.root.path(), backEnd.baseUrl()));
    ASSERT_FALSE(seeding.await(QStringLiteral("ready")).isEmpty()) << seeding.why();
    seeding.tell(QStringLiteral("upload ") + work);
    ASSERT_FALSE(seeding.await(QStringLiteral("uploaded")).isEmpty()) << seeding.why();
    ASSERT_TRUE(seeding.quit());
    const std::optional<test::FakeCloudBackupAccount::Work> revisionA = revision();
    ASSERT_TRUE(revisionA && revisionA->revisionToken);

    const SqlRows first = blockingWait(story.database->select(
        QStringLiteral("SELECT id FROM story_chapters WHERE work_id = ? ORDER BY sort_order"), {SqlValue(work)}));
    blockingWait(story.repository->saveChapterMarkdown(first.at(0, 0).text(), QStringLiteral("Rewritten at dawn.\n")));
    story.addChapter(work, QStringLiteral("Harbour 4"), QStringLiteral("A fourth chapter, added later.\n"));
    const QString stateB = restoreKillInspect(story.root.path()).works;
    ASSERT_NE(stateA, stateB);
    ASSERT_TRUE(seeding.start(story.root.path(), backEnd.baseUrl()));
    ASSERT_FALSE(seeding.await(QStringLiteral("ready")).isEmpty()) << seeding.why();
    seeding.tell(QStringLiteral("upload ") + work);
    ASSERT_FALSE(seeding.await(QStringLiteral("uploaded")).isEmpty()) << seeding.why();
    ASSERT_TRUE(seeding.quit());
    const std::optional<test::FakeCloudBackupAccount::Work> revisionB = revision();
    ASSERT_TRUE(revisionB && revisionB->revisionToken && revisionB->revisionToken != revisionA->revisionToken);

    restoreKillLoop(story.root.path(), backEnd.baseUrl(), count, seed, stateA, stateB, [&](bool towardsA) {
        for (test::FakeCloudBackupAccount &account : backEnd.cloudBackup().accounts) {
            if (account.works.contains(work)) account.works[work] = towardsA ? *revisionA : *revisionB;
        }
        return QStringLiteral("restore-cloud ") + work;
    });
}

// ---- The old product's works brought in: an export archive imported, an old account's cloud
// backups recovered, each killed at random moments.

// What a start finds after a legacy import: the works as above; every file of the workspace
// outside the import's own folder (a body an import published but never committed shows here
// as a stray); and the cast and outline rows the import writes. The import's own folder may
// keep no file once the start has settled it (no stage, no held files).
struct LegacyKillDisk {
    // The rows with their bodies, then the workspace's files.
    QString works;
    QString rows;
    QStringList files;
    QString cast;
    QString failure;
};

LegacyKillDisk legacyKillInspect(const QString &root) {
    LegacyKillDisk disk;
    const RestoreKillDisk base = restoreKillInspect(root);
    if (!base.failure.isEmpty()) {
        disk.failure = base.failure;
        return disk;
    }
    const QString workspace = AppPaths::applicationSupportDirectory() + QStringLiteral("/plumet_workspace");
    const QString importFolder = QStringLiteral(".migration/");
    QStringList files;
    QDirIterator it(workspace, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(workspace).relativeFilePath(it.next());
        if (!relative.startsWith(importFolder)) {
            files << relative;
        } else if (relative.startsWith(QStringLiteral(".migration/legacy-import/"))) {
            disk.failure = QStringLiteral("the import left a file: ") + relative;
            return disk;
        }
    }
    files.sort();
    try {
        auto connection = SqliteConnection::open(root + QStringLiteral("/app_loom.sqlite"));
        const SqlRows counts = connection->select(
            QStringLiteral("SELECT (SELECT count(*) FROM story_graphs), (SELECT count(*) FROM story_graph_nodes), "
                           "(SELECT count(*) FROM story_graph_edges)"));
        disk.cast = QStringLiteral("graphs %1, nodes %2, edges %3")
                        .arg(counts.at(0, 0).integer())
                        .arg(counts.at(0, 1).integer())
                        .arg(counts.at(0, 2).integer());
    } catch (const std::exception &error) {
        disk.failure = QStringLiteral("the database does not open: ") + QString::fromUtf8(error.what());
        return disk;
    }
    disk.rows = base.works;
    disk.files = files;
    disk.works = base.works + QStringLiteral("\nfiles:\n") + files.join(QLatin1Char('\n'));
    return disk;
}

// A copy of the folder, hidden files too, into an empty or missing `to`.
bool legacyKillCopyTree(const QString &from, const QString &to) {
    if (!QDir().mkpath(to)) return false;
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(source));
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(source, target)) return false;
    }
    return true;
}

// The data folder a first start leaves is kept. One whole import is timed and repeated (the
// repeat changes nothing); then the import is started and killed at a random moment of it,
// again and again. Every start after a kill finds the works as before or wholly imported:
// when imported, the import once more finishes what the kill cut short (the cast goes in its
// own step after the works) and writes no second copy, and the kept folder comes back.
void legacyImportKillLoop(const QString &root, const QString &baseUrl, int count, quint32 seed, const QString &command) {
    std::mt19937 random(seed);
    const QTemporaryDir saved;
    RestoreKillChildProcess child;
    const auto started = [&] { return child.start(root, baseUrl) && !child.await(QStringLiteral("ready")).isEmpty(); };
    ASSERT_TRUE(started()) << "the child did not start:\n" << child.why();
    const LegacyKillDisk before = legacyKillInspect(root);
    ASSERT_TRUE(before.failure.isEmpty()) << before.failure.toStdString();
    ASSERT_TRUE(child.quit());
    ASSERT_TRUE(legacyKillCopyTree(root, saved.path()));

    ASSERT_TRUE(started()) << child.why();
    child.tell(command);
    ASSERT_FALSE(child.await(QStringLiteral("importing")).isEmpty()) << "the preview failed:\n" << child.why();
    QElapsedTimer clock;
    clock.start();
    ASSERT_FALSE(child.await(QStringLiteral("imported")).isEmpty()) << "the import failed:\n" << child.why();
    const qint64 importMs = std::max<qint64>(clock.elapsed(), 20);
    std::fprintf(stderr, "legacy import kill test: one import takes %lld ms\n", static_cast<long long>(importMs));
    const LegacyKillDisk imported = legacyKillInspect(root);
    ASSERT_TRUE(imported.failure.isEmpty()) << imported.failure.toStdString();
    ASSERT_NE(imported.works, before.works) << "the import brought nothing";
    child.tell(command);
    ASSERT_FALSE(child.await(QStringLiteral("imported")).isEmpty()) << "the repeated import failed:\n" << child.why();
    const LegacyKillDisk repeated = legacyKillInspect(root);
    EXPECT_EQ(repeated.works, imported.works) << "a repeated import wrote again";
    EXPECT_EQ(repeated.cast, imported.cast) << "a repeated import wrote the cast again";
    ASSERT_TRUE(child.quit());

    const auto reset = [&] { return QDir(root).removeRecursively() && legacyKillCopyTree(saved.path(), root); };
    ASSERT_TRUE(reset());
    ASSERT_TRUE(started()) << child.why();
    int kept = 0, landed = 0;
    for (int round = 0; round < count; ++round) {
        SCOPED_TRACE(QStringLiteral("kill %1").arg(round + 1).toStdString());
        child.tell(command);
        ASSERT_FALSE(child.await(QStringLiteral("importing")).isEmpty()) << "the preview failed:\n" << child.why();
        const int delay = std::uniform_int_distribution<int>(0, int(importMs))(random);
        test::waitUntil([] { return false; }, delay);
        child.kill();
        ASSERT_TRUE(started()) << "no start after the kill:\n" << child.why();
        const LegacyKillDisk disk = legacyKillInspect(root);
        ASSERT_TRUE(disk.failure.isEmpty()) << disk.failure.toStdString();
        if (disk.rows == before.rows) {
            EXPECT_EQ(disk.cast, before.cast) << "a cast arrived without its works";
            // A body the kill left in place before the commit that names it is taken back at start.
            EXPECT_EQ(disk.files, before.files) << "the start left bodies no row names";
            ++kept;
            continue;
        }
        ASSERT_EQ(disk.works.toStdString(), imported.works.toStdString()) << "the works are half imported";
        ++landed;
        child.tell(command);
        ASSERT_FALSE(child.await(QStringLiteral("imported")).isEmpty()) << "the import after the kill failed:\n" << child.why();
        const LegacyKillDisk again = legacyKillInspect(root);
        EXPECT_EQ(again.works, imported.works) << "the import after the kill wrote a second copy";
        EXPECT_EQ(again.cast, imported.cast) << "the cast is not whole after the import ran again";
        ASSERT_TRUE(child.quit());
        ASSERT_TRUE(reset());
        ASSERT_TRUE(started()) << child.why();
    }
    child.quit();
    std::fprintf(stderr, "legacy import kill test: %d kills found the works as before, %d imported\n", kept, landed);
}

// The migration centre's import of an old export archive is killed at random moments.
// INKVALE_RESTORE_KILL_COUNT sets the number of kills, INKVALE_KILL_SEED repeats a run.
TEST(RestoreKillTest, AKilledLegacyArchiveImportLeavesTheWorksAsBeforeOrWhollyImported) {
    const auto [count, seed] = restoreKillPlan("legacy archive import kill test");
    SCOPED_TRACE(QStringLiteral("INKVALE_KILL_SEED=%1").arg(seed).toStdString());
    test::ContextStory story;
    restoreKillWriteBook(story, story.newWork(QStringLiteral("Lantern Harbour")), QStringLiteral("Harbour"));
    // The folder is put back between kills: nothing of this process may hold its database.
    story.repository.reset();
    blockingWait(story.database->close());
    const QTemporaryDir files;
    const QString archive = files.filePath(test::FakeLegacyMigrationModel::sampleArchiveName());
    test::writeFile(archive, test::FakeLegacyMigrationModel::sampleArchive());
    legacyImportKillLoop(story.root.path(), QString(), count, seed, QStringLiteral("import-legacy ") + archive);
}

// The recovery of an old account's cloud backups is killed at random moments; the fake back
// end holds one backup of the linked old account.
// INKVALE_RESTORE_KILL_COUNT sets the number of kills, INKVALE_KILL_SEED repeats a run.
TEST(RestoreKillTest, AKilledLegacyCloudRecoveryLeavesTheWorksAsBeforeOrWhollyImported) {
    const auto [count, seed] = restoreKillPlan("legacy cloud recovery kill test");
    SCOPED_TRACE(QStringLiteral("INKVALE_KILL_SEED=%1").arg(seed).toStdString());
    test::ContextStory story;
    restoreKillWriteBook(story, story.newWork(QStringLiteral("Lantern Harbour")), QStringLiteral("Harbour"));
    // The folder is put back between kills: nothing of this process may hold its database.
    story.repository.reset();
    blockingWait(story.database->close());
    test::FakeBackEnd backEnd;
    backEnd.accounts().seedDemo();
    backEnd.accounts().userByEmail(QStringLiteral("writer@example.org"))->legacyUserId = 42;
    backEnd.legacyMigration().add(42, QStringLiteral("雾港旧稿.ikvx"), test::FakeLegacyMigrationModel::demoDocument(false),
                                  QStringLiteral("2025-11-20T08:00:00Z"));
    legacyImportKillLoop(story.root.path(), backEnd.baseUrl(), count, seed, QStringLiteral("recover-legacy"));
}

} // namespace

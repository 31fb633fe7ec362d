/*
 * Checks when a bundled zip archive is unpacked as the starting data of a support folder and when
 * the folder is left alone. Archives are built in memory, reach the installer through a map-backed
 * asset bundle, and are judged by its return value and by the files found afterwards. One test
 * varies the archive and the folder together, the next uses archives that cannot be installed, and
 * the last goes through openAppDatabase, which also involves the process-wide asset bundle and the
 * schema upgrade.
 */
#include "database_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/bundled_seed_installer.h"
#include "data/database/database_connection.h"
#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

const QString seedAsset = QString::fromLatin1(BundledSeedInstaller::assetPath);

// A real seed database: a file of the schema at some version, as the archive would hold.
QByteArray seedDatabaseBytes(int version) {
    // The folder and its file are deleted when this function returns, so the caller gets the bytes
    // and not a path.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("seed.sqlite"));
    test::createFixtureAtVersion(path, version);
    return test::readFile(path);
}

// State of the support folder before the run. An empty workspace or a leftover staging folder
// still counts as a first start; a workspace with entries or an existing database does not.
enum class SeedFolderState { nothing, emptyWorkspace, filledWorkspace, existingDatabase, leftoverStaging };

struct SeedCase {
    const char *name;
    QList<test::ZipEntry> entries;
    SeedFolderState folder;
    bool installed;
    QStringList present; // paths under the support folder that must exist afterwards
    QStringList absent;  // and that must not
};

QList<SeedCase> seedCases() {
    // Also stored as nested/app_loom.sqlite in one case, where a valid database is refused only
    // because of its place in the archive.
    const QByteArray database = seedDatabaseBytes(16);
    const test::ZipEntry seedDb{"app_loom.sqlite", database};
    const test::ZipEntry chapter{"plumet_workspace/works/w1/chapters/c1.md", "# One"};
    // In an entry the third value marks a symbolic link, whose data is then its target, and the
    // fourth a folder. Backslashes count as separators, so the c2.md entry lands in
    // plumet_workspace/works/w2/chapters. A path is skipped for a whole ".." segment:
    // plumet_workspace/a/../../escaped2.txt would end up beside the workspace, while "..b" in
    // plumet_workspace/a/..b is an ordinary name and is installed.
    return {
        {"first start installs database and workspace",
         {{"plumet_workspace/", {}, false, true}, chapter, seedDb},
         SeedFolderState::nothing,
         true,
         {"app_loom.sqlite", "plumet_workspace/works/w1/chapters/c1.md"},
         {".seed_install"}},
        {"an empty workspace folder is replaced",
         {chapter, seedDb},
         SeedFolderState::emptyWorkspace,
         true,
         {"app_loom.sqlite", "plumet_workspace/works/w1/chapters/c1.md"},
         {".seed_install"}},
        {"a workspace with entries means no first start",
         {chapter, seedDb},
         SeedFolderState::filledWorkspace,
         false,
         {"plumet_workspace/mine.md"},
         {"app_loom.sqlite", "plumet_workspace/works"}},
        {"an existing database means no first start",
         {chapter, seedDb},
         SeedFolderState::existingDatabase,
         false,
         {"app_loom.sqlite"},
         {"plumet_workspace"}},
        {"a database-only archive",
         {seedDb},
         SeedFolderState::nothing,
         true,
         {"app_loom.sqlite"},
         {"plumet_workspace", ".seed_install"}},
        {"unsafe names are skipped, the rest installed",
         {{"../escaped.txt", "x"},
          {"plumet_workspace/a/../../escaped2.txt", "x"},
          {"/absolute.txt", "x"},
          {"\\backslash.txt", "x"},
          {"plumet_workspace\\works\\w2\\chapters\\c2.md", "two"},
          {"plumet_workspace/a/..b", "dots"},
          {"plumet_workspace/link", "/etc/passwd", true},
          seedDb},
         SeedFolderState::nothing,
         true,
         {"app_loom.sqlite", "plumet_workspace/works/w2/chapters/c2.md", "plumet_workspace/a/..b"},
         {"plumet_workspace/link", "absolute.txt", "backslash.txt", "escaped2.txt", ".seed_install"}},
        {"no database at the archive's root moves nothing",
         {chapter, {"nested/app_loom.sqlite", database}},
         SeedFolderState::nothing,
         false,
         {},
         {"app_loom.sqlite", "plumet_workspace", ".seed_install"}},
        {"a staging folder left by an interrupted run is cleared first",
         {seedDb},
         SeedFolderState::leftoverStaging,
         true,
         {"app_loom.sqlite"},
         {".seed_install", "plumet_workspace/stale.md"}},
        {"a symbolic link in place of the database is not taken",
         {{"app_loom.sqlite", "/etc/passwd", true}},
         SeedFolderState::nothing,
         false,
         {},
         {"app_loom.sqlite", ".seed_install"}},
    };
}

void seedPrepareFolder(const QString &root, SeedFolderState state) {
    switch (state) {
    case SeedFolderState::nothing:
        break;
    case SeedFolderState::emptyWorkspace:
        QDir(root).mkpath(QStringLiteral("plumet_workspace"));
        break;
    case SeedFolderState::filledWorkspace:
        test::writeFile(root + QStringLiteral("/plumet_workspace/mine.md"), "mine");
        break;
    case SeedFolderState::existingDatabase:
        test::createFixtureAtVersion(root + QStringLiteral("/app_loom.sqlite"), 16);
        break;
    case SeedFolderState::leftoverStaging:
        // If old staging content were kept, stale.md could be moved along into the workspace, so
        // the case lists plumet_workspace/stale.md as absent.
        test::writeFile(root + QStringLiteral("/.seed_install/plumet_workspace/stale.md"), "old");
        break;
    }
}

TEST(BundledSeedInstallerTest, ArchiveEntriesAndFolderStateDecideWhatIsInstalled) {
    for (const SeedCase &entry : seedCases()) {
        SCOPED_TRACE(entry.name);
        QTemporaryDir parent;
        // One level below the temporary folder, so that an entry such as ../escaped.txt would land
        // in `parent`, where the test can look for it.
        const QString root = parent.filePath(QStringLiteral("support"));
        QDir().mkpath(root);
        seedPrepareFolder(root, entry.folder);
        const QByteArray existing = test::readFile(root + QStringLiteral("/app_loom.sqlite"));

        auto assets = std::make_shared<test::MapAssetBundle>();
        assets->put(seedAsset, test::makeZip(entry.entries));
        const BundledSeedInstaller installer(assets);
        EXPECT_EQ(blockingWait(installer.installBundledSeedIfNeeded(root)), entry.installed);
        for (const QString &path : entry.present) {
            EXPECT_TRUE(QFileInfo::exists(root + QLatin1Char('/') + path)) << path.toStdString();
        }
        for (const QString &path : entry.absent) {
            EXPECT_FALSE(QFileInfo::exists(root + QLatin1Char('/') + path)) << path.toStdString();
        }
        // Nothing ever lands outside the support folder.
        EXPECT_FALSE(QFileInfo::exists(parent.filePath(QStringLiteral("escaped.txt"))));
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/absolute.txt")));
        if (entry.folder == SeedFolderState::existingDatabase) {
            EXPECT_EQ(test::readFile(root + QStringLiteral("/app_loom.sqlite")), existing);
        }
    }
}

TEST(BundledSeedInstallerTest, MissingEmptyDamagedOrOversizedArchivesInstallNothing) {
    const QByteArray big(4096, 'z');
    const QByteArray database = seedDatabaseBytes(16);
    QByteArray truncated = test::makeZip({{"app_loom.sqlite", database}});
    // A zip keeps its central directory at the end, so cutting off the second half removes it.
    truncated.chop(truncated.size() / 2);
    struct Case {
        const char *name;
        std::optional<QByteArray> asset;
        qint64 limit;
    };
    // The last case's limit is the database size plus 1000 bytes: the database alone would fit,
    // but the 4096-byte file takes the unpacked total at least 3096 bytes over it.
    const QList<Case> cases = {
        {"missing asset", std::nullopt, BundledSeedInstaller::defaultUnpackedLimit},
        {"empty asset", QByteArray(), BundledSeedInstaller::defaultUnpackedLimit},
        {"not a zip", QByteArray("not a zip at all"), BundledSeedInstaller::defaultUnpackedLimit},
        {"truncated zip", truncated, BundledSeedInstaller::defaultUnpackedLimit},
        {"over the size limit", test::makeZip({{"plumet_workspace/big.bin", big}, {"app_loom.sqlite", database}}),
         qint64(database.size()) + 1000},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.name);
        QTemporaryDir root;
        auto assets = std::make_shared<test::MapAssetBundle>();
        if (entry.asset) {
            assets->put(seedAsset, *entry.asset);
        }
        const BundledSeedInstaller installer(assets, entry.limit);
        // The answer is yes even for a missing or damaged archive, because it depends on the
        // folder and not on the asset.
        EXPECT_TRUE(blockingWait(installer.shouldInstallBundledSeed(root.path())));
        EXPECT_FALSE(blockingWait(installer.installBundledSeedIfNeeded(root.path())));
        // Hidden entries are included so that a leftover .seed_install would be noticed.
        EXPECT_TRUE(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }
}

// The seed's database may be older: it is upgraded at the first open like any other file.
TEST(BundledSeedInstallerTest, OpeningInstallsTheSeedOnceAndUpgradesIt) {
    test::TempDataRoot root;
    test::ConsoleCapture console;
    // The bundle is shared by the whole process, so the old one is kept here and put back at the
    // end for the tests that follow.
    const std::shared_ptr<AppAssetBundle> previous = AppAssetBundle::shared();
    auto assets = std::make_shared<test::MapAssetBundle>();
    assets->put(seedAsset, test::makeZip({{"app_loom.sqlite", seedDatabaseBytes(15)}}));
    AppAssetBundle::setShared(assets);

    // The second round finds the database from the first and reports false. Both read the same
    // row, whose quotes belong to the JSON text.
    for (const char *expected : {"[seed] bundled seed installed=true", "[seed] bundled seed installed=false"}) {
        auto database = blockingWait(openAppDatabase());
        blockingWait(database->ensureOpen());
        const QString sql = QStringLiteral("SELECT value_json FROM app_settings_entries");
        EXPECT_EQ(blockingWait(database->select(sql)).at(0, 0).text(), QStringLiteral("\"Ink\""));
        blockingWait(database->close());
        EXPECT_EQ(console.lines().filter(QStringLiteral("[seed]")).last(), QString::fromLatin1(expected));
    }
    // One read over two openings: the second is decided without touching the archive.
    EXPECT_EQ(assets->reads(seedAsset), 1);
    // The seed was at version 15, so 16 in the file shows that the upgrade was written to disk.
    EXPECT_EQ(test::rawConnection(root.file(QStringLiteral("app_loom.sqlite")))->userVersion(), 16);
    AppAssetBundle::setShared(previous);
}

} // namespace

/*
 * Checks that the schema migrator brings files of versions 0 to 15 to version 16 without losing
 * rows, and leaves alone those it cannot or must not change. Most tests write a fixture file, open
 * and close it through the engine, and then inspect the result over a raw connection that bypasses
 * the engine. The expected column shapes are not written out by hand: they are read once from a
 * newly created database, so an upgraded file is measured against a new one. Failure cases use a
 * VFS that refuses writes, a write-protected file, a newer version number and a file that is no
 * database.
 */
#include "database_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/app_schema.h"
#include "data/database/app_schema_migrator.h"
#include "data/database/database_errors.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_works_table.h"
#include "test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Listed in the order in which a new file creates its tables; the tests on new files compare
// without sorting, so a new table must be inserted at its place and not just appended.
const QStringList migrationTableNames = {
    "app_settings_entries",   "sync_queue_entries",   "story_works",           "story_work_covers",
    "story_chapters",         "story_chapter_cards",  "story_blocks",          "story_graphs",
    "story_graph_nodes",      "story_graph_edges",    "story_projections",     "story_suggestions",
    "ai_analysis_runs",       "ai_analysis_run_items", "story_content_snapshots", "story_published_works",
    "story_published_revisions", "story_published_units", "story_published_assets"};

// The shape of every table of a new file: what each upgraded file must end with.
QHash<QString, QStringList> migrationCurrentShapes() {
    // Built on the first call and reused afterwards. That call creates a database through the
    // default VFS, so it must not happen while a FailingWritesVfs with a write limit is alive.
    static const QHash<QString, QStringList> shapes = [] {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fresh.sqlite"));
        auto database = test::openDatabaseAt(path);
        blockingWait(database->ensureOpen());
        // Closed before the raw connection reads the file, so the shapes come from what was really
        // stored.
        blockingWait(database->close());
        auto raw = test::rawConnection(path);
        QHash<QString, QStringList> result;
        for (const QString &table : migrationTableNames) {
            result.insert(table, test::columnShapes(*raw, table));
        }
        return result;
    }();
    return shapes;
}

// Opens through the engine (schema check included); rethrows the opening's failure.
void migrationOpenAndClose(const QString &path) {
    auto database = test::openDatabaseAt(path);
    // The exception is held back so that the database is closed on the failing path too. Callers
    // may have a FailingWritesVfs alive, which has to outlive the connection.
    std::exception_ptr failure;
    try {
        blockingWait(database->ensureOpen());
    } catch (...) {
        failure = std::current_exception();
    }
    blockingWait(database->close());
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// A file as written at `version`, then changed behind the engine's back by `script`.
void migrationAlteredFixture(const QString &path, int version, const QString &script) {
    test::createFixtureAtVersion(path, version);
    // The raw connection is a temporary that ends with this statement, so it is gone before the
    // engine opens the file.
    test::rawConnection(path)->executeScript(script);
}

// Compares an upgraded file with a new one and checks the sample rows written by
// createFixtureAtVersion. `from` decides which rows can exist; `keptMemories` says that a
// story_memories table is expected to have survived.
void expectCurrentSchemaWithRows(const QString &path, int from, bool keptMemories = false) {
    auto raw = test::rawConnection(path);
    EXPECT_EQ(raw->userVersion(), 16) << "from " << from;
    QStringList expectedTables = migrationTableNames;
    QStringList tables = test::tableNames(*raw);
    if (keptMemories) {
        // Group 13 runs only for version 13: tables of that name in another file stay.
        EXPECT_TRUE(tables.removeOne(QStringLiteral("story_memories")));
    }
    // An upgrade appends the tables it creates, so their order differs from that of a new file;
    // here only the set matters.
    std::sort(expectedTables.begin(), expectedTables.end());
    std::sort(tables.begin(), tables.end());
    EXPECT_EQ(tables, expectedTables) << "from " << from;
    const auto shapes = migrationCurrentShapes();
    for (const QString &table : migrationTableNames) {
        EXPECT_EQ(test::columnShapes(*raw, table), shapes.value(table)) << table.toStdString() << " from " << from;
    }

    const SqlRows settings = raw->select(QStringLiteral("SELECT value_json FROM app_settings_entries"));
    // Guards the at(0, 0) below. A failing ASSERT leaves this helper only, and the calling test
    // goes on.
    ASSERT_EQ(settings.size(), 1);
    EXPECT_EQ(settings.at(0, 0).text(), QStringLiteral("\"Ink\""));
    // Fixtures of versions 1 and 2 have no story tables, so the upgrade can only have created them
    // empty.
    if (from < 3) {
        EXPECT_TRUE(raw->select(QStringLiteral("SELECT * FROM story_works")).isEmpty());
        return;
    }
    // Built without a database, as only its mapping from a row to a StoryWork is used. This also
    // checks that the upgraded columns can be read by the application's own code.
    const StoryWorksTable works(nullptr);
    const StoryWork work = works.map(raw->select(QStringLiteral("SELECT * FROM story_works")));
    EXPECT_EQ(work.id, QStringLiteral("w1"));
    EXPECT_EQ(work.title, QStringLiteral("Old book"));
    // The sample row does not set these columns. Their values come from defaults, either in the
    // fixture's own table or in the column that the upgrade added: for example, `author` is added
    // when coming from 11 and already present when coming from 12.
    EXPECT_EQ(work.author, QString());
    EXPECT_EQ(work.sourceType, QStringLiteral("user"));
    EXPECT_EQ(work.plannedWordCount, std::nullopt);
    EXPECT_EQ(work.plannedChapterCount, std::nullopt);
    EXPECT_EQ(work.createdAt, 10);
    const StoryChaptersTable chapters(nullptr);
    const StoryChapter chapter = chapters.map(raw->select(QStringLiteral("SELECT * FROM story_chapters")));
    EXPECT_EQ(chapter.kind, QStringLiteral("chapter"));
    EXPECT_EQ(chapter.summarySource, QStringLiteral("manual"));
    EXPECT_EQ(chapter.summaryUpdatedAt, std::nullopt);
    EXPECT_EQ(chapter.title, QStringLiteral("One"));
    EXPECT_EQ(raw->select(QStringLiteral("SELECT payload_json FROM story_graphs")).at(0, 0).text(),
              QStringLiteral("{}"));
    // story_published_units, and with it row u1, exists in fixtures from version 4 on.
    if (from >= 4) {
        EXPECT_EQ(raw->select(QStringLiteral("SELECT kind FROM story_published_units")).at(0, 0).text(),
                  QStringLiteral("chapter"));
    }
}

TEST(SchemaMigrationTest, EachVersionRunsExactlyItsGroups) {
    // The lists are not plain runs from the stored version up to 16. Versions 1 and 2 skip groups
    // 4, 6 and 9 to 14, group 11 runs for versions 4 to 10 only, and group 13 for version 13 only.
    // Version 14 still runs its own group, while version 15 runs just 16.
    const QHash<int, QList<int>> expected = {
        {1, {1, 2, 3, 5, 7, 8, 15, 16}},
        {2, {2, 3, 5, 7, 8, 15, 16}},
        {3, {3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 15, 16}},
        {4, {4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16}},
        {5, {5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16}},
        {6, {6, 7, 8, 9, 10, 11, 12, 14, 15, 16}},
        {7, {7, 8, 9, 10, 11, 12, 14, 15, 16}},
        {8, {8, 9, 10, 11, 12, 14, 15, 16}},
        {9, {9, 10, 11, 12, 14, 15, 16}},
        {10, {10, 11, 12, 14, 15, 16}},
        {11, {12, 14, 15, 16}},
        {12, {14, 15, 16}},
        {13, {13, 14, 15, 16}},
        {14, {14, 15, 16}},
        {15, {16}},
    };
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        EXPECT_EQ(AppSchemaMigrator::upgradeGroupsFor(it.key()), it.value()) << "from " << it.key();
    }
}

TEST(SchemaMigrationTest, NewFileGetsTheNineteenTablesInOrderAndVersionSixteen) {
    QTemporaryDir dir;
    // The two folders do not exist yet, so opening also has to create the path to the file.
    const QString path = dir.filePath(QStringLiteral("nested/folder/app_loom.sqlite"));
    migrationOpenAndClose(path);
    auto raw = test::rawConnection(path);
    EXPECT_EQ(raw->userVersion(), 16);
    // Compared unsorted, which makes the creation order part of the check.
    EXPECT_EQ(test::tableNames(*raw), migrationTableNames);
    // No view, no trigger, and no index beyond the primary keys but those made at open.
    const SqlRows extra = raw->select(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('view', 'trigger') OR "
                                                     "(type = 'index' AND name NOT LIKE 'sqlite_autoindex_%') "
                                                     "ORDER BY name"));
    QStringList extraNames;
    for (qsizetype i = 0; i < extra.size(); ++i) extraNames << extra.at(i, 0).text();
    // The extra parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ(extraNames, (QStringList{"ai_analysis_run_items_run_created", "ai_analysis_runs_work_mode_status",
                                       "story_chapters_work_kind", "story_chapters_work_order",
                                       "story_published_units_revision_order",
                                       "story_suggestions_work_chapter_context"}));
    // This setting belongs to a connection and is not stored in the file, so the check is about
    // what rawConnection leaves in place.
    EXPECT_EQ(raw->select(QStringLiteral("PRAGMA foreign_keys")).at(0, 0).integer(), 0);
}

TEST(SchemaMigrationTest, EveryOlderVersionUpgradesToTodaysSchemaKeepingItsRows) {
    // Includes 16, where opening must leave the tables and rows of a current file as they are.
    for (int from = 1; from <= 16; ++from) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("app_loom.sqlite"));
        test::createFixtureAtVersion(path, from);
        // A version 13 fixture has a story_memories table that its upgrade removes. At version 12
        // a table of the same name must survive, because group 13 does not run; the last argument
        // of expectCurrentSchemaWithRows below asks for that.
        if (from == 12) {
            test::rawConnection(path)->execute(QStringLiteral("CREATE TABLE story_memories (id TEXT NOT NULL)"));
        }
        ASSERT_NO_THROW(migrationOpenAndClose(path)) << "from " << from;
        expectCurrentSchemaWithRows(path, from, from == 12);
    }
}

// A failure part-way (a full disk, a crash) leaves the file as it was, and the next open
// runs the whole upgrade again and succeeds. Without one transaction around the steps, the
// columns added before the failure would make every later open fail with "duplicate column".
TEST(SchemaMigrationTest, FailureMidUpgradeLeavesTheFileUntouchedAndTheNextOpenSucceeds) {
    // Starts at 0 to cover the creation of the schema in an empty file, and ends at 15, the last
    // version with something to upgrade.
    for (int from = 0; from <= 15; ++from) {
        QTemporaryDir dir;
        const QString probe = dir.filePath(QStringLiteral("probe.sqlite"));
        test::createFixtureAtVersion(probe, from);
        int totalWrites = 0;
        {
            // A dry run on an identical file counts the writes of a complete open and close.
            // Everything happens inside this scope, so the connection is closed before the VFS is
            // unregistered.
            test::FailingWritesVfs counting(-1);
            migrationOpenAndClose(probe);
            totalWrites = counting.writes();
        }
        ASSERT_GT(totalWrites, 2) << "from " << from;

        // Fails early, half-way and at the very last write. If the dry run made 40 writes, the
        // limits are 1, 20 and 39, and with 39 only the fortieth is refused. This relies on each
        // run making the same writes as the dry run.
        for (const int failAfter : {1, totalWrites / 2, totalWrites - 1}) {
            const QString path = dir.filePath(QStringLiteral("v%1_%2.sqlite").arg(from).arg(failAfter));
            test::createFixtureAtVersion(path, from);
            QStringList before;
            {
                auto raw = test::rawConnection(path);
                for (const QString &table : test::tableNames(*raw)) {
                    // Holds one line per table, its name and column shapes, in creation order. A
                    // table added, dropped or altered by the failed upgrade would show up as a
                    // difference.
                    before << table + QLatin1Char(':') + test::columnShapes(*raw, table).join(QLatin1Char(','));
                }
            }
            {
                test::FailingWritesVfs failing(failAfter);
                EXPECT_THROW(migrationOpenAndClose(path), SqliteException) << "from " << from << " after " << failAfter;
            }
            {
                // Opened after the failing VFS is gone: SQLite may have to roll back a journal
                // left by the failed upgrade, and that needs working writes.
                auto raw = test::rawConnection(path);
                EXPECT_EQ(raw->userVersion(), from);
                QStringList after;
                for (const QString &table : test::tableNames(*raw)) {
                    after << table + QLatin1Char(':') + test::columnShapes(*raw, table).join(QLatin1Char(','));
                }
                EXPECT_EQ(after, before) << "from " << from << " after " << failAfter;
            }
            ASSERT_NO_THROW(migrationOpenAndClose(path)) << "from " << from << " after " << failAfter;
            // A version 0 file holds no sample rows for expectCurrentSchemaWithRows to find, so
            // only its table list is checked.
            if (from > 0) {
                expectCurrentSchemaWithRows(path, from);
            } else {
                EXPECT_EQ(test::tableNames(*test::rawConnection(path)), migrationTableNames);
            }
        }
    }
}

TEST(SchemaMigrationTest, NewerFileIsRefusedAndNeverRewritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app_loom.sqlite"));
    test::createFixtureAtVersion(path, 16);
    test::rawConnection(path)->setUserVersion(17);
    // Read after the version was raised to 17, so the comparison at the end covers the version
    // number in the header as well.
    const QByteArray bytes = test::readFile(path);

    auto database = test::openDatabaseAt(path);
    try {
        blockingWait(database->ensureOpen());
        // Reached only if the opening succeeds. An exception of another type is not caught below
        // and fails the test too.
        FAIL() << "a newer file was opened";
    } catch (const DatabaseVersionNewerException &error) {
        EXPECT_EQ(error.code(), QStringLiteral("database_version_newer"));
        EXPECT_EQ(error.storedVersion(), 17);
        EXPECT_TRUE(error.toString().startsWith(QStringLiteral("database_version_newer: ")));
    }
    // Every later statement fails with the same error.
    const QString sql = QStringLiteral("SELECT 1");
    EXPECT_THROW(blockingWait(database->select(sql)), DatabaseVersionNewerException);
    blockingWait(database->close());
    // Compared after closing, so a write made while closing would be noticed as well.
    EXPECT_EQ(test::readFile(path), bytes);
}

TEST(SchemaMigrationTest, UpgradeRecreatesMissingSettingsAndSyncTables) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app_loom.sqlite"));
    // Both tables date from version 1, yet the upgrade from 14 has to bring them back although it
    // runs groups 14 to 16 only. The settings row is lost with its table, so only the shapes are
    // compared here, not the rows.
    migrationAlteredFixture(path, 14, QStringLiteral("DROP TABLE app_settings_entries; DROP TABLE sync_queue_entries;"));
    migrationOpenAndClose(path);
    auto raw = test::rawConnection(path);
    const auto shapes = migrationCurrentShapes();
    EXPECT_EQ(test::columnShapes(*raw, QStringLiteral("app_settings_entries")),
              shapes.value(QStringLiteral("app_settings_entries")));
    EXPECT_EQ(test::columnShapes(*raw, QStringLiteral("sync_queue_entries")),
              shapes.value(QStringLiteral("sync_queue_entries")));
}

QStringList migrationIndexNames(const QString &path) {
    QStringList names;
    // The pattern matches names that begin with story_chapters, which leaves out SQLite's
    // automatic primary key index, whose name begins with sqlite_autoindex.
    const SqlRows rows = test::rawConnection(path)->select(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'story_chapters_%' ORDER BY name"));
    for (qsizetype i = 0; i < rows.size(); ++i) names << rows.at(i, 0).text();
    return names;
}

// In alphabetical order, as migrationIndexNames sorts by name.
const QStringList migrationIndexes = {QStringLiteral("story_chapters_work_kind"), QStringLiteral("story_chapters_work_order")};

// Opening a current file changes its schema only inside a transaction and only where it can:
// missing indexes are made where their table exists, and a file without that table opens as
// it is.
TEST(SchemaMigrationTest, AVersionSixteenFileGetsMissingIndexesOnlyWhereItsTableIs) {
    QTemporaryDir dir;
    const QString withTable = dir.filePath(QStringLiteral("indexes.sqlite"));
    // The fixture creates tables but no indexes of its own, hence IF EXISTS: the script makes sure
    // that they are missing either way.
    migrationAlteredFixture(
        withTable, 16,
        QStringLiteral("DROP INDEX IF EXISTS story_chapters_work_order; DROP INDEX IF EXISTS story_chapters_work_kind;"));
    ASSERT_NO_THROW(migrationOpenAndClose(withTable));
    EXPECT_EQ(migrationIndexNames(withTable), migrationIndexes);

    const QString withoutTable = dir.filePath(QStringLiteral("chapterless.sqlite"));
    // Dropping the table also drops its indexes. The index on story_published_units is removed
    // while its table stays, so one file covers both cases.
    migrationAlteredFixture(withoutTable, 16,
                            QStringLiteral("DROP TABLE story_chapters; DROP INDEX IF EXISTS story_published_units_revision_order;"));
    ASSERT_NO_THROW(migrationOpenAndClose(withoutTable));
    auto raw = test::rawConnection(withoutTable);
    // No upgrade group runs for a version 16 file, so the missing table is not created again.
    EXPECT_FALSE(test::tableNames(*raw).contains(QStringLiteral("story_chapters")));
    EXPECT_EQ(raw->userVersion(), 16);
    // Each index waits only for its own table.
    const SqlArgs unitsIndex{SqlValue(QStringLiteral("story_published_units_revision_order"))};
    EXPECT_EQ(raw->select(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?"), unitsIndex)
                  .at(0, 0)
                  .integer(),
              1);
}

// A current file that cannot be written still opens and reads, without the indexes it lacks.
TEST(SchemaMigrationTest, AReadOnlyVersionSixteenFileStillOpens) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("readonly.sqlite"));
    migrationAlteredFixture(path, 16, QStringLiteral("DROP INDEX IF EXISTS story_chapters_work_order;"));
    // Declared before the database and after the folder, so it is destroyed between them:
    // protection lasts as long as the database object and is lifted before the folder is deleted.
    const test::WriteProtection protection(path);
    if (!protection.active()) GTEST_SKIP() << "this file system lets the test user write any file";
    auto database = test::openDatabaseAt(path);
    EXPECT_NO_THROW(blockingWait(database->ensureOpen()));
    // Needs the table but not the missing index, which affects speed and not results.
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM story_chapters");
    EXPECT_NO_THROW(blockingWait(database->select(sql)));
    blockingWait(database->close());
}

TEST(SchemaMigrationTest, DamagedFileFailsEveryStatementAndIsLeftAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app_loom.sqlite"));
    // A SQLite file begins with a fixed header text; 8192 times the letter x does not match it, so
    // SQLite rejects the file as no database.
    const QByteArray garbage(8192, 'x');
    test::writeFile(path, garbage);
    auto database = test::openDatabaseAt(path);
    EXPECT_THROW(blockingWait(database->ensureOpen()), SqliteException);
    const QString sql = QStringLiteral("SELECT 1");
    // A second call must fail as well, so the failed opening is not mistaken for a finished one.
    EXPECT_THROW(blockingWait(database->select(sql)), SqliteException);
    blockingWait(database->close());
    EXPECT_EQ(test::readFile(path), garbage);
}

} // namespace

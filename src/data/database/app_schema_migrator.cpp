/*
 * Compares the version number stored in a SQLite file with the one in AppSchema, then creates,
 * upgrades or refuses the file. ensureSchema is the entry: it reads the version, takes the write
 * lock when it differs, reads it again and hands over to create or upgrade. The upgrade steps form
 * a fixed list of groups, chosen by the version the file started from. Tables added by an upgrade
 * take their shape from the current AppSchema, which is why several groups have a lower version
 * bound. Indexes come last, once their tables are in place.
 */
#include "data/database/app_schema_migrator.h"

#include "data/database/app_schema.h"
#include "data/database/database_errors.h"
#include "data/database/sqlite_connection.h"


#include <sqlite3.h>

#include <functional>

namespace inkvale {

namespace {

// One upgrade step. `applies` is given the version stored before the upgrade began, so its answer
// does not shift while groups run; `run` reports failure by throwing.
struct AppUpgradeGroup {
    int number;
    std::function<bool(int from)> applies;
    std::function<void(SqliteConnection &)> run;
};

// The first statement that throws ends the loop. Undoing the ones before it is left to the
// transaction of ensureSchema.
void appUpgradeRunAll(SqliteConnection &connection, const QStringList &statements) {
    for (const QString &statement : statements) {
        connection.execute(statement);
    }
}

// The SQL comes from the current AppSchema, not from the version in which the table first
// appeared. A later group must therefore not add a column that the table already got here: ALTER
// TABLE fails on a column name in use.
void appUpgradeCreateTables(SqliteConnection &connection, const QStringList &tables) {
    for (const QString &table : tables) {
        connection.execute(AppSchema::table(table).createStatement());
    }
}

// Both ends count: with low 3 and high 4, versions 3 and 4 pass, 2 and 5 do not.
bool appUpgradeBetween(int from, int low, int high) { return from >= low && from <= high; }

bool appSchemaHasTable(SqliteConnection &connection, const QString &table) {
    const SqlArgs args{SqlValue(table)};
    return !connection.select(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), args)
                .isEmpty();
}

// The table an index statement is on.
// The quoted name after `marker` in a statement of our own schema; empty without one. Plain
// searches: every start asks this of each index, and a pattern there compiles a matcher.
QString appSchemaQuotedNameAfter(const QString &statement, QLatin1StringView marker) {
    // The marker ends with the opening quote, so the name starts right behind it. In `x ON "t"`
    // the marker is found at 1 and is 5 long; start is 6, the closing quote is at 7, and the
    // result is `t`.
    const qsizetype at = statement.indexOf(marker);
    if (at < 0) return {};
    const qsizetype start = at + marker.size();
    const qsizetype end = statement.indexOf(QLatin1Char('"'), start);
    // Covers a missing closing quote (end is -1) as well as an empty name (end equals start).
    if (end <= start) return {};
    return statement.mid(start, end - start);
}

QString appSchemaIndexTable(const QString &statement) {
    return appSchemaQuotedNameAfter(statement, QLatin1StringView(" ON \""));
}

// An upgraded file of an old version may lack the table of an index: that index waits for it.
void appSchemaCreateIndexes(SqliteConnection &connection) {
    for (const QString &statement : AppSchema::indexStatements()) {
        // Indexes that already exist are requested again too, so the statements must carry IF NOT
        // EXISTS.
        if (appSchemaHasTable(connection, appSchemaIndexTable(statement))) connection.execute(statement);
    }
}

// Whether an index is missing while its table is there.
bool appSchemaIndexesMissing(SqliteConnection &connection) {
    for (const QString &statement : AppSchema::indexStatements()) {
        // This marker has to match the wording of the index statements letter for letter.
        // Otherwise the name comes out empty, the index counts as missing, and opening a current
        // file leads to a needless repair.
        const SqlArgs args{SqlValue(appSchemaQuotedNameAfter(statement, QLatin1StringView("INDEX IF NOT EXISTS \"")))};
        if (connection.select(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"), args)
                .isEmpty() &&
            appSchemaHasTable(connection, appSchemaIndexTable(statement))) {
            return true;
        }
    }
    return false;
}

// A current file that lacks an index (one written by an older build of this version) gets it
// in a transaction of its own. A file that cannot be written (read-only, or locked by another
// process) opens without it: an index only speeds queries up, and the next open tries again.
void appSchemaRepairIndexes(SqliteConnection &connection) {
    // Plain reads decide whether there is work, so a complete file opens without a request for the
    // write lock.
    if (!appSchemaIndexesMissing(connection)) return;
    // SQLite answers 1 for read-only, 0 for writable and -1 for an unknown database name, hence
    // the comparison with 1.
    if (sqlite3_db_readonly(connection.handle(), "main") == 1) return;
    try {
        connection.executeScript(QStringLiteral("BEGIN IMMEDIATE"));
        appSchemaCreateIndexes(connection);
        connection.executeScript(QStringLiteral("COMMIT"));
    } catch (const SqliteException &) {
        // Also reached when BEGIN itself failed and no transaction is open. Exceptions of other
        // types pass on to the caller.
        connection.rollbackQuietly();
    }
}

// upgrade walks this list from front to back, so position decides the order of work. A version 1
// file gets new columns on plumet_documents in group 1 and loses that table in group 7; the other
// way round, ALTER TABLE would find no table and fail.
const QList<AppUpgradeGroup> &appUpgradeGroups() {
    static const QList<AppUpgradeGroup> groups = {
        {1, [](int from) { return from < 2; },
         [](SqliteConnection &c) {
             appUpgradeRunAll(c, {QStringLiteral("ALTER TABLE plumet_documents ADD COLUMN content_path TEXT NULL"),
                                  QStringLiteral("ALTER TABLE plumet_documents ADD COLUMN content_format TEXT NULL"),
                                  QStringLiteral("ALTER TABLE plumet_documents ADD COLUMN content_hash TEXT NULL"),
                                  QStringLiteral("ALTER TABLE plumet_documents ADD COLUMN content_schema_version "
                                                 "INTEGER NOT NULL DEFAULT 1")});
         }},
        {2, [](int from) { return from < 3; },
         [](SqliteConnection &c) {
             // A file from below version 3 now has these tables in their current shape, so the
             // groups that alter them start at 3.
             appUpgradeCreateTables(c, {QStringLiteral("story_works"), QStringLiteral("story_chapters"),
                                        QStringLiteral("story_blocks"), QStringLiteral("story_graphs"),
                                        QStringLiteral("story_graph_nodes"), QStringLiteral("story_graph_edges"),
                                        QStringLiteral("story_projections"), QStringLiteral("story_suggestions"),
                                        QStringLiteral("story_content_snapshots")});
         }},
        {3, [](int from) { return from < 4; },
         [](SqliteConnection &c) {
             appUpgradeCreateTables(c, {QStringLiteral("story_published_works"),
                                        QStringLiteral("story_published_revisions"),
                                        QStringLiteral("story_published_units"),
                                        QStringLiteral("story_published_assets")});
         }},
        {4, [](int from) { return appUpgradeBetween(from, 3, 4); },
         [](SqliteConnection &c) {
             // For version 2, group 2 has just built story_graphs in the same run. Adding
             // payload_json again would throw and undo the whole upgrade.
             appUpgradeRunAll(c, {QStringLiteral(
                                     "ALTER TABLE story_graphs ADD COLUMN payload_json TEXT NOT NULL DEFAULT '{}'")});
         }},
        {5, [](int from) { return from < 6; },
         [](SqliteConnection &c) { appUpgradeCreateTables(c, {QStringLiteral("story_work_covers")}); }},
        {6, [](int from) { return appUpgradeBetween(from, 3, 6); },
         [](SqliteConnection &c) {
             // SQLite adds one column per ALTER TABLE, hence three statements. Existing works read
             // NULL in the new columns.
             appUpgradeRunAll(c, {QStringLiteral("ALTER TABLE story_works ADD COLUMN planned_word_count INTEGER NULL"),
                                  QStringLiteral(
                                      "ALTER TABLE story_works ADD COLUMN planned_words_per_chapter INTEGER NULL"),
                                  QStringLiteral(
                                      "ALTER TABLE story_works ADD COLUMN planned_chapter_count INTEGER NULL")});
         }},
        {7, [](int from) { return from < 8; },
         [](SqliteConnection &c) {
             // The rows go with the tables; no group copies them elsewhere first.
             appUpgradeRunAll(c, {QStringLiteral("DROP TABLE IF EXISTS plumet_documents"),
                                  QStringLiteral("DROP TABLE IF EXISTS plumet_chapters"),
                                  QStringLiteral("DROP TABLE IF EXISTS plumet_works"),
                                  QStringLiteral("DROP TABLE IF EXISTS plumet_libraries")});
         }},
        {8, [](int from) { return from < 9; },
         [](SqliteConnection &c) {
             appUpgradeRunAll(c, {QStringLiteral("DROP TABLE IF EXISTS plumet_document_snapshots")});
         }},
        {9, [](int from) { return appUpgradeBetween(from, 3, 9); },
         [](SqliteConnection &c) {
             // SQLite accepts a new NOT NULL column only with a default that is not NULL. Existing
             // works take the value 'user'.
             appUpgradeRunAll(
                 c, {QStringLiteral("ALTER TABLE story_works ADD COLUMN source_type TEXT NOT NULL DEFAULT 'user'")});
         }},
        {10, [](int from) { return appUpgradeBetween(from, 3, 10); },
         [](SqliteConnection &c) {
             appUpgradeRunAll(
                 c, {QStringLiteral("ALTER TABLE story_chapters ADD COLUMN kind TEXT NOT NULL DEFAULT 'chapter'")});
         }},
        {11, [](int from) { return appUpgradeBetween(from, 4, 10); },
         [](SqliteConnection &c) {
             // The range starts at 4, not 3, because a version 3 file gets story_published_units
             // from group 3 in its current shape.
             appUpgradeRunAll(c, {QStringLiteral("ALTER TABLE story_published_units ADD COLUMN kind TEXT NOT NULL "
                                                 "DEFAULT 'chapter'")});
         }},
        {12, [](int from) { return appUpgradeBetween(from, 3, 11); },
         [](SqliteConnection &c) {
             appUpgradeRunAll(
                 c, {QStringLiteral("ALTER TABLE story_works ADD COLUMN author TEXT NOT NULL DEFAULT ''")});
         }},
        {13, [](int from) { return from == 13; },
         [](SqliteConnection &c) {
             appUpgradeRunAll(c, {QStringLiteral("DROP TABLE IF EXISTS story_analysis_events"),
                                  QStringLiteral("DROP TABLE IF EXISTS story_analysis_runs"),
                                  QStringLiteral("DROP TABLE IF EXISTS story_memories")});
         }},
        {14, [](int from) { return appUpgradeBetween(from, 3, 14); },
         [](SqliteConnection &c) {
             const SqlRows found = c.select(
                 QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'story_chapters'"));
             // Altering a missing table would throw and roll back every group before this one, so
             // such a file skips the step and goes on.
             if (found.isEmpty()) {
                 return;
             }
             appUpgradeRunAll(c, {QStringLiteral("ALTER TABLE story_chapters ADD COLUMN summary_source TEXT NOT NULL "
                                                 "DEFAULT 'manual'"),
                                  QStringLiteral(
                                      "ALTER TABLE story_chapters ADD COLUMN summary_updated_at INTEGER NULL")});
         }},
        {15, [](int from) { return from < 15; },
         [](SqliteConnection &c) {
             appUpgradeCreateTables(c, {QStringLiteral("ai_analysis_runs"), QStringLiteral("ai_analysis_run_items")});
         }},
        {16, [](int from) { return from < 16; },
         [](SqliteConnection &c) { appUpgradeCreateTables(c, {QStringLiteral("story_chapter_cards")}); }},
    };
    return groups;
}

} // namespace

// Makes no indexes and leaves the version number alone; ensureSchema does both afterwards in the
// same transaction.
void AppSchemaMigrator::create(SqliteConnection &connection) {
    for (const TableSpec &table : AppSchema::tables()) {
        connection.execute(table.createStatement());
    }
}

// Asks the same conditions as upgrade but runs nothing. Version 15 gives 16; version 14 gives 14,
// 15, 16; version 3 gives 3 to 10, 12, 14, 15, 16.
QList<int> AppSchemaMigrator::upgradeGroupsFor(int from) {
    QList<int> numbers;
    for (const AppUpgradeGroup &group : appUpgradeGroups()) {
        if (group.applies(from)) {
            numbers << group.number;
        }
    }
    return numbers;
}

// Opens no transaction and does not store the new version, so it relies on ensureSchema around it.
void AppSchemaMigrator::upgrade(SqliteConnection &connection, int from) {
    for (const AppUpgradeGroup &group : appUpgradeGroups()) {
        if (group.applies(from)) {
            group.run(connection);
        }
    }
    // Every version had these two tables, but a file that lost them would otherwise fail
    // every settings query for good.
    appUpgradeCreateTables(connection, {QStringLiteral("app_settings_entries"), QStringLiteral("sync_queue_entries")});
}

void AppSchemaMigrator::ensureSchema(SqliteConnection &connection) {
    // The common case reads the version without taking the write lock.
    const int seen = connection.userVersion();
    if (seen == AppSchema::version) {
        appSchemaRepairIndexes(connection);
        return;
    }
    if (seen > AppSchema::version) {
        throw DatabaseVersionNewerException(seen, AppSchema::version);
    }
    // Stands before the try block: if the lock is refused, there is no transaction to undo and the
    // error goes straight to the caller.
    connection.executeScript(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        // Read again under the lock: another process may have upgraded the file meanwhile.
        const int stored = connection.userVersion();
        if (stored > AppSchema::version) {
            throw DatabaseVersionNewerException(stored, AppSchema::version);
        }
        // SQLite reports 0 for a file whose user_version was not set, such as a new one.
        if (stored == 0) {
            create(connection);
        } else if (stored != AppSchema::version) {
            upgrade(connection, stored);
        }
        // If another process finished the upgrade during the wait for the lock, stored is already
        // current and just the indexes are looked at.
        if (stored != AppSchema::version) {
            // SQLite keeps this number in the database file itself, so a rollback takes it back
            // together with the tables.
            connection.setUserVersion(AppSchema::version);
        }
        appSchemaCreateIndexes(connection);
        connection.executeScript(QStringLiteral("COMMIT"));
    } catch (...) {
        connection.rollbackQuietly();
        throw;
    }
}

} // namespace inkvale

/*
 * Builds the surroundings that database tests run in: opened databases, files shaped like those of
 * older schema versions, write-protected files, ZIP archives, and a SQLite VFS whose writes start
 * to fail. A fixture file is derived from today's AppSchema, filtered by two lookups of version
 * numbers, and then gets legacy tables, sample rows and its user_version in one transaction. The
 * schema readers turn tables and columns into string lists that tests can compare. The failing VFS
 * keeps its state in globals, so at most one FailingWritesVfs may be alive at a time.
 */
#include "database_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/app_schema.h"
#include "data/database/app_schema_migrator.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <sqlite3.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace inkvale::test {

std::unique_ptr<AppDatabase> openDatabaseAt(const QString &path) {
    return std::make_unique<AppDatabase>(std::make_unique<DatabaseWorker>(path, &AppSchemaMigrator::ensureSchema));
}

// Waits until the opening, schema check included, has finished; a failure leaves blockingWait as
// an exception, so a test body does not start on a half-opened database.
void DatabaseTest::SetUp() {
    database = openDatabaseAt(dir.filePath(QStringLiteral("app_loom.sqlite")));
    blockingWait(database->ensureOpen());
}

void DatabaseTest::TearDown() { blockingWait(database->close()); }

std::unique_ptr<SqliteConnection> rawConnection(const QString &path) { return SqliteConnection::open(path); }

namespace {
bool setImmutable(const QString &path, bool on) {
    // Read-only access is enough for both ioctls, and it is needed for clearing the flag: an
    // immutable file cannot be opened for writing.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    // The current flags are read first and only the immutable bit is changed, since
    // FS_IOC_SETFLAGS replaces the whole set. False from either ioctl means that the flag was not
    // changed.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}
} // namespace

WriteProtection::WriteProtection(QString path) : _path(std::move(path)) {
    _immutable = setImmutable(_path, true);
    // Fallback for file systems without the flag and for users who may not set it.
    if (!_immutable) QFile::setPermissions(_path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // Tries a real open for writing instead of trusting the steps above: root passes permission
    // checks, so after the fallback the file may still be writable and _active stays false.
    QFile probe(_path);
    _active = !probe.open(QIODevice::ReadWrite);
}

WriteProtection::~WriteProtection() {
    // The flag must go first, because an immutable file refuses permission changes too, and could
    // not be deleted with its temporary folder.
    if (_immutable) setImmutable(_path, false);
    QFile::setPermissions(_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                     QFileDevice::ReadOther);
}

namespace {

// When a table first appeared, and which columns came later (all from the upgrade steps).
int fixtureTableSince(const QString &table) {
    static const QHash<QString, int> since = {
        {"app_settings_entries", 1},   {"sync_queue_entries", 1},      {"story_works", 3},
        {"story_chapters", 3},         {"story_blocks", 3},            {"story_graphs", 3},
        {"story_graph_nodes", 3},      {"story_graph_edges", 3},       {"story_projections", 3},
        {"story_suggestions", 3},      {"story_content_snapshots", 3}, {"story_published_works", 4},
        {"story_published_revisions", 4}, {"story_published_units", 4}, {"story_published_assets", 4},
        {"story_work_covers", 6},      {"ai_analysis_runs", 15},       {"ai_analysis_run_items", 15},
        {"story_chapter_cards", 16},
    };
    // A table that is not listed counts as newer than any fixture version, so it is left out of
    // every fixture. A table new to AppSchema needs an entry above once fixtures of its version
    // should contain it.
    return since.value(table, 1000);
}

int fixtureColumnSince(const QString &table, const QString &column) {
    static const QHash<QString, int> since = {
        {"story_graphs.payload_json", 5},
        {"story_works.planned_word_count", 7},
        {"story_works.planned_words_per_chapter", 7},
        {"story_works.planned_chapter_count", 7},
        {"story_works.source_type", 10},
        {"story_chapters.kind", 11},
        {"story_published_units.kind", 11},
        {"story_works.author", 12},
        {"story_chapters.summary_source", 15},
        {"story_chapters.summary_updated_at", 15},
    };
    // A column that is not listed is as old as its table. With story_works.author at 12, a version
    // 11 fixture lacks the column and a version 12 fixture has it.
    return since.value(table + QLatin1Char('.') + column, 0);
}

// Writes the table with today's column definitions, minus the columns that came after `version`.
// The key clause names the first primary key column only. The arg call with three values replaces
// all markers in one pass, so a percent sign inside a definition is not taken for a marker.
QString fixtureTableDdl(const TableSpec &table, int version) {
    QStringList parts;
    for (const ColumnSpec &column : table.columns) {
        if (fixtureColumnSince(table.name, column.name) <= version) {
            parts << column.definition();
        }
    }
    return QStringLiteral("CREATE TABLE \"%1\" (%2, PRIMARY KEY (\"%3\"))")
        .arg(table.name, parts.join(QStringLiteral(", ")), table.primaryKey.first());
}

// Adds tables that AppSchema no longer describes, each for the versions that carried it: the first
// four up to 7, the snapshots up to 8, the analysis and memory tables at 13 alone. An upgrade has
// to remove them, as the tests compare the full table list afterwards.
void fixtureLegacyTables(SqliteConnection &connection, int version) {
    if (version <= 7) {
        connection.executeScript(QStringLiteral(
            "CREATE TABLE plumet_libraries (id TEXT NOT NULL PRIMARY KEY, name TEXT NOT NULL);"
            "CREATE TABLE plumet_works (id TEXT NOT NULL PRIMARY KEY, library_id TEXT NOT NULL, title TEXT NOT NULL);"
            "CREATE TABLE plumet_chapters (id TEXT NOT NULL PRIMARY KEY, work_id TEXT NOT NULL, title TEXT NOT NULL);"
            "INSERT INTO plumet_libraries VALUES ('l1', 'Shelf');"));
        // The statement stays open here, without its closing parenthesis, so that version 2 and
        // later can append their extra columns.
        QString documents = QStringLiteral("CREATE TABLE plumet_documents (id TEXT NOT NULL PRIMARY KEY, "
                                           "chapter_id TEXT NOT NULL, body TEXT NOT NULL");
        if (version >= 2) {
            documents += QStringLiteral(", content_path TEXT NULL, content_format TEXT NULL, content_hash TEXT NULL, "
                                        "content_schema_version INTEGER NOT NULL DEFAULT 1");
        }
        // Naming the three columns lets one INSERT serve both forms of the table: the added
        // columns are nullable or have a default.
        connection.executeScript(documents + QStringLiteral(");"
                                                            "INSERT INTO plumet_documents (id, chapter_id, body) "
                                                            "VALUES ('d1', 'c1', 'text');"));
    }
    if (version <= 8) {
        connection.executeScript(QStringLiteral(
            "CREATE TABLE plumet_document_snapshots (id TEXT NOT NULL PRIMARY KEY, document_id TEXT NOT NULL)"));
    }
    if (version == 13) {
        connection.executeScript(QStringLiteral("CREATE TABLE story_analysis_runs (id TEXT NOT NULL PRIMARY KEY);"
                                                "CREATE TABLE story_analysis_events (id TEXT NOT NULL PRIMARY KEY);"
                                                "CREATE TABLE story_memories (id TEXT NOT NULL PRIMARY KEY);"));
    }
}

void fixtureSampleRows(SqliteConnection &connection, int version) {
    // Has no column list, so it depends on the table having exactly three columns. The value is
    // JSON text, which is why the double quotes are part of it.
    connection.execute(QStringLiteral("INSERT INTO app_settings_entries VALUES ('settings.profile.pen_name', "
                                      "'\"Ink\"', 5)"));
    // The rows name only columns that exist at version 3. In later fixtures the newer columns take
    // their defaults, so the same statements work for each version from 3 on.
    if (version >= 3) {
        connection.execute(QStringLiteral("INSERT INTO story_works (id, title, created_at, updated_at) "
                                          "VALUES ('w1', 'Old book', 10, 11)"));
        connection.execute(QStringLiteral("INSERT INTO story_chapters (id, work_id, title, sort_order, created_at, "
                                          "updated_at) VALUES ('c1', 'w1', 'One', 0, 12, 13)"));
        connection.execute(QStringLiteral("INSERT INTO story_graphs (id, work_id, kind, title, created_at, "
                                          "updated_at) VALUES ('g1', 'w1', 'world', 'World', 14, 14)"));
    }
    if (version >= 4) {
        connection.execute(QStringLiteral("INSERT INTO story_published_units (id, revision_id, title, sort_order, "
                                          "created_at) VALUES ('u1', 'r1', 'One', 0, 15)"));
    }
}

} // namespace

void createFixtureAtVersion(const QString &path, int version) {
    auto connection = rawConnection(path);
    // Nothing has been written yet, so the file has no tables and its user_version is 0.
    if (version == 0) {
        return;
    }
    // One transaction covers tables, rows and version number; user_version is part of the database
    // header and is committed with the rest.
    connection->executeScript(QStringLiteral("BEGIN"));
    for (const TableSpec &table : AppSchema::tables()) {
        if (fixtureTableSince(table.name) <= version) {
            connection->execute(fixtureTableDdl(table, version));
        }
    }
    fixtureLegacyTables(*connection, version);
    fixtureSampleRows(*connection, version);
    connection->setUserVersion(version);
    connection->executeScript(QStringLiteral("COMMIT"));
}

QStringList tableNames(SqliteConnection &connection) {
    // The underscore is a wildcard in LIKE, so it is escaped; unescaped, the pattern would also
    // drop a user table called sqlitedata.
    const SqlRows rows = connection.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                                          "name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
    QStringList names;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        names << rows.at(i, 0).text();
    }
    return names;
}

QStringList columnShapes(SqliteConnection &connection, const QString &table) {
    const SqlRows rows = connection.select(QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM "
                                                          "pragma_table_info(?) ORDER BY name"),
                                           {SqlValue(table)});
    QStringList shapes;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QStringList parts;
        for (int c = 0; c < rows.columnCount(); ++c) {
            parts << rows.at(i, c).toDisplayString();
        }
        shapes << parts.join(QLatin1Char(' '));
    }
    return shapes;
}

QByteArray makeZip(const QList<ZipEntry> &entries) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate)) {
        throw std::runtime_error("cannot create a test archive");
    }
    for (const ZipEntry &entry : entries) {
        QuaZipFile file(&zip);
        QuaZipNewInfo info(entry.name);
        // A fixed time keeps the entry's timestamp the same from run to run.
        info.dateTime = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
        if (entry.symlink) {
            // The upper 16 bits of the external attributes hold the Unix mode. Octal 0120777 is a
            // symbolic link with all permissions and becomes 0xA1FF0000. An entry marked as both
            // symlink and directory is written as a symlink.
            info.externalAttr = quint32(0120777) << 16;
        } else if (entry.directory) {
            // Mode 040755 is a directory, and 0x10 is the DOS directory bit in the low half:
            // together 0x41ED0010.
            info.externalAttr = (quint32(040755) << 16) | 0x10;
        }
        if (!file.open(QIODevice::WriteOnly, info)) {
            throw std::runtime_error("cannot add a test archive entry");
        }
        file.write(entry.bytes);
        file.close();
    }
    // Closing writes the central directory, without which `bytes` is not a readable archive.
    zip.close();
    return bytes;
}

namespace {

// Writes still let through: -1 sets no limit, and 0 refuses each further write.
std::atomic<int> failingVfsWritesLeft{-1};
std::atomic<int> failingVfsWrites{0};
sqlite3_vfs *failingVfsBase = nullptr;
// Must have static lifetime, as SQLite keeps the pointer it is given at registration and does not
// copy the structure.
sqlite3_vfs failingVfs;
sqlite3_io_methods failingVfsMethods;

struct FailingVfsFile {
    // Has to be the first member: SQLite passes a sqlite3_file pointer that is cast back to
    // FailingVfsFile.
    sqlite3_file base;
    sqlite3_file *real;
};

sqlite3_file *failingVfsReal(sqlite3_file *file) { return reinterpret_cast<FailingVfsFile *>(file)->real; }

int failingVfsWrite(sqlite3_file *file, const void *data, int amount, sqlite3_int64 offset) {
    int left = failingVfsWritesLeft.load();
    // Zero is not counted down any further, so the failure lasts. With a limit of 1 the first
    // write passes and leaves 0, and the second and all later ones return SQLITE_IOERR_WRITE.
    // Refused writes are not counted in failingVfsWrites.
    if (left == 0) {
        return SQLITE_IOERR_WRITE;
    }
    if (left > 0) {
        failingVfsWritesLeft.store(left - 1);
    }
    ++failingVfsWrites;
    sqlite3_file *real = failingVfsReal(file);
    return real->pMethods->xWrite(real, data, amount, offset);
}

int failingVfsOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags) {
    auto *wrapper = reinterpret_cast<FailingVfsFile *>(file);
    // The base VFS's own file object lives right behind the wrapper, in the same block that SQLite
    // allocated.
    wrapper->real = reinterpret_cast<sqlite3_file *>(wrapper + 1);
    const int code = failingVfsBase->xOpen(failingVfsBase, name, wrapper->real, flags, outFlags);
    // SQLite calls xClose whenever pMethods is set, even after a failed open, so the wrapper
    // mirrors what the base did.
    wrapper->base.pMethods = wrapper->real->pMethods ? &failingVfsMethods : nullptr;
    return code;
}

void failingVfsInstall() {
    failingVfsBase = sqlite3_vfs_find(nullptr);
    // Copying the base keeps its remaining functions, such as deleting files and checking for
    // them, so these work unchanged.
    failingVfs = *failingVfsBase;
    failingVfs.zName = "inkvale_failing_writes";
    // SQLite allocates this many bytes per file, so it must cover the wrapper plus the base's file
    // object.
    failingVfs.szOsFile = int(sizeof(FailingVfsFile)) + failingVfsBase->szOsFile;
    failingVfs.xOpen = &failingVfsOpen;
    std::memset(&failingVfsMethods, 0, sizeof(failingVfsMethods));
    // Version 1: no shared memory and no memory mapping, so every page goes through xWrite.
    failingVfsMethods.iVersion = 1;
    // Each forwarder hands on the real file, not `f`: the base would read the wrapper's bytes as
    // its own structure. Apart from xWrite, no call is made to fail.
    failingVfsMethods.xClose = [](sqlite3_file *f) {
        sqlite3_file *real = failingVfsReal(f);
        return real->pMethods->xClose(real);
    };
    failingVfsMethods.xRead = [](sqlite3_file *f, void *data, int amount, sqlite3_int64 offset) {
        sqlite3_file *real = failingVfsReal(f);
        return real->pMethods->xRead(real, data, amount, offset);
    };
    failingVfsMethods.xWrite = &failingVfsWrite;
    failingVfsMethods.xTruncate = [](sqlite3_file *f, sqlite3_int64 size) {
        sqlite3_file *real = failingVfsReal(f);
        return real->pMethods->xTruncate(real, size);
    };
    failingVfsMethods.xSync = [](sqlite3_file *f, int flags) {
        sqlite3_file *real = failingVfsReal(f);
        return real->pMethods->xSync(real, flags);
    };
    failingVfsMethods.xFileSize = [](sqlite3_file *f, sqlite3_int64 *size) {
        sqlite3_file *real = failingVfsReal(f);
        return real->pMethods->xFileSize(real, size);
    };
    failingVfsMethods.xLock = [](sqlite3_file *f, int level) {
        sqlite3_file *real = failingVfsReal(f);
        return real->pMethods->xLock(real, level);
    };
    failingVfsMethods.xUnlock = [](sqlite3_file *f, int level) {
        sqlite3_file *real = failingVfsReal(f);
        return real->pMethods->xUnlock(real, level);
    };
    failingVfsMethods.xCheckReservedLock = [](sqlite3_file *f, int *out) {
        sqlite3_file *real = failingVfsReal(f);
        return real->pMethods->xCheckReservedLock(real, out);
    };
    failingVfsMethods.xFileControl = [](sqlite3_file *f, int op, void *arg) {
        sqlite3_file *real = failingVfsReal(f);
        return real->pMethods->xFileControl(real, op, arg);
    };
    failingVfsMethods.xSectorSize = [](sqlite3_file *f) {
        sqlite3_file *real = failingVfsReal(f);
        return real->pMethods->xSectorSize(real);
    };
    failingVfsMethods.xDeviceCharacteristics = [](sqlite3_file *f) {
        sqlite3_file *real = failingVfsReal(f);
        return real->pMethods->xDeviceCharacteristics(real);
    };
    // The 1 makes it the default, so connections that name no VFS pass through it.
    sqlite3_vfs_register(&failingVfs, 1);
}

} // namespace

FailingWritesVfs::FailingWritesVfs(int failAfter) {
    // The counters are set before the VFS is installed, since a connection may write as soon as it
    // is the default.
    failingVfsWritesLeft.store(failAfter);
    failingVfsWrites.store(0);
    failingVfsInstall();
}

FailingWritesVfs::~FailingWritesVfs() {
    sqlite3_vfs_unregister(&failingVfs);
    // Make the original the default again (the choice after an unregister is arbitrary).
    sqlite3_vfs_register(failingVfsBase, 1);
    failingVfsWritesLeft.store(-1);
}

// Counts the writes passed on since this object was constructed, journal writes included.
int FailingWritesVfs::writes() const { return failingVfsWrites.load(); }

} // namespace inkvale::test

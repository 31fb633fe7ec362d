#pragma once

#include "data/database/app_database.h"
#include "data/database/sqlite_connection.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable values in test failure messages (texts print through the shared printers).
namespace inkvale {
inline void PrintTo(const SqlValue &value, std::ostream *out) {
    *out << (value.type() == SqlValue::Type::text ? "'" + value.text().toStdString() + "'"
                                                  : value.toDisplayString().toStdString());
}
} // namespace inkvale

namespace inkvale::test {

// A database over a file of a test's temporary folder, with the real schema check.
std::unique_ptr<AppDatabase> openDatabaseAt(const QString &path);

// A test over an open database in a file of its own temporary folder, closed after the test.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> database;
};

// Makes a file unwritable while it lives: immutable where the file system allows it (the
// test may run as root, whom permissions do not stop), else read-only by its permissions.
// `active` tells whether a write to it really fails.
class WriteProtection {
public:
    explicit WriteProtection(QString path);
    ~WriteProtection();
    bool active() const { return _active; }

private:
    QString _path;
    bool _immutable = false;
    bool _active = false;
};

// A plain connection for building fixtures and looking at files behind the engine's back.
std::unique_ptr<SqliteConnection> rawConnection(const QString &path);

// A file as this application wrote it at `version`: the tables and columns that version
// had, the legacy tables it still carried, one sample row per table where it has a table
// for it, and that user_version. Version 0 is an empty file.
void createFixtureAtVersion(const QString &path, int version);

// User tables in creation order (sqlite_master), without SQLite's own.
QStringList tableNames(SqliteConnection &connection);
// "name type notnull default pk" per column, sorted by name: the shape of a table whatever
// order ALTER TABLE left its columns in.
QStringList columnShapes(SqliteConnection &connection, const QString &table);

// A ZIP archive built in memory.
struct ZipEntry {
    QString name;
    QByteArray bytes;
    bool symlink = false;
    bool directory = false;
};
QByteArray makeZip(const QList<ZipEntry> &entries);

// A SQLite VFS over the default one that fails every write once a number of writes has
// passed: a full disk or a crash in the middle of whatever runs. While alive it is the
// default VFS of the process, so it must outlive every connection opened meanwhile.
class FailingWritesVfs {
public:
    // failAfter < 0: never fail, only count.
    explicit FailingWritesVfs(int failAfter);
    ~FailingWritesVfs();

    int writes() const;
};

} // namespace inkvale::test

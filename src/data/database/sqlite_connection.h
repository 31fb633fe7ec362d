#pragma once

#include "data/database/sql_value.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace inkvale {

// One SQLite connection, used by one thread only (the database worker, the seed builder,
// tests). Statements are prepared once and kept. Every failure is a SqliteException.
class SqliteConnection {
public:
    // Opens (and creates when missing) the file; its folder is created with its parents.
    // No statement runs here.
    static std::unique_ptr<SqliteConnection> open(const QString &path);

    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    const QString &path() const { return _path; }

    // Runs a query with bound values and returns every row.
    SqlRows select(const QString &sql, const SqlArgs &args = {});
    // Runs a statement with bound values; returns the number of rows it changed.
    qint64 execute(const QString &sql, const SqlArgs &args = {});
    qint64 lastInsertRowId() const;
    // Runs statements without parameters (transaction control, DDL); nothing is kept.
    void executeScript(const QString &sql);

    // Whether a transaction is open on this connection.
    bool inTransaction() const;
    // Rolls back the open transaction, if any, ignoring a failure: used on a path that is
    // already reporting an earlier one.
    void rollbackQuietly();
    // "PRAGMA user_version".
    int userVersion();
    void setUserVersion(int version);

    sqlite3 *handle() const { return _db; }
    // Statements run through select, execute and executeScript since the connection opened.
    quint64 statementsRun() const { return _statementsRun; }

private:
    SqliteConnection(sqlite3 *db, QString path) : _db(db), _path(std::move(path)) {}

    sqlite3_stmt *_prepare(const QString &sql, const SqlArgs &args);
    sqlite3_stmt *_cached(const QString &sql);
    void _release(sqlite3_stmt *statement);
    [[noreturn]] void _fail(int code, const QString &sql) const;

    sqlite3 *_db;
    QString _path;
    QHash<QString, sqlite3_stmt *> _statements;
    // The last statement used: batches repeat one SQL text (shared, so compared by pointer).
    QString _lastSql;
    sqlite3_stmt *_lastStatement = nullptr;
    // UTF-8 copies of the bound texts, alive until the statement is reset.
    std::vector<QByteArray> _boundTexts;
    quint64 _statementsRun = 0;
};

} // namespace inkvale

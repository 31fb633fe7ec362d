/*
 * Wraps one SQLite handle: it opens the file, runs statements with bound values and turns SQLite
 * errors into SqliteException. select and execute both go through _prepare, which takes a compiled
 * statement from the cache and binds the arguments, then step it and call _release so it can be
 * used again. Scripts bypass the cache and take no arguments. The cache, the bound texts and the
 * handle are shared without locking, so calls must come from one thread at a time.
 */
#include "data/database/sqlite_connection.h"

#include "data/database/database_errors.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

namespace inkvale {

namespace {
// Enough for every statement the repositories write; a larger set is dropped and rebuilt.
constexpr qsizetype sqliteConnectionStatementCacheLimit = 512;
// Another process (a second instance) holding the file's write lock is waited for this long.
constexpr int sqliteConnectionBusyTimeoutMs = 5000;
} // namespace

// Creates missing parent folders first, because SQLite creates the file but not its folder.
std::unique_ptr<SqliteConnection> SqliteConnection::open(const QString &path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        throw SqliteException(SQLITE_CANTOPEN, SQLITE_CANTOPEN, QStringLiteral("cannot create the folder ") + folder);
    }
    sqlite3 *db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    // Only the owning thread uses the connection, so SQLite's own locking of it is off.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int code = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    if (code != SQLITE_OK) {
        // The handle is null when SQLite could not allocate it; then only the result code can
        // supply a text.
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
        const int extended = db ? sqlite3_extended_errcode(db) : code;
        // A failed open can still leave a handle that must be closed, after its message has been
        // read. Closing null does nothing.
        sqlite3_close_v2(db);
        throw SqliteException(code, extended, message + QStringLiteral(" (") + path + QLatin1Char(')'));
    }
    // From here on, calls return extended codes, which is why _fail masks them.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, sqliteConnectionBusyTimeoutMs);
    return std::unique_ptr<SqliteConnection>(new SqliteConnection(db, path));
}

SqliteConnection::~SqliteConnection() {
    // Statements go first: sqlite3_close_v2 keeps the connection alive until its last statement is
    // finalized.
    for (sqlite3_stmt *statement : std::as_const(_statements)) {
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(_db);
}

// The low byte is the primary code: 2067 & 0xff = 19, a constraint violation, while 2067 itself
// says it was a UNIQUE one.
void SqliteConnection::_fail(int code, const QString &sql) const {
    throw SqliteException(code & 0xff, sqlite3_extended_errcode(_db), QString::fromUtf8(sqlite3_errmsg(_db)), sql);
}

sqlite3_stmt *SqliteConnection::_cached(const QString &sql) {
    // Skips hashing the text when the same string is run repeatedly. _lastSql shares the caller's
    // buffer and keeps it alive, so an equal address and size mean equal text.
    if (_lastStatement && sql.constData() == _lastSql.constData() && sql.size() == _lastSql.size()) {
        return _lastStatement;
    }
    sqlite3_stmt *statement = _statements.value(sql);
    if (!statement) {
        if (_statements.size() >= sqliteConnectionStatementCacheLimit) {
            // No statement is in use at this point, since each one is stepped to its end and
            // released before the next is looked up.
            for (sqlite3_stmt *old : std::as_const(_statements)) {
                sqlite3_finalize(old);
            }
            _statements.clear();
            // Points to a statement just finalized, and would stay dangling if the prepare below
            // failed.
            _lastStatement = nullptr;
        }
        const QByteArray utf8 = sql.toUtf8();
        // Compiles only the first statement of the text; several at once need executeScript. The
        // flag tells SQLite that the statement will be kept for long.
        const int code = sqlite3_prepare_v3(_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                                            &statement, nullptr);
        if (code != SQLITE_OK) {
            _fail(code, sql);
        }
        // Blank or comment-only SQL compiles without an error but yields no statement.
        if (!statement) {
            throw SqliteException(SQLITE_MISUSE, SQLITE_MISUSE, QStringLiteral("empty statement"), sql);
        }
        _statements.insert(sql, statement);
    }
    _lastSql = sql;
    _lastStatement = statement;
    return statement;
}

sqlite3_stmt *SqliteConnection::_prepare(const QString &sql, const SqlArgs &args) {
    sqlite3_stmt *statement = _cached(sql);
    const int expected = sqlite3_bind_parameter_count(statement);
    // SQLite would treat a parameter left unbound as NULL, so a wrong count is refused before
    // anything runs.
    if (expected != args.size()) {
        throw SqliteException(SQLITE_RANGE, SQLITE_RANGE,
                              QStringLiteral("%1 values bound to %2 parameters").arg(args.size()).arg(expected), sql);
    }
    _boundTexts.clear();
    _boundTexts.reserve(size_t(args.size()));
    for (int i = 0; i < args.size(); ++i) {
        const SqlValue &arg = args[i];
        int code = SQLITE_OK;
        switch (arg.type()) {
        case SqlValue::Type::null:
            // SQLite numbers parameters from 1, the list from 0.
            code = sqlite3_bind_null(statement, i + 1);
            break;
        case SqlValue::Type::integer:
            code = sqlite3_bind_int64(statement, i + 1, arg.integer());
            break;
        case SqlValue::Type::real:
            code = sqlite3_bind_double(statement, i + 1, arg.real());
            break;
        case SqlValue::Type::text: {
            // Kept alive until the statement is reset, so SQLite need not copy it.
            _boundTexts.push_back(arg.text().toUtf8());
            const QByteArray &utf8 = _boundTexts.back();
            code = sqlite3_bind_text(statement, i + 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
            break;
        }
        case SqlValue::Type::blob:
            // Not copied either: the bytes belong to args, which must live until _release.
            code = sqlite3_bind_blob(statement, i + 1, arg.blob().constData(), int(arg.blob().size()), SQLITE_STATIC);
            break;
        }
        if (code != SQLITE_OK) {
            _release(statement);
            _fail(code, sql);
        }
    }
    return statement;
}

// Resetting comes first because the statement may still refer to the bound bytes. It also ends the
// statement's read, which would otherwise hold its lock on the file.
void SqliteConnection::_release(sqlite3_stmt *statement) {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    _boundTexts.clear();
}

SqlRows SqliteConnection::select(const QString &sql, const SqlArgs &args) {
    // Counted before preparing, so statements that fail are included.
    ++_statementsRun;
    sqlite3_stmt *statement = _prepare(sql, args);
    const int columns = sqlite3_column_count(statement);
    QStringList names;
    names.reserve(columns);
    for (int c = 0; c < columns; ++c) {
        // Read before the first step, so a result without rows still has its column names.
        names << QString::fromUtf8(sqlite3_column_name(statement, c));
    }
    SqlRows rows(names);
    while (true) {
        const int code = sqlite3_step(statement);
        if (code == SQLITE_DONE) {
            break;
        }
        if (code != SQLITE_ROW) {
            _release(statement);
            _fail(code, sql);
        }
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(statement, c)) {
            case SQLITE_INTEGER:
                rows.append(SqlValue(qint64(sqlite3_column_int64(statement, c))));
                break;
            case SQLITE_FLOAT:
                rows.append(SqlValue(sqlite3_column_double(statement, c)));
                break;
            case SQLITE_TEXT: {
                // The text is fetched before its length, as fetching may convert the value and
                // change its size in bytes. The explicit length keeps embedded zero characters.
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, c));
                rows.append(SqlValue(QString::fromUtf8(text, sqlite3_column_bytes(statement, c))));
                break;
            }
            case SQLITE_BLOB: {
                const auto *bytes = static_cast<const char *>(sqlite3_column_blob(statement, c));
                rows.append(SqlValue(QByteArray(bytes, sqlite3_column_bytes(statement, c))));
                break;
            }
            default:
                rows.append(SqlValue());
                break;
            }
        }
    }
    _release(statement);
    return rows;
}

qint64 SqliteConnection::execute(const QString &sql, const SqlArgs &args) {
    ++_statementsRun;
    sqlite3_stmt *statement = _prepare(sql, args);
    int code = SQLITE_ROW;
    // Rows, such as those of a RETURNING clause, are stepped over and dropped; the statement is
    // complete only at SQLITE_DONE.
    while (code == SQLITE_ROW) {
        code = sqlite3_step(statement);
    }
    _release(statement);
    if (code != SQLITE_DONE) {
        _fail(code, sql);
    }
    // Counts rows changed directly by the statement, not those changed by triggers or foreign key
    // cascades.
    return sqlite3_changes64(_db);
}

qint64 SqliteConnection::lastInsertRowId() const { return sqlite3_last_insert_rowid(_db); }

// Runs every statement in the text and stops at the first failure. Earlier ones keep their effect
// unless a transaction surrounds them, and the whole script counts as one statement run.
void SqliteConnection::executeScript(const QString &sql) {
    ++_statementsRun;
    const QByteArray utf8 = sql.toUtf8();
    char *error = nullptr;
    const int code = sqlite3_exec(_db, utf8.constData(), nullptr, nullptr, &error);
    if (code != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(code));
        // SQLite allocated this text, so it must free it, once the QString holds a copy.
        sqlite3_free(error);
        throw SqliteException(code & 0xff, sqlite3_extended_errcode(_db), message, sql);
    }
}

// Autocommit is off exactly between BEGIN and the matching COMMIT or ROLLBACK.
bool SqliteConnection::inTransaction() const { return sqlite3_get_autocommit(_db) == 0; }

void SqliteConnection::rollbackQuietly() {
    // Some errors, such as a full disk, can make SQLite roll back by itself; another ROLLBACK
    // would then fail.
    if (!inTransaction()) {
        return;
    }
    try {
        executeScript(QStringLiteral("ROLLBACK"));
    } catch (const std::exception &) {
        // The failure that led here is the one reported.
    }
}

// SQLite reports 0 for a file whose version was never set, as in a new one.
int SqliteConnection::userVersion() {
    const SqlRows rows = select(QStringLiteral("PRAGMA user_version"));
    return rows.isEmpty() ? 0 : int(rows.at(0, 0).integer());
}

void SqliteConnection::setUserVersion(int version) {
    executeScript(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

} // namespace inkvale

/*
 * Keeps a query's result current by running it once at construction and again when a table it
 * reads is announced as changed. Announcements and the constructor both go through _request, which
 * starts _run or, during a run, marks the result stale. _run then loops until no mark is left, so
 * runs of one watch never overlap.
 */
#include "data/database/database_watch.h"

#include "app/platform/app_tasks.h"
#include "data/database/app_database.h"

namespace inkvale {

DatabaseWatch::DatabaseWatch(AppDatabase *database, QString sql, SqlArgs args, QSet<QString> readsFrom)
    : _database(database), _sql(std::move(sql)), _args(std::move(args)), _readsFrom(std::move(readsFrom)) {
    connect(database, &AppDatabase::tablesUpdated, this, &DatabaseWatch::_onTablesUpdated);
    _request();
}

DatabaseWatch::~DatabaseWatch() = default;

// Compares table names only, not the kind of change. The first match is enough: an update naming
// two watched tables asks for one run.
void DatabaseWatch::_onTablesUpdated(const TableUpdates &updates) {
    for (const TableUpdate &update : updates) {
        if (_readsFrom.contains(update.table)) {
            _request();
            return;
        }
    }
}

// Three announcements during one run set the same flag, so they cost one extra run, not three.
void DatabaseWatch::_request() {
    if (_running) {
        _dirty = true;
        return;
    }
    detachTask(_run(), QStringLiteral("database"));
}

QCoro::Task<> DatabaseWatch::_run() {
    // The watch can be destroyed while the query is awaited, so this pointer is checked before
    // members are touched again.
    QPointer<DatabaseWatch> self(this);
    _running = true;
    do {
        // Cleared before the query is sent; clearing it afterwards would lose a write announced
        // during the wait.
        _dirty = false;
        QPointer<AppDatabase> database = _database;
        if (!database || database->isClosed()) {
            break;
        }
        const QString sql = _sql;
        const SqlArgs args = _args;
        std::optional<SqlRows> rows;
        std::exception_ptr error;
        try {
            rows = co_await database->select(sql, args);
        } catch (...) {
            error = std::current_exception();
        }
        if (!self) {
            co_return;
        }
        if (error) {
            _lastError = error;
            // After a failure _rows still holds the last good result, so lastError tells whether
            // it is current.
            emit failed(describeException(error));
        } else {
            _lastError = nullptr;
            _rows = std::move(rows);
            emit rowsChanged(*_rows);
        }
        if (!self) {
            co_return; // a receiver deleted the watch
        }
    } while (_dirty);
    _running = false;
}

} // namespace inkvale

#pragma once

#include "data/database/sql_value.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace inkvale {

class AppDatabase;

// A watched query: it runs at once and again after every committed write to a table it
// reads, and emits each result on the UI thread. Re-runs are queued behind the write on
// the database's worker, so each result shows the state after that write; writes that
// arrive while a run is under way lead to one more run. Connect before returning to the
// event loop; destroying the watch ends it.
class DatabaseWatch : public QObject {
    Q_OBJECT
public:
    DatabaseWatch(AppDatabase *database, QString sql, SqlArgs args, QSet<QString> readsFrom);
    ~DatabaseWatch() override;

    const QSet<QString> &readsFrom() const { return _readsFrom; }
    // The last result, once the first run has finished.
    const std::optional<SqlRows> &rows() const { return _rows; }
    // The failure of the last run, if it failed.
    std::exception_ptr lastError() const { return _lastError; }

signals:
    void rowsChanged(const inkvale::SqlRows &rows);
    void failed(const QString &message);

private:
    void _onTablesUpdated(const TableUpdates &updates);
    void _request();
    QCoro::Task<> _run();

    QPointer<AppDatabase> _database;
    QString _sql;
    SqlArgs _args;
    QSet<QString> _readsFrom;
    std::optional<SqlRows> _rows;
    std::exception_ptr _lastError;
    bool _running = false;
    bool _dirty = false;
};

} // namespace inkvale

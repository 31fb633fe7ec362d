#pragma once

#include "data/database/sql_value.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace inkvale {

class SqliteConnection;

// One piece of work for the worker, and its outcome.
struct DatabaseJob {
    // Runs on the worker thread with the open connection.
    std::function<void(SqliteConnection &, DatabaseJob &)> work;
    // False for bookkeeping jobs that must not open the file (closing an unused database).
    bool needsConnection = true;
    // Runs on the worker thread after `work` (also after a failure): hands the job back.
    std::function<void(std::shared_ptr<DatabaseJob>)> done;

    SqlRows rows;
    qint64 changes = 0;
    qint64 lastInsertRowId = 0;
    std::exception_ptr error;

    // Scheduling, kept by the owner on the caller's thread.
    quint64 transaction = 0;      // the transaction this job belongs to; 0 for none
    quint64 opensTransaction = 0; // set on the job that begins a transaction
    bool closesDatabase = false;  // the close marker, let through after the database is closed
    std::coroutine_handle<> waiter;
};

// The background connection: one thread that owns the only SQLite connection to one file
// and runs jobs strictly one after another, in the order they were posted. The file is
// opened, and `onOpen` (the schema check) run, before the first job; a failure there
// fails that job and every later one with the same error.
class DatabaseWorker {
public:
    using OpenHook = std::function<void(SqliteConnection &)>;

    DatabaseWorker(QString filePath, OpenHook onOpen);
    // Runs what was posted, closes the connection and ends the thread.
    ~DatabaseWorker();

    const QString &filePath() const { return _filePath; }

    void post(std::shared_ptr<DatabaseJob> job);
    // Statements the connection has run, as of the end of the last finished job: a caller
    // that awaited its job reads a count that includes it.
    quint64 executedStatements() const { return _executedStatements.load(std::memory_order_acquire); }
    // Lets the posted jobs run, then closes the connection and joins the thread.
    void stop();

private:
    void _run();

    QString _filePath;
    OpenHook _onOpen;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::shared_ptr<DatabaseJob>> _queue;
    bool _stopping = false;
    std::atomic<quint64> _executedStatements{0};
    std::thread _thread;
};

} // namespace inkvale

/*
 * Runs database jobs on one background thread, so callers do not block on SQLite. post queues a
 * job and wakes the thread; _run takes jobs from the front, opens the file when the first one
 * needs it, stores any error in the job and hands it back through done. The mutex guards the queue
 * and the stop flag, while the connection stays local to _run.
 */
#include "data/database/database_worker.h"

#include "data/database/sqlite_connection.h"

namespace inkvale {

// The thread starts here and uses the mutex, queue and flag at once, so _thread must remain the
// last member declared.
DatabaseWorker::DatabaseWorker(QString filePath, OpenHook onOpen)
    : _filePath(std::move(filePath)), _onOpen(std::move(onOpen)), _thread([this] { _run(); }) {}

DatabaseWorker::~DatabaseWorker() { stop(); }

// Post before stopping: once the thread has ended, nothing takes jobs from the queue.
void DatabaseWorker::post(std::shared_ptr<DatabaseJob> job) {
    {
        std::lock_guard lock(_mutex);
        _queue.push_back(std::move(job));
    }
    _wake.notify_one();
}

// Can be called again, as the destructor does, because a joined thread is no longer joinable. It
// must not be called on the worker thread, which cannot join itself.
void DatabaseWorker::stop() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_one();
    if (_thread.joinable()) {
        _thread.join();
    }
}

void DatabaseWorker::_run() {
    std::unique_ptr<SqliteConnection> connection;
    std::exception_ptr openError;
    while (true) {
        std::shared_ptr<DatabaseJob> job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
            // An empty queue here means stopping was requested. With three jobs still queued at
            // that moment, all three run before the loop ends.
            if (_queue.empty()) {
                break;
            }
            job = std::move(_queue.front());
            _queue.pop_front();
        }
        if (job->needsConnection && !connection && !openError) {
            try {
                auto opened = SqliteConnection::open(_filePath);
                if (_onOpen) {
                    _onOpen(*opened);
                }
                // Kept only after the hook has succeeded. If the hook throws, the opened
                // connection is closed again and the saved error prevents a second attempt.
                connection = std::move(opened);
            } catch (...) {
                openError = std::current_exception();
            }
        }
        if (!job->needsConnection) {
            // Nothing to run: the job only marks its place in the queue.
        } else if (openError) {
            job->error = openError;
        } else {
            try {
                job->work(*connection, *job);
            } catch (...) {
                job->error = std::current_exception();
            }
        }
        // Stored before done runs, so whoever done wakes already sees the new count.
        if (connection) _executedStatements.store(connection->statementsRun(), std::memory_order_release);
        // Copied out because the job is moved into the call; if the receiver drops it, the
        // function would otherwise be destroyed while running. done must not throw, since nothing
        // here catches it.
        auto done = job->done;
        if (done) {
            done(std::move(job));
        }
    }
    // Closes the file on the thread that used it, before the join in stop returns.
    connection.reset();
}

} // namespace inkvale

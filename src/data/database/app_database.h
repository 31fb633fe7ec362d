#pragma once

#include "data/database/database_executor.h"
#include "data/database/database_worker.h"
#include "data/database/sql_value.h"

#include <QObject>
#include <QSet>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace inkvale {

class AppDatabase;
class AiAnalysisRunItemsTable;
class AiAnalysisRunsTable;
class AppSettingsEntriesTable;
class DatabaseTable;
class DatabaseWatch;
class SqliteConnection;
class StoryBlocksTable;
class StoryChapterCardsTable;
class StoryChaptersTable;
class StoryContentSnapshotsTable;
class StoryGraphEdgesTable;
class StoryGraphNodesTable;
class StoryGraphsTable;
class StoryProjectionsTable;
class StoryPublishedAssetsTable;
class StoryPublishedRevisionsTable;
class StoryPublishedUnitsTable;
class StoryPublishedWorksTable;
class StorySuggestionsTable;
class StoryWorkCoversTable;
class StoryWorksTable;
class SyncQueueEntriesTable;

namespace detail {
struct DatabaseTransactionState {
    quint64 token = 0;
    TableUpdates updates;
};
} // namespace detail

// An open transaction of an AppDatabase: the executor handed to a transaction's body.
// Statements sent through it run inside the transaction, in order; its announcements are
// held back until the commit and dropped on a rollback. It stops working when its
// transaction ends.
class DatabaseTransaction final : public DatabaseExecutor {
public:
    AppDatabase &database() const { return *_database; }

    QCoro::Task<SqlRows> select(QString sql, SqlArgs args = {}) override;
    QCoro::Task<qint64> execute(QString sql, SqlArgs args = {}, TableUpdates updates = {}) override;
    QCoro::Task<qint64> insert(QString sql, SqlArgs args = {}, TableUpdates updates = {}) override;
    QCoro::Task<> batch(QList<SqlStatement> statements) override;
    void notifyUpdates(TableUpdates updates) override;

protected:
    // A nested transaction joins this one.
    QCoro::Task<> runTransaction(std::function<QCoro::Task<>(DatabaseTransaction &)> body) override;

private:
    friend class AppDatabase;
    DatabaseTransaction(AppDatabase *database, std::shared_ptr<detail::DatabaseTransactionState> state)
        : _database(database), _state(std::move(state)) {}

    AppDatabase *_database;
    std::shared_ptr<detail::DatabaseTransactionState> _state;
};

// The pair of steps the opening uses: creation of a new file and upgrade of an older one.
struct DatabaseMigrationStrategy {
    std::function<void(SqliteConnection &)> onCreate;
    std::function<void(SqliteConnection &, int from)> onUpgrade;
};

// The local database. Lives on the UI thread; one worker thread owns the only SQLite
// connection and runs every statement, batch and transaction strictly in the order they
// were sent. Callers await results as tasks that resume on the UI thread.
//
// - `select`, `execute`, `insert`, `batch` and `transaction` (from DatabaseExecutor).
//   While a transaction is open, statements sent to the database itself wait until it
//   ends; only the transaction's own executor reaches inside it.
// - `watch` re-runs a query after every committed write to a table it reads.
// - One table object per table (`storyWorks()`, ...), made on first use.
// - `close` lets everything sent so far finish and closes the connection.
//
// The file is opened, and its schema created or upgraded, before the first statement
// runs (or at `ensureOpen`). A failure there fails that statement and every later one.
class AppDatabase : public QObject, public DatabaseExecutor {
    Q_OBJECT
public:
    static constexpr int schemaVersion = 16;

    // Takes the background connection and owns it.
    explicit AppDatabase(std::unique_ptr<DatabaseWorker> connection, QObject *parent = nullptr);
    // Closes the connection if `close` was not awaited; statements still waiting then
    // never resume, so close first.
    ~AppDatabase() override;

    QCoro::Task<SqlRows> select(QString sql, SqlArgs args = {}) override;
    QCoro::Task<qint64> execute(QString sql, SqlArgs args = {}, TableUpdates updates = {}) override;
    QCoro::Task<qint64> insert(QString sql, SqlArgs args = {}, TableUpdates updates = {}) override;
    // Runs in its own transaction (or, inside a transaction's executor, in that one).
    QCoro::Task<> batch(QList<SqlStatement> statements) override;
    void notifyUpdates(TableUpdates updates) override;

    // Opens the file and runs the schema check now; fails with their error.
    QCoro::Task<> ensureOpen();
    // Everything sent before still runs; anything sent afterwards fails with
    // "database_closed". Closing twice is harmless.
    QCoro::Task<> close();
    bool isClosed() const { return _closed; }

    // A query that runs at once and again after every committed change to one of
    // `readsFrom`. The watch emits on the UI thread; destroying it ends it.
    std::unique_ptr<DatabaseWatch> watch(QString sql, SqlArgs args, QSet<QString> readsFrom);

    // Statements the worker's connection has run so far (queries, writes, transaction
    // control); a measure of how much a piece of work asks of the database.
    quint64 executedStatementCount() const;

    // The path of the database file.
    const QString &filePath() const { return _filePath; }

    // Table objects, made on first use and kept for the life of the database.
    AppSettingsEntriesTable &appSettingsEntries();
    SyncQueueEntriesTable &syncQueueEntries();
    StoryWorksTable &storyWorks();
    StoryWorkCoversTable &storyWorkCovers();
    StoryChaptersTable &storyChapters();
    StoryChapterCardsTable &storyChapterCards();
    StoryBlocksTable &storyBlocks();
    StoryGraphsTable &storyGraphs();
    StoryGraphNodesTable &storyGraphNodes();
    StoryGraphEdgesTable &storyGraphEdges();
    StoryProjectionsTable &storyProjections();
    StorySuggestionsTable &storySuggestions();
    AiAnalysisRunsTable &aiAnalysisRuns();
    AiAnalysisRunItemsTable &aiAnalysisRunItems();
    StoryContentSnapshotsTable &storyContentSnapshots();
    StoryPublishedWorksTable &storyPublishedWorks();
    StoryPublishedRevisionsTable &storyPublishedRevisions();
    StoryPublishedUnitsTable &storyPublishedUnits();
    StoryPublishedAssetsTable &storyPublishedAssets();
    // The 19 tables in declaration order.
    QList<const DatabaseTable *> allTables();
    QList<const DatabaseTable *> allSchemaEntities() { return allTables(); }
    static DatabaseMigrationStrategy migration();

signals:
    // Published after a write (after the commit of a transaction or batch), expanded by the
    // schema's rule.
    void tablesUpdated(const inkvale::TableUpdates &updates);

protected:
    QCoro::Task<> runTransaction(std::function<QCoro::Task<>(DatabaseTransaction &)> body) override;

private:
    friend class DatabaseTransaction;
    friend class DatabaseJobAwaiter;

    std::shared_ptr<DatabaseJob> _newJob(quint64 transaction);
    // Runs a job to its end; false when it was refused before reaching the worker.
    bool _schedule(const std::shared_ptr<DatabaseJob> &job);
    void _dispatch(const std::shared_ptr<DatabaseJob> &job);
    void _finishTransaction(quint64 token);
    void _publish(const TableUpdates &updates);

    QCoro::Task<SqlRows> _select(std::shared_ptr<detail::DatabaseTransactionState> transaction, QString sql,
                                 SqlArgs args);
    QCoro::Task<qint64> _write(std::shared_ptr<detail::DatabaseTransactionState> transaction, QString sql,
                               SqlArgs args, TableUpdates updates, bool returnsRowId);
    QCoro::Task<> _batch(std::shared_ptr<detail::DatabaseTransactionState> transaction,
                         QList<SqlStatement> statements);
    QCoro::Task<> _control(quint64 transaction, QString sql, quint64 opens);
    DatabaseTable *_table(int index);
    template <typename Table>
    Table &_typedTable();

    std::unique_ptr<DatabaseWorker> _worker;
    QString _filePath;
    quint64 _nextTransaction = 0;
    quint64 _activeTransaction = 0;
    std::deque<std::shared_ptr<DatabaseJob>> _held;
    bool _closed = false;
    std::vector<std::unique_ptr<DatabaseTable>> _tables;
};

// Awaits one job: hands it to the scheduler and resumes when the worker is done with it.
class DatabaseJobAwaiter {
public:
    DatabaseJobAwaiter(AppDatabase *database, std::shared_ptr<DatabaseJob> job)
        : _database(database), _job(std::move(job)) {}

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> waiter);
    void await_resume() const;

private:
    AppDatabase *_database;
    std::shared_ptr<DatabaseJob> _job;
};

} // namespace inkvale


/*
 * Runs all SQL of the application as jobs on a database worker and lets coroutines await them.
 * Each call builds a job, _schedule refuses it, posts it or holds it back, and the worker's
 * completion resumes the waiting coroutine on this object's thread. While a transaction is active,
 * jobs carrying its token go straight to the worker and others wait in _held, so foreign
 * statements cannot slip into it. Table changes are announced after a successful write, for a
 * transaction after its commit. The table objects are created on first use, by their position in
 * the schema.
 */
#include "data/database/app_database.h"

#include "data/database/app_schema.h"
#include "data/database/app_schema_migrator.h"
#include "data/database/ai_analysis_run_items_table.h"
#include "data/database/ai_analysis_runs_table.h"
#include "data/database/app_settings_entries_table.h"
#include "data/database/database_watch.h"
#include "data/database/sqlite_connection.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapter_cards_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_content_snapshots_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "data/database/story_projections_table.h"
#include "data/database/story_published_assets_table.h"
#include "data/database/story_published_revisions_table.h"
#include "data/database/story_published_units_table.h"
#include "data/database/story_published_works_table.h"
#include "data/database/story_suggestions_table.h"
#include "data/database/story_work_covers_table.h"
#include "data/database/story_works_table.h"
#include "data/database/sync_queue_entries_table.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>

namespace inkvale {

namespace {
// Stops at the first statement that throws. The earlier ones have run by then, so undoing them is
// left to the surrounding transaction.
void appDatabaseRunBatch(SqliteConnection &connection, const QList<SqlStatement> &statements) {
    for (const SqlStatement &statement : statements) {
        connection.execute(statement.sql, statement.args);
    }
}

int appDatabaseTableIndex(const QString &name) {
    const QList<TableSpec> &tables = AppSchema::tables();
    for (int i = 0; i < tables.size(); ++i) {
        if (tables[i].name == name) {
            return i;
        }
    }
    throw StateError(QStringLiteral("No table in the schema: ") + name);
}

using AppDatabaseTableFactory = std::unique_ptr<DatabaseTable> (*)(AppDatabase *);

// Gives every table class the same plain function signature, so that their constructors can be
// stored as values in one map.
template <typename Table>
std::unique_ptr<DatabaseTable> appDatabaseMakeTable(AppDatabase *database) {
    return std::make_unique<Table>(database);
}

template <typename... Tables>
QHash<QString, AppDatabaseTableFactory> appDatabaseFactoriesOf() {
    // The pack expands to one entry per class, keyed by the name in its record's spec, so the key
    // cannot drift from the class it creates.
    return {{Tables::Record::tableSpec().name, &appDatabaseMakeTable<Tables>}...};
}

// The table class of every table of the schema, by table name.
const QHash<QString, AppDatabaseTableFactory> &appDatabaseTableFactories() {
    static const QHash<QString, AppDatabaseTableFactory> factories =
        appDatabaseFactoriesOf<AppSettingsEntriesTable, SyncQueueEntriesTable, StoryWorksTable, StoryWorkCoversTable,
                               StoryChaptersTable, StoryChapterCardsTable, StoryBlocksTable, StoryGraphsTable,
                               StoryGraphNodesTable, StoryGraphEdgesTable, StoryProjectionsTable,
                               StorySuggestionsTable, AiAnalysisRunsTable, AiAnalysisRunItemsTable,
                               StoryContentSnapshotsTable, StoryPublishedWorksTable, StoryPublishedRevisionsTable,
                               StoryPublishedUnitsTable, StoryPublishedAssetsTable>();
    return factories;
}
} // namespace

// The waiter is stored before the job is posted, so the completion finds it. A false result means
// the job was refused: the coroutine goes on at once and await_resume throws the error left in the
// job.
bool DatabaseJobAwaiter::await_suspend(std::coroutine_handle<> waiter) {
    _job->waiter = waiter;
    return _database->_schedule(_job);
}

// Runs on the awaiting side, so a failure of the work surfaces at the caller's co_await as an
// ordinary exception.
void DatabaseJobAwaiter::await_resume() const {
    if (_job->error) {
        std::rethrow_exception(_job->error);
    }
}

QCoro::Task<SqlRows> DatabaseTransaction::select(QString sql, SqlArgs args) {
    return _database->_select(_state, std::move(sql), std::move(args));
}

QCoro::Task<qint64> DatabaseTransaction::execute(QString sql, SqlArgs args, TableUpdates updates) {
    // The last argument picks the result: false gives the change count, true in insert below gives
    // the row id.
    return _database->_write(_state, std::move(sql), std::move(args), std::move(updates), false);
}

QCoro::Task<qint64> DatabaseTransaction::insert(QString sql, SqlArgs args, TableUpdates updates) {
    return _database->_write(_state, std::move(sql), std::move(args), std::move(updates), true);
}

QCoro::Task<> DatabaseTransaction::batch(QList<SqlStatement> statements) {
    return _database->_batch(_state, std::move(statements));
}

// Just collected here; runTransaction publishes the set after the commit, and a rollback drops it.
void DatabaseTransaction::notifyUpdates(TableUpdates updates) { _state->updates.unite(updates); }

// A nested transaction joins the running one, with no savepoint of its own. If its body throws and
// the outer body catches that, the statements already run stay and are committed with the rest.
QCoro::Task<> DatabaseTransaction::runTransaction(std::function<QCoro::Task<>(DatabaseTransaction &)> body) {
    co_await body(*this);
}

// The path is read through _worker because connection has been moved from by then. This needs
// _worker to be declared before _filePath, as members are initialized in declaration order.
AppDatabase::AppDatabase(std::unique_ptr<DatabaseWorker> connection, QObject *parent)
    : QObject(parent), _worker(std::move(connection)), _filePath(_worker ? _worker->filePath() : QString()) {
    // One empty slot per schema table; _table fills a slot when it is first asked for.
    _tables.resize(size_t(AppSchema::tables().size()));
}

AppDatabase::~AppDatabase() {
    if (_worker) {
        _worker->stop();
    }
}

// The token 0 stands for a job outside any transaction; another value ties the job to that
// transaction.
std::shared_ptr<DatabaseJob> AppDatabase::_newJob(quint64 transaction) {
    auto job = std::make_shared<DatabaseJob>();
    job->transaction = transaction;
    // The worker hands the job back through the event loop of this object's thread. When
    // this object is gone by then, Qt drops the call.
    job->done = [this](std::shared_ptr<DatabaseJob> finished) {
        QMetaObject::invokeMethod(
            this,
            [finished = std::move(finished)]() {
                if (finished->waiter) {
                    finished->waiter.resume();
                }
            },
            Qt::QueuedConnection);
    };
    return job;
}

// Reads 0 once the database is closed, as close drops the worker.
quint64 AppDatabase::executedStatementCount() const { return _worker ? _worker->executedStatements() : 0; }

// Decides the fate of a job: true means it was posted or held and will resume its waiter later,
// false means it was refused with its error set.
bool AppDatabase::_schedule(const std::shared_ptr<DatabaseJob> &job) {
    if (job->transaction != 0) {
        // A handle kept after its transaction ended carries an old token. Without this check its
        // statement would run on its own or inside someone else's transaction.
        if (job->transaction != _activeTransaction) {
            job->error = std::make_exception_ptr(StateError(QStringLiteral("The transaction has already finished.")));
            return false;
        }
        _worker->post(job);
        return true;
    }
    // Checked after the transaction branch, so a transaction already running when close is called
    // can still finish its statements. The closing marker itself has to pass although _closed is
    // set.
    if ((_closed && !job->closesDatabase) || !_worker) {
        job->error = std::make_exception_ptr(
            AppException(QStringLiteral("database_closed"), QStringLiteral("The database is closed.")));
        return false;
    }
    // Jobs already waiting also hold newcomers back, which keeps statements in the order they were
    // sent.
    if (_activeTransaction == 0 && _held.empty()) {
        _dispatch(job);
    } else {
        _held.push_back(job);
    }
    return true;
}

// The token is set when BEGIN is posted, not when it completes; otherwise a plain statement sent
// in between would reach the worker after BEGIN and run inside the transaction.
void AppDatabase::_dispatch(const std::shared_ptr<DatabaseJob> &job) {
    if (job->opensTransaction != 0) {
        // From here on only this transaction's statements reach the worker.
        _activeTransaction = job->opensTransaction;
    }
    _worker->post(job);
}

void AppDatabase::_finishTransaction(quint64 token) {
    // A BEGIN refused because the database is closing never became active. Returning here keeps
    // its cleanup from releasing another transaction that is still running.
    if (_activeTransaction != token) {
        return;
    }
    _activeTransaction = 0;
    // Releases held jobs until one opens the next transaction. With a select, a BEGIN and another
    // select waiting, the first two are posted and the last stays held until that transaction
    // ends.
    while (_activeTransaction == 0 && !_held.empty()) {
        auto job = std::move(_held.front());
        _held.pop_front();
        _dispatch(job);
    }
}

void AppDatabase::_publish(const TableUpdates &updates) {
    if (updates.isEmpty()) {
        return;
    }
    const TableUpdates expanded = expandTableUpdates(updates);
    emit tablesUpdated(expanded);
}

// The arguments are taken by value since the coroutine outlives the call, and the shared state
// keeps the transaction's data alive while the job is pending.
QCoro::Task<SqlRows> AppDatabase::_select(std::shared_ptr<detail::DatabaseTransactionState> transaction, QString sql,
                                          SqlArgs args) {
    auto job = _newJob(transaction ? transaction->token : 0);
    job->work = [sql = std::move(sql), args = std::move(args)](SqliteConnection &connection, DatabaseJob &self) {
        self.rows = connection.select(sql, args);
    };
    DatabaseJobAwaiter call(this, job);
    co_await call;
    co_return std::move(job->rows);
}

QCoro::Task<qint64> AppDatabase::_write(std::shared_ptr<detail::DatabaseTransactionState> transaction, QString sql,
                                        SqlArgs args, TableUpdates updates, bool returnsRowId) {
    auto job = _newJob(transaction ? transaction->token : 0);
    job->work = [sql = std::move(sql), args = std::move(args)](SqliteConnection &connection, DatabaseJob &self) {
        self.changes = connection.execute(sql, args);
        // Read in the same job as the statement, before another insert on the connection can
        // change it.
        self.lastInsertRowId = connection.lastInsertRowId();
    };
    DatabaseJobAwaiter call(this, job);
    co_await call;
    // Reached only if the statement succeeded, as co_await throws otherwise. Inside a transaction
    // the change is not final yet, so it is collected instead of announced.
    if (transaction) {
        transaction->updates.unite(updates);
    } else {
        _publish(updates);
    }
    co_return returnsRowId ? job->lastInsertRowId : job->changes;
}

QCoro::Task<> AppDatabase::_batch(std::shared_ptr<detail::DatabaseTransactionState> transaction,
                                  QList<SqlStatement> statements) {
    // Gathered before the list is moved into the job below, and announced as one set rather than
    // once per statement.
    TableUpdates updates;
    for (const SqlStatement &statement : statements) {
        updates.unite(statement.updates);
    }
    auto job = _newJob(transaction ? transaction->token : 0);
    // SQLite does not allow a BEGIN inside a transaction, so a batch within one runs bare and
    // leaves commit and rollback to its owner.
    const bool ownTransaction = !transaction;
    job->work = [statements = std::move(statements), ownTransaction](SqliteConnection &connection, DatabaseJob &) {
        if (!ownTransaction) {
            appDatabaseRunBatch(connection, statements);
            return;
        }
        // One job: nothing else can run between these statements.
        connection.executeScript(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            appDatabaseRunBatch(connection, statements);
            connection.executeScript(QStringLiteral("COMMIT"));
        } catch (...) {
            connection.rollbackQuietly();
            throw;
        }
    };
    DatabaseJobAwaiter call(this, job);
    co_await call;
    if (transaction) {
        transaction->updates.unite(updates);
    } else {
        _publish(updates);
    }
}

// Sends a transaction command. For BEGIN, transaction is 0 and opens is the new token, so it
// queues like any plain statement; COMMIT and ROLLBACK carry the token and skip the queue.
QCoro::Task<> AppDatabase::_control(quint64 transaction, QString sql, quint64 opens) {
    auto job = _newJob(transaction);
    job->opensTransaction = opens;
    const bool rollback = sql == QLatin1String("ROLLBACK");
    job->work = [sql = std::move(sql), rollback](SqliteConnection &connection, DatabaseJob &) {
        if (rollback) {
            // A failed COMMIT may have ended the transaction already.
            connection.rollbackQuietly();
        } else {
            connection.executeScript(sql);
        }
    };
    DatabaseJobAwaiter call(this, job);
    co_await call;
}

QCoro::Task<SqlRows> AppDatabase::select(QString sql, SqlArgs args) {
    return _select(nullptr, std::move(sql), std::move(args));
}

QCoro::Task<qint64> AppDatabase::execute(QString sql, SqlArgs args, TableUpdates updates) {
    return _write(nullptr, std::move(sql), std::move(args), std::move(updates), false);
}

QCoro::Task<qint64> AppDatabase::insert(QString sql, SqlArgs args, TableUpdates updates) {
    return _write(nullptr, std::move(sql), std::move(args), std::move(updates), true);
}

QCoro::Task<> AppDatabase::batch(QList<SqlStatement> statements) { return _batch(nullptr, std::move(statements)); }

void AppDatabase::notifyUpdates(TableUpdates updates) { _publish(updates); }

// Runs body between BEGIN and COMMIT, and rolls back and rethrows if either the body or the commit
// fails. The body must use the handle it is given: a statement awaited on the database itself
// would be held until the transaction ends, which in turn waits for the body.
QCoro::Task<> AppDatabase::runTransaction(std::function<QCoro::Task<>(DatabaseTransaction &)> body) {
    auto state = std::make_shared<detail::DatabaseTransactionState>();
    // Tokens count up, so the token of a finished transaction does not match a later one.
    state->token = ++_nextTransaction;
    const quint64 token = state->token;
    // Named, not built inside the co_await expressions (a GCC 12 pitfall).
    const QString begin = QStringLiteral("BEGIN IMMEDIATE");
    const QString commit = QStringLiteral("COMMIT");
    const QString rollback = QStringLiteral("ROLLBACK");
    // Failures are carried in a variable because C++ forbids co_await inside a catch handler, and
    // the rollback has to be awaited.
    std::exception_ptr failure;
    try {
        co_await _control(0, begin, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // _dispatch marked the token active before BEGIN ran, so a failed BEGIN must release it or
        // the held jobs would wait forever.
        _finishTransaction(token);
        std::rethrow_exception(failure);
    }

    DatabaseTransaction transaction(this, state);
    try {
        co_await body(transaction);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        try {
            co_await _control(token, commit, 0);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Also covers a failed COMMIT, which can leave the transaction open on the connection.
    if (failure) {
        try {
            co_await _control(token, rollback, 0);
        } catch (...) {
            // The body's failure is the one worth reporting.
        }
    }
    const TableUpdates updates = state->updates;
    // Comes after COMMIT or ROLLBACK has completed, so the released jobs start outside the
    // transaction, and before the announcement, so that listeners who query at once are not held
    // back by it.
    _finishTransaction(token);
    if (failure) {
        std::rethrow_exception(failure);
    }
    _publish(updates);
}

// Sends a job with no work through the normal queue: it returns when the worker has handled it and
// throws the error the job came back with, if there is one.
QCoro::Task<> AppDatabase::ensureOpen() {
    auto job = _newJob(0);
    job->work = [](SqliteConnection &, DatabaseJob &) {};
    DatabaseJobAwaiter call(this, job);
    co_await call;
}

QCoro::Task<> AppDatabase::close() {
    // A second call returns at once, even while the first is still waiting for its marker.
    if (_closed) {
        co_return;
    }
    QPointer<AppDatabase> self(this);
    // A marker through the same queue, after any held statements: everything sent before
    // the close still runs. Statements sent from now on are refused.
    auto marker = _newJob(0);
    marker->needsConnection = false;
    marker->closesDatabase = true;
    // Set before the wait, so that work sent while the marker is queued is refused instead of
    // landing behind it.
    _closed = true;
    DatabaseJobAwaiter call(this, marker);
    co_await call;
    // Members may be used after the wait only if the object still exists.
    if (!self) {
        co_return;
    }
    if (_worker) {
        _worker->stop();
        _worker.reset();
    }
}

// The caller owns the watch, which is given a plain pointer to this database.
std::unique_ptr<DatabaseWatch> AppDatabase::watch(QString sql, SqlArgs args, QSet<QString> readsFrom) {
    return std::make_unique<DatabaseWatch>(this, std::move(sql), std::move(args), std::move(readsFrom));
}

// Creates the table object on first use and keeps it, so repeated calls give the same pointer,
// owned by this database. The index must be a valid schema position; it is not checked.
DatabaseTable *AppDatabase::_table(int index) {
    auto &slot = _tables[size_t(index)];
    if (!slot) {
        const QString &name = AppSchema::tables()[index].name;
        const auto factory = appDatabaseTableFactories().constFind(name);
        if (factory == appDatabaseTableFactories().constEnd()) {
            // Reached when a table is in the schema but its class is not in the factory list
            // above; a new table needs both.
            throw StateError(QStringLiteral("No table class for ") + name);
        }
        slot = (*factory)(this);
    }
    return slot.get();
}

template <typename Table>
Table &AppDatabase::_typedTable() {
    // Looked up once per table class and shared by all databases, which works because the position
    // comes from the common schema and not from the instance.
    static const int index = appDatabaseTableIndex(Table::Record::tableSpec().name);
    // The cast needs no check: the slot was filled by the factory registered under the same table
    // name, which builds exactly this class.
    return static_cast<Table &>(*_table(index));
}

AppSettingsEntriesTable &AppDatabase::appSettingsEntries() { return _typedTable<AppSettingsEntriesTable>(); }
SyncQueueEntriesTable &AppDatabase::syncQueueEntries() { return _typedTable<SyncQueueEntriesTable>(); }
StoryWorksTable &AppDatabase::storyWorks() { return _typedTable<StoryWorksTable>(); }
StoryWorkCoversTable &AppDatabase::storyWorkCovers() { return _typedTable<StoryWorkCoversTable>(); }
StoryChaptersTable &AppDatabase::storyChapters() { return _typedTable<StoryChaptersTable>(); }
StoryChapterCardsTable &AppDatabase::storyChapterCards() { return _typedTable<StoryChapterCardsTable>(); }
StoryBlocksTable &AppDatabase::storyBlocks() { return _typedTable<StoryBlocksTable>(); }
StoryGraphsTable &AppDatabase::storyGraphs() { return _typedTable<StoryGraphsTable>(); }
StoryGraphNodesTable &AppDatabase::storyGraphNodes() { return _typedTable<StoryGraphNodesTable>(); }
StoryGraphEdgesTable &AppDatabase::storyGraphEdges() { return _typedTable<StoryGraphEdgesTable>(); }
StoryProjectionsTable &AppDatabase::storyProjections() { return _typedTable<StoryProjectionsTable>(); }
StorySuggestionsTable &AppDatabase::storySuggestions() { return _typedTable<StorySuggestionsTable>(); }
AiAnalysisRunsTable &AppDatabase::aiAnalysisRuns() { return _typedTable<AiAnalysisRunsTable>(); }
AiAnalysisRunItemsTable &AppDatabase::aiAnalysisRunItems() { return _typedTable<AiAnalysisRunItemsTable>(); }
StoryContentSnapshotsTable &AppDatabase::storyContentSnapshots() { return _typedTable<StoryContentSnapshotsTable>(); }
StoryPublishedWorksTable &AppDatabase::storyPublishedWorks() { return _typedTable<StoryPublishedWorksTable>(); }
StoryPublishedRevisionsTable &AppDatabase::storyPublishedRevisions() {
    return _typedTable<StoryPublishedRevisionsTable>();
}
StoryPublishedUnitsTable &AppDatabase::storyPublishedUnits() { return _typedTable<StoryPublishedUnitsTable>(); }
StoryPublishedAssetsTable &AppDatabase::storyPublishedAssets() { return _typedTable<StoryPublishedAssetsTable>(); }

// Creates the tables not used so far, so the list is complete and in schema order. The pointers
// remain owned by the database.
QList<const DatabaseTable *> AppDatabase::allTables() {
    QList<const DatabaseTable *> tables;
    for (int i = 0; i < int(_tables.size()); ++i) {
        tables << _table(i);
    }
    return tables;
}

// Hands over the two migrator functions without calling them; running them is up to the receiver.
DatabaseMigrationStrategy AppDatabase::migration() {
    return {&AppSchemaMigrator::create, &AppSchemaMigrator::upgrade};
}

} // namespace inkvale

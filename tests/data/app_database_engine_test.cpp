/*
 * Drives the application database with real statements and checks the order, atomicity and change
 * notifications that callers rely on. Most writes go through addSetting, which takes either the
 * database or an open transaction, and keys reads the table back in insertion order, so a test can
 * compare the surviving keys with what it wrote. Coroutines are started first and driven to their
 * end with blockingWait, which lets several overlap in one test. The watch tests count emissions,
 * and they need a settle round trip after a write before the count means anything.
 */
#include "database_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/database_errors.h"
#include "data/database/database_watch.h"
#include "test_support.h"

#include <QTemporaryDir>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <chrono>

using namespace inkvale;
using namespace std::chrono_literals;

namespace {

class AppDatabaseEngineTest : public test::DatabaseTest {
protected:
    // The key is a plain pointer so no temporary is built inside the callers' co_await.
    QCoro::Task<qint64> addSetting(DatabaseExecutor &executor, const char *key) {
        // No columns are named, so the three values must match the table's column order and count;
        // a column added to app_settings_entries breaks this statement.
        const QString sql = QStringLiteral("INSERT INTO app_settings_entries VALUES (?, '1', 0)");
        const SqlArgs args{SqlValue(QString::fromUtf8(key))};
        const TableUpdates updates{TableUpdate::inserted(QStringLiteral("app_settings_entries"))};
        // The arguments are named locals, so they live in this coroutine's frame until the insert
        // completes. The executor is only a reference and must outlive the task.
        co_return co_await executor.insert(sql, args, updates);
    }

    // Ordering by rowid gives insertion order, not alphabetical order: writing "outer" and then
    // "inner" reads back in that order, although "inner" sorts first by name.
    QStringList keys() {
        const QString sql = QStringLiteral("SELECT key FROM app_settings_entries ORDER BY rowid");
        const SqlRows rows = blockingWait(database->select(sql));
        QStringList result;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            result << rows.at(i, 0).text();
        }
        return result;
    }
};

// A QCoro task runs at once up to its first suspension, so the fifty inserts are sent in loop
// order before any is awaited. Strictly rising row ids then show that they also ran in that order.
TEST_F(AppDatabaseEngineTest, StatementsRunInTheOrderTheyWereSent) {
    std::vector<QCoro::Task<qint64>> pending;
    std::vector<QByteArray> names;
    names.reserve(50);
    for (int i = 0; i < 50; ++i) {
        names.push_back(QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0')).toUtf8());
        pending.push_back(addSetting(*database, names.back().constData()));
    }
    qint64 previous = 0;
    for (auto &task : pending) {
        const qint64 rowId = blockingWait(std::move(task));
        EXPECT_GT(rowId, previous);
        previous = rowId;
    }
    EXPECT_EQ(keys().size(), 50);
    EXPECT_EQ(keys().first(), QStringLiteral("k00"));
}

// A transaction that waits (on a timer, a file, the network) keeps the connection: a
// statement sent meanwhile from outside waits for the commit and is not part of it.
TEST_F(AppDatabaseEngineTest, OutsideWriteWaitsForTheCommitAndIsNotRolledBackWithTheTransaction) {
    for (const bool failTransaction : {false, true}) {
        // Both rounds share one database, so the rows of the committed round are cleared before
        // the failing one.
        blockingWait(database->execute(QStringLiteral("DELETE FROM app_settings_entries")));
        QStringList events;
        // Kept in a named variable because a coroutine lambda reaches its captures through the
        // lambda object, which has to outlive the suspended coroutine.
        auto body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
            co_await addSetting(tx, "inside-1");
            // Leaves a gap between the two inside writes; the outsider wakes after 10 ms and sends
            // its statement while the transaction is still open.
            co_await QCoro::sleepFor(30ms);
            co_await addSetting(tx, "inside-2");
            events << QStringLiteral("body done");
            if (failTransaction) {
                throw StateError(QStringLiteral("abandoned"));
            }
        };
        auto transaction = [&]() -> QCoro::Task<> {
            try {
                co_await database->transaction(body);
                events << QStringLiteral("committed");
            } catch (const StateError &) {
                events << QStringLiteral("rolled back");
            }
        };
        auto outsider = [&]() -> QCoro::Task<> {
            co_await QCoro::sleepFor(10ms);
            events << QStringLiteral("outside sent");
            co_await addSetting(*database, "outside");
            events << QStringLiteral("outside done");
        };
        // Both coroutines start here and share the event loop, so waiting for the first also lets
        // the second advance.
        QCoro::Task<> first = transaction();
        QCoro::Task<> second = outsider();
        blockingWait(std::move(first));
        blockingWait(std::move(second));

        const QString end = failTransaction ? QStringLiteral("rolled back") : QStringLiteral("committed");
        // "outside sent" comes first, at about 10 ms, and "body done" after the 30 ms sleep.
        // "outside done" has to follow the transaction's outcome; a write let in early could be
        // logged before "body done".
        EXPECT_EQ(events, QStringList({"outside sent", "body done", end, "outside done"}));
        if (failTransaction) {
            EXPECT_EQ(keys(), QStringList({"outside"}));
        } else {
            EXPECT_EQ(keys(), QStringList({"inside-1", "inside-2", "outside"}));
        }
    }
}

TEST_F(AppDatabaseEngineTest, NestedTransactionsJoinTheOuterOne) {
    auto inner = [&](DatabaseTransaction &tx) -> QCoro::Task<int> {
        co_await addSetting(tx, "inner");
        co_return 7;
    };
    auto outer = [&](DatabaseTransaction &tx) -> QCoro::Task<int> {
        co_await addSetting(tx, "outer");
        const int fromInner = co_await tx.transaction(inner);
        // The inner write is visible inside the same transaction.
        const QString sql = QStringLiteral("SELECT count(*) FROM app_settings_entries");
        const SqlRows rows = co_await tx.select(sql);
        // The inner body returns 7 and the count sees both rows, "outer" and "inner", so the sum
        // is 7 + 2 = 9.
        co_return fromInner + int(rows.at(0, 0).integer());
    };
    EXPECT_EQ(blockingWait(database->transaction(outer)), 9);
    EXPECT_EQ(keys(), QStringList({"outer", "inner"}));

    auto doomedInner = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        co_await addSetting(tx, "doomed inner");
    };
    auto failingOuter = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        co_await addSetting(tx, "doomed outer");
        co_await tx.transaction(doomedInner);
        // Thrown after the inner body has finished normally, so the missing "doomed inner" row
        // shows that the end of an inner transaction commits nothing by itself.
        throw StateError(QStringLiteral("outer fails"));
    };
    EXPECT_THROW(blockingWait(database->transaction(failingOuter)), StateError);
    EXPECT_EQ(keys(), QStringList({"outer", "inner"}));
}

TEST_F(AppDatabaseEngineTest, TransactionExecutorStopsWorkingWhenItsTransactionEnds) {
    DatabaseTransaction *kept = nullptr;
    std::optional<DatabaseTransaction> copy;
    auto body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        // Copies the executor so that there is still a live object to call once the transaction is
        // over; the pointer leads into the optional, which lasts until the end of the test.
        copy.emplace(tx);
        kept = &*copy;
        co_return;
    };
    blockingWait(database->transaction(body));
    ASSERT_TRUE(kept);
    const QString sql = QStringLiteral("DELETE FROM app_settings_entries");
    EXPECT_THROW(blockingWait(kept->execute(sql)), StateError);
}

TEST_F(AppDatabaseEngineTest, BatchIsAllOrNothing) {
    const QString insert = QStringLiteral("INSERT INTO app_settings_entries VALUES (?, '1', 0)");
    // The third row repeats the key "a", which the table refuses, so the batch fails with two
    // inserts already behind it.
    QList<SqlStatement> statements = {{insert, {SqlValue(QStringLiteral("a"))}, {}},
                                      {insert, {SqlValue(QStringLiteral("b"))}, {}},
                                      {insert, {SqlValue(QStringLiteral("a"))}, {}}};
    EXPECT_THROW(blockingWait(database->batch(statements)), SqliteException);
    EXPECT_TRUE(keys().isEmpty());
    statements.removeLast();
    blockingWait(database->batch(statements));
    EXPECT_EQ(keys(), QStringList({"a", "b"}));
}

// The size of `seen` is the running tally: 1 for the initial result, 2 after the insert, 3 after
// the update, 4 after the batch, still 4 after the rollback, 5 after the commit and 6 after the
// delete. It then stays at 6 for a write to another table and for a write after the watch is
// dropped.
TEST_F(AppDatabaseEngineTest, WatchEmitsAtOnceAndOnceAfterEachCommittedWrite) {
    const QString watchSql = QStringLiteral("SELECT key FROM app_settings_entries ORDER BY key");
    auto watch = database->watch(watchSql, {}, {QStringLiteral("app_settings_entries")});
    QList<QStringList> seen;
    // The first result is delivered after watch() has returned, so connecting before the event
    // loop runs again still catches it.
    QObject::connect(watch.get(), &DatabaseWatch::rowsChanged, [&](const SqlRows &rows) {
        QStringList result;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            result << rows.at(i, 0).text();
        }
        seen << result;
    });
    // Every re-run is queued behind the write that caused it, so one more round trip
    // through the worker means every emission due has arrived.
    auto settle = [&] {
        const QString sql = QStringLiteral("SELECT 1");
        blockingWait(database->select(sql));
    };
    settle();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen.last().isEmpty());

    blockingWait(addSetting(*database, "a"));
    settle();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen.last(), QStringList({"a"}));

    const QString update = QStringLiteral("UPDATE app_settings_entries SET key = 'b' WHERE key = 'a'");
    const TableUpdates updated{TableUpdate::updated(QStringLiteral("app_settings_entries"))};
    blockingWait(database->execute(update, {}, updated));
    settle();
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen.last(), QStringList({"b"}));

    const QString insert = QStringLiteral("INSERT INTO app_settings_entries VALUES (?, '1', 0)");
    const TableUpdates inserted{TableUpdate::inserted(QStringLiteral("app_settings_entries"))};
    // Three statements announce the same table, but they commit together and cause one emission
    // with all three new keys.
    QList<SqlStatement> batch = {{insert, {SqlValue(QStringLiteral("c"))}, inserted},
                                 {insert, {SqlValue(QStringLiteral("d"))}, inserted},
                                 {insert, {SqlValue(QStringLiteral("e"))}, inserted}};
    blockingWait(database->batch(batch));
    settle();
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen.last(), QStringList({"b", "c", "d", "e"}));

    auto rolledBack = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        co_await addSetting(tx, "x");
        throw StateError(QStringLiteral("no"));
    };
    EXPECT_THROW(blockingWait(database->transaction(rolledBack)), StateError);
    settle();
    EXPECT_EQ(seen.size(), 4);

    auto committed = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        co_await addSetting(tx, "f");
        co_await addSetting(tx, "g");
    };
    blockingWait(database->transaction(committed));
    settle();
    ASSERT_EQ(seen.size(), 5);
    EXPECT_EQ(seen.last(), QStringList({"b", "c", "d", "e", "f", "g"}));

    const QString remove = QStringLiteral("DELETE FROM app_settings_entries");
    const TableUpdates deleted{TableUpdate::deleted(QStringLiteral("app_settings_entries"))};
    blockingWait(database->execute(remove, {}, deleted));
    settle();
    ASSERT_EQ(seen.size(), 6);
    EXPECT_TRUE(seen.last().isEmpty());

    // A write to a table the query does not read leaves it alone.
    const QString other = QStringLiteral("INSERT INTO story_works (id, title, created_at, updated_at) "
                                         "VALUES ('w', 't', 1, 1)");
    const TableUpdates works{TableUpdate::inserted(QStringLiteral("story_works"))};
    blockingWait(database->execute(other, {}, works));
    settle();
    EXPECT_EQ(seen.size(), 6);

    watch.reset();
    blockingWait(addSetting(*database, "after"));
    settle();
    EXPECT_EQ(seen.size(), 6);
}

// The watch names only story_chapter_cards, while the writes announce only story_chapters. The
// engine treats a delete of chapters as a change to the cards, but not an insert or an update.
TEST_F(AppDatabaseEngineTest, DeletingAChapterRerunsWatchesOfChapterCardsUpdatingOneDoesNot) {
    const QString watchSql = QStringLiteral("SELECT count(*) FROM story_chapter_cards");
    auto watch = database->watch(watchSql, {}, {QStringLiteral("story_chapter_cards")});
    int emissions = 0;
    QObject::connect(watch.get(), &DatabaseWatch::rowsChanged, [&](const SqlRows &) { ++emissions; });
    auto settle = [&] {
        const QString sql = QStringLiteral("SELECT 1");
        blockingWait(database->select(sql));
    };
    settle();
    ASSERT_EQ(emissions, 1);

    const QString insert = QStringLiteral("INSERT INTO story_chapters (id, work_id, title, sort_order, created_at, "
                                          "updated_at) VALUES ('c1', 'w1', 't', 0, 1, 1)");
    blockingWait(database->execute(insert, {}, {TableUpdate::inserted(QStringLiteral("story_chapters"))}));
    const QString update = QStringLiteral("UPDATE story_chapters SET title = 'u'");
    blockingWait(database->execute(update, {}, {TableUpdate::updated(QStringLiteral("story_chapters"))}));
    settle();
    EXPECT_EQ(emissions, 1);

    const QString remove = QStringLiteral("DELETE FROM story_chapters");
    blockingWait(database->execute(remove, {}, {TableUpdate::deleted(QStringLiteral("story_chapters"))}));
    settle();
    EXPECT_EQ(emissions, 2);
    // Announces a change without running a statement; `any` includes deletion, so the watch runs
    // again.
    database->notifyUpdates({TableUpdate::any(QStringLiteral("story_chapters"))});
    settle();
    EXPECT_EQ(emissions, 3);
}

TEST_F(AppDatabaseEngineTest, CloseLetsEarlierStatementsFinishAndRefusesLaterOnes) {
    QCoro::Task<qint64> before = addSetting(*database, "before");
    // Started but not awaited, so the next insert is sent right behind the close request; the
    // order of these three calls is what decides which statement runs.
    QCoro::Task<> closing = database->close();
    QCoro::Task<qint64> after = addSetting(*database, "after");
    EXPECT_GT(blockingWait(std::move(before)), 0);
    try {
        blockingWait(std::move(after));
        FAIL() << "a statement ran after close";
    } catch (const AppException &error) {
        EXPECT_EQ(error.code(), QStringLiteral("database_closed"));
    }
    blockingWait(std::move(closing));
    EXPECT_TRUE(database->isClosed());
    // Reads the file through a separate connection, since the closed database refuses statements;
    // the single row is "before".
    auto raw = test::rawConnection(database->filePath());
    EXPECT_EQ(raw->select(QStringLiteral("SELECT key FROM app_settings_entries")).size(), 1);
}

} // namespace

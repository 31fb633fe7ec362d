#pragma once

#include "data/database/sql_value.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <type_traits>

namespace inkvale {

class DatabaseTransaction;

namespace detail {
template <typename T>
struct DatabaseTaskValue;
template <typename T>
struct DatabaseTaskValue<QCoro::Task<T>> {
    using type = T;
};
} // namespace detail

// Where statements run: the database itself, or an open transaction of it. Every query
// helper takes the executor it should run on, so a helper called inside a transaction
// runs inside it. There is no implicit "current transaction": coroutines interleave on
// the UI thread, and a statement must never slip into someone else's transaction.
//
// Values are always bound (`?` placeholders), never spliced into the SQL text.
// Compiler pitfall: bind arguments to named locals before `co_await executor.select(...)`;
// temporaries built inside a co_await expression can be destroyed twice by GCC 12.
class DatabaseExecutor {
public:
    virtual ~DatabaseExecutor() = default;

    // Runs a query and returns all its rows.
    virtual QCoro::Task<SqlRows> select(QString sql, SqlArgs args = {}) = 0;
    // Runs a statement that changes rows and returns how many it changed. `updates` are
    // announced to watched queries once the change is committed.
    virtual QCoro::Task<qint64> execute(QString sql, SqlArgs args = {}, TableUpdates updates = {}) = 0;
    // As execute, returning the row id of the inserted row.
    virtual QCoro::Task<qint64> insert(QString sql, SqlArgs args = {}, TableUpdates updates = {}) = 0;
    // Runs the statements in order as one unit: all of them or none.
    virtual QCoro::Task<> batch(QList<SqlStatement> statements) = 0;
    // Announces changes made by raw SQL (published at once, or at the commit of a transaction).
    virtual void notifyUpdates(TableUpdates updates) = 0;

    // Runs `body` inside a transaction and returns its result. On the database this begins
    // an exclusive transaction (BEGIN IMMEDIATE): statements sent meanwhile by other
    // callers wait until it has committed or rolled back. On a transaction it joins it:
    // `body` gets the same transaction and everything commits or rolls back together.
    // An exception thrown by `body` rolls everything back and is rethrown; announced
    // changes reach watched queries only after the commit.
    //
    // `body` is a callable `(DatabaseTransaction &) -> QCoro::Task<T>`; it is copied and
    // kept alive until the transaction ends. Inside it, run statements on the transaction
    // it receives: a statement sent to the database itself waits for the transaction to
    // end, so awaiting it there never finishes.
    template <typename Fn>
    auto transaction(const Fn &body) {
        using Body = std::invoke_result_t<const Fn &, DatabaseTransaction &>;
        using Result = typename detail::DatabaseTaskValue<Body>::type;
        std::function<QCoro::Task<Result>(DatabaseTransaction &)> wrapped = body;
        if constexpr (std::is_void_v<Result>) {
            return runTransaction(std::move(wrapped));
        } else {
            return _transactionWithResult<Result>(this, std::move(wrapped));
        }
    }

protected:
    virtual QCoro::Task<> runTransaction(std::function<QCoro::Task<>(DatabaseTransaction &)> body) = 0;

private:
    template <typename Result>
    static QCoro::Task<> _keepResult(std::function<QCoro::Task<Result>(DatabaseTransaction &)> *body,
                                     DatabaseTransaction *transaction, std::optional<Result> *result) {
        *result = co_await (*body)(*transaction);
    }

    template <typename Result>
    static QCoro::Task<Result> _transactionWithResult(DatabaseExecutor *executor,
                                                      std::function<QCoro::Task<Result>(DatabaseTransaction &)> body) {
        std::optional<Result> result;
        std::function<QCoro::Task<>(DatabaseTransaction &)> erased = [&body, &result](DatabaseTransaction &tx) {
            return _keepResult<Result>(&body, &tx, &result);
        };
        co_await executor->runTransaction(std::move(erased));
        co_return std::move(*result);
    }
};

} // namespace inkvale

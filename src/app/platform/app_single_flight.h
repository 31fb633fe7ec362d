#pragma once

#include "app/platform/app_tasks.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

namespace inkvale {

namespace detail {
template <typename T>
using SingleFlightTable = QHash<QString, std::shared_ptr<TaskRaceState<T>>>;

template <typename T>
QCoro::Task<> runSingleFlight(std::weak_ptr<SingleFlightTable<T>> table, QString key,
                              std::shared_ptr<TaskRaceState<T>> state, QCoro::Task<T> task) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            state->value = true;
        } else {
            state->value = co_await std::move(task);
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    // Gone from the table before anyone resumes: a caller that comes after the end starts anew.
    if (const auto flights = table.lock(); flights && flights->value(key) == state) flights->remove(key);
    emit state->signal.finished();
}
} // namespace detail

// One run per key at a time: a caller that comes while the key's run is under way awaits it
// and gets its result or its failure, instead of starting a second one. UI thread only.
template <typename T>
class AppSingleFlight {
public:
    QCoro::Task<T> run(QString key, std::function<QCoro::Task<T>()> start) {
        std::shared_ptr<detail::TaskRaceState<T>> state = _flights->value(key);
        if (!state) {
            state = std::make_shared<detail::TaskRaceState<T>>();
            _flights->insert(key, state);
            detail::runSingleFlight<T>(_flights, key, state, start());
        }
        if (!state->done) co_await qCoro(&state->signal, &detail::TaskRaceSignal::finished);
        if (state->error) std::rethrow_exception(state->error);
        if constexpr (!std::is_void_v<T>) {
            // A copy per caller: returning the stored value itself lets the first caller move it away.
            const T result = *state->value;
            co_return result;
        }
    }

    bool isRunning(const QString &key) const { return _flights->contains(key); }

private:
    std::shared_ptr<detail::SingleFlightTable<T>> _flights = std::make_shared<detail::SingleFlightTable<T>>();
};

// A started task whose result several callers await, also after it finished (a load that a
// page keeps while it is current). UI thread only; hold it in a shared pointer.
template <typename T>
class AppSharedTask {
public:
    explicit AppSharedTask(QCoro::Task<T> task) : _state(std::make_shared<detail::TaskRaceState<T>>()) {
        detail::runRace<T>(_state, std::move(task));
    }

    bool isDone() const { return _state->done; }
    bool failed() const { return _state->done && _state->error; }

    QCoro::Task<T> result() {
        const std::shared_ptr<detail::TaskRaceState<T>> state = _state;
        if (!state->done) co_await qCoro(&state->signal, &detail::TaskRaceSignal::finished);
        if (state->error) std::rethrow_exception(state->error);
        if constexpr (!std::is_void_v<T>) {
            // A copy per caller: returning the stored value itself lets the first caller move it away.
            const T result = *state->value;
            co_return result;
        }
    }

private:
    std::shared_ptr<detail::TaskRaceState<T>> _state;
};

} // namespace inkvale

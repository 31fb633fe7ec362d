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

// The outcome of a started run once it has one: its failure rethrown, or a copy of its value
// per caller (returning the stored value itself lets the first caller move it away).
template <typename T>
QCoro::Task<T> settledResult(std::shared_ptr<TaskRaceState<T>> state) {
    if (!state->done) co_await qCoro(&state->signal, &TaskRaceSignal::finished);
    if (state->error) std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>) {
        const T result = *state->value;
        co_return result;
    }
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
            // Gone from the table before anyone resumes (connected before any caller waits, so
            // it runs first): a caller that comes after the end starts anew.
            QObject::connect(&state->signal, &detail::TaskRaceSignal::finished,
                             [flights = std::weak_ptr(_flights), key, ran = std::weak_ptr(state)] {
                                 const auto table = flights.lock();
                                 const auto ended = ran.lock();
                                 if (table && ended && table->value(key) == ended) table->remove(key);
                             });
            detail::runRace<T>(state, start());
        }
        co_return co_await detail::settledResult<T>(state);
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

    QCoro::Task<T> result() { return detail::settledResult<T>(_state); }

private:
    std::shared_ptr<detail::TaskRaceState<T>> _state;
};

} // namespace inkvale

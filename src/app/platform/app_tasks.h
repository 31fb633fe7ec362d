#pragma once

#include "shared/domain/app_exception.h"

#include <QEventLoop>
#include <QObject>
#include <QString>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace inkvale {

// Starts work "without waiting": the task runs on, and a failure is written to the
// diagnostics log with its source instead of ending the process. Every fire-and-forget
// task of the application goes through here; a page's own work goes through the overload
// that takes its owner (ui_task.h). Work that ends because a page it awaited went is no
// failure: one debug line, as there.
void detachTask(QCoro::Task<> task, const QString &source = QStringLiteral("platform"));

// Reports a failure of detached work: error line in the log and a note on the console.
void reportDetachedFailure(std::exception_ptr error, const QString &source);
// Set while the engine shuts down (and cleared when one starts): work that finds the database
// closed then was cut off by the quit, after the save handshake, and is logged as such.
void setAppShuttingDown(bool shuttingDown);

namespace detail {
class TaskRaceSignal : public QObject {
    Q_OBJECT
signals:
    void finished();
};

template <typename T>
struct TaskRaceState {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool done = false;
    TaskRaceSignal signal;
};

template <typename T>
QCoro::Task<> runRace(std::shared_ptr<TaskRaceState<T>> state, QCoro::Task<T> task) {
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
    emit state->signal.finished();
}
} // namespace detail

namespace detail {
template <typename T>
QCoro::Task<> runBlocking(QCoro::Task<T> task, TaskRaceState<T> *state, QEventLoop *loop) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            state->value = co_await std::move(task);
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    loop->quit();
}
} // namespace detail

// Runs the event loop until the task has finished and returns its result or rethrows its
// failure. Only for process exit and tests: screens never block.
template <typename T>
T blockingWait(QCoro::Task<T> task) {
    detail::TaskRaceState<T> state;
    QEventLoop loop;
    detail::runBlocking<T>(std::move(task), &state, &loop);
    if (!state.done) {
        loop.exec();
    }
    if (state.error) {
        std::rethrow_exception(state.error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*state.value);
    }
}

// Awaits a task for at most `limit`. When the limit passes first this fails with a
// TimeoutException; the task is not cancelled, it runs on and its late result or failure
// is dropped.
template <typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit) {
    auto state = std::make_shared<detail::TaskRaceState<T>>();
    detail::runRace<T>(state, std::move(task));
    if (!state->done) {
        const auto fired = co_await qCoro(&state->signal, &detail::TaskRaceSignal::finished, limit);
        if (!fired.has_value()) {
            throw TimeoutException(QStringLiteral("timed out after %1 ms").arg(limit.count()));
        }
    }
    if (state->error) {
        std::rethrow_exception(state->error);
    }
    if constexpr (!std::is_void_v<T>) {
        co_return std::move(*state->value);
    }
}

} // namespace inkvale

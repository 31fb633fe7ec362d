#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace inkvale {

// The threads that run blocking file work (writes that flush to the device, copies,
// recursive deletes) so the UI thread never waits on the disk. Kept apart from the global
// pool so a long import cannot hold a save back.
QThreadPool *fileTaskPool();

namespace detail {
template <typename T>
struct FileTaskOutcome {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
};
} // namespace detail

namespace detail {
template <typename F>
QCoro::Task<std::invoke_result_t<F>> runPoolTask(QThreadPool *pool, F work) {
    using T = std::invoke_result_t<F>;
    QFuture<detail::FileTaskOutcome<T>> future = QtConcurrent::run(pool, [work = std::move(work)]() {
        detail::FileTaskOutcome<T> outcome;
        try {
            if constexpr (std::is_void_v<T>) {
                work();
                outcome.value = true;
            } else {
                outcome.value = work();
            }
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    detail::FileTaskOutcome<T> outcome = co_await future;
    if (outcome.error) std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>) {
        co_return std::move(*outcome.value);
    }
}
} // namespace detail

// Runs `work` on the file thread pool and resumes the awaiting coroutine on its own thread
// with the result, or rethrows the failure there. Pass a named callable, not a temporary.
template <typename F>
QCoro::Task<std::invoke_result_t<F>> runFileTask(F work) {
    return detail::runPoolTask(fileTaskPool(), std::move(work));
}

// The same for heavy pure computation (no files, no widgets): it runs on the global pool.
template <typename F>
QCoro::Task<std::invoke_result_t<F>> runComputeTask(F work) {
    return detail::runPoolTask(QThreadPool::globalInstance(), std::move(work));
}

} // namespace inkvale

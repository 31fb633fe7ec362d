/*
 * Overlapping requests are joined onto one shared run, with separate slots for closing and
 * flushing. The first request fills the slot and starts its action detached; a later one finds the
 * slot filled and awaits that run, and its own action is dropped uncalled. The outcome, a value or
 * an exception, is kept in the run, so each waiter gets the same one.
 */
#include "app/desktop/desktop_exit_coordinator.h"

#include "app/platform/app_tasks.h"

#include <qcoro/qcorosignal.h>

namespace inkvale {

namespace {
QCoro::Task<> runShared(std::weak_ptr<std::shared_ptr<DesktopExitCoordinator::Run>> slot,
                        std::shared_ptr<DesktopExitCoordinator::Run> run, std::function<QCoro::Task<bool>()> action) {
    try {
        run->value = co_await action();
    } catch (...) {
        run->error = std::current_exception();
    }
    // The slot is cleared before anyone waiting hears of the result, so a request made in
    // answer to it starts a new run.
    if (const auto held = slot.lock(); held && *held == run) held->reset();
    run->done = true;
    emit run->finished();
}
} // namespace

std::shared_ptr<DesktopExitCoordinator::Run> DesktopExitCoordinator::_start(const Slot &slot,
                                                                           std::function<QCoro::Task<bool>()> action) {
    if (*slot) return *slot;
    auto run = std::make_shared<Run>();
    *slot = run;
    // The slot is filled before this call because an action that finishes without suspending
    // clears it during the call; filled afterwards, it would hold a finished run for good.
    detachTask(runShared(slot, run, std::move(action)), QStringLiteral("desktop"));
    return run;
}

QCoro::Task<bool> DesktopExitCoordinator::_await(std::shared_ptr<Run> run) {
    // A finished run has already emitted its signal, so waiting for it would never end.
    if (!run->done) co_await qCoro(run.get(), &Run::finished);
    if (run->error) std::rethrow_exception(run->error);
    co_return run->value;
}

QCoro::Task<> DesktopExitCoordinator::close(std::function<QCoro::Task<>()> action) {
    std::function<QCoro::Task<bool>()> closing = [action = std::move(action)]() -> QCoro::Task<bool> {
        co_await action();
        co_return true;
    };
    const std::shared_ptr<Run> run = _start(_pendingClose, std::move(closing));
    co_await _await(run);
}

QCoro::Task<bool> DesktopExitCoordinator::flush(std::function<QCoro::Task<bool>()> action) {
    const std::shared_ptr<Run> run = _start(_pendingFlush, std::move(action));
    const bool value = co_await _await(run);
    co_return value;
}

} // namespace inkvale

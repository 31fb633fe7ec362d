#include "app/platform/app_clock.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <limits>

namespace inkvale {

namespace {

class SystemAppTimerHandle final : public AppTimerHandle {
public:
    SystemAppTimerHandle(qint64 delayMs, std::function<void()> fire) : _timer(new QTimer) {
        _timer->setSingleShot(true);
        QObject::connect(_timer.data(), &QTimer::timeout, _timer.data(), std::move(fire));
        _timer->start(static_cast<int>(std::clamp<qint64>(delayMs, 0, std::numeric_limits<int>::max())));
    }
    ~SystemAppTimerHandle() override {
        if (!_timer) return;
        // The handle may die inside the timer's own timeout: never delete the timer there.
        _timer->stop();
        QObject::disconnect(_timer.data(), nullptr, nullptr, nullptr);
        _timer->deleteLater();
    }

private:
    QPointer<QTimer> _timer;
};

class SystemAppClock final : public AppClock {
public:
    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
    std::unique_ptr<AppTimerHandle> schedule(qint64 delayMs, std::function<void()> fire) override {
        return std::make_unique<SystemAppTimerHandle>(delayMs, std::move(fire));
    }
};

} // namespace

namespace detail {
// Suspends until the clock fires; the handle lives in the awaiting frame, so a frame that
// is destroyed while suspended cancels its timer.
struct AppClockSleepAwaiter {
    AppClock *clock;
    qint64 delayMs;
    std::unique_ptr<AppTimerHandle> handle;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) {
        handle = clock->schedule(delayMs, [waiter] { waiter.resume(); });
    }
    void await_resume() noexcept {}
};
} // namespace detail

QCoro::Task<> AppClock::sleep(std::shared_ptr<AppClock> clock, qint64 delayMs) {
    co_await detail::AppClockSleepAwaiter{clock.get(), delayMs, nullptr};
}

std::shared_ptr<AppClock> AppClock::system() {
    static const std::shared_ptr<AppClock> clock = std::make_shared<SystemAppClock>();
    return clock;
}

} // namespace inkvale

/*
 * Implements the real clock over system time, the steady clock and QTimer, and adds an awaitable
 * sleep that works on whichever clock it is given. Scheduling returns a handle around a
 * single-shot timer, and destroying the handle stops the timer and detaches its callback. The
 * sleep keeps such a handle in its coroutine frame and resumes on the signal that the callback
 * emits.
 */
#include "app/platform/app_clock.h"

#include "app/platform/app_tasks.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <limits>

namespace inkvale {

namespace {

class SystemAppTimerHandle final : public AppTimerHandle {
public:
    SystemAppTimerHandle(qint64 delayMs, std::function<void()> fire) : _timer(new QTimer) {
        _timer->setSingleShot(true);
        QObject::connect(_timer.data(), &QTimer::timeout, _timer.data(), std::move(fire));
        // QTimer takes an int, so a delay of -5 becomes 0 and one above 2147483647 ms (about 24.8
        // days) is cut to that.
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
    qint64 nowMicros() const override {
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    qint64 monotonicMs() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    std::unique_ptr<AppTimerHandle> schedule(qint64 delayMs, std::function<void()> fire) override {
        return std::make_unique<SystemAppTimerHandle>(delayMs, std::move(fire));
    }
};

} // namespace

QCoro::Task<> AppClock::sleep(std::shared_ptr<AppClock> clock, qint64 delayMs) {
    // The handle lives in this frame: a frame destroyed while suspended cancels its timer.
    auto fired = std::make_shared<detail::TaskRaceSignal>();
    // The callback must not run inside schedule itself: the signal would be emitted before the
    // wait below is listening, and the sleep would never end.
    const std::unique_ptr<AppTimerHandle> handle = clock->schedule(delayMs, [fired] { emit fired->finished(); });
    co_await qCoro(fired.get(), &detail::TaskRaceSignal::finished);
}

std::shared_ptr<AppClock> AppClock::system() {
    static const std::shared_ptr<AppClock> clock = std::make_shared<SystemAppClock>();
    return clock;
}

} // namespace inkvale

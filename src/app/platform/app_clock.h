#pragma once

#include <QDateTime>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace inkvale {

// A pending one-shot timer; destroying the handle cancels it.
class AppTimerHandle {
public:
    virtual ~AppTimerHandle() = default;
};

// Wall time and one-shot timers, injected into objects whose behaviour hangs on debounces
// and delays so that tests can drive them in virtual time. Everything runs on the thread
// that owns the clock's user (the UI thread).
class AppClock {
public:
    virtual ~AppClock() = default;

    // Milliseconds since the epoch.
    virtual qint64 nowMs() const = 0;
    // Microseconds since the epoch, for the few names and stamps that need them.
    virtual qint64 nowMicros() const { return nowMs() * 1000; }
    // Milliseconds on a clock that only moves forward, from an arbitrary origin: intervals
    // measured on it survive daylight-saving changes and corrections of the wall clock.
    virtual qint64 monotonicMs() const = 0;
    // Now in local time (calendar days of statistics) and in UTC (stored times).
    QDateTime nowLocal() const { return QDateTime::fromMSecsSinceEpoch(nowMs()); }
    QDateTime nowUtc() const { return QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC); }
    // Calls `fire` once, `delayMs` from now (0 or less: on the next turn of the event loop),
    // unless the handle is destroyed first. `fire` may destroy the handle.
    virtual std::unique_ptr<AppTimerHandle> schedule(qint64 delayMs, std::function<void()> fire) = 0;

    // Completes `delayMs` from now on `clock`.
    static QCoro::Task<> sleep(std::shared_ptr<AppClock> clock, qint64 delayMs);

    // The real clock: QDateTime and QTimer.
    static std::shared_ptr<AppClock> system();
};

} // namespace inkvale

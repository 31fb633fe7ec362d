#pragma once

#include "app/platform/app_clock.h"

#include <QDateTime>

#include <memory>
#include <optional>

namespace inkvale {

// Measures the time a reader page has been open, handed out in whole seconds. Nothing pauses
// it in the background: that time counts at the next consumption. Elapsed time is read on the
// monotonic clock, so setting the wall clock back or forward neither stalls the count nor
// credits the jump as reading; the mark itself is wall time.
class ReadingSessionClock {
public:
    static constexpr qint64 minimumSeconds = 5;

    // The mark starts now.
    explicit ReadingSessionClock(std::shared_ptr<AppClock> clock = AppClock::system());

    // The whole seconds since the mark, moving the mark to now; nothing (and the mark
    // stays, so the time keeps adding up) when fewer than 5 seconds have passed.
    std::optional<qint64> consumeElapsedSeconds();
    // Starts counting again from now: time away from the screen is no reading time.
    void restartMark();
    const QDateTime &lastMark() const { return _lastMark; }

private:
    QDateTime _now() const;

    std::shared_ptr<AppClock> _clock;
    QDateTime _lastMark;
    qint64 _lastMarkMonotonicMs = 0;
};

} // namespace inkvale

/*
 * Keeps a wall-clock and a monotonic mark that move together in restartMark.
 */
#include "features/stats/domain/reading_session_clock.h"

namespace inkvale {

ReadingSessionClock::ReadingSessionClock(std::shared_ptr<AppClock> clock)
    : _clock(clock ? std::move(clock) : AppClock::system()) {
    restartMark();
}

QDateTime ReadingSessionClock::_now() const { return _clock->nowLocal(); }

void ReadingSessionClock::restartMark() {
    _lastMark = _now();
    _lastMarkMonotonicMs = _clock->monotonicMs();
}

std::optional<qint64> ReadingSessionClock::consumeElapsedSeconds() {
    // Division drops the fraction: 4999 ms count as 4 and give nothing, 7900 ms give 7 and the
    // mark moves past the other 900.
    const qint64 elapsed = (_clock->monotonicMs() - _lastMarkMonotonicMs) / 1000;
    if (elapsed < minimumSeconds) return std::nullopt;
    restartMark();
    return elapsed;
}

} // namespace inkvale

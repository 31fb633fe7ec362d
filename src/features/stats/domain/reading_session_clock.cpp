#include "features/stats/domain/reading_session_clock.h"

namespace inkvale {

ReadingSessionClock::ReadingSessionClock(std::shared_ptr<AppClock> clock)
    : _clock(clock ? std::move(clock) : AppClock::system()), _lastMark(_now()) {}

QDateTime ReadingSessionClock::_now() const { return _clock->nowLocal(); }

std::optional<qint64> ReadingSessionClock::consumeElapsedSeconds() {
    const QDateTime now = _now();
    const qint64 elapsed = _lastMark.msecsTo(now) / 1000;
    if (elapsed < minimumSeconds) return std::nullopt;
    _lastMark = now;
    return elapsed;
}

} // namespace inkvale

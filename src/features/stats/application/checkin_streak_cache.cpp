/*
 * Answers check-in status requests from a short-lived cache, a shared request in flight or the
 * inner repository, in that order. Each invalidation raises a generation number, which keeps an
 * answer requested earlier from being stored.
 */
#include "features/stats/application/checkin_streak_cache.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>

namespace inkvale {

CheckinStreakCache::CheckinStreakCache(std::shared_ptr<CheckinRepository> inner, std::shared_ptr<AppClock> clock)
    : _inner(std::move(inner)), _clock(clock ? std::move(clock) : AppClock::system()) {}

void CheckinStreakCache::invalidate() {
    ++_generation;
    _cachedToken.reset();
    _cached.reset();
    _flight.reset();
}

QCoro::Task<std::optional<CheckinStatus>> CheckinStreakCache::fetchStatus(QString accessToken) {
    // The second clock test refuses the cached value when the clock has been set back, as its age
    // would be negative.
    if (_cachedToken == accessToken && _clock->nowMs() - _cachedAtMs < freshForMs && _clock->nowMs() >= _cachedAtMs) {
        co_return _cached;
    }
    if (_flight && _flight->token == accessToken) {
        const std::shared_ptr<detail::CheckinStatusFlight> joined = _flight;
        // The signal fires once, so waiting after done is set would never resume.
        if (!joined->done) co_await qCoro(joined.get(), &detail::CheckinStatusFlight::finished);
        if (joined->error) std::rethrow_exception(joined->error);
        co_return joined->status;
    }
    auto flight = std::make_shared<detail::CheckinStatusFlight>();
    flight->token = accessToken;
    _flight = flight;
    const quint64 generation = _generation;
    const std::shared_ptr<CheckinRepository> inner = _inner;
    try {
        flight->status = co_await inner->fetchStatus(accessToken);
    } catch (...) {
        flight->error = std::current_exception();
    }
    // The result and done are set before the signal, because resumed callers read them.
    flight->done = true;
    // A sign-in change or a claim meanwhile makes this answer stale: it goes to its callers only.
    if (_flight == flight) _flight.reset();
    if (!flight->error && generation == _generation) {
        _cachedToken = accessToken;
        _cached = flight->status;
        _cachedAtMs = _clock->nowMs();
    }
    emit flight->finished();
    if (flight->error) std::rethrow_exception(flight->error);
    co_return flight->status;
}

QCoro::Task<CheckinClaimResult> CheckinStreakCache::claimToday(QString accessToken) {
    // Clearing before and after the claim also discards a status fetched while it was running. If
    // the claim throws, the second clearing and the signal are skipped.
    invalidate();
    const std::shared_ptr<CheckinRepository> inner = _inner;
    const QPointer<CheckinStreakCache> self(this);
    CheckinClaimResult result = co_await inner->claimToday(accessToken);
    if (self) {
        invalidate();
        emit claimed();
    }
    co_return result;
}

} // namespace inkvale

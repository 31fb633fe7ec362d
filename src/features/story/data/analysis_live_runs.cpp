/*
 * Keeps a lease count per key and a list of exit stoppers, both in shared maps that the handed-out
 * objects also own. Listeners are notified only when a key's first lease appears or its last one
 * goes.
 */
#include "features/story/data/analysis_live_runs.h"

namespace inkvale {

AnalysisLiveRuns::Lease &AnalysisLiveRuns::Lease::operator=(Lease &&other) noexcept {
    if (this != &other) {
        // The mark held so far is given up before the other's is taken over; the self check keeps
        // a lease from releasing itself.
        release();
        _runs = std::move(other._runs);
        _notifier = std::move(other._notifier);
        _runId = std::move(other._runId);
    }
    return *this;
}

void AnalysisLiveRuns::Lease::release() {
    if (!_runs) return;
    const auto found = _runs->find(_runId);
    // With two leases the first release leaves 1 and the key stays; the second reaches 0 and
    // erases it.
    const bool gone = found != _runs->end() && --found.value() <= 0;
    if (gone) _runs->erase(found);
    // The lease is emptied and the notifier held locally before emitting, so a slot may release or
    // destroy this lease.
    _runs.reset();
    const std::shared_ptr<AnalysisLiveRunsNotifier> notifier = std::move(_notifier);
    if (gone && notifier) emit notifier->changed();
}

AnalysisLiveRuns::Lease AnalysisLiveRuns::markLive(const QString &runId) {
    // A missing key starts at 0, so only the first lease gives 1.
    const bool fresh = ++(*_runs)[runId] == 1;
    if (fresh) emit _notifier->changed();
    return Lease(_runs, _notifier, runId);
}

// Presence is enough, because release erases a key at zero.
bool AnalysisLiveRuns::isLive(const QString &runId) const { return _runs->contains(runId); }

AnalysisLiveRuns::StopRegistration &AnalysisLiveRuns::StopRegistration::operator=(StopRegistration &&other) noexcept {
    if (this != &other) {
        release();
        _stoppers = std::move(other._stoppers);
        _key = other._key;
    }
    return *this;
}

void AnalysisLiveRuns::StopRegistration::release() {
    if (_stoppers) _stoppers->remove(_key);
    _stoppers.reset();
}

AnalysisLiveRuns::StopRegistration AnalysisLiveRuns::onStopForExit(Stopper stopper) {
    const quint64 key = _nextStopper++;
    _stoppers->insert(key, std::move(stopper));
    return StopRegistration(_stoppers, key);
}

QCoro::Task<> AnalysisLiveRuns::stopAllForExit() {
    // By key, looked up again before each call: a runner may end, and unregister, while an
    // earlier stopper is awaited.
    const std::shared_ptr<QMap<quint64, Stopper>> stoppers = _stoppers;
    // Keys ascend in registration order; a stopper registered during the loop is not called.
    const QList<quint64> keys = stoppers->keys();
    for (const quint64 key : keys) {
        const auto found = stoppers->constFind(key);
        if (found == stoppers->constEnd() || !*found) continue;
        // The copy keeps the callable and its captures alive while its coroutine is suspended,
        // even if the runner unregisters meanwhile.
        const Stopper stopper = *found;
        try {
            co_await stopper();
        } catch (...) {
            // The quit goes on: a run left "running" is offered again all the same.
        }
    }
}

} // namespace inkvale

#include "features/story/data/analysis_live_runs.h"

namespace inkvale {

AnalysisLiveRuns::Lease &AnalysisLiveRuns::Lease::operator=(Lease &&other) noexcept {
    if (this != &other) {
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
    const bool gone = found != _runs->end() && --found.value() <= 0;
    if (gone) _runs->erase(found);
    _runs.reset();
    const std::shared_ptr<AnalysisLiveRunsNotifier> notifier = std::move(_notifier);
    if (gone && notifier) emit notifier->changed();
}

AnalysisLiveRuns::Lease AnalysisLiveRuns::markLive(const QString &runId) {
    const bool fresh = ++(*_runs)[runId] == 1;
    if (fresh) emit _notifier->changed();
    return Lease(_runs, _notifier, runId);
}

bool AnalysisLiveRuns::isLive(const QString &runId) const { return _runs->contains(runId); }

} // namespace inkvale

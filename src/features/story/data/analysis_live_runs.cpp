#include "features/story/data/analysis_live_runs.h"

namespace inkvale {

AnalysisLiveRuns::Lease &AnalysisLiveRuns::Lease::operator=(Lease &&other) noexcept {
    if (this != &other) {
        release();
        _runs = std::move(other._runs);
        _runId = std::move(other._runId);
    }
    return *this;
}

void AnalysisLiveRuns::Lease::release() {
    if (!_runs) return;
    const auto found = _runs->find(_runId);
    if (found != _runs->end() && --found.value() <= 0) _runs->erase(found);
    _runs.reset();
}

AnalysisLiveRuns::Lease AnalysisLiveRuns::markLive(const QString &runId) {
    ++(*_runs)[runId];
    return Lease(_runs, runId);
}

bool AnalysisLiveRuns::isLive(const QString &runId) const { return _runs->contains(runId); }

} // namespace inkvale

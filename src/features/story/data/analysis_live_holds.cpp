/*
 * Builds exclusive holds and plain marks on top of the counted leases of AnalysisLiveRuns. Each
 * purpose has its own key prefix, so one id can be held for several purposes at once, and each
 * lasts as long as its returned lease.
 */
#include "features/story/data/analysis_live_holds.h"

#include "shared/domain/app_exception.h"

namespace inkvale::analysis_live_holds {

namespace {

// Run ids are UUIDs: a key with a colon is never one.
QString workKey(const QString &id) { return QStringLiteral("work:") + id; }
// Separate from the work key so that a run can take "work:w1" while its flow already holds
// "flow:w1".
QString flowKey(const QString &id) { return QStringLiteral("flow:") + id; }
QString nodeKey(const QString &id) { return QStringLiteral("node:") + id; }
QString chapterKey(const QString &id) { return QStringLiteral("analyzing:") + id; }

// markLive never refuses; it would only raise the count to 2. The test must therefore come first,
// with no await between the two calls.
AnalysisLiveRuns::Lease holdExclusive(AnalysisLiveRuns &registry, const QString &key, const QString &busyMessage) {
    if (registry.isLive(key)) throw StateError(busyMessage);
    return registry.markLive(key);
}

} // namespace

AnalysisLiveRuns::Lease holdWork(AnalysisLiveRuns &registry, const QString &workId) {
    return holdExclusive(registry, workKey(workId), workBusyMessage());
}

bool isWorkHeld(const AnalysisLiveRuns &registry, const QString &workId) { return registry.isLive(workKey(workId)); }

AnalysisLiveRuns::Lease holdWorkFlow(AnalysisLiveRuns &registry, const QString &workId) {
    return holdExclusive(registry, flowKey(workId), workBusyMessage());
}

bool isWorkBusy(const AnalysisLiveRuns &registry, const QString &workId) {
    return registry.isLive(flowKey(workId)) || registry.isLive(workKey(workId));
}

AnalysisLiveRuns::Lease holdNode(AnalysisLiveRuns &registry, const QString &nodeId) {
    return holdExclusive(registry, nodeKey(nodeId), nodeBusyMessage());
}

AnalysisLiveRuns::Lease markAnalyzing(AnalysisLiveRuns &registry, const QString &chapterId) {
    // Not exclusive: overlapping leases on one chapter add up, and it reads as analyzing until the
    // last is released.
    return registry.markLive(chapterKey(chapterId));
}

bool isAnalyzing(const AnalysisLiveRuns &registry, const QString &chapterId) {
    return registry.isLive(chapterKey(chapterId));
}

} // namespace inkvale::analysis_live_holds

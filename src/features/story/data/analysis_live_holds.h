#pragma once

#include "features/story/data/analysis_live_runs.h"

#include <QString>

namespace inkvale {

// What else the live-run registry holds beside runs, under keys no run id can take: the work
// of a whole-book run, the outline node of a node summary and the chapter under analysis.
// A hold is exclusive: a second one while the first is kept is refused with a state error,
// so two windows never adopt and bill one work twice. A row left "running" by a crash holds
// nothing and stays resumable.
namespace analysis_live_holds {

inline QString workBusyMessage() { return QStringLiteral("全书分析正在进行"); }
inline QString nodeBusyMessage() { return QStringLiteral("该节点正在总结"); }

[[nodiscard]] AnalysisLiveRuns::Lease holdWork(AnalysisLiveRuns &registry, const QString &workId);
bool isWorkHeld(const AnalysisLiveRuns &registry, const QString &workId);
// The whole-book flow of a work, open from its first check to its last sheet; the runner's
// own hold on the work comes and goes inside it.
[[nodiscard]] AnalysisLiveRuns::Lease holdWorkFlow(AnalysisLiveRuns &registry, const QString &workId);
// A flow of the work is open or a run of it is driven.
bool isWorkBusy(const AnalysisLiveRuns &registry, const QString &workId);
[[nodiscard]] AnalysisLiveRuns::Lease holdNode(AnalysisLiveRuns &registry, const QString &nodeId);
// The chapter reads `analyzing` in the chapter statuses while the lease is kept.
[[nodiscard]] AnalysisLiveRuns::Lease markAnalyzing(AnalysisLiveRuns &registry, const QString &chapterId);
bool isAnalyzing(const AnalysisLiveRuns &registry, const QString &chapterId);

} // namespace analysis_live_holds

} // namespace inkvale

/*
 * Refreshes the summaries above one changed chapter and records the work as a run. The chapter is
 * checked first, then a run is created and marked live, the ladder climbs under that run's id, and
 * its outcome is turned into metrics and a final status. Whatever way the ladder ends, the code
 * goes on to mark the run completed or failed.
 */
#include "features/ai/data/bootstrap_ladder_followup.h"

#include "features/ai/data/rhythm_hierarchy_reader.h"
#include "features/ai/data/whole_book_analysis_repository.h"
#include "features/ai/data/whole_book_summary_ladder_runner.h"
#include "features/story/data/story_repository.h"
#include "shared/domain/app_exception.h"

#include <QSet>

namespace inkvale {

BootstrapLadderFollowup::BootstrapLadderFollowup(std::shared_ptr<StoryRepository> repository,
                                                 std::shared_ptr<WholeBookAnalysisRepository> runs,
                                                 std::shared_ptr<AiService> ai, RhythmSummaryComposer::Sleeper sleeper)
    : _repository(std::move(repository)), _runs(std::move(runs)), _ai(std::move(ai)), _sleeper(std::move(sleeper)) {}

// Locked nodes have no metric of their own and count as skipped: 3 skipped and 2 manually locked
// nodes are reported as 5.
WholeBookAnalysisMetrics BootstrapLadderFollowup::_ladderMetrics(const SummaryLadderOutcome &outcome) {
    WholeBookAnalysisMetrics metrics;
    metrics.beatSummariesWritten = outcome.beatSummariesWritten;
    metrics.stageSummariesWritten = outcome.stageSummariesWritten;
    metrics.bookSummaryWritten = outcome.bookSummaryWritten;
    metrics.nodeSummariesSkipped = outcome.nodesSkipped + outcome.nodesManualLocked;
    metrics.nodeSummariesBlocked = outcome.nodesBlocked;
    metrics.nodeSummariesFailed = outcome.nodesFailed;
    metrics.modelCalls = outcome.modelCalls;
    metrics.cost = outcome.cost;
    return metrics;
}

QCoro::Task<SummaryLadderOutcome> BootstrapLadderFollowup::runForChangedChapter(QString chapterId, QString workId) {
    const StoryChapter chapter = co_await _repository->getChapterOrThrow(chapterId);
    // Checked before the run is created, so a refused call leaves no run behind.
    if (chapter.workId != workId) throw StateError(QStringLiteral("Chapter does not belong to the requested work."));
    // Sort order counts from zero: the chapter with sort order 0 is number 1.
    const qint64 chapterNumber = chapter.sortOrder + 1;

    Json options = Json::object();
    options["automatic"] = false;
    options["changedChapterNumbers"] = Json::array({chapterNumber});
    Json preflight = Json::object();
    preflight["reason"] = "chapter_analysis_applied";
    preflight["chapterNumber"] = chapterNumber;
    const QString level = QStringLiteral("chapter_ancestors");
    // Created before the ladder starts because the ladder needs the run's id.
    const AiAnalysisRun run = co_await _runs->createNodeRun(level, chapterId, options, preflight, workId);
    // Rollback refuses the run while it is driven; after a quit it stays "running" with every
    // node it wrote recorded.
    AnalysisLiveRuns::Lease live = _repository->liveAnalysisRuns().markLive(run.id);

    // Holds the error until after the handler, because C++ does not allow co_await inside a catch
    // block and the failure has to be recorded with one.
    std::exception_ptr failure;
    SummaryLadderOutcome outcome;
    try {
        auto reader = std::make_shared<RhythmHierarchyReader>(_repository);
        WholeBookSummaryLadderRunner ladder(_repository, _runs, _ai, reader, _sleeper);
        const QSet<qint64> changed{chapterNumber};
        outcome = co_await ladder.run(changed, run.id, workId);
        // Skipped and locked nodes do not count here: a run that skipped 4 nodes completes, while
        // one with a single blocked node fails.
        const bool incomplete = outcome.nodesFailed > 0 || outcome.nodesBlocked > 0;
        const WholeBookAnalysisRunStatus status =
            incomplete ? WholeBookAnalysisRunStatus::failed : WholeBookAnalysisRunStatus::completed;
        std::optional<QString> error;
        if (incomplete) error = QStringLiteral("章节已采纳，但部分上层概要未更新，可重试。");
        const std::optional<WholeBookAnalysisMetrics> metrics = _ladderMetrics(outcome);
        // Inside the try on purpose: if recording the result throws, the run goes down the failure
        // path below.
        co_await _runs->markStatus(run.id, status, error, metrics);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return outcome;
    const std::optional<QString> error = QStringLiteral("章节已采纳，上层概要更新失败：") + describeException(failure);
    // No metrics are passed, since outcome is only assigned when the ladder returns normally.
    co_await _runs->markStatus(run.id, WholeBookAnalysisRunStatus::failed, error);
    // Rethrown last, so the caller sees the original error once the run is marked as failed.
    std::rethrow_exception(failure);
}

} // namespace inkvale

/*
 * Summarises one outline node from its children and, on request, first fills in missing or
 * outdated summaries below it. `run()` opens a run record, loads the hierarchy, lines up the nodes
 * with descendants ahead of the target, and hands them one at a time to `_runNode`, which decides
 * whether a node can be summarised; `_summarize` then generates and writes. All steps share one
 * `Run`, whose hierarchy is reloaded after each write so that a parent is built from its
 * children's new text. An ordinary failure costs one node, while a fatal one ends the run as
 * failed.
 */
#include "features/ai/data/rhythm_node_analysis_runner.h"

#include "app/platform/app_clock.h"
#include "data/database/app_database.h"
#include "features/ai/data/ai_error_feedback.h"
#include "features/ai/data/rhythm_node_analysis_preflight_service.h"
#include "features/ai/data/whole_book_analysis_repository.h"
#include "features/story/data/story_repository.h"
#include "features/story/domain/summary_sync.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QSet>

namespace inkvale {

namespace {

constexpr QLatin1StringView nodeRunItemKind{"node_summary"};

// The level picks the length spec and goes into the fingerprint. Every node that is neither book
// nor stage counts as a beat.
SummaryLadderLevel nodeRunLadderLevel(const RhythmTreeOutlineNode &node) {
    if (node.level == RhythmTreeOutlineLevel::book) return SummaryLadderLevel::book;
    if (node.level == RhythmTreeOutlineLevel::stage) return SummaryLadderLevel::stage;
    return SummaryLadderLevel::beat;
}

} // namespace

// State of one run, owned by the frame of `run()` and passed by reference to the steps. `nodes` is
// settled before the first summary, while `hierarchy` is replaced after each write, so entries of
// `nodes` are looked up again by id before use.
struct RhythmNodeAnalysisRunner::Run {
    RhythmNodeAnalysisPreflight preflight;
    bool allowManualOverwrite = false;
    CancelCheck isCancelled;
    ProgressCallback onProgress;
    QString runId;
    RhythmHierarchy hierarchy;
    QList<RhythmTreeOutlineNode> nodes;
    // One composer serves all nodes of the run; its `cost` is read for progress and for the final
    // metrics, so it must be set before the first `report`.
    std::unique_ptr<RhythmSummaryComposer> composer;
    RhythmNodeAnalysisOutcome outcome;

    // `index` counts from 1, as `_runNodes` passes `i + 1`: the third of five nodes reports index
    // 3 and total 5.
    void report(const RhythmTreeOutlineNode &node, qsizetype index, const QString &message) const {
        if (!onProgress) return;
        RhythmNodeAnalysisProgress progress;
        progress.level = rhythmNodeAnalysisLevelOf(node);
        progress.index = index;
        progress.total = nodes.size();
        progress.title = node.title;
        progress.message = message;
        progress.modelCalls = outcome.modelCalls;
        progress.cost = composer->cost;
        onProgress(progress);
    }
};

RhythmNodeAnalysisRunner::RhythmNodeAnalysisRunner(std::shared_ptr<StoryRepository> repository,
                                                   std::shared_ptr<WholeBookAnalysisRepository> runs,
                                                   std::shared_ptr<AiService> ai,
                                                   std::shared_ptr<RhythmHierarchyReader> reader,
                                                   RhythmSummaryComposer::Sleeper sleeper)
    : _repository(std::move(repository)), _runs(std::move(runs)), _ai(std::move(ai)), _reader(std::move(reader)),
      _sleeper(std::move(sleeper)) {
    // Uses the member, because the parameter `repository` has already been moved from in the
    // initialiser list.
    if (!_reader) _reader = std::make_shared<RhythmHierarchyReader>(_repository);
    if (!_sleeper) {
        // The composer's retry waits run on the story's clock, as the run's timings do.
        _sleeper = [clock = _repository->clock()](qint64 ms) { return AppClock::sleep(clock, ms); };
    }
}

// Returns either a reason with an empty list or no reason with the inputs in order. The first gap
// ends the collection, so a summary is never built from part of the children. An empty list
// without a reason is possible too, for a node without children or a beat whose start lies after
// its end; `_runNode` treats that as `no_children`.
std::pair<std::optional<QString>, QList<SummaryChildInput>>
RhythmNodeAnalysisRunner::_childrenFor(const RhythmHierarchy &hierarchy, const RhythmTreeOutlineNode &node) {
    using Preflight = RhythmNodeAnalysisPreflightService;
    QList<SummaryChildInput> children;
    if (rhythmNodeAnalysisLevelOf(node) == RhythmNodeAnalysisLevel::beat) {
        // Chapter ranges count from 1 and `sortOrder` from 0, hence the `+ 1`: a beat over
        // chapters 3 to 5 takes the chapters with `sortOrder` 2, 3 and 4. Should two chapters
        // share a `sortOrder`, the later one in the list wins.
        QHash<qint64, StoryChapter> byNumber;
        for (const StoryChapter &chapter : hierarchy.chapters) byNumber.insert(chapter.sortOrder + 1, chapter);
        for (qint64 number = node.startChapter; number <= node.endChapter; ++number) {
            if (!byNumber.contains(number)) return {QStringLiteral("missing_chapter"), {}};
            const StoryChapter chapter = byNumber.value(number);
            if (TextRules::isBlank(chapter.summary)) return {QStringLiteral("missing_chapter_summary"), {}};
            children << Preflight::_chapterInput(hierarchy, chapter);
        }
        return {std::nullopt, children};
    }
    for (const RhythmTreeOutlineNode &listed : node.children) {
        // The outline's entry for this id is preferred over the copy nested in the parent, which
        // serves only as a fallback.
        const RhythmTreeOutlineNode child =
            hierarchy.outline ? hierarchy.outline->nodesById.value(listed.id(), listed) : listed;
        const std::optional<SummaryChildInput> input = Preflight::_nodeInput(hierarchy, child);
        if (!input) return {QStringLiteral("missing_child_block"), {}};
        if (TextRules::isBlank(input->summary)) return {QStringLiteral("missing_child_summary"), {}};
        children << *input;
    }
    return {std::nullopt, children};
}

// Walks depth first and adds a node after its children, so lower summaries are written before
// those built on them. For a stage with beats A (missing), B (fresh) and C (stale), the list
// becomes A, C. The target itself is left out; the caller appends it last.
void RhythmNodeAnalysisRunner::_collectCompletionPlan(const RhythmHierarchy &hierarchy,
                                                      const RhythmTreeOutlineNode &target,
                                                      QList<RhythmTreeOutlineNode> &list) {
    if (!hierarchy.outline) return;
    const std::function<void(const RhythmTreeOutlineNode &)> visit = [&](const RhythmTreeOutlineNode &listed) {
        const RhythmTreeOutlineNode node = hierarchy.outline->nodesById.value(listed.id(), listed);
        for (const RhythmTreeOutlineNode &child : node.children) visit(child);
        if (node.id() == target.id()) return;
        const RhythmNodeDetailStatus status = RhythmNodeAnalysisPreflightService::resolveNodeState(hierarchy, node).status;
        if (status == RhythmNodeDetailStatus::missing || status == RhythmNodeDetailStatus::derivedStale) list << node;
    };
    visit(target);
}

QCoro::Task<RhythmNodeAnalysisOutcome> RhythmNodeAnalysisRunner::run(RhythmNodeAnalysisPreflight preflight,
                                                                     bool allowManualOverwrite,
                                                                     bool completeDescendants, CancelCheck isCancelled,
                                                                     ProgressCallback onProgress) {
    // Refused before a run record is created, so a blocked preflight leaves no trace among the
    // runs. Completing descendants counts only if the caller asked for it and the preflight
    // permits it.
    const bool allowed = preflight.canRunDirectly || (completeDescendants && preflight.canCompleteDescendants);
    if (!allowed) {
        throw StateError(preflight.hardBlocks.isEmpty() ? QStringLiteral("当前节点暂时无法总结")
                                                        : preflight.hardBlocks.constFirst());
    }
    Json options = Json::object();
    options["completeDescendants"] = completeDescendants;
    options["allowManualOverwrite"] = allowManualOverwrite;
    const Json preflightJson = preflight.toJson();
    const QString levelName = memberName(preflight.level);
    const AiAnalysisRun row =
        co_await _runs->createNodeRun(levelName, preflight.nodeId, options, preflightJson, preflight.workId);
    const std::shared_ptr<AppClock> clock = _repository->clock();
    const qint64 startedMs = clock->monotonicMs();
    // Rollback refuses the run while it is driven.
    AnalysisLiveRuns::Lease live = _repository->liveAnalysisRuns().markLive(row.id);

    Run run;
    run.preflight = preflight;
    run.allowManualOverwrite = allowManualOverwrite;
    run.isCancelled = std::move(isCancelled);
    run.onProgress = std::move(onProgress);
    run.runId = row.id;
    run.composer = std::make_unique<RhythmSummaryComposer>(_ai, _sleeper);
    run.outcome.runId = row.id;
    run.outcome.notes = preflight.warnings;

    // `co_await` is not allowed inside a catch handler, so the exception is kept and dealt with
    // after the block.
    std::exception_ptr failure;
    try {
        // The outline may have changed since the preflight, so it is loaded again and the target
        // looked up by id.
        run.hierarchy = co_await _reader->load(preflight.workId);
        if (!run.hierarchy.outline || !run.hierarchy.outline->nodesById.contains(preflight.nodeId)) {
            throw StateError(QStringLiteral("目标节点已不存在"));
        }
        const RhythmTreeOutlineNode target = run.hierarchy.outline->nodesById.value(preflight.nodeId);
        QList<RhythmTreeOutlineNode> listed;
        if (completeDescendants) _collectCompletionPlan(run.hierarchy, target, listed);
        listed << target;
        // Only the first occurrence of an id is kept, which preserves the order of children before
        // parents.
        QSet<QString> seen;
        for (const RhythmTreeOutlineNode &node : std::as_const(listed)) {
            if (seen.contains(node.id())) continue;
            seen.insert(node.id());
            run.nodes << node;
        }
        co_await _runNodes(run);
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached when the hierarchy can't be used or a fatal error escapes a node. The run is marked
    // failed before the exception goes on to the caller, who then gets no outcome.
    if (failure) {
        const std::optional<QString> error = describeAnalysisError(failure);
        co_await _runs->markStatus(run.runId, WholeBookAnalysisRunStatus::failed, error);
        std::rethrow_exception(failure);
    }

    const auto targetBlock = run.hierarchy.blocksByNodeId.constFind(preflight.nodeId);
    if (targetBlock != run.hierarchy.blocksByNodeId.constEnd()) {
        const Json payload = WholeBookAnalysisRepository::decodeJson(targetBlock->payloadJson);
        // The target counts as written only if its block carries this run's id, which `_summarize`
        // puts into the payload. A skipped target keeps its earlier payload and yields false, yet
        // its existing summary is still returned.
        run.outcome.targetWritten = json::readString(payload, "summaryRunId") == run.runId;
        run.outcome.summary = targetBlock->summary;
    }
    if (!run.outcome.targetWritten && run.outcome.written > 0) {
        run.outcome.notes << QStringLiteral("目标节点未写入，本次只补写了部分下级");
    }
    run.outcome.cost = run.composer->cost;

    WholeBookAnalysisMetrics metrics;
    // Everything written counts under the target's level: the run is about that node.
    switch (preflight.level) {
    case RhythmNodeAnalysisLevel::beat: metrics.beatSummariesWritten = run.outcome.written; break;
    case RhythmNodeAnalysisLevel::stage: metrics.stageSummariesWritten = run.outcome.written; break;
    case RhythmNodeAnalysisLevel::book: metrics.bookSummaryWritten = run.outcome.written; break;
    }
    metrics.nodeSummariesSkipped = run.outcome.skipped;
    metrics.nodeSummariesFailed = run.outcome.failed;
    metrics.cost = run.outcome.cost;
    metrics.elapsed = std::chrono::milliseconds(clock->monotonicMs() - startedMs);
    // Nodes that failed individually do not change the status: a run with two failures still ends
    // as completed, and the metrics hold the count.
    const WholeBookAnalysisRunStatus status =
        run.outcome.cancelled ? WholeBookAnalysisRunStatus::cancelled : WholeBookAnalysisRunStatus::completed;
    const std::optional<QString> noError;
    const std::optional<WholeBookAnalysisMetrics> storedMetrics = metrics;
    co_await _runs->markStatus(run.runId, status, noError, storedMetrics);
    co_return run.outcome;
}

// Cancellation is checked between nodes, not within one: a node under way is finished and earlier
// writes stay. Nodes not reached are not counted as skipped.
QCoro::Task<> RhythmNodeAnalysisRunner::_runNodes(Run &run) {
    for (qsizetype i = 0; i < run.nodes.size(); ++i) {
        if (run.isCancelled && run.isCancelled()) {
            run.outcome.notes << QStringLiteral("已取消剩余节点");
            run.outcome.cancelled = true;
            break;
        }
        co_await _runNode(run, run.nodes.at(i), i + 1);
    }
}

// The checks run from cheap to costly, and each ends in a skip: no block, a manual summary without
// permission to overwrite, an already fresh descendant, incomplete inputs. `listed` is taken by
// value so that it lives in the coroutine frame across suspensions.
QCoro::Task<> RhythmNodeAnalysisRunner::_runNode(Run &run, RhythmTreeOutlineNode listed, qsizetype index) {
    const RhythmTreeOutlineNode node = run.hierarchy.outline->nodesById.value(listed.id(), listed);
    run.report(node, index, QStringLiteral("正在总结「") + node.title + QStringLiteral("」"));
    if (!run.hierarchy.blocksByNodeId.contains(node.id())) {
        // Without a block there is no block id, so the item points at the node's id instead.
        co_await _recordSkip(run, QStringLiteral("missing_block"), node.id(), node.title);
        ++run.outcome.skipped;
        co_return;
    }
    // A copy is needed: `_summarize` replaces `run.hierarchy`, and the failure path below still
    // uses `block.id`.
    const StoryBlock block = run.hierarchy.blocksByNodeId.value(node.id());
    const RhythmNodeAnalysisNodeState state = RhythmNodeAnalysisPreflightService::resolveNodeState(run.hierarchy, node);
    if (state.isManual && !run.allowManualOverwrite) {
        co_await _recordSkip(run, QStringLiteral("manual_summary"), block.id, node.title);
        ++run.outcome.skipped;
        co_return;
    }
    // The target is exempt, so asking for it again regenerates even a fresh summary. A fresh
    // descendant is counted as skipped but gets no item.
    if (node.id() != run.preflight.nodeId && state.isFresh()) {
        ++run.outcome.skipped;
        co_return;
    }
    const std::pair<std::optional<QString>, QList<SummaryChildInput>> inputs = _childrenFor(run.hierarchy, node);
    if (inputs.first || inputs.second.isEmpty()) {
        const QString why = inputs.first.value_or(QStringLiteral("no_children"));
        co_await _recordSkip(run, why, block.id, node.title);
        ++run.outcome.skipped;
        co_return;
    }

    std::exception_ptr failure;
    try {
        co_await _summarize(run, node, block, inputs.second, index);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    // Fatal errors stop the remaining nodes as well. Any other error is noted and the loop goes
    // on; a parent whose child still has no summary is then skipped with `missing_child_summary`.
    if (isWholeBookRunFatalError(failure)) std::rethrow_exception(failure);
    const QString message = describeAnalysisError(failure);
    run.outcome.failures << node.title + QStringLiteral("：") + message;
    co_await _recordSkip(run, QStringLiteral("failed: ") + message, block.id, node.title);
    ++run.outcome.failed;
}

QCoro::Task<> RhythmNodeAnalysisRunner::_summarize(Run &run, RhythmTreeOutlineNode node, StoryBlock block,
                                                   QList<SummaryChildInput> children, qsizetype index) {
    const SummaryLadderLevel level = nodeRunLadderLevel(node);
    const SummaryLevelSpec spec = summaryLevelSpecFor(level);
    // Target length and fingerprint come from the same `children` list that goes to the composer,
    // so the stored fingerprint describes exactly the inputs behind the summary.
    const qint64 target = effectiveSummaryTarget(children, spec);
    const QString fingerprint = computeSummaryFingerprint(children, level, target);

    RhythmNodeAnalysisOutcome *outcome = &run.outcome;
    // Calls are counted as they are reported, so those of a node that fails later still appear in
    // the outcome.
    std::function<void()> countCall = [outcome] { ++outcome->modelCalls; };
    const SummaryLadderGeneration generation =
        co_await run.composer->generate(children, level, countCall, target, node.title);
    if (TextRules::isBlank(generation.summary)) throw StateError(QStringLiteral("模型未返回可用摘要"));
    const QString stored = trimSummaryToBudget(generation.summary, spec.maxChars).first;

    const QString graphId = run.preflight.graphId;
    // Generation takes time, so the summary is read again and compared with the text from before
    // it. If it differs, the new text is dropped and the node counts as failed, which keeps an
    // edit made meanwhile.
    const SummaryTargetSnapshot current = co_await _repository->readSummaryTarget(graphId, block.id, run.preflight.workId);
    if (current.summary != block.summary) throw StateError(QStringLiteral("概要在生成期间被修改，已放弃写入"));

    Json patch = Json::object();
    patch["summaryOrigin"] = "aiDerived";
    patch["summaryFingerprint"] = json::string(fingerprint);
    patch["summaryRunId"] = json::string(run.runId);
    patch["summaryLevel"] = json::string(memberName(level));
    // `size()` counts UTF-16 units of the trimmed text, not words: 120 common Chinese characters
    // are stored as 120.
    patch["summaryWordCount"] = qint64(stored.size());
    patch["summaryUpdatedAt"] = _repository->clock()->nowMs();

    const SummaryChangeProposal proposal = aiRhythmSummaryProposal(block.id, current.revision, current.summary, stored);
    Json after = recordedRhythmSummaryAfter(stored, fingerprint, run.runId);

    // The summary and the item that can undo it commit together.
    const QString runId = run.runId;
    const QString levelName = memberName(level);
    const QString title = node.title;
    co_await writeRecordedRhythmSummary(*_repository, *_runs, proposal, patch, runId, levelName, title, after);
    // Counted now: a failure while reloading counts the node as written and failed.
    ++run.outcome.written;

    // Later nodes need this reload to see the new text as input, and `run()` needs it to find the
    // run id in the target's block.
    run.hierarchy = co_await _reader->load(run.preflight.workId);
    run.report(node, index,
               QStringLiteral("已写入「") + node.title + QStringLiteral("」（") + QString::number(stored.size()) +
                   QStringLiteral(" 字）"));
}

// Stores an item with the action `skip` for skipped and failed nodes alike; failures are told
// apart by the `failed: ` prefix of the reason. The counters are left to the caller.
QCoro::Task<> RhythmNodeAnalysisRunner::_recordSkip(Run &run, QString reason, QString targetId, QString title) {
    Json after = Json::object();
    after["title"] = json::string(title);
    after["reason"] = json::string(reason);
    const std::optional<QString> noChapter = QString();
    const std::optional<QString> target = targetId;
    const QString action = QStringLiteral("skip");
    const Json noBefore = Json::object();
    const Json noEvidence = Json::object();
    const std::optional<QString> noSuggestion;
    co_await _runs->addItem(run.runId, nodeRunItemKind, noChapter, action, after, noBefore, noEvidence, noSuggestion,
                            target);
}

} // namespace inkvale

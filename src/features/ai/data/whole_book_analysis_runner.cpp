/*
 * Drives one analysis of a work from claiming it to its final status, as a fresh run or from a
 * stored row. Both entry points fill a shared Execution and hand it to one routine, which loads
 * the chapters and counters, walks the chapters in order, then proposes segments and runs the
 * optional summary step. Each processed chapter ends in a progress write that also moves the row's
 * resume point, so a killed run can go on from there. Written figures are recounted from the run's
 * stored items instead of being trusted to memory. The flags for pause, cancel and program exit
 * are read between steps, and an exit outranks whatever error or answer arrives after it.
 */
#include "features/ai/data/whole_book_analysis_runner.h"

#include "app/platform/app_clock.h"
#include "data/database/ai_analysis_run_items_table.h"
#include "data/database/story_works_table.h"
#include "features/ai/data/ai_error_feedback.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/data/ai_service.h"
#include "features/ai/data/arc_segmentation_proposal_service.h"
#include "features/ai/data/book_analysis_auto_adopter.h"
#include "features/ai/data/book_region_navigation_service.h"
#include "features/ai/data/rhythm_hierarchy_reader.h"
#include "features/ai/data/whole_book_analysis_repository.h"
#include "features/story/data/analysis_live_holds.h"
#include "features/story/data/story_repository.h"
#include "shared/domain/text_rules.h"

#include <algorithm>
#include <cmath>

namespace inkvale {

// The whole state of one execution, held by shared_ptr because the coroutines and the exit, ladder
// and region callbacks all use it across suspension points. The leases live in it too, so the work
// and the run stay claimed until the last holder lets go.
struct WholeBookAnalysisRunner::Execution {
    WholeBookAnalysisPreflight preflight;
    AiAnalysisRun run;
    ProgressCallback onProgress;
    // A run this call created; a resumed one keeps its row as it was on a start failure.
    bool fresh = false;
    AnalysisLiveRuns::Lease workLease;
    AnalysisLiveRuns::Lease runLease;

    // Loaded once at the start and not refreshed by the chapter loop, so the summaries in these
    // rows are those from before this execution. What the loop writes is found in
    // summariesBySortOrder.
    QList<StoryChapter> chapters;
    QString qualityTier;
    QSet<QString> selection;
    // The resume point as it was when this execution began; the loop moves the row's value, not
    // this one. The start value -1 lies below sort order 0, so nothing counts as finished.
    qint64 lastFinishedSortOrder = -1;
    // Keyed by the zero-based sort order, while changedChapterNumbers holds one-based numbers: the
    // chapter with sort order 4 is key 4 here and number 5 there.
    QHash<qint64, QString> summariesBySortOrder;
    QSet<qint64> changedChapterNumbers;
    Counters counters;
    QList<WholeBookAnalysisFailure> failures;
    // Keeps its default values until the summary step has returned, so metrics stored during the
    // chapter loop report the defaults for the ladder's figures.
    SummaryLadderOutcome ladder;
};

namespace {

// Adds one chapter's result to the running totals. The written counters among them are
// provisional: _chapterSucceeded recounts them from the run's items right after, while tokens,
// cost and skip counters have no such second source and depend on this sum. The result's failure
// list is not merged here; the caller appends it.
void addResult(WholeBookAnalysisMetrics &m, const WholeBookAnalysisRunner::ChapterWriteResult &r) {
    m.charactersCreated += r.charactersCreated;
    m.charactersUpdated += r.charactersUpdated;
    m.eventsCreated += r.eventsCreated;
    m.relationshipsChanged += r.relationshipsChanged;
    m.worldFactsCreated += r.worldFactsCreated;
    m.worldFactsUpdated += r.worldFactsUpdated;
    m.factionsWritten += r.factionsWritten;
    m.powerStagesWritten += r.powerStagesWritten;
    m.foreshadowingsWritten += r.foreshadowingsWritten;
    m.duplicatesSkipped += r.duplicatesSkipped;
    m.quotaSkipped += r.quotaSkipped;
    m.factsFailed += r.factsFailed;
    m.factsNeedsReview += r.needsReview;
    m.chapterFactsAdded += r.chapterFactsAdded;
    m.chapterFactsChanged += r.chapterFactsChanged;
    m.chapterFactsRemoved += r.chapterFactsRemoved;
    m.unchangedGraphSkipped += r.unchangedGraphSkipped;
    m.identityConflicts += r.identityConflicts;
    m.inputTokens += r.inputTokens;
    m.outputTokens += r.outputTokens;
    m.cost += r.cost;
}

// The switch has no default label, so a compiler can warn when a level is added without a word. A
// value outside the enum gives an empty text.
QString levelWord(SummaryLadderLevel level) {
    switch (level) {
    case SummaryLadderLevel::beat: return QStringLiteral("小节奏");
    case SummaryLadderLevel::stage: return QStringLiteral("大节奏");
    case SummaryLadderLevel::book: return QStringLiteral("书");
    }
    return {};
}

// Reads leniently, since the JSON comes from a stored item: a missing key or a value that is no
// array gives an empty list, and entries that are not texts are dropped. From ["a", 3, "b"] come
// "a" and "b".
QStringList stringEntries(const Json &object, const char *key) {
    QStringList out;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_array()) return out;
    for (const Json &entry : *found) {
        if (entry.is_string()) out << json::toQString(entry.get<std::string>());
    }
    return out;
}

// A region account this run stored earlier, or nothing when the item is not one.
std::optional<BookRegionNavigation> storedNavigation(const Json &after) {
    const auto fingerprint = after.find("sourceFingerprint");
    const auto summary = after.find("summary");
    const auto start = after.find("startChapter");
    const auto end = after.find("endChapter");
    // The fingerprint, the summary and both chapter numbers are required, and their types are
    // checked before get() is called on them. An empty fingerprint is refused because it is the
    // key under which _regionNavigation looks up kept accounts. The lists read further down may be
    // missing without the account being dropped.
    if (fingerprint == after.end() || !fingerprint->is_string() || fingerprint->get<std::string>().empty()) return {};
    if (summary == after.end() || !summary->is_string()) return {};
    if (start == after.end() || !start->is_number_integer() || end == after.end() || !end->is_number_integer()) return {};
    BookRegionNavigation navigation;
    navigation.sourceFingerprint = json::toQString(fingerprint->get<std::string>());
    navigation.summary = json::toQString(summary->get<std::string>());
    navigation.startChapter = start->get<qint64>();
    navigation.endChapter = end->get<qint64>();
    navigation.turns = stringEntries(after, "turns");
    navigation.openThreads = stringEntries(after, "openThreads");
    const auto boundaries = after.find("boundaryChapters");
    if (boundaries != after.end() && boundaries->is_array()) {
        for (const Json &entry : *boundaries) {
            if (entry.is_number_integer()) navigation.boundaryChapters << entry.get<qint64>();
        }
    }
    return navigation;
}

QString navigationLine(const BookRegionNavigation &navigation) {
    // Both numbers are filled in before the summary is appended. A "%1" inside the summary or the
    // threads is therefore kept as text and not taken for a placeholder.
    return QStringLiteral("第%1～%2章：").arg(navigation.startChapter).arg(navigation.endChapter) + navigation.summary +
           QStringLiteral("；关键转折：") + navigation.turns.join(QStringLiteral("、")) + QStringLiteral("；延续线索：") +
           navigation.openThreads.join(QStringLiteral("、"));
}

} // namespace

// The parameter is moved from first, so the mapper, the adopter and the segmentation service are
// built from the member _repository, and the adopter also from _runs. Members are initialised in
// the order of their declaration, so those two must stay declared ahead of their users. A missing
// clock becomes the system one; an empty summary step is allowed and ends _afterLoop early.
WholeBookAnalysisRunner::WholeBookAnalysisRunner(std::shared_ptr<StoryRepository> repository,
                                                 std::shared_ptr<WholeBookAnalysisRepository> runs,
                                                 std::shared_ptr<AiPromptConfigStore> promptConfig,
                                                 std::shared_ptr<AiService> ai, std::shared_ptr<AppClock> clock,
                                                 SummaryLadderStep summaryLadder)
    : _repository(std::move(repository)), _runs(std::move(runs)), _promptConfig(std::move(promptConfig)),
      _ai(std::move(ai)), _clock(clock ? std::move(clock) : AppClock::system()),
      _summaryLadder(std::move(summaryLadder)), _mapper(_repository),
      _adopter(std::make_unique<BookAnalysisAutoAdopter>(_repository, _runs)),
      _arcs(std::make_unique<ArcSegmentationProposalService>(_repository)) {}

// Defined here because destroying the unique_ptr members needs their complete types, which the
// includes above supply.
WholeBookAnalysisRunner::~WholeBookAnalysisRunner() = default;

// Claims the work, creates the row and passes both on. If creating the row fails, the state is
// dropped and the claim goes with it.
QCoro::Task<WholeBookAnalysisRunResult> WholeBookAnalysisRunner::run(WholeBookAnalysisPreflight preflight,
                                                                     ProgressCallback onProgress) {
    auto state = std::make_shared<Execution>();
    // Taken before the row exists: a refused second run leaves nothing behind.
    state->workLease = analysis_live_holds::holdWork(_repository->liveAnalysisRuns(), preflight.workId);
    state->preflight = preflight;
    state->onProgress = std::move(onProgress);
    state->fresh = true;
    const QString workId = preflight.workId;
    state->run = co_await _runs->createRun(preflight, workId);
    co_return co_await _executeLoaded(state);
}

// Takes the row as stored: its resume point, counters and metrics are the starting values of this
// execution, so a stale copy would repeat or miss chapters. The work comes from the row, not from
// the preflight, which supplies the selection. The fresh flag stays false, so a failed start
// leaves the row alone.
QCoro::Task<WholeBookAnalysisRunResult> WholeBookAnalysisRunner::resume(ProgressCallback onProgress,
                                                                        WholeBookAnalysisPreflight preflight,
                                                                        AiAnalysisRun run) {
    auto state = std::make_shared<Execution>();
    state->workLease = analysis_live_holds::holdWork(_repository->liveAnalysisRuns(), run.workId);
    state->preflight = std::move(preflight);
    state->onProgress = std::move(onProgress);
    state->run = std::move(run);
    co_return co_await _executeLoaded(state);
}

// Runs in three stages with different failure rules. An error while loading marks only a fresh row
// as failed; an error while working marks any row as failed, unless the program is ending; an
// error while storing the final status is treated like one while working. In each of these cases
// the caller gets the original exception.
QCoro::Task<WholeBookAnalysisRunResult> WholeBookAnalysisRunner::_executeLoaded(std::shared_ptr<Execution> state) {
    state->runLease = _repository->liveAnalysisRuns().markLive(state->run.id);
    const QString workId = state->run.workId;
    // Exceptions are carried out of the handler in a pointer because C++ allows no co_await inside
    // a catch block, and recording the failure has to await the database. The same pattern recurs
    // below for the work and status stages.
    std::exception_ptr startFailure;
    try {
        state->chapters = co_await _repository->listChapters(workId);
        // The row itself is not needed. The call is there to throw when the work is gone, before
        // the run is marked as running.
        co_await _repository->getWorkOrThrow(workId);
        // Read once, so all chapters of this execution are analysed with the same tier even if the
        // setting changes meanwhile.
        state->qualityTier = co_await _promptConfig->loadQualityTier();

        for (const QString &id : std::as_const(state->preflight.toAnalyzeChapterIds)) state->selection.insert(id);
        state->lastFinishedSortOrder = state->run.lastChapterSortOrder;
        for (const StoryChapter &chapter : std::as_const(state->chapters)) {
            state->summariesBySortOrder.insert(chapter.sortOrder, chapter.summary);
        }
        Counters &counters = state->counters;
        counters.completed = state->run.completedChapters;
        counters.failed = state->run.failedChapters;
        const WholeBookAnalysisMetrics stored =
            WholeBookAnalysisMetrics::fromJson(WholeBookAnalysisRepository::decodeJson(state->run.metricsJson));
        // The skipped chapters, fact counters, tokens and cost go on from the stored run; the
        // chapters done and failed come from its row, and the rest is this execution's.
        counters.metrics = stored.carriedOver();
        counters.regionCalls = 0;
        counters.startMonotonicMs = _clock->monotonicMs();
        counters.earlierElapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(stored.elapsed).count();
        // Counts all chapters of the work, including those that will be skipped or lie below the
        // resume point. Completed, skipped and failed chapters together are measured against it.
        counters.totalChapters = state->chapters.size();
        // Example: the chapter with sort order 7 failed last, so the row holds 6 and one failure.
        // The resume computes 7, finds that chapter selected and its failure item in this run, and
        // lowers the count to 0; a new failure raises it to 1 again instead of 2. The item check
        // matters because the chapter above the resume point may simply not have been reached yet.
        if (!state->fresh && counters.failed > 0) {
            // A chapter that failed last leaves the resume point below itself and is taken up
            // again now: its earlier failure gives way to what this attempt gives.
            const qint64 retaken = state->lastFinishedSortOrder + 1;
            const auto chapter = std::find_if(state->chapters.cbegin(), state->chapters.cend(),
                                              [retaken](const StoryChapter &c) { return c.sortOrder == retaken; });
            if (chapter != state->chapters.cend() && state->selection.contains(chapter->id)) {
                const QList<AiAnalysisRunItem> items = co_await _runs->listItems(state->run.id);
                const bool failedBefore = std::any_of(items.cbegin(), items.cend(), [&](const AiAnalysisRunItem &item) {
                    return item.kind == QLatin1String("chapter_failure") && item.chapterId == chapter->id;
                });
                if (failedBefore) --counters.failed;
            }
        }
        // Must follow the correction above, or the retaken chapter would count as done already and
        // distort the pace in _progress. With 4 completed, 2 skipped and 1 failure given back,
        // this is 6.
        counters.doneAtStart = counters.completed + counters.metrics.skippedChapters + counters.failed;
        // What earlier executions wrote counts as their items say, even when one was killed
        // before it could store its counters.
        co_await _recountWritten(state);

        const QString runId = state->run.id;
        // A pause's note does not outlive the pause.
        const std::optional<QString> noError = QString();
        co_await _runs->markStatus(runId, WholeBookAnalysisRunStatus::running, noError);
    } catch (...) {
        startFailure = std::current_exception();
    }
    if (startFailure) {
        // A row this call created would otherwise stay "running" and be offered for resuming
        // for ever; a resumed row stays as it was.
        if (state->fresh) {
            try {
                const QString runId = state->run.id;
                const std::optional<QString> error = describeAnalysisError(startFailure);
                co_await _runs->markStatus(runId, WholeBookAnalysisRunStatus::failed, error);
            } catch (...) {
            }
        }
        std::rethrow_exception(startFailure);
    }

    // When the program ends, the run stops where it stands and is recorded as paused at once:
    // the chapter under analysis is not waited for.
    const auto stopForExit = [this, state]() -> QCoro::Task<> {
        _paused = true;
        _stopped = true;
        const QString runId = state->run.id;
        const WholeBookAnalysisMetrics metrics = _metrics(*state);
        const std::shared_ptr<WholeBookAnalysisRepository> runs = _runs;
        const std::optional<QString> error = QStringLiteral("运行已暂停");
        co_await runs->markStatus(runId, WholeBookAnalysisRunStatus::paused, error, metrics);
    };
    // Kept as a named local so that the registration lasts until this coroutine ends, through the
    // loop, the steps after it and the final status write. An unnamed result would be destroyed at
    // once.
    const AnalysisLiveRuns::StopRegistration stop = _repository->liveAnalysisRuns().onStopForExit(stopForExit);

    std::exception_ptr runFailure;
    try {
        co_await _chapterLoop(state);
        if (!_paused && !_cancelled) co_await _afterLoop(state);
    } catch (...) {
        runFailure = std::current_exception();
    }
    // Tested ahead of runFailure on purpose: otherwise _failRun would overwrite the paused status
    // with a failure caused by the shutdown itself.
    if (_stopped) {
        // The stop recorded the run; whatever came back since (an error of a closing database
        // or network, a late answer already adopted and recorded) changes nothing of it.
        WholeBookAnalysisRunResult result;
        result.runId = state->run.id;
        result.status = WholeBookAnalysisRunStatus::paused;
        result.metrics = _metrics(*state);
        result.failures = state->failures;
        co_return result;
    }
    if (runFailure) {
        co_await _failRun(state, runFailure);
        std::rethrow_exception(runFailure);
    }

    // Cancelling wins when both flags are set. Without either flag the run is completed even if
    // single chapters failed; those are listed in the result's failures.
    const WholeBookAnalysisRunStatus status = _cancelled ? WholeBookAnalysisRunStatus::cancelled
                                              : _paused  ? WholeBookAnalysisRunStatus::paused
                                                         : WholeBookAnalysisRunStatus::completed;
    // A completed run carries no error, whatever an earlier pause noted.
    std::optional<QString> error = QString();
    if (status == WholeBookAnalysisRunStatus::cancelled) error = QStringLiteral("运行已取消");
    if (status == WholeBookAnalysisRunStatus::paused) error = QStringLiteral("运行已暂停");
    WholeBookAnalysisMetrics metrics;
    std::exception_ptr statusFailure;
    try {
        // Recounting comes before _metrics, which copies the counters. In the other order the
        // final row would miss what was recorded since the last chapter's recount.
        co_await _recountWritten(state);
        metrics = _metrics(*state);
        const QString runId = state->run.id;
        co_await _runs->markStatus(runId, status, error, metrics);
    } catch (...) {
        statusFailure = std::current_exception();
    }
    if (statusFailure) {
        co_await _failRun(state, statusFailure);
        std::rethrow_exception(statusFailure);
    }

    const qint64 total = state->chapters.size();
    // Sent after the row has its final status, so a listener that reloads the run on this call
    // finds it settled. The completed phase is used for paused and cancelled runs as well; only
    // the message tells them apart.
    WholeBookAnalysisProgress last =
        _progress(state->counters, WholeBookAnalysisPhase::completed, total, QString(),
                  status == WholeBookAnalysisRunStatus::completed ? QStringLiteral("运行完成") : QStringLiteral("运行结束"));
    if (state->onProgress) state->onProgress(last);

    WholeBookAnalysisRunResult result;
    result.runId = state->run.id;
    result.status = status;
    result.metrics = metrics;
    result.failures = state->failures;
    co_return result;
}

// The flags are read between chapters, so a chapter that has started is brought to its own end
// first. The order of the list matters: each chapter stores its own sort order as the resume
// point, which is only meaningful if the sort orders ascend.
QCoro::Task<> WholeBookAnalysisRunner::_chapterLoop(std::shared_ptr<Execution> state) {
    for (qint64 index = 0; index < state->chapters.size(); ++index) {
        if (_cancelled || _paused) break;
        co_await _processChapter(state, index);
    }
}

QCoro::Task<> WholeBookAnalysisRunner::_processChapter(std::shared_ptr<Execution> state, qint64 index) {
    const StoryChapter chapter = state->chapters.at(index);
    // At or below the resume point means dealt with by an earlier execution. With a resume point
    // of 6, sort orders 0 to 6 leave here without being counted again, since the counters taken
    // from the row include them.
    if (chapter.sortOrder <= state->lastFinishedSortOrder) co_return;
    Counters &counters = state->counters;
    const QString runId = state->run.id;

    const bool selected = state->selection.contains(chapter.id);
    // A skipped chapter still moves the resume point, and its new count is stored in the same
    // write. Were only one of the two stored, a resume would count the chapter twice or not at
    // all. Being unselected decides the message even when the chapter is also too short.
    if (!selected || chapter.wordCount < minimumWords) {
        ++counters.metrics.skippedChapters;
        const QString message = selected ? QStringLiteral("字数不足，跳过") : QStringLiteral("跳过已是最新的章节");
        const WholeBookAnalysisProgress progress =
            _progress(counters, WholeBookAnalysisPhase::chapterAnalysis, index, chapter.title, message);
        const std::optional<QString> sameState;
        co_await _runs->updateProgress(runId, progress, counters.completed, counters.failed, chapter.sortOrder,
                                       sameState, _metrics(*state));
        if (state->onProgress) state->onProgress(progress);
        co_return;
    }

    // Read as under analysis from its announcement on.
    const AnalysisLiveRuns::Lease analyzing =
        analysis_live_holds::markAnalyzing(_repository->liveAnalysisRuns(), chapter.id);
    const qint64 number = chapter.sortOrder + 1;
    const qint64 position = index + 1;
    const QString announce =
        number <= graphFeedbackChapters
            ? QStringLiteral("正在建立人物、关系与世界图谱（第 %1 章）").arg(position)
            : QStringLiteral("正在分析第 %1/%2 章").arg(position).arg(state->chapters.size());
    if (state->onProgress) {
        state->onProgress(_progress(counters, WholeBookAnalysisPhase::chapterAnalysis, index, chapter.title, announce));
    }

    // Sees the summary written for the preceding chapter in this same execution, because
    // _chapterSucceeded replaces the entry. The first chapter, or a gap in the sort orders, gives
    // an empty text.
    const QString previousSummary = state->summariesBySortOrder.value(chapter.sortOrder - 1);
    std::exception_ptr failure;
    try {
        ChapterWriteResult result = co_await _analyzeChapterWithRetry(
            chapter, previousSummary, state->qualityTier, state->run, state->run.workId, counters, index,
            state->onProgress);
        // After a stop for exit a late result is not counted here, and the row keeps the metrics
        // stored by the stop. The resume point stays below the chapter, so the resume analyses it
        // again.
        if (!_stopped) co_await _chapterSucceeded(state, index, std::move(result));
    } catch (const ChapterInterrupted &) {
        // Paused or cancelled during a retry's wait: the resume point stays before it.
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Stopped for the program's end: the chapter is left as it stands for the resume.
    if (!failure || _stopped) co_return;
    // A fatal error leaves before _chapterFailed, so the chapter is neither counted as failed nor
    // given a failure item, and the run ends. Other errors cost this chapter alone and the loop
    // goes on.
    if (isWholeBookRunFatalError(failure)) std::rethrow_exception(failure);
    co_await _chapterFailed(state, index, failure);
}

// Puts the chapter's outcome on record in a fixed order: counters, recount, fresh summary, then
// the progress write. That write comes last because it moves the resume point past the chapter; an
// interruption before it leaves the chapter to be taken up again.
QCoro::Task<> WholeBookAnalysisRunner::_chapterSucceeded(std::shared_ptr<Execution> state, qint64 index,
                                                         ChapterWriteResult result) {
    const StoryChapter chapter = state->chapters.at(index);
    const qint64 number = chapter.sortOrder + 1;
    const QString runId = state->run.id;
    Counters &counters = state->counters;
    if (number >= 1 && number <= graphFeedbackChapters) {
        Json after = Json::object();
        after["chapterNumber"] = number;
        after["charactersCreated"] = result.charactersCreated;
        after["charactersUpdated"] = result.charactersUpdated;
        after["relationshipsChanged"] = result.relationshipsChanged;
        after["worldFactsCreated"] = result.worldFactsCreated;
        after["worldFactsUpdated"] = result.worldFactsUpdated;
        after["needsReview"] = result.needsReview;
        const QString kind = QStringLiteral("early_graph_feedback");
        const QString action = QStringLiteral("snapshot");
        try {
            co_await _runs->addItem(runId, kind, chapter.id, action, after);
        } catch (...) {
            // Feedback only: the chapter's own writes are recorded already.
        }
    }
    state->changedChapterNumbers.insert(number);
    ++counters.completed;
    addResult(counters.metrics, result);
    state->failures += result.failures;
    // Replaces the written counters just added by addResult with the figures from the run's items,
    // so a chapter analysed twice across a resume does not rest on two in-memory sums.
    co_await _recountWritten(state);

    // Read back from the story, so the next chapter gets the text that is really stored there.
    const QString summary = co_await _readChapterSummary(chapter.id);
    state->summariesBySortOrder.insert(chapter.sortOrder, summary);
    Json lastState = Json::object();
    lastState["previousChapterId"] = json::string(chapter.id);
    lastState["previousSortOrder"] = chapter.sortOrder;
    lastState["previousSummary"] = json::string(summary);

    const WholeBookAnalysisMetrics &m = counters.metrics;
    const QString fallback = QStringLiteral("已累计 %1 个新角色、%2 个角色更新、%3 个事件、%4 条世界事实")
                                 .arg(m.charactersCreated)
                                 .arg(m.charactersUpdated)
                                 .arg(m.eventsCreated)
                                 .arg(m.worldFactsCreated);
    const QString message = chapterGraphCompletionMessage(
        number, result.charactersCreated, result.charactersUpdated, fallback, result.needsReview,
        result.relationshipsChanged, result.worldFactsCreated, result.worldFactsUpdated);
    const WholeBookAnalysisProgress progress =
        _progress(counters, WholeBookAnalysisPhase::chapterAnalysis, index, chapter.title, message);
    const std::optional<QString> lastStateJson = json::dump(lastState);
    co_await _runs->updateProgress(runId, progress, counters.completed, counters.failed, chapter.sortOrder,
                                   lastStateJson, _metrics(*state));
    if (state->onProgress) state->onProgress(progress);
}

// Counts the failure, records it and lets the loop continue. The row keeps a single resume point:
// if sort order 7 fails it becomes 6, but once 8 succeeds it is 8, and resuming this run goes on
// at 9.
QCoro::Task<> WholeBookAnalysisRunner::_chapterFailed(std::shared_ptr<Execution> state, qint64 index,
                                                      std::exception_ptr error) {
    const StoryChapter chapter = state->chapters.at(index);
    const QString runId = state->run.id;
    Counters &counters = state->counters;
    ++counters.failed;
    const QString reason = describeAnalysisError(error);
    state->failures.append(WholeBookAnalysisFailure{chapter.title, reason, WholeBookAnalysisFailureKind::chapter});
    Json after = Json::object();
    after["error"] = json::string(reason);
    after["title"] = json::string(chapter.title);
    const QString kind = QStringLiteral("chapter_failure");
    // This action keeps the entry out of listReversibleItems: a failure wrote nothing into the
    // story that an undo would have to take back.
    const QString action = QStringLiteral("skip");
    co_await _runs->addItem(runId, kind, chapter.id, action, after);
    const QString message = QStringLiteral("本章失败（") + reason + QStringLiteral("），已继续下一章；下次运行会重新分析本章");
    const WholeBookAnalysisProgress progress =
        _progress(counters, WholeBookAnalysisPhase::chapterAnalysis, index, chapter.title, message);
    // One below the failed chapter, so a resume right after takes it up again.
    const std::optional<QString> sameState;
    co_await _runs->updateProgress(runId, progress, counters.completed, counters.failed, chapter.sortOrder - 1,
                                   sameState, _metrics(*state));
    if (state->onProgress) state->onProgress(progress);
}

QCoro::Task<QString> WholeBookAnalysisRunner::_readChapterSummary(QString chapterId) {
    const StoryChapter row = co_await _repository->getChapterOrThrow(chapterId);
    co_return TextRules::trim(row.summary);
}

// Overwrites the written counters rather than adding to them, so it may be called repeatedly. The
// items must be stored beforehand, as the count comes from them.
QCoro::Task<> WholeBookAnalysisRunner::_recountWritten(std::shared_ptr<Execution> state) {
    const QString runId = state->run.id;
    const WholeBookAnalysisMetrics counts = co_await _runs->writtenCounts(runId);
    WholeBookAnalysisRepository::takeWrittenCounts(state->counters.metrics, counts);
}


// Runs once the loop has ended without pause or cancel. The region account comes first because its
// text and boundaries feed the segmentation; the summary step comes last. An existing outline
// rules out the region account but not the segmentation call or the summaries.
QCoro::Task<> WholeBookAnalysisRunner::_afterLoop(std::shared_ptr<Execution> state) {
    const QString workId = state->run.workId;
    const QString runId = state->run.id;
    RhythmHierarchyReader reader(_repository);
    const RhythmHierarchy hierarchy = co_await reader.load(workId);
    const bool hasTree = hierarchy.outline.has_value();
    QList<StoryChapter> arcChapters = state->chapters;
    if (!hasTree) arcChapters = co_await _repository->listChapters(workId);

    // One blank summary is enough to leave out the region account. The test uses the rows loaded
    // at the start of this execution.
    bool everySummary = true;
    for (const StoryChapter &chapter : std::as_const(state->chapters)) {
        if (TextRules::isBlank(chapter.summary)) everySummary = false;
    }
    QString navigationText;
    QSet<int> boundaries;
    if (!hasTree && state->chapters.size() >= regionMinimumChapters && everySummary) {
        std::exception_ptr failure;
        try {
            navigationText = co_await _regionNavigation(state, &boundaries);
        } catch (...) {
            failure = std::current_exception();
        }
        // The region account is an optional help: unless the error is fatal for the run, it is
        // noted and segmentation goes on without it. Text and boundaries are cleared together, so
        // no half of a broken account reaches the proposal.
        if (failure) {
            if (isWholeBookRunFatalError(failure)) std::rethrow_exception(failure);
            state->failures.append(WholeBookAnalysisFailure{
                QStringLiteral("首次区域导航"), QStringLiteral("导航失败，暂时使用原有章卡分段：") + describeAnalysisError(failure),
                WholeBookAnalysisFailureKind::segmentation});
            navigationText.clear();
            boundaries.clear();
        }
    }

    const bool navigationInUse = !hasTree && !navigationText.isEmpty();
    QString prompt = wholeBookAnalysisPromptMarker() + QStringLiteral("\n整书分析：按章卡节奏信号推导小节奏");
    if (!navigationText.isEmpty()) prompt += QStringLiteral("\n临时全书区域导航：\n") + navigationText;
    QStringList arcIds;
    for (const StoryChapter &chapter : std::as_const(arcChapters)) arcIds << chapter.id;
    const ArcSegmentationProposalResult arcs = co_await _arcs->propose(arcIds, navigationInUse, boundaries, prompt, workId);
    // Notes travel in the failure list so that the result shows them beside real failures; they do
    // not raise the failed chapter count or change the run's status.
    for (const QString &note : arcs.notes) {
        state->failures.append(
            WholeBookAnalysisFailure{QStringLiteral("小节奏分段"), note, WholeBookAnalysisFailureKind::segmentation, true});
    }
    // No item is written when nothing was proposed. The suggestion ids are stored so that the
    // run's history can be tied to the suggestions it made.
    if (arcs.proposedArcs >= 1) {
        Json after = Json::object();
        after["proposedArcs"] = arcs.proposedArcs;
        Json ids = Json::array();
        for (const QString &id : arcs.suggestionIds) ids.push_back(json::string(id));
        after["suggestionIds"] = std::move(ids);
        after["skippedOpenArc"] = arcs.skippedOpenArc;
        const QString kind = QStringLiteral("arc_segmentation");
        const QString action = QStringLiteral("propose");
        const std::optional<QString> noChapter = QString();
        co_await _runs->addItem(runId, kind, noChapter, action, after);
    }

    if (!_summaryLadder) co_return;
    QList<qint64> changed = state->changedChapterNumbers.values();
    // A QSet has no defined order, so the numbers are sorted before they are handed on: 12, 3, 7
    // become 3, 7, 12.
    std::sort(changed.begin(), changed.end());
    const LadderProgressCallback onLadder = [this, state](const SummaryLadderProgress &step) {
        if (!state->onProgress) return;
        WholeBookAnalysisProgress progress =
            _progress(state->counters, WholeBookAnalysisPhase::summaryLadder, step.index, step.title,
                      levelWord(step.level) + QStringLiteral(" %1/%2：").arg(step.index).arg(step.total) + step.message);
        // _progress fills in the number of chapters; here the total must match step.index, which
        // counts ladder nodes. The remaining time it may have derived from the chapter pace is
        // dropped for the same reason.
        progress.totalChapters = step.total;
        // Chapters and ladder nodes do not share one total: no remaining time.
        progress.estimatedRemaining.reset();
        state->onProgress(progress);
    };
    state->ladder = co_await _summaryLadder(changed, runId, workId, onLadder);
    state->failures += state->ladder.failures;
    for (const QString &note : state->ladder.notes) {
        state->failures.append(
            WholeBookAnalysisFailure{QStringLiteral("逐级摘要"), note, WholeBookAnalysisFailureKind::summary, true});
    }
    // The cost is added to the counters because _metrics takes the cost from there, while it reads
    // the ladder's other figures from state->ladder directly.
    state->counters.metrics.cost += state->ladder.cost;
}

// Offers the accounts already stored by this run to the service, keyed by source fingerprint, so a
// resume can build on them. Items arrive oldest first and QHash::insert replaces, so of two
// accounts with the same fingerprint the later one counts. Stored items that cannot be read as an
// account are passed over.
QCoro::Task<QString> WholeBookAnalysisRunner::_regionNavigation(std::shared_ptr<Execution> state,
                                                                QSet<int> *boundaries) {
    const QString runId = state->run.id;
    const QList<AiAnalysisRunItem> items = co_await _runs->listItems(runId);
    QHash<QString, BookRegionNavigation> kept;
    for (const AiAnalysisRunItem &item : items) {
        if (item.kind != QLatin1String("region_navigation")) continue;
        const std::optional<BookRegionNavigation> navigation =
            storedNavigation(WholeBookAnalysisRepository::decodeJson(item.afterJson));
        if (navigation) kept.insert(navigation->sourceFingerprint, *navigation);
    }
    QList<BookRegionChapter> chapters;
    for (const StoryChapter &chapter : std::as_const(state->chapters)) {
        chapters.append(BookRegionChapter{chapter.id, chapter.sortOrder + 1, chapter.summary});
    }
    // Stores each account as it arrives and not after generate() returns, so an error in a later
    // region does not lose the earlier ones. Cost and call count are raised before the write and
    // thus hold even if the write fails.
    const BookRegionNavigationService::AccountCallback onAccount =
        [this, state, runId](BookRegionNavigation account) -> QCoro::Task<> {
        state->counters.metrics.cost += AiNumber(account.billedUnits);
        ++state->counters.regionCalls;
        const Json after = account.toJson();
        const QString kind = QStringLiteral("region_navigation");
        const QString action = QStringLiteral("summarize");
        const std::optional<QString> noChapter = QString();
        co_await _runs->addItem(runId, kind, noChapter, action, after);
    };
    BookRegionNavigationService service(_ai);
    const QList<BookRegionNavigation> navigations = co_await service.generate(chapters, kept, onAccount);
    QStringList lines;
    for (const BookRegionNavigation &navigation : navigations) {
        for (const qint64 boundary : navigation.boundaryChapters) boundaries->insert(static_cast<int>(boundary));
        lines << navigationLine(navigation);
    }
    co_return lines.join(QLatin1Char('\n'));
}

// Stores the failed status with a reduced set of metrics: evidence, ladder and token figures are
// zeroed, and the model calls are those of completed chapters and regions. Written counters are
// then taken from the items again.
QCoro::Task<> WholeBookAnalysisRunner::_failRun(std::shared_ptr<Execution> state, std::exception_ptr error) {
    WholeBookAnalysisMetrics metrics = _metrics(*state);
    metrics.evidenceValid = 0;
    metrics.evidenceInvalid = 0;
    metrics.foreshadowingsWritten = 0;
    metrics.beatSummariesWritten = 0;
    metrics.stageSummariesWritten = 0;
    metrics.bookSummaryWritten = 0;
    metrics.nodeSummariesSkipped = 0;
    metrics.nodeSummariesBlocked = 0;
    metrics.nodeSummariesFailed = 0;
    metrics.inputTokens = 0;
    metrics.outputTokens = 0;
    metrics.modelCalls = state->counters.completed + state->counters.regionCalls;
    try {
        const QString runId = state->run.id;
        const WholeBookAnalysisMetrics counts = co_await _runs->writtenCounts(runId);
        WholeBookAnalysisRepository::takeWrittenCounts(metrics, counts);
        // Repeated after takeWrittenCounts, so that this counter is zero whatever that call copied
        // in.
        metrics.foreshadowingsWritten = 0;
        const std::optional<QString> text = describeAnalysisError(error);
        co_await _runs->markStatus(runId, WholeBookAnalysisRunStatus::failed, text, metrics);
    } catch (...) {
        // The run's own error is what the caller must see.
    }
}

// The time of this execution alone; callers add the earlier executions' share. The monotonic clock
// keeps it unaffected by changes to the system time.
qint64 WholeBookAnalysisRunner::_elapsedMs(const Counters &counters) const {
    return _clock->monotonicMs() - counters.startMonotonicMs;
}

WholeBookAnalysisProgress WholeBookAnalysisRunner::_progress(const Counters &counters, WholeBookAnalysisPhase phase,
                                                             qint64 index, QString title, QString message) const {
    WholeBookAnalysisProgress progress;
    progress.phase = phase;
    progress.currentIndex = index;
    progress.totalChapters = counters.totalChapters;
    progress.completedChapters = counters.completed;
    progress.skippedChapters = counters.metrics.skippedChapters;
    progress.failedChapters = counters.failed;
    // Written as the result and the history count them: new and updated entries alike.
    progress.charactersWritten = counters.metrics.charactersCreated + counters.metrics.charactersUpdated;
    progress.eventsWritten = counters.metrics.eventsCreated;
    progress.relationshipsWritten = counters.metrics.relationshipsChanged;
    progress.worldFactsWritten = counters.metrics.worldFactsCreated + counters.metrics.worldFactsUpdated;
    const qint64 elapsedMs = _elapsedMs(counters);
    progress.elapsed = std::chrono::milliseconds(counters.earlierElapsedMs + elapsedMs);
    progress.currentChapterTitle = std::move(title);
    progress.message = std::move(message);
    const qint64 done = counters.completed + counters.metrics.skippedChapters + counters.failed;
    // The pace is this execution's: chapters done before a resume took none of its time.
    const qint64 doneHere = done - counters.doneAtStart;
    // No estimate until a chapter is done in this execution, which also avoids a division by zero.
    // Example: of 10 chapters 4 were done at the start and 6 are now, after 60000 ms. That is
    // 30000 ms for each of the 2 done here, times 4 left, giving 120000 ms.
    if (doneHere >= 1) {
        const qint64 remainingMs =
            std::llround(static_cast<double>(elapsedMs) / static_cast<double>(doneHere) * (counters.totalChapters - done));
        progress.estimatedRemaining = std::chrono::milliseconds(remainingMs);
    }
    return progress;
}

// Builds a copy from the counters and the ladder outcome and changes neither, so it can be called
// at any point, including from the exit callback.
WholeBookAnalysisMetrics WholeBookAnalysisRunner::_metrics(const Execution &state) const {
    WholeBookAnalysisMetrics metrics = state.counters.metrics;
    const SummaryLadderOutcome &ladder = state.ladder;
    metrics.analyzedChapters = state.counters.completed;
    metrics.failedChapters = state.counters.failed;
    // Sums created entries and changed relationships; updated characters and world facts are left
    // out. With 2 characters, 3 events, 1 relationship and 4 world facts the value is 10.
    metrics.evidenceValid =
        metrics.charactersCreated + metrics.eventsCreated + metrics.relationshipsChanged + metrics.worldFactsCreated;
    metrics.evidenceInvalid = 0;
    metrics.beatSummariesWritten = ladder.beatSummariesWritten;
    metrics.stageSummariesWritten = ladder.stageSummariesWritten;
    metrics.bookSummaryWritten = ladder.bookSummaryWritten;
    metrics.nodeSummariesSkipped = ladder.nodesSkipped + ladder.nodesManualLocked;
    metrics.nodeSummariesBlocked = ladder.nodesBlocked;
    metrics.nodeSummariesFailed = ladder.nodesFailed;
    // Counts one call for each completed chapter, however many attempts it took, and none for a
    // failed one. With 5 completed chapters, 2 region calls and 3 ladder calls the figure is 10.
    metrics.modelCalls = ladder.modelCalls + state.counters.completed + state.counters.regionCalls;
    metrics.elapsed = std::chrono::milliseconds(state.counters.earlierElapsedMs + _elapsedMs(state.counters));
    return metrics;
}

} // namespace inkvale

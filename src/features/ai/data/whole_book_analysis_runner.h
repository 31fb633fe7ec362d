#pragma once

#include "data/database/ai_analysis_runs_table.h"
#include "data/database/story_chapters_table.h"
#include "features/ai/domain/summary_ladder.h"
#include "features/ai/domain/whole_book_analysis_records.h"
#include "features/ai/prompt/ai_suggestion_mapper.h"
#include "features/ai/prompt/prompt_composer.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class AiPromptConfigStore;
class AiService;
class AppClock;
class ArcSegmentationProposalService;
class BookAnalysisAutoAdopter;
class StoryRepository;
class WholeBookAnalysisRepository;

// A gateway hiccup worth another attempt; never a fatal error (see ai_error_feedback.h).
bool isTransientAiError(std::exception_ptr error);

// Analyses every chapter a preflight selected, one after another, then (unless paused or
// cancelled) reads a book without outline in regions, proposes arcs and climbs the summary
// ladder. Progress is stored after every chapter, so an interrupted run resumes after the
// last chapter it finished. One runner serves one run; it must outlive the calls it starts.
class WholeBookAnalysisRunner {
public:
    using ProgressCallback = std::function<void(const WholeBookAnalysisProgress &)>;
    using LadderProgressCallback = std::function<void(const SummaryLadderProgress &)>;
    // The summary ladder over the chapters this execution analysed (numbers from 1).
    using SummaryLadderStep = std::function<QCoro::Task<SummaryLadderOutcome>(
        QList<qint64> changedChapterNumbers, QString runId, QString workId, LadderProgressCallback onProgress)>;

    // What one analysed chapter adds to the run.
    struct ChapterWriteResult {
        qint64 charactersCreated = 0;
        qint64 charactersUpdated = 0;
        qint64 eventsCreated = 0;
        qint64 relationshipsChanged = 0;
        qint64 worldFactsCreated = 0;
        qint64 worldFactsUpdated = 0;
        qint64 factionsWritten = 0;
        qint64 powerStagesWritten = 0;
        qint64 foreshadowingsWritten = 0;
        qint64 quotaSkipped = 0;
        qint64 duplicatesSkipped = 0;
        qint64 factsFailed = 0;
        qint64 needsReview = 0;
        qint64 chapterFactsAdded = 0;
        qint64 chapterFactsChanged = 0;
        qint64 chapterFactsRemoved = 0;
        qint64 unchangedGraphSkipped = 0;
        qint64 identityConflicts = 0;
        qint64 inputTokens = 0;
        qint64 outputTokens = 0;
        AiNumber cost;
        QList<WholeBookAnalysisFailure> failures;

        bool operator==(const ChapterWriteResult &) const = default;
    };

    // The counters of one execution, restored from the run row and carried chapter by chapter.
    struct Counters {
        qint64 completed = 0;
        qint64 failed = 0;
        // Every chapter counter of the metrics, the skips and tokens included.
        WholeBookAnalysisMetrics metrics;
        qint64 regionCalls = 0;
        qint64 startMonotonicMs = 0;
        // Running time of the executions before this one: a run's duration spans its pauses.
        qint64 earlierElapsedMs = 0;
        qint64 totalChapters = 0;
        // Chapters a resumed run had done before this execution: its clock starts now.
        qint64 doneAtStart = 0;
    };

    // A chapter whose retry was stopped by a pause or cancel during its wait: neither done nor
    // failed, it is taken up again by the resume.
    struct ChapterInterrupted {};

    static constexpr QLatin1StringView analyzeAction{"analyzeChapter"};
    // Above 0 it is sent as the request's output limit; the recipe sets none.
    static constexpr qint64 analysisOutputTokenLimit = 0;
    static constexpr int maxRetries = 2;
    static constexpr qint64 retryWaitsMs[maxRetries] = {2000, 6000};
    static constexpr qint64 minimumWords = 100;
    static constexpr qint64 graphFeedbackChapters = 20;
    static constexpr qint64 regionMinimumChapters = 20;

    WholeBookAnalysisRunner(std::shared_ptr<StoryRepository> repository,
                            std::shared_ptr<WholeBookAnalysisRepository> runs,
                            std::shared_ptr<AiPromptConfigStore> promptConfig, std::shared_ptr<AiService> ai,
                            std::shared_ptr<AppClock> clock = {}, SummaryLadderStep summaryLadder = {});
    ~WholeBookAnalysisRunner();

    // A new run of the preflight's selection. A failed run is marked "failed" and its error
    // thrown; a second run on a work whose run is still driven fails with "全书分析正在进行".
    QCoro::Task<WholeBookAnalysisRunResult> run(WholeBookAnalysisPreflight preflight, ProgressCallback onProgress);
    // Goes on with a stored run after its last finished chapter, with a preflight built now.
    QCoro::Task<WholeBookAnalysisRunResult> resume(ProgressCallback onProgress, WholeBookAnalysisPreflight preflight,
                                                   AiAnalysisRun run);
    // Take effect between chapters, after a failed attempt and after a retry's wait.
    void pause() { _paused = true; }
    void cancel() { _cancelled = true; }

    // Up to two retries of transient errors, 2 and 6 seconds apart, each announced first; the
    // flags are read after a failed attempt and again after the wait, which then throws
    // ChapterInterrupted instead of asking again.
    QCoro::Task<ChapterWriteResult> _analyzeChapterWithRetry(StoryChapter chapter, QString previousSummary,
                                                             QString qualityTier, AiAnalysisRun run, QString workId,
                                                             const Counters &counters, qint64 index,
                                                             ProgressCallback onProgress);
    // One attempt; `operationId` is the same for every attempt of one chapter.
    QCoro::Task<ChapterWriteResult> _analyzeChapter(StoryChapter chapter, QString previousSummary, QString qualityTier,
                                                    AiAnalysisRun run, QString workId, QString operationId);

    // The kept whole-book suggestions of the chapter's current text to adopt instead of a new
    // analysis, or nothing when there are none; fails when another analysis of the text is kept.
    QCoro::Task<std::optional<QStringList>> _reusableAnalysis(StoryChapter chapter, QString workId);
    // A "projection" item holding the chapter's stored projections before the analysis writes one.
    QCoro::Task<> _recordProjectionIntent(QString runId, QString chapterId);

    // "【MVP_ANALYZER:…】\n整书增量分析：第<n>章；已带前章摘要|无前章摘要".
    static QString chapterPromptNote(qint64 chapterNumber, const QString &previousSummary);
    // A progress record of the loop with the run's counters; remaining time from the chapters.
    WholeBookAnalysisProgress _progress(const Counters &counters, WholeBookAnalysisPhase phase, qint64 index,
                                        QString title, QString message) const;

private:
    struct Execution;

    QCoro::Task<WholeBookAnalysisRunResult> _executeLoaded(std::shared_ptr<Execution> state);
    QCoro::Task<> _chapterLoop(std::shared_ptr<Execution> state);
    // A fatal error of the chapter is thrown on; any other one counts the chapter as failed.
    QCoro::Task<> _processChapter(std::shared_ptr<Execution> state, qint64 index);
    QCoro::Task<> _chapterSucceeded(std::shared_ptr<Execution> state, qint64 index, ChapterWriteResult result);
    QCoro::Task<> _chapterFailed(std::shared_ptr<Execution> state, qint64 index, std::exception_ptr error);
    QCoro::Task<> _afterLoop(std::shared_ptr<Execution> state);
    QCoro::Task<QString> _regionNavigation(std::shared_ptr<Execution> state, QSet<int> *boundaries);
    QCoro::Task<QString> _readChapterSummary(QString chapterId);
    // The written counters from the run's items.
    QCoro::Task<> _recountWritten(std::shared_ptr<Execution> state);
    QCoro::Task<> _failRun(std::shared_ptr<Execution> state, std::exception_ptr error);

    qint64 _elapsedMs(const Counters &counters) const;
    WholeBookAnalysisMetrics _metrics(const Execution &state) const;

    std::shared_ptr<StoryRepository> _repository;
    std::shared_ptr<WholeBookAnalysisRepository> _runs;
    std::shared_ptr<AiPromptConfigStore> _promptConfig;
    std::shared_ptr<AiService> _ai;
    std::shared_ptr<AppClock> _clock;
    SummaryLadderStep _summaryLadder;

    AiSuggestionMapper _mapper;
    std::unique_ptr<BookAnalysisAutoAdopter> _adopter;
    PromptComposer _composer;
    std::unique_ptr<ArcSegmentationProposalService> _arcs;

    bool _paused = false;
    bool _cancelled = false;
    // The program is ending: the run was recorded as paused by the stop itself, and nothing
    // more is counted or written for it.
    bool _stopped = false;
};

} // namespace inkvale

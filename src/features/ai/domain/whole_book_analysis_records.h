#pragma once

#include "features/ai/domain/ai_number.h"
#include "shared/data/json_support.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace inkvale {

// The caps that apply to one chapter of a whole-book run; each is at least 1.
struct ChapterAnalysisQuota {
    qint64 characters = 1;
    qint64 events = 1;
    qint64 relationships = 1;
    qint64 worldFacts = 1;
    qint64 factions = 1;
    qint64 powerStages = 1;
    qint64 foreshadowings = 1;

    // The cap the automatic adopter counts under a quota key ("character", "event",
    // "relationship", "world", "faction", "powerStage", "foreshadowing"); nothing for others.
    std::optional<qint64> capFor(const QString &quotaKey) const;

    bool operator==(const ChapterAnalysisQuota &) const = default;
};

// The settings of a whole-book run. The defaults are the only values the system uses.
struct WholeBookAnalysisOptions {
    // How many following chapters are re-analysed with a chapter that needs analysis.
    qint64 continuityWindow = 5;
    // Above this the preflight warns but allows the run.
    qint64 maxChapters = 1000;
    // Base caps of adopted writes per chapter.
    qint64 maxCharactersPerChapter = 5;
    qint64 maxEventsPerChapter = 3;
    qint64 maxRelationshipsPerChapter = 2;
    qint64 maxWorldFactsPerChapter = 2;
    qint64 maxFactionsPerChapter = 2;
    qint64 maxPowerStagesPerChapter = 1;
    qint64 maxForeshadowingsPerChapter = 2;

    // Base caps scaled by 0.5 below 1,500 words, 1.0 up to 3,000, 1.5 above; halves round
    // away from zero and no cap falls below 1.
    ChapterAnalysisQuota quotaForWordCount(qint64 wordCount) const;

    Json toJson() const;

    bool operator==(const WholeBookAnalysisOptions &) const = default;
};

// The estimate shown before a run and stored with it (never read back).
struct WholeBookAnalysisPreflight {
    QString workId;
    QString workTitle;
    qint64 totalChapters = 0;
    QStringList toAnalyzeChapterIds;
    // "第<n>章 <title>" of the first 8 chapters to analyse.
    QStringList toAnalyzeChapterTitles;
    QStringList skippedChapterIds;
    QStringList continuityChapterIds;
    QStringList insufficientChapterIds;
    QStringList unreadableChapterIds;
    QStringList missingPreviousSummaryChapterIds;
    qint64 estimatedCalls = 0;
    std::chrono::microseconds estimatedDuration{0};
    // Nothing when the last completed run gives no cost per call.
    std::optional<AiNumber> estimatedCost;
    QStringList warnings;
    std::optional<QString> resumableRunId;
    qint64 analyzedChapterCount = 0;
    qint64 rhythmBeatCount = 0;
    qint64 rhythmStageCount = 0;
    bool hasRhythmBook = false;
    qint64 uncoveredChapterCount = 0;

    Json toJson() const;

    bool operator==(const WholeBookAnalysisPreflight &) const = default;
};

enum class WholeBookAnalysisPhase { preflight, chapterAnalysis, summaryLadder, completed };

// The member name, the stored form.
QString memberName(WholeBookAnalysisPhase phase);

// One progress report of a running whole-book analysis.
struct WholeBookAnalysisProgress {
    WholeBookAnalysisPhase phase = WholeBookAnalysisPhase::preflight;
    // From 0, in the run's chapter list.
    qint64 currentIndex = 0;
    qint64 totalChapters = 0;
    qint64 completedChapters = 0;
    qint64 skippedChapters = 0;
    qint64 failedChapters = 0;
    qint64 charactersWritten = 0;
    qint64 eventsWritten = 0;
    qint64 relationshipsWritten = 0;
    qint64 worldFactsWritten = 0;
    std::chrono::microseconds elapsed{0};
    QString currentChapterTitle;
    QString message;
    // Nothing until a chapter has been processed.
    std::optional<std::chrono::microseconds> estimatedRemaining;

    // Processed chapters over the total, within 0..1; 0 for a total below 1.
    double fraction() const;
    Json toJson() const;

    bool operator==(const WholeBookAnalysisProgress &) const = default;
};

// The counters stored when a run ends; the one metrics record read back.
struct WholeBookAnalysisMetrics {
    qint64 analyzedChapters = 0;
    qint64 skippedChapters = 0;
    qint64 failedChapters = 0;
    qint64 evidenceValid = 0;
    qint64 evidenceInvalid = 0;
    qint64 charactersCreated = 0;
    qint64 charactersUpdated = 0;
    qint64 eventsCreated = 0;
    qint64 relationshipsChanged = 0;
    qint64 worldFactsCreated = 0;
    qint64 worldFactsUpdated = 0;
    qint64 factionsWritten = 0;
    qint64 powerStagesWritten = 0;
    qint64 foreshadowingsWritten = 0;
    qint64 duplicatesSkipped = 0;
    qint64 quotaSkipped = 0;
    qint64 factsFailed = 0;
    qint64 factsNeedsReview = 0;
    qint64 chapterFactsAdded = 0;
    qint64 chapterFactsChanged = 0;
    qint64 chapterFactsRemoved = 0;
    qint64 unchangedGraphSkipped = 0;
    qint64 identityConflicts = 0;
    qint64 beatSummariesWritten = 0;
    qint64 stageSummariesWritten = 0;
    qint64 bookSummaryWritten = 0;
    qint64 nodeSummariesSkipped = 0;
    qint64 nodeSummariesBlocked = 0;
    qint64 nodeSummariesFailed = 0;
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
    qint64 modelCalls = 0;
    AiNumber cost;
    std::chrono::microseconds elapsed{0};

    // The counters under their field names in declaration order, then "cost" as it is, then
    // "elapsedSeconds".
    Json toJson() const;
    // Counters and "elapsedSeconds" are truncated to integers and "cost" is taken as it is;
    // missing or null reads as 0, other keys are ignored. A value that is no number raises
    // "json_type_error".
    static WholeBookAnalysisMetrics fromJson(const Json &object);

    // Every counter, the cost and the elapsed time, each added to its own.
    WholeBookAnalysisMetrics &operator+=(const WholeBookAnalysisMetrics &other);
    // What a resumed run goes on from: the skipped chapters, the fact counters, the tokens and
    // the cost. The rest is zero: the run row keeps the chapters done and failed, and each
    // execution works out the evidence, summary and model-call counters and its time again.
    WholeBookAnalysisMetrics carriedOver() const;

    bool operator==(const WholeBookAnalysisMetrics &) const = default;
};

// In this order; stored by name in the run row.
// `rolledBack` is a run whose rollback went through: what it wrote is undone, except what the
// author changed since.
enum class WholeBookAnalysisRunStatus { pending, running, paused, completed, failed, cancelled, rolledBack };

QString memberName(WholeBookAnalysisRunStatus status);
// Exact match of a member name; any other text, the empty one included, is `pending`.
WholeBookAnalysisRunStatus wholeBookAnalysisRunStatusFromName(const QString &name);

enum class WholeBookAnalysisFailureKind { chapter, fact, summary, segmentation };

QString memberName(WholeBookAnalysisFailureKind kind);

struct WholeBookAnalysisFailure {
    // The chapter title, "<chapter title> · <mode>[ · <target>]", "逐级摘要", "首次区域导航" or
    // "小节奏分段", by kind.
    QString label;
    QString message;
    WholeBookAnalysisFailureKind kind = WholeBookAnalysisFailureKind::chapter;
    // A note of the run (of the summary ladder or the arc proposals), shown to the author but
    // never counted as something that failed.
    bool notice = false;

    bool operator==(const WholeBookAnalysisFailure &) const = default;
};

struct WholeBookAnalysisRunResult {
    QString runId;
    WholeBookAnalysisRunStatus status = WholeBookAnalysisRunStatus::pending;
    WholeBookAnalysisMetrics metrics;
    // In the order they happened.
    QList<WholeBookAnalysisFailure> failures;

    bool operator==(const WholeBookAnalysisRunResult &) const = default;
};

// The opening of the whole-book chapter-analysis prompt.
inline QString wholeBookAnalysisPromptMarker() {
    return QStringLiteral("【MVP_ANALYZER:chapter_analysis_mvp_1|PROMPT:analyze_chapter.v1|SCHEMA:1】");
}

// Whether a stored prompt belongs to the current chapter-analysis contract. Only the marker's
// prefix "【MVP_ANALYZER:chapter_analysis_mvp_1" is looked for, anywhere in the text, so later
// prompt and schema versions of the same contract still count.
bool isCurrentWholeBookAnalysisPrompt(const std::optional<QString> &prompt);

// The status line of one analysed chapter. The graph wording is for chapters 1 to 20 only;
// any other chapter gets the fallback unchanged.
QString chapterGraphCompletionMessage(qint64 chapterNumber, qint64 charactersCreated, qint64 charactersUpdated,
                                      const QString &fallback, qint64 needsReview, qint64 relationshipsChanged,
                                      qint64 worldFactsCreated, qint64 worldFactsUpdated);

} // namespace inkvale

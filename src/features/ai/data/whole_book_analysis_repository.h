#pragma once

#include "data/database/ai_analysis_run_items_table.h"
#include "data/database/ai_analysis_runs_table.h"
#include "features/ai/domain/whole_book_analysis_records.h"
#include "shared/data/json_support.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class AppClock;
class AppDatabase;
class DatabaseExecutor;
class StoryRepository;
struct StoryChapter;
struct StoryChapterCard;
struct SummaryChangeProposal;

// The one reader and writer of analysis runs and their items. Stateless: build one wherever
// it is needed. Each operation is one statement; the executor forms let a caller write an
// item inside its own transaction, so a change and the item that can undo it commit together.
class WholeBookAnalysisRepository {
public:
    using IdGenerator = std::function<QString()>;

    // Without a clock the system one; without a generator random UUID version 4 texts.
    explicit WholeBookAnalysisRepository(std::shared_ptr<AppDatabase> database, std::shared_ptr<AppClock> clock = {},
                                         IdGenerator newId = {});

    AppDatabase &database() const { return *_database; }

    // A whole-book run in "running" with the default options.
    QCoro::Task<AiAnalysisRun> createRun(WholeBookAnalysisPreflight preflight, QString workId);
    // A node-summary run in "running": `options` with "nodeId" and then "level" written over it.
    QCoro::Task<AiAnalysisRun> createNodeRun(QString level, QString nodeId, Json options, Json preflight,
                                             QString workId);
    // Fails with "No element" when there is no such run.
    QCoro::Task<AiAnalysisRun> getRunOrThrow(QString runId);
    // An absent error keeps the stored one; absent metrics keep the stored ones. Final
    // statuses set finishedAt, "paused" sets pausedAt; neither is ever cleared.
    // An empty error clears the stored one.
    QCoro::Task<> markStatus(QString runId, WholeBookAnalysisRunStatus status,
                             std::optional<QString> error = std::nullopt,
                             std::optional<WholeBookAnalysisMetrics> metrics = std::nullopt);
    QCoro::Task<> markStatus(DatabaseExecutor &executor, QString runId, WholeBookAnalysisRunStatus status,
                             std::optional<QString> error = std::nullopt,
                             std::optional<WholeBookAnalysisMetrics> metrics = std::nullopt);
    // With `metrics`, the counters so far are stored with the progress: a run killed after this
    // chapter resumes with them.
    QCoro::Task<> updateProgress(QString runId, WholeBookAnalysisProgress progress, qint64 completedChapters,
                                 qint64 failedChapters, qint64 lastChapterSortOrder,
                                 std::optional<QString> lastStateJson = std::nullopt,
                                 std::optional<WholeBookAnalysisMetrics> metrics = std::nullopt);
    // One item, created now. The id of the new item.
    QCoro::Task<QString> addItem(QString runId, QString kind, std::optional<QString> chapterId, QString action,
                                 Json after, Json before = Json::object(), Json evidence = Json::object(),
                                 std::optional<QString> suggestionId = std::nullopt,
                                 std::optional<QString> targetId = std::nullopt);
    QCoro::Task<QString> addItem(DatabaseExecutor &executor, QString runId, QString kind,
                                 std::optional<QString> chapterId, QString action, Json after,
                                 Json before = Json::object(), Json evidence = Json::object(),
                                 std::optional<QString> suggestionId = std::nullopt,
                                 std::optional<QString> targetId = std::nullopt);
    // Newest started first; rows started in the same millisecond the later insert first.
    QCoro::Task<QList<AiAnalysisRun>> listRuns(QString workId);
    // Oldest first, then insertion order.
    QCoro::Task<QList<AiAnalysisRunItem>> listItems(QString runId);
    QCoro::Task<QList<AiAnalysisRunItem>> listItems(DatabaseExecutor &executor, QString runId);
    // Every item that is no "skip", newest first and, within a millisecond, the later insert
    // first: the order a run is undone in.
    QCoro::Task<QList<AiAnalysisRunItem>> listReversibleItems(QString runId);
    QCoro::Task<QList<AiAnalysisRunItem>> listReversibleItems(DatabaseExecutor &executor, QString runId);
    // What the run wrote into the story, counted from its items: the one source of the
    // figures every view of the run shows. Only the written counters are set.
    QCoro::Task<WholeBookAnalysisMetrics> writtenCounts(QString runId);
    QCoro::Task<std::optional<AiAnalysisRun>> latestResumableRun(QString workId);
    QCoro::Task<std::optional<AiAnalysisRun>> latestCompletedRun(QString workId);
    // How long the superseded suggestions of a rolled-back run stay (its history detail may
    // still name them); after that they go, so repeated runs and rollbacks do not grow the
    // database for ever.
    static constexpr qint64 rolledBackSuggestionRetentionMs = qint64(30) * 24 * 3600 * 1000;
    // Deletes the superseded suggestions of the work's runs rolled back longer ago than the
    // retention; the runs, their items and every suggestion the author kept stay.
    QCoro::Task<qint64> pruneRolledBackSuggestions(QString workId);

    // The JSON object the text holds; anything else (broken text, an array, null) is an
    // empty object. Never fails.
    static Json decodeJson(const QString &text);
    // {"summary", "summarySource", "summaryUpdatedAt"} of the row: both sides of a
    // "chapter_summary" item.
    static Json chapterSummarySnapshot(const StoryChapter &chapter);
    // A chapter's card as a run item holds it: {"exists": false}, or the row's columns.
    static Json chapterCardSnapshot(const std::optional<StoryChapterCard> &card);
    // Copies the written counters of `counts` (from writtenCounts) into `metrics`.
    static void takeWrittenCounts(WholeBookAnalysisMetrics &metrics, const WholeBookAnalysisMetrics &counts);

private:
    qint64 _nowMs() const;

    std::shared_ptr<AppDatabase> _database;
    std::shared_ptr<AppClock> _clock;
    IdGenerator _newId;
};

// An AI summary for an outline block as read at `baseRevision`, without approval or sync.
SummaryChangeProposal aiRhythmSummaryProposal(const QString &blockId, qint64 baseRevision, const QString &previousSummary,
                                              const QString &summary);
// What such a summary's run item records as written.
Json recordedRhythmSummaryAfter(const QString &summary, const QString &fingerprint, const QString &runId);
// Stores an AI summary of an outline block and its "node_summary" run item in one transaction.
// The item's before carries exactly the payload keys the patch rewrites, so an undo restores
// the block as it was.
QCoro::Task<> writeRecordedRhythmSummary(StoryRepository &story, WholeBookAnalysisRepository &runs,
                                         SummaryChangeProposal proposal, Json patch, QString runId, QString levelName,
                                         QString title, Json after);

} // namespace inkvale

#pragma once

#include "data/database/ai_analysis_runs_table.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class BookAnalysisAutoAdopter;
class StoryRepository;
class WholeBookAnalysisRepository;
struct StorySuggestion;

// The result of a batch on suggestions: it never fails as a whole.
struct InboxBatchResult {
    qint64 succeeded = 0;
    qint64 failed = 0;
    // Suggestion id -> the failure's message (without "Bad state: ").
    QHash<QString, QString> errors;

    bool operator==(const InboxBatchResult &) const = default;
};

enum class RunRollbackOutcome { rolledBack, skipped, failed };

struct RunRollbackResult {
    RunRollbackOutcome outcome = RunRollbackOutcome::skipped;
    // Items undone in that run; 0 when skipped or failed.
    qint64 itemCount = 0;
    // Items left because the author changed them since.
    qint64 keptCount = 0;

    bool operator==(const RunRollbackResult &) const = default;
};

struct BatchRollbackSummary {
    // In processing order: the newest run first.
    QList<RunRollbackResult> results;

    qint64 rolledBackRuns() const;
    qint64 rolledBackItems() const;
    qint64 keptItems() const;
    qint64 skippedRuns() const;
    qint64 failedRuns() const;

    bool operator==(const BatchRollbackSummary &) const = default;
};

// The service behind the AI inbox and the analysis history of one page: batch handling with
// one failure text per suggestion over the suggestion lifecycle, the runs and their rollback.
class AnalysisHistoryService {
public:
    AnalysisHistoryService(std::shared_ptr<WholeBookAnalysisRepository> runs,
                           std::shared_ptr<BookAnalysisAutoAdopter> adopter,
                           std::shared_ptr<StoryRepository> repository);

    // Repairs suggestions stuck in "accepted", then the work's "proposed" ones, newest first.
    QCoro::Task<QList<StorySuggestion>> pendingSuggestions(QString workId);
    QCoro::Task<InboxBatchResult> acceptAndApply(QStringList suggestionIds);
    QCoro::Task<InboxBatchResult> rejectAll(QStringList suggestionIds);
    QCoro::Task<InboxBatchResult> applyFactionWithRegion(QString suggestionId, QString regionName, QString alignment,
                                                         qint64 influence);
    QCoro::Task<QList<AiAnalysisRun>> listRuns(QString workId);
    // Newest started first; pending, running and paused runs are skipped untouched.
    QCoro::Task<BatchRollbackSummary> rollbackRuns(QList<AiAnalysisRun> runs);

private:
    QCoro::Task<> _acceptAndApplyOne(QString suggestionId);

    std::shared_ptr<WholeBookAnalysisRepository> _runs;
    std::shared_ptr<BookAnalysisAutoAdopter> _adopter;
    std::shared_ptr<StoryRepository> _repository;
};

} // namespace inkvale

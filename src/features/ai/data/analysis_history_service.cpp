/*
 * Works through suggestions and analysis runs one at a time, so that one failure is recorded and
 * the rest still go on. Accepting a suggestion also applies it, and a failed application sends it
 * back to "proposed" before the error reaches the batch. The faction path first stores the region
 * in the payload and then joins that same route. Rollbacks go through the adopter, and its reports
 * become one result per run, from which the summary derives its counts.
 */
#include "features/ai/data/analysis_history_service.h"

#include "app/diagnostics/app_diagnostics.h"
#include "data/database/story_suggestions_table.h"
#include "features/ai/data/ai_error_feedback.h"
#include "features/ai/data/book_analysis_auto_adopter.h"
#include "features/ai/data/whole_book_analysis_repository.h"
#include "features/story/data/story_repository.h"
#include "features/story/domain/story_refusal.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <algorithm>

namespace inkvale {

namespace {

// The counter rises with each failure while the map holds one text per id, so an id that is passed
// twice and fails twice counts 2 but leaves one message.
void historyRecordFailure(InboxBatchResult &result, const QString &id, std::exception_ptr failure) {
    ++result.failed;
    // The message alone: the page shows it as it is.
    result.errors.insert(id, describeAnalysisError(failure));
}

} // namespace

qint64 BatchRollbackSummary::rolledBackRuns() const {
    return std::count_if(results.begin(), results.end(),
                         [](const RunRollbackResult &r) { return r.outcome == RunRollbackOutcome::rolledBack; });
}

qint64 BatchRollbackSummary::rolledBackItems() const {
    qint64 sum = 0;
    for (const RunRollbackResult &result : results) sum += result.itemCount;
    return sum;
}

// Skipped runs count here too: a run with nothing undone and 3 items kept adds 3.
qint64 BatchRollbackSummary::keptItems() const {
    qint64 sum = 0;
    for (const RunRollbackResult &result : results) sum += result.keptCount;
    return sum;
}

qint64 BatchRollbackSummary::skippedRuns() const {
    return std::count_if(results.begin(), results.end(),
                         [](const RunRollbackResult &r) { return r.outcome == RunRollbackOutcome::skipped; });
}

qint64 BatchRollbackSummary::failedRuns() const {
    return std::count_if(results.begin(), results.end(),
                         [](const RunRollbackResult &r) { return r.outcome == RunRollbackOutcome::failed; });
}

AnalysisHistoryService::AnalysisHistoryService(std::shared_ptr<WholeBookAnalysisRepository> runs,
                                               std::shared_ptr<BookAnalysisAutoAdopter> adopter,
                                               std::shared_ptr<StoryRepository> repository)
    : _runs(std::move(runs)), _adopter(std::move(adopter)), _repository(std::move(repository)) {}

QCoro::Task<QList<StorySuggestion>> AnalysisHistoryService::pendingSuggestions(QString workId) {
    // The repair runs before the read, so that a row it puts back to "proposed" already shows up
    // in this list.
    co_await _repository->repairStuckAcceptedSuggestions(workId);
    const QList<StorySuggestion> all = co_await _repository->listStorySuggestions(workId);
    QList<StorySuggestion> pending;
    for (const StorySuggestion &suggestion : all) {
        if (suggestion.status == QLatin1String("proposed")) pending << suggestion;
    }
    co_return pending;
}

// A failed lookup or acceptance leaves at once without a revert; only a failed application is
// followed by one. The error is always passed on, since the callers do the counting.
QCoro::Task<> AnalysisHistoryService::_acceptAndApplyOne(QString suggestionId) {
    co_await _repository->getSuggestionOrThrow(suggestionId);
    co_await _repository->acceptSuggestion(suggestionId);
    // C++ does not allow co_await inside a catch handler, so the exception is kept here and the
    // revert is awaited after the handler has ended.
    std::exception_ptr failure;
    try {
        co_await _repository->applySuggestion(suggestionId, true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    try {
        co_await _repository->revertSuggestionToProposed(suggestionId);
    } catch (...) {
        // The apply's failure is the one reported; the inbox repairs the row after a minute.
    }
    // The caller gets the error of the application even when the revert has failed as well.
    std::rethrow_exception(failure);
}

// Each id is finished before the next one starts. If the second of three ids fails, the result is
// 2 succeeded, 1 failed and one message, and the first and third stay applied.
QCoro::Task<InboxBatchResult> AnalysisHistoryService::acceptAndApply(QStringList suggestionIds) {
    InboxBatchResult result;
    for (const QString &id : suggestionIds) {
        std::exception_ptr failure;
        try {
            co_await _acceptAndApplyOne(id);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            historyRecordFailure(result, id, failure);
        } else {
            ++result.succeeded;
        }
    }
    co_return result;
}

QCoro::Task<InboxBatchResult> AnalysisHistoryService::rejectAll(QStringList suggestionIds) {
    InboxBatchResult result;
    for (const QString &id : suggestionIds) {
        std::exception_ptr failure;
        try {
            // The lookup is there for its exception: an id it refuses counts as failed and is not
            // passed on to the rejection.
            co_await _repository->getSuggestionOrThrow(id);
            co_await _repository->rejectSuggestion(id);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            historyRecordFailure(result, id, failure);
        } else {
            ++result.succeeded;
        }
    }
    co_return result;
}

QCoro::Task<InboxBatchResult> AnalysisHistoryService::applyFactionWithRegion(QString suggestionId, QString regionName,
                                                                            QString alignment, qint64 influence) {
    InboxBatchResult result;
    const QString region = TextRules::trim(regionName);
    // A name of nothing but white space is refused here, before any suggestion is read or changed.
    if (region.isEmpty()) {
        result.failed = 1;
        result.errors.insert(suggestionId, appText(MessageKeys::inboxFactionRegionRequired));
        co_return result;
    }
    std::exception_ptr failure;
    try {
        const StorySuggestion suggestion = co_await _repository->getSuggestionOrThrow(suggestionId);
        const Json payload = WholeBookAnalysisRepository::decodeJson(suggestion.payloadJson);
        // The mode is checked before the payload is touched, so a suggestion of another kind is
        // refused unchanged.
        if (json::readString(payload, "mode") != QLatin1String("faction_create")) {
            throw StoryRefusal(StoryRefusal::regionOnlyForFactions);
        }
        Json patch = Json::object();
        patch["regionName"] = json::string(region);
        patch["alignment"] = json::string(alignment);
        patch["influence"] = influence;
        // The patch has to be stored before the acceptance, because the steps after it are handed
        // only the id. Nothing here takes the patch back if one of those steps fails.
        co_await _repository->updateSuggestionPayload(suggestionId, patch);
        co_await _acceptAndApplyOne(suggestionId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        historyRecordFailure(result, suggestionId, failure);
    } else {
        result.succeeded = 1;
    }
    co_return result;
}

// The local copy of the pointer keeps the repository alive across both awaits, even if the service
// is destroyed in the meantime.
QCoro::Task<QList<AiAnalysisRun>> AnalysisHistoryService::listRuns(QString workId) {
    // Opening the history is where what has passed its retention goes.
    const std::shared_ptr<WholeBookAnalysisRepository> runs = _runs;
    try {
        co_await runs->pruneRolledBackSuggestions(workId);
    } catch (...) {
        // The list is shown all the same; the next opening tries again.
        AppDiagnostics::logError(std::current_exception(), std::nullopt, QStringLiteral("history"));
    }
    co_return co_await runs->listRuns(workId);
}

QCoro::Task<BatchRollbackSummary> AnalysisHistoryService::rollbackRuns(QList<AiAnalysisRun> runs) {
    // Later runs are undone before the earlier ones they may have built on. The sort is stable, so
    // runs with the same start time keep the order they were passed in.
    std::stable_sort(runs.begin(), runs.end(),
                     [](const AiAnalysisRun &a, const AiAnalysisRun &b) { return a.startedAt > b.startedAt; });
    BatchRollbackSummary summary;
    for (const AiAnalysisRun &run : runs) {
        if (run.status == QLatin1String("running") || run.status == QLatin1String("pending") ||
            run.status == QLatin1String("paused")) {
            // A run that has not ended still gets an entry, so the results match the sorted runs
            // one to one.
            summary.results << RunRollbackResult{RunRollbackOutcome::skipped, 0};
            continue;
        }
        std::optional<RollbackReport> report;
        try {
            report = co_await _adopter->rollbackRun(run.id);
        } catch (...) {
            // An empty report marks the failure for the choice below, and the loop goes on with
            // the next run.
            report.reset();
        }
        // A report of 3 undone and 1 kept counts as rolledBack with both numbers. One of 0 undone
        // and 2 kept counts as skipped, but its 2 kept items are still passed on.
        if (!report) {
            summary.results << RunRollbackResult{RunRollbackOutcome::failed, 0};
        } else if (report->rolledBack >= 1) {
            summary.results << RunRollbackResult{RunRollbackOutcome::rolledBack, report->rolledBack, report->kept};
        } else {
            summary.results << RunRollbackResult{RunRollbackOutcome::skipped, 0, report->kept};
        }
    }
    co_return summary;
}

} // namespace inkvale

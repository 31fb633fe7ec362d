/*
 * Builds the database rows that track analysis runs and moves them through their life. A run is
 * inserted as "running", updateProgress then overwrites its counters and progress as chapters are
 * done, and markStatus changes its state; two queries find the run to resume and the last finished
 * one. The writes fill a companion in which an unset column is left out of the SQL, so each update
 * touches just the columns it sets. The caller supplies the executor, which decides whether a call
 * joins a transaction, and also the times.
 */
#include "data/database/ai_analysis_runs_table.h"

namespace inkvale {

const TableSpec &AiAnalysisRun::tableSpec() {
    // The schema is searched by name on the first call; the reference is then kept, so it relies
    // on the schema's table list staying in place for the life of the program.
    static const TableSpec &spec = AppSchema::table(QStringLiteral("ai_analysis_runs"));
    return spec;
}

const TableSpec &AiAnalysisRunsCompanion::tableSpec() { return AiAnalysisRun::tableSpec(); }

// The strings are taken by value and moved into the companion, so a caller that passes temporaries
// pays for no extra copy.
AiAnalysisRunsCompanion AiAnalysisRunsCompanion::insert(QString id, QString workId, QString mode, QString status,
                                                        qint64 startedAt) {
    AiAnalysisRunsCompanion change;
    change.id = std::move(id);
    change.workId = std::move(workId);
    change.mode = std::move(mode);
    change.status = std::move(status);
    change.startedAt = startedAt;
    return change;
}

QCoro::Task<qint64> AiAnalysisRunsTable::createRun(DatabaseExecutor &executor, const QString &id, const QString &workId,
                                                   qint64 totalChapters, const Json &preflight, const Json &options,
                                                   qint64 startedAt) const {
    // The mode written here is the one both run queries below filter on, so changing it would hide
    // stored runs from them.
    AiAnalysisRunsCompanion change = AiAnalysisRunsCompanion::insert(id, workId, QString::fromLatin1(wholeBookMode),
                                                                     QStringLiteral("running"), startedAt);
    change.totalChapters = totalChapters;
    change.preflightJson = json::dump(preflight);
    change.optionsJson = json::dump(options);
    return insert(executor, change);
}

QCoro::Task<qint64> AiAnalysisRunsTable::createNodeRun(DatabaseExecutor &executor, const QString &id,
                                                       const QString &workId, const Json &preflight,
                                                       const Json &options, qint64 startedAt) const {
    AiAnalysisRunsCompanion change = AiAnalysisRunsCompanion::insert(id, workId, QString::fromLatin1(nodeSummaryMode),
                                                                     QStringLiteral("running"), startedAt);
    // Written explicitly as zero: this kind of run has no chapters to count towards.
    change.totalChapters = 0;
    change.preflightJson = json::dump(preflight);
    change.optionsJson = json::dump(options);
    return insert(executor, change);
}

QCoro::Task<std::optional<AiAnalysisRun>> AiAnalysisRunsTable::latestResumableRun(DatabaseExecutor &executor,
                                                                                  const QString &workId) const {
    // Runs with an equal started_at are ordered by rowid, so the later inserted one wins. The mode
    // test keeps node-summary runs from being offered for resuming.
    return selectFirst(executor,
                       QStringLiteral("\"work_id\" = ? AND \"mode\" = ? AND "
                                      "\"status\" IN ('pending', 'running', 'paused')"),
                       SqlArgs{SqlValue(workId), SqlValue(QString::fromLatin1(wholeBookMode))},
                       QStringLiteral("\"started_at\" DESC, \"rowid\" DESC"));
}

QCoro::Task<std::optional<AiAnalysisRun>> AiAnalysisRunsTable::latestCompletedRun(DatabaseExecutor &executor,
                                                                                  const QString &workId) const {
    // Ordered by the finish, not the start: a run started at 10 and finished at 50 is chosen over
    // one started at 20 and finished at 40.
    return selectFirst(executor, QStringLiteral("\"work_id\" = ? AND \"mode\" = ? AND \"status\" = 'completed'"),
                       SqlArgs{SqlValue(workId), SqlValue(QString::fromLatin1(wholeBookMode))},
                       QStringLiteral("\"finished_at\" DESC, \"rowid\" DESC"));
}

QCoro::Task<qint64> AiAnalysisRunsTable::updateProgress(DatabaseExecutor &executor, const QString &id,
                                                        const Json &progress, qint64 completedChapters,
                                                        qint64 failedChapters, qint64 lastChapterSortOrder,
                                                        std::optional<QString> lastStateJson,
                                                        std::optional<Json> metrics) const {
    AiAnalysisRunsCompanion change;
    // The counters are totals that replace the stored ones, not increments: after 3 chapters and
    // then 2 more the caller passes 5.
    change.completedChapters = completedChapters;
    change.failedChapters = failedChapters;
    change.lastChapterSortOrder = lastChapterSortOrder;
    // This text is stored as it comes, while progress and metrics are encoded here; passing it
    // through json::dump as well would encode it twice.
    if (lastStateJson) {
        change.lastStateJson = std::move(*lastStateJson);
    }
    if (metrics) {
        change.metricsJson = json::dump(*metrics);
    }
    change.progressJson = json::dump(progress);
    return updateByKey(executor, change, SqlValue(id));
}

QCoro::Task<qint64> AiAnalysisRunsTable::markStatus(DatabaseExecutor &executor, const QString &id,
                                                    const QString &status, qint64 now, std::optional<QString> error,
                                                    std::optional<Json> metrics) const {
    AiAnalysisRunsCompanion change;
    change.status = status;
    if (metrics) {
        change.metricsJson = json::dump(*metrics);
    }
    // The names are compared exactly, and a status outside both branches changes no time. A run
    // paused at 100 and set to "running" at 200 still has paused_at 100.
    if (status == QLatin1String("completed") || status == QLatin1String("failed") ||
        status == QLatin1String("cancelled") || status == QLatin1String("rolledBack")) {
        change.finishedAt = now;
    } else if (status == QLatin1String("paused")) {
        change.pausedAt = now;
    }
    // An empty text has to become an explicit NULL, because leaving the column unset would keep
    // the old error.
    if (error && error->isEmpty()) {
        change.error = ColumnValue<QString>::null();
    } else if (error) {
        change.error = std::move(*error);
    }
    return updateByKey(executor, change, SqlValue(id));
}

} // namespace inkvale

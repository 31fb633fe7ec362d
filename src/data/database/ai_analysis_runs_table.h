#pragma once

#include "data/database/table_mapping.h"

namespace inkvale {

// One AI analysis run of a work (a whole-book run or a summary run of one outline node): its
// mode and status, chapter counters, resume point and JSON texts of its preflight, options,
// progress, carried state and metrics.
struct AiAnalysisRun {
    static constexpr const char *className = "AiAnalysisRun";
    static const TableSpec &tableSpec();

    QString id;
    QString workId;
    QString mode;
    QString status;
    qint64 totalChapters = 0;
    qint64 completedChapters = 0;
    qint64 failedChapters = 0;
    qint64 lastChapterSortOrder = 0;
    QString lastStateJson;
    QString preflightJson;
    QString progressJson;
    QString optionsJson;
    QString metricsJson;
    qint64 startedAt = 0;
    std::optional<qint64> finishedAt;
    std::optional<qint64> pausedAt;
    std::optional<QString> error;

    template <typename Self, typename F>
    static void forEachField(Self &self, F &&f) {
        f(self.id);
        f(self.workId);
        f(self.mode);
        f(self.status);
        f(self.totalChapters);
        f(self.completedChapters);
        f(self.failedChapters);
        f(self.lastChapterSortOrder);
        f(self.lastStateJson);
        f(self.preflightJson);
        f(self.progressJson);
        f(self.optionsJson);
        f(self.metricsJson);
        f(self.startedAt);
        f(self.finishedAt);
        f(self.pausedAt);
        f(self.error);
    }

    // The JSON columns as objects; a broken or non-object value reads as an empty object.
    Json lastState() const { return jsonObjectColumn(lastStateJson); }
    Json preflight() const { return jsonObjectColumn(preflightJson); }
    Json progress() const { return jsonObjectColumn(progressJson); }
    Json options() const { return jsonObjectColumn(optionsJson); }
    Json metrics() const { return jsonObjectColumn(metricsJson); }

    Json toJson() const { return recordToJson(*this); }
    ColumnWrites toColumns() const { return recordToColumns(*this); }
    QString toString() const { return recordToString(*this); }
    bool operator==(const AiAnalysisRun &other) const = default;
};

inline size_t qHash(const AiAnalysisRun &record, size_t seed = 0) { return recordHash(record, seed); }

struct AiAnalysisRunsCompanion {
    static constexpr const char *className = "AiAnalysisRunsCompanion";
    static const TableSpec &tableSpec();

    ColumnValue<QString> id;
    ColumnValue<QString> workId;
    ColumnValue<QString> mode;
    ColumnValue<QString> status;
    ColumnValue<qint64> totalChapters;
    ColumnValue<qint64> completedChapters;
    ColumnValue<qint64> failedChapters;
    ColumnValue<qint64> lastChapterSortOrder;
    ColumnValue<QString> lastStateJson;
    ColumnValue<QString> preflightJson;
    ColumnValue<QString> progressJson;
    ColumnValue<QString> optionsJson;
    ColumnValue<QString> metricsJson;
    ColumnValue<qint64> startedAt;
    ColumnValue<qint64> finishedAt;
    ColumnValue<qint64> pausedAt;
    ColumnValue<QString> error;
    ColumnValue<qint64> rowid; // never written

    template <typename Self, typename F>
    static void forEachColumn(Self &self, F &&f) {
        f(self.id);
        f(self.workId);
        f(self.mode);
        f(self.status);
        f(self.totalChapters);
        f(self.completedChapters);
        f(self.failedChapters);
        f(self.lastChapterSortOrder);
        f(self.lastStateJson);
        f(self.preflightJson);
        f(self.progressJson);
        f(self.optionsJson);
        f(self.metricsJson);
        f(self.startedAt);
        f(self.finishedAt);
        f(self.pausedAt);
        f(self.error);
    }

    // The required columns; every other column stays absent (its SQL default) unless set.
    static AiAnalysisRunsCompanion insert(QString id, QString workId, QString mode, QString status, qint64 startedAt);

    ColumnWrites toColumns() const { return companionToColumns(*this); }
    QString toString() const { return companionToString(*this); }
    bool operator==(const AiAnalysisRunsCompanion &other) const = default;
};

class AiAnalysisRunsTable : public TypedTable<AiAnalysisRunsTable, AiAnalysisRun, AiAnalysisRunsCompanion> {
public:
    explicit AiAnalysisRunsTable(AppDatabase *database, std::optional<QString> alias = std::nullopt)
        : TypedTable(database, std::move(alias)) {}

    // A whole-book run over the work's chapters in sort order.
    static constexpr const char *wholeBookMode = "incremental_over_all";
    // A summary run of one outline node.
    static constexpr const char *nodeSummaryMode = "node_summary";

    // Inserts a whole-book run in "running" planning `totalChapters`; every other column keeps
    // its default.
    QCoro::Task<qint64> createRun(DatabaseExecutor &executor, const QString &id, const QString &workId,
                                  qint64 totalChapters, const Json &preflight, const Json &options,
                                  qint64 startedAt) const;
    // Inserts a node-summary run in "running" with no chapters.
    QCoro::Task<qint64> createNodeRun(DatabaseExecutor &executor, const QString &id, const QString &workId,
                                      const Json &preflight, const Json &options, qint64 startedAt) const;
    // The run; a state error "No element" when there is none.
    QCoro::Task<AiAnalysisRun> getRunOrThrow(DatabaseExecutor &executor, const QString &id) const {
        return getByKeyOrThrow(executor, SqlValue(id));
    }
    // The work's runs of both modes, most recently started first.
    QCoro::Task<QList<AiAnalysisRun>> listRuns(DatabaseExecutor &executor, const QString &workId) const {
        return selectWhere(executor, QStringLiteral("\"work_id\" = ?"), SqlArgs{SqlValue(workId)},
                           QStringLiteral("\"started_at\" DESC, \"rowid\" DESC"));
    }
    // The most recently started whole-book run still "pending", "running" or "paused".
    QCoro::Task<std::optional<AiAnalysisRun>> latestResumableRun(DatabaseExecutor &executor,
                                                                 const QString &workId) const;
    // The whole-book run that completed last.
    QCoro::Task<std::optional<AiAnalysisRun>> latestCompletedRun(DatabaseExecutor &executor,
                                                                 const QString &workId) const;
    // Writes the progress object, the chapter counters, the resume point and, when given, the
    // already encoded state carried to the next chapter and the counters so far; nothing else.
    QCoro::Task<qint64> updateProgress(DatabaseExecutor &executor, const QString &id, const Json &progress,
                                       qint64 completedChapters, qint64 failedChapters, qint64 lastChapterSortOrder,
                                       std::optional<QString> lastStateJson = std::nullopt,
                                       std::optional<Json> metrics = std::nullopt) const;
    // Sets the status; the error text and the metrics only when given (an absent error keeps
    // the stored one, an empty one clears it). A final status ("completed", "failed",
    // "cancelled", "rolledBack") sets finished_at and "paused" sets paused_at to `now`;
    // neither time is ever cleared.
    QCoro::Task<qint64> markStatus(DatabaseExecutor &executor, const QString &id, const QString &status, qint64 now,
                                   std::optional<QString> error = std::nullopt,
                                   std::optional<Json> metrics = std::nullopt) const;
    // The work's runs (their items go first, through the items table).
    QCoro::Task<qint64> deleteByWork(DatabaseExecutor &executor, const QString &workId) const {
        return deleteWhere(executor, QStringLiteral("\"work_id\" = ?"), SqlArgs{SqlValue(workId)});
    }
};

} // namespace inkvale

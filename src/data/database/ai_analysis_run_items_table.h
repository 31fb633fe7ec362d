#pragma once

#include "data/database/table_mapping.h"

namespace inkvale {

// One thing an analysis run recorded (a change, a proposal, a snapshot or a skip) with the
// target before and after, so that the run can be inspected and rolled back.
struct AiAnalysisRunItem {
    static constexpr const char *className = "AiAnalysisRunItem";
    static const TableSpec &tableSpec();

    QString id;
    QString runId;
    std::optional<QString> chapterId;
    QString kind;
    std::optional<QString> targetId;
    QString action;
    std::optional<QString> suggestionId;
    QString beforeJson;
    QString afterJson;
    QString evidenceJson;
    std::optional<double> confidence;
    qint64 createdAt = 0;

    template <typename Self, typename F>
    static void forEachField(Self &self, F &&f) {
        f(self.id);
        f(self.runId);
        f(self.chapterId);
        f(self.kind);
        f(self.targetId);
        f(self.action);
        f(self.suggestionId);
        f(self.beforeJson);
        f(self.afterJson);
        f(self.evidenceJson);
        f(self.confidence);
        f(self.createdAt);
    }

    // The JSON columns as objects; a broken or non-object value reads as an empty object.
    Json before() const { return jsonObjectColumn(beforeJson); }
    Json after() const { return jsonObjectColumn(afterJson); }
    Json evidence() const { return jsonObjectColumn(evidenceJson); }

    Json toJson() const { return recordToJson(*this); }
    ColumnWrites toColumns() const { return recordToColumns(*this); }
    QString toString() const { return recordToString(*this); }
    bool operator==(const AiAnalysisRunItem &other) const = default;
};

inline size_t qHash(const AiAnalysisRunItem &record, size_t seed = 0) { return recordHash(record, seed); }

struct AiAnalysisRunItemsCompanion {
    static constexpr const char *className = "AiAnalysisRunItemsCompanion";
    static const TableSpec &tableSpec();

    ColumnValue<QString> id;
    ColumnValue<QString> runId;
    ColumnValue<QString> chapterId;
    ColumnValue<QString> kind;
    ColumnValue<QString> targetId;
    ColumnValue<QString> action;
    ColumnValue<QString> suggestionId;
    ColumnValue<QString> beforeJson;
    ColumnValue<QString> afterJson;
    ColumnValue<QString> evidenceJson;
    ColumnValue<double> confidence;
    ColumnValue<qint64> createdAt;
    ColumnValue<qint64> rowid; // never written

    template <typename Self, typename F>
    static void forEachColumn(Self &self, F &&f) {
        f(self.id);
        f(self.runId);
        f(self.chapterId);
        f(self.kind);
        f(self.targetId);
        f(self.action);
        f(self.suggestionId);
        f(self.beforeJson);
        f(self.afterJson);
        f(self.evidenceJson);
        f(self.confidence);
        f(self.createdAt);
    }

    // The required columns; every other column stays absent (its SQL default) unless set.
    static AiAnalysisRunItemsCompanion insert(QString id, QString runId, QString kind, QString action,
                                              qint64 createdAt);

    ColumnWrites toColumns() const { return companionToColumns(*this); }
    QString toString() const { return companionToString(*this); }
    bool operator==(const AiAnalysisRunItemsCompanion &other) const = default;
};

class AiAnalysisRunItemsTable
    : public TypedTable<AiAnalysisRunItemsTable, AiAnalysisRunItem, AiAnalysisRunItemsCompanion> {
public:
    explicit AiAnalysisRunItemsTable(AppDatabase *database, std::optional<QString> alias = std::nullopt)
        : TypedTable(database, std::move(alias)) {}

    // Records one item of a run: `after`, `before` and `evidence` are written as compact JSON
    // (`before` and `evidence` empty objects unless given); confidence stays NULL.
    QCoro::Task<qint64> addItem(DatabaseExecutor &executor, const QString &id, const QString &runId,
                                const QString &kind, const std::optional<QString> &chapterId, const QString &action,
                                const Json &after, qint64 createdAt, const Json &before = Json::object(),
                                const Json &evidence = Json::object(),
                                const std::optional<QString> &suggestionId = std::nullopt,
                                const std::optional<QString> &targetId = std::nullopt) const;
    // The run's items, oldest first.
    QCoro::Task<QList<AiAnalysisRunItem>> listItems(DatabaseExecutor &executor, const QString &runId) const {
        return selectWhere(executor, QStringLiteral("\"run_id\" = ?"), SqlArgs{SqlValue(runId)},
                           QStringLiteral("\"created_at\", \"rowid\""));
    }
    // The run's items whose action is not "skip", newest first: the order of a rollback.
    QCoro::Task<QList<AiAnalysisRunItem>> listReversibleItems(DatabaseExecutor &executor, const QString &runId) const {
        return selectWhere(executor, QStringLiteral("\"run_id\" = ? AND \"action\" <> 'skip'"),
                           SqlArgs{SqlValue(runId)}, QStringLiteral("\"created_at\" DESC, \"rowid\" DESC"));
    }
    // The items of every run of the work.
    QCoro::Task<qint64> deleteByWork(DatabaseExecutor &executor, const QString &workId) const {
        return deleteWhere(executor,
                           QStringLiteral("\"run_id\" IN (SELECT \"id\" FROM \"ai_analysis_runs\" WHERE "
                                          "\"work_id\" = ?)"),
                           SqlArgs{SqlValue(workId)});
    }
};

} // namespace inkvale

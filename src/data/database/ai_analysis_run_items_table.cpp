/*
 * Builds and inserts one row of the run items table. addItem starts from a companion filled with
 * the five values its factory takes, adds the optional references and the JSON columns, and passes
 * it to the table's insert.
 */
#include "data/database/ai_analysis_run_items_table.h"

namespace inkvale {

const TableSpec &AiAnalysisRunItem::tableSpec() {
    // Looked up in AppSchema at first use and then reused, so the schema's entry must stay in
    // place for the rest of the process.
    static const TableSpec &spec = AppSchema::table(QStringLiteral("ai_analysis_run_items"));
    return spec;
}

const TableSpec &AiAnalysisRunItemsCompanion::tableSpec() { return AiAnalysisRunItem::tableSpec(); }

AiAnalysisRunItemsCompanion AiAnalysisRunItemsCompanion::insert(QString id, QString runId, QString kind, QString action,
                                                                qint64 createdAt) {
    AiAnalysisRunItemsCompanion change;
    change.id = std::move(id);
    change.runId = std::move(runId);
    change.kind = std::move(kind);
    change.action = std::move(action);
    change.createdAt = createdAt;
    return change;
}

// The argument order needs care: after comes ahead of createdAt, before and evidence follow it,
// and suggestionId precedes targetId. The types match within each group, so swapped arguments
// compile unnoticed.
QCoro::Task<qint64> AiAnalysisRunItemsTable::addItem(DatabaseExecutor &executor, const QString &id,
                                                     const QString &runId, const QString &kind,
                                                     const std::optional<QString> &chapterId, const QString &action,
                                                     const Json &after, qint64 createdAt, const Json &before,
                                                     const Json &evidence, const std::optional<QString> &suggestionId,
                                                     const std::optional<QString> &targetId) const {
    // This static insert just fills a companion; nothing is written until the insert with the
    // executor at the end.
    AiAnalysisRunItemsCompanion change = AiAnalysisRunItemsCompanion::insert(id, runId, kind, action, createdAt);
    change.chapterId = chapterId;
    change.targetId = targetId;
    change.suggestionId = suggestionId;
    change.beforeJson = json::dump(before);
    change.afterJson = json::dump(after);
    change.evidenceJson = json::dump(evidence);
    change.confidence = std::nullopt;
    return insert(executor, change);
}

} // namespace inkvale

/*
 * Holds the longer queries and updates on story suggestions: analyses by chapter, suggestions for
 * one chapter text, cleanup after rolled-back runs, and status or payload changes. The two
 * analysis reads share one SQL filter that hides superseded rows and rows whose prompt names a
 * rolled-back run. Updates fill a companion with just the columns to change, so the rest of the
 * row keeps its values. Times come from the caller in milliseconds; no clock is read here.
 */
#include "data/database/story_suggestions_table.h"

#include <algorithm>

namespace inkvale {

namespace {
// A suggestion of a rolled-back run analyses its chapter no more, superseded or kept because
// the author edited what it wrote: the chapter is analysed again by the next run.
const QString &storySuggestionsOfLiveRuns() {
    // The prompt is searched as plain text: for run r1 the needle is "analysisRunId":"r1", and its
    // closing quote keeps r1 from matching r10. The needle has no space after the colon, so the
    // prompt JSON must be compact. Columns are qualified with story_suggestions, so the filter
    // needs a query that uses the table under that name, not an alias.
    static const QString where = QStringLiteral(
        "\"status\" <> 'superseded' AND NOT EXISTS (SELECT 1 FROM \"ai_analysis_runs\" AS \"run\" WHERE "
        "\"run\".\"work_id\" = \"story_suggestions\".\"work_id\" AND \"run\".\"status\" = 'rolledBack' AND "
        "instr(\"story_suggestions\".\"prompt_json\", '\"analysisRunId\":\"' || \"run\".\"id\" || '\"') > 0)");
    return where;
}

// The ids are taken by value so that the coroutine owns its list while suspended; the executor is
// only pointed to and must outlive the task.
QCoro::Task<QList<StorySuggestion>> storySuggestionsChapterAnalyses(DatabaseExecutor *executor,
                                                                    QStringList chapterIds) {
    // The query runs on the executor passed in, so the table object gets no database.
    const StorySuggestionsTable table(nullptr);
    const QString column = QStringLiteral("chapter_id");
    const QString where = QStringLiteral("\"kind\" = 'ai_analyzeChapter' AND ") + storySuggestionsOfLiveRuns();
    const SqlArgs noArgs;
    // The rowid orders suggestions created in the same millisecond.
    const QString orderBy = QStringLiteral("\"created_at\" DESC, \"rowid\" DESC");
    QList<StorySuggestion> rows = co_await table.selectWhereIn(*executor, column, chapterIds, where, noArgs, orderBy);
    // Each chunk came newest first; merge them into one order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const StorySuggestion &a, const StorySuggestion &b) { return a.createdAt > b.createdAt; });
    // The sort is stable, so equal times keep their chunk order: chunks 50, 20 and 40, 20 become
    // 50, 40, 20, 20 with the first chunk's 20 ahead.
    co_return rows;
}
} // namespace

// The schema entry is looked up by name on the first call and the same reference returned from
// then on.
const TableSpec &StorySuggestion::tableSpec() {
    static const TableSpec &spec = AppSchema::table(QStringLiteral("story_suggestions"));
    return spec;
}

const TableSpec &StorySuggestionsCompanion::tableSpec() { return StorySuggestion::tableSpec(); }

StorySuggestionsCompanion StorySuggestionsCompanion::insert(QString id, QString workId, QString kind,
                                                            QString targetType, qint64 createdAt, qint64 updatedAt) {
    StorySuggestionsCompanion change;
    change.id = std::move(id);
    change.workId = std::move(workId);
    change.kind = std::move(kind);
    change.targetType = std::move(targetType);
    change.createdAt = createdAt;
    change.updatedAt = updatedAt;
    return change;
}

// Not a coroutine itself: it hands the helper a copy of the list and returns its task.
QCoro::Task<QList<StorySuggestion>> StorySuggestionsTable::listChapterAnalyses(DatabaseExecutor &executor,
                                                                               const QStringList &chapterIds) const {
    return storySuggestionsChapterAnalyses(&executor, chapterIds);
}

QCoro::Task<QList<StorySuggestion>> StorySuggestionsTable::listForChapterText(DatabaseExecutor &executor,
                                                                              const QString &workId,
                                                                              const QString &chapterId,
                                                                              const QString &contextHash) const {
    // The shared filter has no placeholders, so the three arguments bind to the conditions before
    // it. A row whose context_hash is NULL never matches. Oldest first.
    return selectWhere(executor,
                       QStringLiteral("\"work_id\" = ? AND \"chapter_id\" = ? AND \"context_hash\" = ? AND \"kind\" IN "
                                      "('ai_analyzeChapter', 'character_extract', 'relationship_extract') AND ") +
                           storySuggestionsOfLiveRuns(),
                       SqlArgs{SqlValue(workId), SqlValue(chapterId), SqlValue(contextHash)},
                       QStringLiteral("\"created_at\", \"rowid\""));
}

QCoro::Task<qint64> StorySuggestionsTable::deleteSupersededOfRunsRolledBackBefore(DatabaseExecutor &executor,
                                                                                   const QString &workId,
                                                                                   qint64 before) const {
    // A run claims a suggestion through its prompt or through a run item, and either is enough. A
    // run without finished_at never matches, nor does one finished exactly at `before`. The
    // analysis reads above hide superseded rows anyway, so their results don't change.
    return deleteWhere(
        executor,
        QStringLiteral(
            "\"work_id\" = ? AND \"status\" = 'superseded' AND EXISTS (SELECT 1 FROM \"ai_analysis_runs\" AS \"run\" "
            "WHERE \"run\".\"work_id\" = \"story_suggestions\".\"work_id\" AND \"run\".\"status\" = 'rolledBack' AND "
            "\"run\".\"finished_at\" < ? AND (instr(\"story_suggestions\".\"prompt_json\", '\"analysisRunId\":\"' || "
            "\"run\".\"id\" || '\"') > 0 OR EXISTS (SELECT 1 FROM \"ai_analysis_run_items\" AS \"item\" WHERE "
            "\"item\".\"run_id\" = \"run\".\"id\" AND \"item\".\"suggestion_id\" = \"story_suggestions\".\"id\")))"),
        SqlArgs{SqlValue(workId), SqlValue(before)});
}

QCoro::Task<qint64> StorySuggestionsTable::revertStuckAcceptances(DatabaseExecutor &executor, const QString &workId,
                                                                  qint64 now) const {
    StorySuggestionsCompanion change;
    change.status = QStringLiteral("proposed");
    change.updatedAt = now;
    // With now = 100000 the cutoff is 40000: a row last changed at 39999 is reverted, one at 40000
    // stays. The condition is the one listStuckAcceptances uses, so both see the same rows.
    return update(executor, change, _stuckWhere(), SqlArgs{SqlValue(workId), SqlValue(now - stuckAcceptanceMs)});
}

// The status is written as given, and applied_at is left alone. For an acceptance, the new
// updated_at starts the time after which it counts as stuck.
QCoro::Task<qint64> StorySuggestionsTable::setStatus(DatabaseExecutor &executor, const QString &id,
                                                     const QString &status, qint64 now) const {
    StorySuggestionsCompanion change;
    change.status = status;
    change.updatedAt = now;
    return updateByKey(executor, change, SqlValue(id));
}

QCoro::Task<qint64> StorySuggestionsTable::markApplied(DatabaseExecutor &executor, const QString &id, qint64 now,
                                                       std::optional<QString> payloadJson) const {
    StorySuggestionsCompanion change;
    change.status = QStringLiteral("applied");
    // Without a payload the column stays absent and the stored one is kept; an empty string is
    // still a value and replaces it.
    if (payloadJson) {
        change.payloadJson = std::move(*payloadJson);
    }
    change.updatedAt = now;
    change.appliedAt = now;
    return updateByKey(executor, change, SqlValue(id));
}

// The status stays as it is, but the new updated_at also puts off the moment an accepted
// suggestion counts as stuck.
QCoro::Task<qint64> StorySuggestionsTable::updatePayload(DatabaseExecutor &executor, const QString &id,
                                                         const QString &payloadJson, qint64 now) const {
    StorySuggestionsCompanion change;
    change.payloadJson = payloadJson;
    change.updatedAt = now;
    return updateByKey(executor, change, SqlValue(id));
}

} // namespace inkvale

/*
 * Counts, inserts and loads published revisions together with their units. The public methods are
 * plain functions that return a task: reads go to the coroutines in the unnamed namespace, while
 * insertWithUnits builds its statements and hands them to the executor as one batch. The reads
 * also consult the publication record, which names the current revision.
 */
#include "data/database/story_published_revisions_table.h"

#include "data/database/story_published_works_table.h"

namespace inkvale {

namespace {
// Takes the id by value, as the other helpers here do: a coroutine keeps its own copy of it across
// suspension, whereas a reference could outlive the caller's string. The executor is only pointed
// to and must live until the task ends.
QCoro::Task<qint64> publishedRevisionsCount(DatabaseExecutor *executor, QString publishedWorkId) {
    const QString sql =
        QStringLiteral("SELECT COUNT(*) FROM \"story_published_revisions\" WHERE \"published_work_id\" = ?");
    const SqlArgs args{SqlValue(publishedWorkId)};
    const SqlRows rows = co_await executor->select(sql, args);
    // COUNT(*) without GROUP BY yields exactly one row, holding 0 when nothing matches, so row 0
    // can be read without a check.
    co_return rows.at(0, 0).integer();
}

QCoro::Task<std::optional<StoryPublishedRevision>> publishedRevisionsCurrent(DatabaseExecutor *executor,
                                                                             QString workId) {
    // The table object gets no database because the executor is passed to each query separately.
    const StoryPublishedWorksTable works(nullptr);
    const std::optional<StoryPublishedWork> record = co_await works.findByWork(*executor, workId);
    // The order of the tests matters: each one makes the dereference in the next valid.
    if (!record || !record->currentRevisionId || record->currentRevisionId->isEmpty()) {
        co_return std::nullopt;
    }
    const StoryPublishedRevisionsTable revisions(nullptr);
    const SqlValue key(*record->currentRevisionId);
    co_return co_await revisions.findByKey(*executor, key);
}

QCoro::Task<StoryPublishedRevisionBundle> publishedRevisionsBundle(DatabaseExecutor *executor, QString revisionId) {
    const StoryPublishedRevisionsTable revisions(nullptr);
    const SqlValue revisionKey(revisionId);
    StoryPublishedRevisionBundle bundle;
    // Throws if the revision is missing, before anything else is read.
    bundle.revision = co_await revisions.getByKeyOrThrow(*executor, revisionKey);
    const StoryPublishedWorksTable works(nullptr);
    const SqlValue recordKey(bundle.revision.publishedWorkId);
    // The row itself is discarded; the call is here for its throw when the publication record is
    // missing. Without it such a revision would load normally.
    co_await works.getByKeyOrThrow(*executor, recordKey);
    const StoryPublishedUnitsTable units(nullptr);
    bundle.units = co_await units.listByRevision(*executor, revisionId);
    co_return bundle;
}
} // namespace

const TableSpec &StoryPublishedRevision::tableSpec() {
    static const TableSpec &spec = AppSchema::table(QStringLiteral("story_published_revisions"));
    return spec;
}

const TableSpec &StoryPublishedRevisionsCompanion::tableSpec() { return StoryPublishedRevision::tableSpec(); }

StoryPublishedRevisionsCompanion StoryPublishedRevisionsCompanion::insert(QString id, QString publishedWorkId,
                                                                          QString workId, qint64 revisionNumber,
                                                                          QString title, qint64 createdAt) {
    StoryPublishedRevisionsCompanion change;
    change.id = std::move(id);
    change.publishedWorkId = std::move(publishedWorkId);
    change.workId = std::move(workId);
    change.revisionNumber = revisionNumber;
    change.title = std::move(title);
    change.createdAt = createdAt;
    return change;
}

QCoro::Task<qint64> StoryPublishedRevisionsTable::countByPublishedWork(DatabaseExecutor &executor,
                                                                       const QString &publishedWorkId) const {
    return publishedRevisionsCount(&executor, publishedWorkId);
}

QCoro::Task<> StoryPublishedRevisionsTable::insertWithUnits(DatabaseExecutor &executor,
                                                            const StoryPublishedRevisionsCompanion &revision,
                                                            const QList<StoryPublishedUnitsCompanion> &units) const {
    const StoryPublishedUnitsTable unitsTable(database());
    QList<SqlStatement> statements;
    // One statement for the revision plus one per unit: 3 units make 4 statements, and an empty
    // list still inserts the revision.
    statements.reserve(units.size() + 1);
    // The revision goes first because the units refer to it by revisionId.
    statements.append(insertStatement(revision));
    for (const StoryPublishedUnitsCompanion &unit : units) {
        statements.append(unitsTable.insertStatement(unit));
    }
    return executor.batch(std::move(statements));
}

QCoro::Task<std::optional<StoryPublishedRevision>>
StoryPublishedRevisionsTable::currentForWork(DatabaseExecutor &executor, const QString &workId) const {
    return publishedRevisionsCurrent(&executor, workId);
}

QCoro::Task<StoryPublishedRevisionBundle> StoryPublishedRevisionsTable::loadBundle(DatabaseExecutor &executor,
                                                                                   const QString &revisionId) const {
    return publishedRevisionsBundle(&executor, revisionId);
}

} // namespace inkvale

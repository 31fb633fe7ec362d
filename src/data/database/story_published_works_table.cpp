/*
 * Links the publication record and its change record to the schema entry of story_published_works,
 * and makes two narrow updates by key. Each update fills a fresh change record with just the
 * columns it means to change.
 */
#include "data/database/story_published_works_table.h"

namespace inkvale {

const TableSpec &StoryPublishedWork::tableSpec() {
    static const TableSpec &spec = AppSchema::table(QStringLiteral("story_published_works"));
    return spec;
}

const TableSpec &StoryPublishedWorksCompanion::tableSpec() { return StoryPublishedWork::tableSpec(); }

StoryPublishedWorksCompanion StoryPublishedWorksCompanion::insert(QString id, QString workId, QString title,
                                                                  qint64 createdAt, qint64 updatedAt) {
    // currentRevisionId stays absent here; setCurrentRevision fills it in later.
    StoryPublishedWorksCompanion change;
    change.id = std::move(id);
    change.workId = std::move(workId);
    change.title = std::move(title);
    change.createdAt = createdAt;
    change.updatedAt = updatedAt;
    return change;
}

QCoro::Task<qint64> StoryPublishedWorksTable::refresh(DatabaseExecutor &executor, const QString &id,
                                                      const QString &title, qint64 now) const {
    // currentRevisionId is not set, so a refresh of the title leaves the choice of current
    // revision alone.
    StoryPublishedWorksCompanion change;
    change.title = title;
    change.updatedAt = now;
    return updateByKey(executor, change, SqlValue(id));
}

QCoro::Task<qint64> StoryPublishedWorksTable::setCurrentRevision(DatabaseExecutor &executor, const QString &id,
                                                                 const QString &revisionId, qint64 now) const {
    StoryPublishedWorksCompanion change;
    // This is the id that currentForWork of the revisions table follows. The title is not touched.
    change.currentRevisionId = revisionId;
    change.updatedAt = now;
    return updateByKey(executor, change, SqlValue(id));
}

} // namespace inkvale

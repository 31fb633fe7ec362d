/*
 * Binds the asset record to its schema entry and deletes the assets of a work.
 */
#include "data/database/story_published_assets_table.h"

namespace inkvale {

const TableSpec &StoryPublishedAsset::tableSpec() {
    static const TableSpec &spec = AppSchema::table(QStringLiteral("story_published_assets"));
    return spec;
}

QCoro::Task<qint64> StoryPublishedAssetsTable::deleteByWork(DatabaseExecutor &executor, const QString &workId) const {
    // Assets hold no work id, so the subquery finds them through the work's revisions. Run this
    // before those revisions are deleted, or it matches nothing.
    return table_writes::run(
        executor,
        table_writes::deleteStatement(spec(),
                                      QStringLiteral("\"revision_id\" IN (SELECT \"id\" FROM "
                                                     "\"story_published_revisions\" WHERE \"work_id\" = ?)"),
                                      SqlArgs{SqlValue(workId)}),
        false);
}

} // namespace inkvale

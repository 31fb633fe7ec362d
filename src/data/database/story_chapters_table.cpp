/*
 * Supplies the chapter table's description, the two ways to build a chapter change, and the bulk
 * update that makes room in a work's order.
 */
#include "data/database/story_chapters_table.h"

namespace inkvale {

const TableSpec &StoryChapter::tableSpec() {
    static const TableSpec &spec = AppSchema::table(QStringLiteral("story_chapters"));
    return spec;
}

const TableSpec &StoryChaptersCompanion::tableSpec() { return StoryChapter::tableSpec(); }

StoryChaptersCompanion StoryChaptersCompanion::insert(QString id, QString workId, QString title, qint64 sortOrder,
                                                      qint64 createdAt, qint64 updatedAt) {
    StoryChaptersCompanion change;
    change.id = std::move(id);
    change.workId = std::move(workId);
    change.title = std::move(title);
    change.sortOrder = sortOrder;
    change.createdAt = createdAt;
    change.updatedAt = updatedAt;
    return change;
}

// The text becomes part of the statement instead of a bound value, so it must be a valid SQL
// expression.
StoryChaptersCompanion StoryChaptersCompanion::custom(QString sortOrderExpression) {
    StoryChaptersCompanion change;
    change.sortOrder = ColumnValue<qint64>::sql(std::move(sortOrderExpression));
    return change;
}

QCoro::Task<qint64> StoryChaptersTable::shiftSortOrders(DatabaseExecutor &executor, const QString &workId,
                                                        qint64 position) const {
    // The database computes each new value from the row itself, so no chapter is loaded. With
    // position 2, the orders 0, 1, 2, 3 become 0, 1, 3, 4. A chapter inserted at 2 before this
    // call would be moved too.
    const StoryChaptersCompanion change = StoryChaptersCompanion::custom(QStringLiteral("\"sort_order\" + 1"));
    return update(executor, change, QStringLiteral("\"work_id\" = ? AND \"sort_order\" >= ?"),
                  SqlArgs{SqlValue(workId), SqlValue(position)});
}

} // namespace inkvale

/*
 * Ties the cover record and its companion to the story_work_covers schema entry and fills the
 * companion for a new cover.
 */
#include "data/database/story_work_covers_table.h"

namespace inkvale {

const TableSpec &StoryWorkCover::tableSpec() {
    static const TableSpec &spec = AppSchema::table(QStringLiteral("story_work_covers"));
    return spec;
}

// Shares the record's spec, so both describe the same table.
const TableSpec &StoryWorkCoversCompanion::tableSpec() { return StoryWorkCover::tableSpec(); }

StoryWorkCoversCompanion StoryWorkCoversCompanion::insert(QString workId, QString coverId, qint64 createdAt,
                                                          qint64 updatedAt) {
    StoryWorkCoversCompanion change;
    change.workId = std::move(workId);
    change.coverId = std::move(coverId);
    change.createdAt = createdAt;
    change.updatedAt = updatedAt;
    return change;
}

} // namespace inkvale

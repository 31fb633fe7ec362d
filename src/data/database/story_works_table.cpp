/*
 * Ties the work record and its companion to the story_works schema entry and starts the companion
 * for a new work.
 */
#include "data/database/story_works_table.h"

namespace inkvale {

const TableSpec &StoryWork::tableSpec() {
    static const TableSpec &spec = AppSchema::table(QStringLiteral("story_works"));
    return spec;
}

const TableSpec &StoryWorksCompanion::tableSpec() { return StoryWork::tableSpec(); }

// Status, counters and source type are left to their column defaults.
StoryWorksCompanion StoryWorksCompanion::insert(QString id, QString title, qint64 createdAt, qint64 updatedAt) {
    StoryWorksCompanion change;
    change.id = std::move(id);
    change.title = std::move(title);
    change.createdAt = createdAt;
    change.updatedAt = updatedAt;
    return change;
}


} // namespace inkvale

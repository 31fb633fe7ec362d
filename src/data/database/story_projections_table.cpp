/*
 * Links the projection record and its change record to the schema entry of story_projections, and
 * builds the change record an insert starts from.
 */
#include "data/database/story_projections_table.h"

namespace inkvale {

const TableSpec &StoryProjection::tableSpec() {
    static const TableSpec &spec = AppSchema::table(QStringLiteral("story_projections"));
    return spec;
}

const TableSpec &StoryProjectionsCompanion::tableSpec() { return StoryProjection::tableSpec(); }

StoryProjectionsCompanion StoryProjectionsCompanion::insert(QString id, QString workId, QString kind, QString inputHash,
                                                            qint64 generatedAt) {
    // Leaves chapterId, payloadJson and expiresAt absent, so a projection of a chapter needs them
    // set on the result.
    StoryProjectionsCompanion change;
    change.id = std::move(id);
    change.workId = std::move(workId);
    change.kind = std::move(kind);
    change.inputHash = std::move(inputHash);
    change.generatedAt = generatedAt;
    return change;
}

} // namespace inkvale

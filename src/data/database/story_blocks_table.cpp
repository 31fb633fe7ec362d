/*
 * Gives the block record and its companion one shared table description and builds the change for
 * a new block.
 */
#include "data/database/story_blocks_table.h"

namespace inkvale {

const TableSpec &StoryBlock::tableSpec() {
    // Looked up by name on the first call only; later calls return the same reference.
    static const TableSpec &spec = AppSchema::table(QStringLiteral("story_blocks"));
    return spec;
}

const TableSpec &StoryBlocksCompanion::tableSpec() { return StoryBlock::tableSpec(); }

StoryBlocksCompanion StoryBlocksCompanion::insert(QString id, QString workId, QString kind, qint64 createdAt,
                                                  qint64 updatedAt) {
    StoryBlocksCompanion change;
    change.id = std::move(id);
    change.workId = std::move(workId);
    change.kind = std::move(kind);
    change.createdAt = createdAt;
    change.updatedAt = updatedAt;
    return change;
}

} // namespace inkvale

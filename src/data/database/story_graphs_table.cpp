/*
 * Links the graph record and its change record to the schema entry of story_graphs, and builds the
 * change record an insert starts from.
 */
#include "data/database/story_graphs_table.h"

namespace inkvale {

const TableSpec &StoryGraph::tableSpec() {
    static const TableSpec &spec = AppSchema::table(QStringLiteral("story_graphs"));
    return spec;
}

const TableSpec &StoryGraphsCompanion::tableSpec() { return StoryGraph::tableSpec(); }

StoryGraphsCompanion StoryGraphsCompanion::insert(QString id, QString workId, QString kind, QString title,
                                                  qint64 createdAt, qint64 updatedAt) {
    // Leaves status, revision, activeSnapshotId and payloadJson absent; a caller sets them on the
    // result.
    StoryGraphsCompanion change;
    change.id = std::move(id);
    change.workId = std::move(workId);
    change.kind = std::move(kind);
    change.title = std::move(title);
    change.createdAt = createdAt;
    change.updatedAt = updatedAt;
    return change;
}

} // namespace inkvale

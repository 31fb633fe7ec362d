/*
 * Provides the snapshot table's description, shared by record and companion, and the change that
 * adds a snapshot.
 */
#include "data/database/story_content_snapshots_table.h"

namespace inkvale {

const TableSpec &StoryContentSnapshot::tableSpec() {
    static const TableSpec &spec = AppSchema::table(QStringLiteral("story_content_snapshots"));
    return spec;
}

const TableSpec &StoryContentSnapshotsCompanion::tableSpec() { return StoryContentSnapshot::tableSpec(); }

// Only reason can be left out by the caller; it stays absent unless set afterwards. The strings
// are taken by value and moved on, so a caller that passes temporaries pays for no extra copy.
StoryContentSnapshotsCompanion StoryContentSnapshotsCompanion::insert(QString id, QString workId, QString chapterId,
                                                                      QString snapshotPath, QString contentHash,
                                                                      qint64 createdAt) {
    StoryContentSnapshotsCompanion change;
    change.id = std::move(id);
    change.workId = std::move(workId);
    change.chapterId = std::move(chapterId);
    change.snapshotPath = std::move(snapshotPath);
    change.contentHash = std::move(contentHash);
    change.createdAt = createdAt;
    return change;
}

} // namespace inkvale

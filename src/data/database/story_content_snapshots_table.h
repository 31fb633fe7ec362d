/*
 * Maps the story_content_snapshots table, which records where each saved chapter body lies and its
 * hash, not the text. A new row starts as a companion, and rows come back as StoryContentSnapshot
 * records. The table class only lists and deletes by chapter or work, and leaves the running of
 * its conditions to the TypedTable base.
 */
#pragma once

#include "data/database/table_mapping.h"

namespace inkvale {

// One history snapshot of a chapter body; its Markdown lies in a file of the chapter document
// store. Never changed after its insert.
struct StoryContentSnapshot {
    static constexpr const char *className = "StoryContentSnapshot";
    static const TableSpec &tableSpec();

    QString id;
    QString workId;
    QString chapterId;
    QString snapshotPath;
    QString contentHash;
    QString reason;
    qint64 createdAt = 0;

    // Serves const and mutable records alike through the deduced Self. Keep it in step with the
    // members above: one that is missing here is skipped by whatever relies on this walk.
    template <typename Self, typename F>
    static void forEachField(Self &self, F &&f) {
        f(self.id);
        f(self.workId);
        f(self.chapterId);
        f(self.snapshotPath);
        f(self.contentHash);
        f(self.reason);
        f(self.createdAt);
    }

    Json toJson() const { return recordToJson(*this); }
    ColumnWrites toColumns() const { return recordToColumns(*this); }
    QString toString() const { return recordToString(*this); }
    bool operator==(const StoryContentSnapshot &other) const = default;
};

// Must agree with the defaulted comparison, since hashed Qt containers look for equal keys under
// equal hashes.
inline size_t qHash(const StoryContentSnapshot &record, size_t seed = 0) { return recordHash(record, seed); }

struct StoryContentSnapshotsCompanion {
    static constexpr const char *className = "StoryContentSnapshotsCompanion";
    static const TableSpec &tableSpec();

    ColumnValue<QString> id;
    ColumnValue<QString> workId;
    ColumnValue<QString> chapterId;
    ColumnValue<QString> snapshotPath;
    ColumnValue<QString> contentHash;
    ColumnValue<QString> reason;
    ColumnValue<qint64> createdAt;
    ColumnValue<qint64> rowid; // never written

    // rowid is deliberately not visited, which keeps it out of the columns walked for a change.
    template <typename Self, typename F>
    static void forEachColumn(Self &self, F &&f) {
        f(self.id);
        f(self.workId);
        f(self.chapterId);
        f(self.snapshotPath);
        f(self.contentHash);
        f(self.reason);
        f(self.createdAt);
    }

    // The required columns; every other column stays absent (its SQL default) unless set.
    static StoryContentSnapshotsCompanion insert(QString id, QString workId, QString chapterId, QString snapshotPath,
                                                 QString contentHash, qint64 createdAt);

    ColumnWrites toColumns() const { return companionToColumns(*this); }
    QString toString() const { return companionToString(*this); }
    bool operator==(const StoryContentSnapshotsCompanion &other) const = default;
};

class StoryContentSnapshotsTable
    : public TypedTable<StoryContentSnapshotsTable, StoryContentSnapshot, StoryContentSnapshotsCompanion> {
public:
    explicit StoryContentSnapshotsTable(AppDatabase *database, std::optional<QString> alias = std::nullopt)
        : TypedTable(database, std::move(alias)) {}

    // The chapter's snapshots, newest first.
    QCoro::Task<QList<StoryContentSnapshot>> listByChapter(DatabaseExecutor &executor, const QString &chapterId) const {
        // DESC applies to one sort term only, so both need it. Of two snapshots created at 500
        // with rowids 3 and 4, number 4 comes first.
        return selectWhere(executor, QStringLiteral("\"chapter_id\" = ?"), SqlArgs{SqlValue(chapterId)},
                           QStringLiteral("\"created_at\" DESC, \"rowid\" DESC"));
    }
    QCoro::Task<qint64> deleteByChapter(DatabaseExecutor &executor, const QString &chapterId) const {
        // The condition selects table rows only. A caller that also wants to remove the body files
        // needs their snapshotPath values, so it has to list the snapshots before this call.
        return deleteWhere(executor, QStringLiteral("\"chapter_id\" = ?"), SqlArgs{SqlValue(chapterId)});
    }
    QCoro::Task<qint64> deleteByWork(DatabaseExecutor &executor, const QString &workId) const {
        // Each row carries its work's id, so this needs neither the chapter rows nor one call per
        // chapter.
        return deleteWhere(executor, QStringLiteral("\"work_id\" = ?"), SqlArgs{SqlValue(workId)});
    }
};

} // namespace inkvale

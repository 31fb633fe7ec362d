#pragma once

#include "data/database/story_published_units_table.h"
#include "data/database/table_mapping.h"

namespace inkvale {

// One frozen, numbered copy of a work's metadata (the snapshot object) under its publication
// record. Never changed after its insert.
struct StoryPublishedRevision {
    static constexpr const char *className = "StoryPublishedRevision";
    static const TableSpec &tableSpec();

    QString id;
    QString publishedWorkId;
    QString workId;
    qint64 revisionNumber = 0;
    QString title;
    QString snapshotJson;
    QString status;
    qint64 createdAt = 0;

    template <typename Self, typename F>
    static void forEachField(Self &self, F &&f) {
        f(self.id);
        f(self.publishedWorkId);
        f(self.workId);
        f(self.revisionNumber);
        f(self.title);
        f(self.snapshotJson);
        f(self.status);
        f(self.createdAt);
    }

    Json toJson() const { return recordToJson(*this); }
    ColumnWrites toColumns() const { return recordToColumns(*this); }
    QString toString() const { return recordToString(*this); }
    bool operator==(const StoryPublishedRevision &other) const = default;
};

inline size_t qHash(const StoryPublishedRevision &record, size_t seed = 0) { return recordHash(record, seed); }

struct StoryPublishedRevisionsCompanion {
    static constexpr const char *className = "StoryPublishedRevisionsCompanion";
    static const TableSpec &tableSpec();

    ColumnValue<QString> id;
    ColumnValue<QString> publishedWorkId;
    ColumnValue<QString> workId;
    ColumnValue<qint64> revisionNumber;
    ColumnValue<QString> title;
    ColumnValue<QString> snapshotJson;
    ColumnValue<QString> status;
    ColumnValue<qint64> createdAt;
    ColumnValue<qint64> rowid; // never written

    template <typename Self, typename F>
    static void forEachColumn(Self &self, F &&f) {
        f(self.id);
        f(self.publishedWorkId);
        f(self.workId);
        f(self.revisionNumber);
        f(self.title);
        f(self.snapshotJson);
        f(self.status);
        f(self.createdAt);
    }

    // The required columns; every other column stays absent (its SQL default) unless set.
    static StoryPublishedRevisionsCompanion insert(QString id, QString publishedWorkId, QString workId,
                                                   qint64 revisionNumber, QString title, qint64 createdAt);

    ColumnWrites toColumns() const { return companionToColumns(*this); }
    QString toString() const { return companionToString(*this); }
    bool operator==(const StoryPublishedRevisionsCompanion &other) const = default;
};

// A revision with its units by ascending sort_order.
struct StoryPublishedRevisionBundle {
    StoryPublishedRevision revision;
    QList<StoryPublishedUnit> units;

    bool operator==(const StoryPublishedRevisionBundle &other) const = default;
};

class StoryPublishedRevisionsTable
    : public TypedTable<StoryPublishedRevisionsTable, StoryPublishedRevision, StoryPublishedRevisionsCompanion> {
public:
    explicit StoryPublishedRevisionsTable(AppDatabase *database, std::optional<QString> alias = std::nullopt)
        : TypedTable(database, std::move(alias)) {}

    // How many revisions the publication record has; the next one is numbered this plus 1.
    QCoro::Task<qint64> countByPublishedWork(DatabaseExecutor &executor, const QString &publishedWorkId) const;
    // Inserts a revision with its units as one unit of work: all rows or none.
    QCoro::Task<> insertWithUnits(DatabaseExecutor &executor, const StoryPublishedRevisionsCompanion &revision,
                                  const QList<StoryPublishedUnitsCompanion> &units) const;
    // The work's current revision: nothing when the work has no publication record, when the
    // record's current_revision_id is NULL or empty, or when that revision does not exist.
    QCoro::Task<std::optional<StoryPublishedRevision>> currentForWork(DatabaseExecutor &executor,
                                                                      const QString &workId) const;
    // The revision with its units. A missing revision or a missing publication record is a
    // state error ("No element").
    QCoro::Task<StoryPublishedRevisionBundle> loadBundle(DatabaseExecutor &executor, const QString &revisionId) const;
    QCoro::Task<qint64> deleteByWork(DatabaseExecutor &executor, const QString &workId) const {
        return deleteWhere(executor, QStringLiteral("\"work_id\" = ?"), SqlArgs{SqlValue(workId)});
    }
};

} // namespace inkvale

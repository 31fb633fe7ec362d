#pragma once

#include "data/database/table_mapping.h"

namespace inkvale {

// The publication record of a work, pointing at its current revision. One per work.
struct StoryPublishedWork {
    static constexpr const char *className = "StoryPublishedWork";
    static const TableSpec &tableSpec();

    QString id;
    QString workId;
    QString title;
    QString status;
    std::optional<QString> currentRevisionId;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    template <typename Self, typename F>
    static void forEachField(Self &self, F &&f) {
        f(self.id);
        f(self.workId);
        f(self.title);
        f(self.status);
        f(self.currentRevisionId);
        f(self.createdAt);
        f(self.updatedAt);
    }

    Json toJson() const { return recordToJson(*this); }
    ColumnWrites toColumns() const { return recordToColumns(*this); }
    QString toString() const { return recordToString(*this); }
    bool operator==(const StoryPublishedWork &other) const = default;
};

inline size_t qHash(const StoryPublishedWork &record, size_t seed = 0) { return recordHash(record, seed); }

struct StoryPublishedWorksCompanion {
    static constexpr const char *className = "StoryPublishedWorksCompanion";
    static const TableSpec &tableSpec();

    ColumnValue<QString> id;
    ColumnValue<QString> workId;
    ColumnValue<QString> title;
    ColumnValue<QString> status;
    ColumnValue<QString> currentRevisionId;
    ColumnValue<qint64> createdAt;
    ColumnValue<qint64> updatedAt;
    ColumnValue<qint64> rowid; // never written

    template <typename Self, typename F>
    static void forEachColumn(Self &self, F &&f) {
        f(self.id);
        f(self.workId);
        f(self.title);
        f(self.status);
        f(self.currentRevisionId);
        f(self.createdAt);
        f(self.updatedAt);
    }

    // The required columns; every other column stays absent (its SQL default) unless set.
    static StoryPublishedWorksCompanion insert(QString id, QString workId, QString title, qint64 createdAt,
                                               qint64 updatedAt);

    ColumnWrites toColumns() const { return companionToColumns(*this); }
    QString toString() const { return companionToString(*this); }
    bool operator==(const StoryPublishedWorksCompanion &other) const = default;
};

class StoryPublishedWorksTable
    : public TypedTable<StoryPublishedWorksTable, StoryPublishedWork, StoryPublishedWorksCompanion> {
public:
    explicit StoryPublishedWorksTable(AppDatabase *database, std::optional<QString> alias = std::nullopt)
        : TypedTable(database, std::move(alias)) {}

    // The work's publication record, or nothing; two records for one work are a state error
    // ("Too many elements").
    QCoro::Task<std::optional<StoryPublishedWork>> findByWork(DatabaseExecutor &executor, const QString &workId) const {
        return selectSingleOrNull(executor, QStringLiteral("\"work_id\" = ?"), SqlArgs{SqlValue(workId)});
    }
    // A later revision refreshes the record: the work's title and updated_at = now.
    QCoro::Task<qint64> refresh(DatabaseExecutor &executor, const QString &id, const QString &title, qint64 now) const;
    // Makes the revision the current one (updated_at = now).
    QCoro::Task<qint64> setCurrentRevision(DatabaseExecutor &executor, const QString &id, const QString &revisionId,
                                           qint64 now) const;
    QCoro::Task<qint64> deleteByWork(DatabaseExecutor &executor, const QString &workId) const {
        return deleteWhere(executor, QStringLiteral("\"work_id\" = ?"), SqlArgs{SqlValue(workId)});
    }
};

} // namespace inkvale

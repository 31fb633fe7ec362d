#pragma once

#include "data/database/table_mapping.h"

namespace inkvale {

// One chapter of a work: its place in the work's order, kind, title, where its body file lies
// with that body's hash and word count, its summary and a revision counter. The text itself
// lives in the chapter document store.
struct StoryChapter {
    static constexpr const char *className = "StoryChapter";
    static const TableSpec &tableSpec();

    QString id;
    QString workId;
    std::optional<QString> parentId;
    QString kind;
    QString title;
    qint64 sortOrder = 0;
    QString status;
    std::optional<QString> contentPath;
    std::optional<QString> contentFormat;
    std::optional<QString> contentHash;
    qint64 wordCount = 0;
    QString summary;
    QString summarySource;
    std::optional<qint64> summaryUpdatedAt;
    qint64 revision = 0;
    std::optional<qint64> lastEditedAt;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    template <typename Self, typename F>
    static void forEachField(Self &self, F &&f) {
        f(self.id);
        f(self.workId);
        f(self.parentId);
        f(self.kind);
        f(self.title);
        f(self.sortOrder);
        f(self.status);
        f(self.contentPath);
        f(self.contentFormat);
        f(self.contentHash);
        f(self.wordCount);
        f(self.summary);
        f(self.summarySource);
        f(self.summaryUpdatedAt);
        f(self.revision);
        f(self.lastEditedAt);
        f(self.createdAt);
        f(self.updatedAt);
    }

    Json toJson() const { return recordToJson(*this); }
    ColumnWrites toColumns() const { return recordToColumns(*this); }
    QString toString() const { return recordToString(*this); }
    bool operator==(const StoryChapter &other) const = default;
};

inline size_t qHash(const StoryChapter &record, size_t seed = 0) { return recordHash(record, seed); }

struct StoryChaptersCompanion {
    static constexpr const char *className = "StoryChaptersCompanion";
    static const TableSpec &tableSpec();

    ColumnValue<QString> id;
    ColumnValue<QString> workId;
    ColumnValue<QString> parentId;
    ColumnValue<QString> kind;
    ColumnValue<QString> title;
    ColumnValue<qint64> sortOrder;
    ColumnValue<QString> status;
    ColumnValue<QString> contentPath;
    ColumnValue<QString> contentFormat;
    ColumnValue<QString> contentHash;
    ColumnValue<qint64> wordCount;
    ColumnValue<QString> summary;
    ColumnValue<QString> summarySource;
    ColumnValue<qint64> summaryUpdatedAt;
    ColumnValue<qint64> revision;
    ColumnValue<qint64> lastEditedAt;
    ColumnValue<qint64> createdAt;
    ColumnValue<qint64> updatedAt;
    ColumnValue<qint64> rowid; // never written

    template <typename Self, typename F>
    static void forEachColumn(Self &self, F &&f) {
        f(self.id);
        f(self.workId);
        f(self.parentId);
        f(self.kind);
        f(self.title);
        f(self.sortOrder);
        f(self.status);
        f(self.contentPath);
        f(self.contentFormat);
        f(self.contentHash);
        f(self.wordCount);
        f(self.summary);
        f(self.summarySource);
        f(self.summaryUpdatedAt);
        f(self.revision);
        f(self.lastEditedAt);
        f(self.createdAt);
        f(self.updatedAt);
    }

    // The required columns; every other column stays absent (its SQL default) unless set.
    static StoryChaptersCompanion insert(QString id, QString workId, QString title, qint64 sortOrder, qint64 createdAt,
                                         qint64 updatedAt);

    // A change that writes SQL expressions instead of values; the system only ever shifts
    // sort_order this way ("sort_order" + 1).
    static StoryChaptersCompanion custom(QString sortOrderExpression);

    ColumnWrites toColumns() const { return companionToColumns(*this); }
    QString toString() const { return companionToString(*this); }
    bool operator==(const StoryChaptersCompanion &other) const = default;
};

class StoryChaptersTable : public TypedTable<StoryChaptersTable, StoryChapter, StoryChaptersCompanion> {
public:
    explicit StoryChaptersTable(AppDatabase *database, std::optional<QString> alias = std::nullopt)
        : TypedTable(database, std::move(alias)) {}

    // A work's chapters in their order (ascending sort_order).
    QCoro::Task<QList<StoryChapter>> listByWork(DatabaseExecutor &executor, const QString &workId) const {
        return selectWhere(executor, QStringLiteral("\"work_id\" = ?"), SqlArgs{SqlValue(workId)},
                           QStringLiteral("\"sort_order\", \"created_at\""));
    }
    // Moves every chapter of the work at `position` or later one place down (sort_order + 1),
    // touching no other column: what adding a chapter at `position` needs first.
    QCoro::Task<qint64> shiftSortOrders(DatabaseExecutor &executor, const QString &workId, qint64 position) const;
};

} // namespace inkvale

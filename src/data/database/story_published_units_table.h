#pragma once

#include "data/database/table_mapping.h"

namespace inkvale {

// One chapter of a published revision: its title, kind, position and Markdown as they were.
struct StoryPublishedUnit {
    static constexpr const char *className = "StoryPublishedUnit";
    static const TableSpec &tableSpec();

    QString id;
    QString revisionId;
    std::optional<QString> chapterId;
    QString kind;
    QString title;
    qint64 sortOrder = 0;
    QString contentMarkdown;
    qint64 wordCount = 0;
    qint64 createdAt = 0;

    template <typename Self, typename F>
    static void forEachField(Self &self, F &&f) {
        f(self.id);
        f(self.revisionId);
        f(self.chapterId);
        f(self.kind);
        f(self.title);
        f(self.sortOrder);
        f(self.contentMarkdown);
        f(self.wordCount);
        f(self.createdAt);
    }

    Json toJson() const { return recordToJson(*this); }
    ColumnWrites toColumns() const { return recordToColumns(*this); }
    QString toString() const { return recordToString(*this); }
    bool operator==(const StoryPublishedUnit &other) const = default;
};

inline size_t qHash(const StoryPublishedUnit &record, size_t seed = 0) { return recordHash(record, seed); }

struct StoryPublishedUnitsCompanion {
    static constexpr const char *className = "StoryPublishedUnitsCompanion";
    static const TableSpec &tableSpec();

    ColumnValue<QString> id;
    ColumnValue<QString> revisionId;
    ColumnValue<QString> chapterId;
    ColumnValue<QString> kind;
    ColumnValue<QString> title;
    ColumnValue<qint64> sortOrder;
    ColumnValue<QString> contentMarkdown;
    ColumnValue<qint64> wordCount;
    ColumnValue<qint64> createdAt;
    ColumnValue<qint64> rowid; // never written

    template <typename Self, typename F>
    static void forEachColumn(Self &self, F &&f) {
        f(self.id);
        f(self.revisionId);
        f(self.chapterId);
        f(self.kind);
        f(self.title);
        f(self.sortOrder);
        f(self.contentMarkdown);
        f(self.wordCount);
        f(self.createdAt);
    }

    // The required columns; every other column stays absent (its SQL default) unless set.
    static StoryPublishedUnitsCompanion insert(QString id, QString revisionId, QString title, qint64 sortOrder,
                                               qint64 createdAt);

    ColumnWrites toColumns() const { return companionToColumns(*this); }
    QString toString() const { return companionToString(*this); }
    bool operator==(const StoryPublishedUnitsCompanion &other) const = default;
};

class StoryPublishedUnitsTable
    : public TypedTable<StoryPublishedUnitsTable, StoryPublishedUnit, StoryPublishedUnitsCompanion> {
public:
    explicit StoryPublishedUnitsTable(AppDatabase *database, std::optional<QString> alias = std::nullopt)
        : TypedTable(database, std::move(alias)) {}

    // A unit's word_count: the length of its Markdown in UTF-16 code units once every
    // whitespace character (the ECMAScript set, U+3000 and U+FEFF included) is removed.
    // Markdown marks count; this is not the word count of chapters.
    static qint64 wordCountOf(const QString &markdown);

    // The revision's units by ascending sort_order.
    QCoro::Task<QList<StoryPublishedUnit>> listByRevision(DatabaseExecutor &executor, const QString &revisionId) const {
        return selectWhere(executor, QStringLiteral("\"revision_id\" = ?"), SqlArgs{SqlValue(revisionId)},
                           QStringLiteral("\"sort_order\", \"rowid\""));
    }
    // The units of every revision of the work.
    QCoro::Task<qint64> deleteByWork(DatabaseExecutor &executor, const QString &workId) const {
        return deleteWhere(executor,
                           QStringLiteral("\"revision_id\" IN (SELECT \"id\" FROM \"story_published_revisions\" "
                                          "WHERE \"work_id\" = ?)"),
                           SqlArgs{SqlValue(workId)});
    }
};

} // namespace inkvale

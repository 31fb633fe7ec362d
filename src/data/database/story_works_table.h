/*
 * Maps rows of story_works to typed values and lists them. A StoryWork is a whole row as read; a
 * StoryWorksCompanion is a partial row for writing, in which a column may be absent. Both list
 * their members by hand in a visitor template, in the same order, and take their table spec from
 * one schema entry. StoryWorksTable joins the two through TypedTable.
 */
#pragma once

#include "data/database/table_mapping.h"

namespace inkvale {

// One work (book) on the shelf: title, author, status ("draft", "archived", "trash"), genre
// and tags, counters kept from its chapters, planning values, revision and origin.
struct StoryWork {
    static constexpr const char *className = "StoryWork";
    static const TableSpec &tableSpec();

    QString id;
    QString title;
    QString author;
    QString subtitle;
    QString summary;
    // The optional fields stand for columns that may be NULL, which differs from an empty text or
    // a zero.
    std::optional<QString> coverUri;
    QString status;
    QString primaryGenre;
    // Kept as raw JSON text; the record does not parse it.
    QString tagsJson;
    qint64 wordCount = 0;
    qint64 chapterCount = 0;
    std::optional<qint64> plannedWordCount;
    std::optional<qint64> plannedWordsPerChapter;
    std::optional<qint64> plannedChapterCount;
    qint64 revision = 0;
    std::optional<qint64> lastOpenedAt;
    QString sourceType;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    // Self is deduced, so one list serves both const and mutable records. A new field must be
    // added here by hand as well as declared above, and in the companion too.
    template <typename Self, typename F>
    static void forEachField(Self &self, F &&f) {
        f(self.id);
        f(self.title);
        f(self.author);
        f(self.subtitle);
        f(self.summary);
        f(self.coverUri);
        f(self.status);
        f(self.primaryGenre);
        f(self.tagsJson);
        f(self.wordCount);
        f(self.chapterCount);
        f(self.plannedWordCount);
        f(self.plannedWordsPerChapter);
        f(self.plannedChapterCount);
        f(self.revision);
        f(self.lastOpenedAt);
        f(self.sourceType);
        f(self.createdAt);
        f(self.updatedAt);
    }

    Json toJson() const { return recordToJson(*this); }
    ColumnWrites toColumns() const { return recordToColumns(*this); }
    QString toString() const { return recordToString(*this); }
    // Compares every member, whether or not forEachField visits it.
    bool operator==(const StoryWork &other) const = default;
};

// Lets records serve as keys in QHash and QSet, where equal records must have equal hashes.
inline size_t qHash(const StoryWork &record, size_t seed = 0) { return recordHash(record, seed); }

struct StoryWorksCompanion {
    static constexpr const char *className = "StoryWorksCompanion";
    static const TableSpec &tableSpec();

    ColumnValue<QString> id;
    ColumnValue<QString> title;
    ColumnValue<QString> author;
    ColumnValue<QString> subtitle;
    ColumnValue<QString> summary;
    ColumnValue<QString> coverUri;
    ColumnValue<QString> status;
    ColumnValue<QString> primaryGenre;
    ColumnValue<QString> tagsJson;
    ColumnValue<qint64> wordCount;
    ColumnValue<qint64> chapterCount;
    ColumnValue<qint64> plannedWordCount;
    ColumnValue<qint64> plannedWordsPerChapter;
    ColumnValue<qint64> plannedChapterCount;
    ColumnValue<qint64> revision;
    ColumnValue<qint64> lastOpenedAt;
    ColumnValue<QString> sourceType;
    ColumnValue<qint64> createdAt;
    ColumnValue<qint64> updatedAt;
    // Left out of forEachColumn below, yet still part of the comparison.
    ColumnValue<qint64> rowid; // never written

    // Visits the columns in the order of StoryWork::forEachField; keep the two lists in step.
    template <typename Self, typename F>
    static void forEachColumn(Self &self, F &&f) {
        f(self.id);
        f(self.title);
        f(self.author);
        f(self.subtitle);
        f(self.summary);
        f(self.coverUri);
        f(self.status);
        f(self.primaryGenre);
        f(self.tagsJson);
        f(self.wordCount);
        f(self.chapterCount);
        f(self.plannedWordCount);
        f(self.plannedWordsPerChapter);
        f(self.plannedChapterCount);
        f(self.revision);
        f(self.lastOpenedAt);
        f(self.sourceType);
        f(self.createdAt);
        f(self.updatedAt);
    }

    // The required columns; every other column stays absent (its SQL default) unless set.
    static StoryWorksCompanion insert(QString id, QString title, qint64 createdAt, qint64 updatedAt);

    ColumnWrites toColumns() const { return companionToColumns(*this); }
    QString toString() const { return companionToString(*this); }
    bool operator==(const StoryWorksCompanion &other) const = default;
};

// Passes itself as the first template argument, so the base knows the concrete table type along
// with its record and companion.
class StoryWorksTable : public TypedTable<StoryWorksTable, StoryWork, StoryWorksCompanion> {
public:
    explicit StoryWorksTable(AppDatabase *database, std::optional<QString> alias = std::nullopt)
        : TypedTable(database, std::move(alias)) {}

    // Every work, oldest first.
    QCoro::Task<QList<StoryWork>> listAll(DatabaseExecutor &executor) const {
        // The empty condition and arguments select all rows, archived and trashed works included;
        // the id settles the order of works created in the same millisecond.
        return selectWhere(executor, {}, {}, QStringLiteral("\"created_at\", \"id\""));
    }
};

} // namespace inkvale

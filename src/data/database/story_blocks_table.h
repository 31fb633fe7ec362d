/*
 * Maps rows of the story_blocks table to C++ in two shapes and offers the queries on them.
 * StoryBlock holds a complete row, while StoryBlocksCompanion holds a change in which columns may
 * be left unset. Both list their members through a visitor template for the shared mapping
 * helpers, and both use the same table description. StoryBlocksTable adds no fields of its own:
 * its methods hand the caller's executor, a condition and the bound values to the TypedTable base.
 */
#pragma once

#include "data/database/table_mapping.h"

namespace inkvale {

// One story element of a work (character, world rule, event, outline beat, graph entity,
// foreshadowing, ...), told apart by its kind, with a kind-specific JSON payload and its origin.
struct StoryBlock {
    static constexpr const char *className = "StoryBlock";
    static const TableSpec &tableSpec();

    QString id;
    QString workId;
    std::optional<QString> chapterId;
    QString kind;
    QString title;
    QString summary;
    QString payloadJson;
    QString sourceType;
    QString sourceRefJson;
    std::optional<QString> sourceHash;
    std::optional<double> confidence;
    qint64 revision = 0;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    // Self is a template parameter so that one visitor serves both const records and records being
    // filled. A new field has to be listed here as well, or code that works through the visitor
    // never sees it.
    template <typename Self, typename F>
    static void forEachField(Self &self, F &&f) {
        f(self.id);
        f(self.workId);
        f(self.chapterId);
        f(self.kind);
        f(self.title);
        f(self.summary);
        f(self.payloadJson);
        f(self.sourceType);
        f(self.sourceRefJson);
        f(self.sourceHash);
        f(self.confidence);
        f(self.revision);
        f(self.createdAt);
        f(self.updatedAt);
    }

    Json toJson() const { return recordToJson(*this); }
    ColumnWrites toColumns() const { return recordToColumns(*this); }
    QString toString() const { return recordToString(*this); }
    // Compares member by member, so a record whose confidence is NaN is not equal even to itself.
    bool operator==(const StoryBlock &other) const = default;
};

// Lets QHash and QSet use the record as a key; they need equal records to give equal hashes.
inline size_t qHash(const StoryBlock &record, size_t seed = 0) { return recordHash(record, seed); }

struct StoryBlocksCompanion {
    static constexpr const char *className = "StoryBlocksCompanion";
    static const TableSpec &tableSpec();

    ColumnValue<QString> id;
    ColumnValue<QString> workId;
    ColumnValue<QString> chapterId;
    ColumnValue<QString> kind;
    ColumnValue<QString> title;
    ColumnValue<QString> summary;
    ColumnValue<QString> payloadJson;
    ColumnValue<QString> sourceType;
    ColumnValue<QString> sourceRefJson;
    ColumnValue<QString> sourceHash;
    ColumnValue<double> confidence;
    ColumnValue<qint64> revision;
    ColumnValue<qint64> createdAt;
    ColumnValue<qint64> updatedAt;
    ColumnValue<qint64> rowid; // never written

    // Leaves out rowid, so a walk over the columns never meets it, although the defaulted
    // comparison below still includes it.
    template <typename Self, typename F>
    static void forEachColumn(Self &self, F &&f) {
        f(self.id);
        f(self.workId);
        f(self.chapterId);
        f(self.kind);
        f(self.title);
        f(self.summary);
        f(self.payloadJson);
        f(self.sourceType);
        f(self.sourceRefJson);
        f(self.sourceHash);
        f(self.confidence);
        f(self.revision);
        f(self.createdAt);
        f(self.updatedAt);
    }

    // The required columns; every other column stays absent (its SQL default) unless set.
    static StoryBlocksCompanion insert(QString id, QString workId, QString kind, qint64 createdAt, qint64 updatedAt);

    ColumnWrites toColumns() const { return companionToColumns(*this); }
    QString toString() const { return companionToString(*this); }
    bool operator==(const StoryBlocksCompanion &other) const = default;
};

class StoryBlocksTable : public TypedTable<StoryBlocksTable, StoryBlock, StoryBlocksCompanion> {
public:
    explicit StoryBlocksTable(AppDatabase *database, std::optional<QString> alias = std::nullopt)
        : TypedTable(database, std::move(alias)) {}

    // The work's blocks of one kind, oldest first.
    QCoro::Task<QList<StoryBlock>> listByWorkAndKind(DatabaseExecutor &executor, const QString &workId,
                                                     const QString &kind) const {
        // The placeholders take the values in list order, work first. rowid settles equal times:
        // two blocks created at 100 with rowids 7 and 9 come back as 7, then 9.
        return selectWhere(executor, QStringLiteral("\"work_id\" = ? AND \"kind\" = ?"),
                           SqlArgs{SqlValue(workId), SqlValue(kind)}, QStringLiteral("\"created_at\", \"rowid\""));
    }
    // Every block of the work, oldest first.
    QCoro::Task<QList<StoryBlock>> listByWork(DatabaseExecutor &executor, const QString &workId) const {
        return selectWhere(executor, QStringLiteral("\"work_id\" = ?"), SqlArgs{SqlValue(workId)},
                           QStringLiteral("\"created_at\", \"rowid\""));
    }
    // The blocks of these ids that exist, in no particular order.
    QCoro::Task<QList<StoryBlock>> listByIds(DatabaseExecutor &executor, const QStringList &ids) const {
        return selectWhereIn(executor, QStringLiteral("id"), ids);
    }
    QCoro::Task<qint64> deleteByChapter(DatabaseExecutor &executor, const QString &chapterId) const {
        // Blocks whose chapter_id is NULL belong to no chapter and stay, because = never matches
        // NULL in SQL.
        return deleteWhere(executor, QStringLiteral("\"chapter_id\" = ?"), SqlArgs{SqlValue(chapterId)});
    }
    QCoro::Task<qint64> deleteByWork(DatabaseExecutor &executor, const QString &workId) const {
        // Takes the blocks of the work's chapters and those without a chapter alike, since
        // chapter_id plays no part in the condition.
        return deleteWhere(executor, QStringLiteral("\"work_id\" = ?"), SqlArgs{SqlValue(workId)});
    }
};

} // namespace inkvale

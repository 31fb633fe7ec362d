/*
 * Maps story_projections rows to a record, describes writes with a separate change record, and
 * offers bulk deletes on a table object. Both records list their columns once, in a visitor
 * template, and the shared helpers in table_mapping.h are handed the whole record. A new column
 * therefore has to be added as a member and in the visitor of both structs.
 */
#pragma once

#include "data/database/table_mapping.h"

namespace inkvale {

// One chapter context projection: a JSON snapshot of a chapter with its work, blocks and
// graph nodes, built for prompt assembly and labelled with the chapter state it came from.
struct StoryProjection {
    static constexpr const char *className = "StoryProjection";
    static const TableSpec &tableSpec();

    QString id;
    QString workId;
    // Without a value the row belongs to the work alone, and deleteByChapter does not reach it.
    std::optional<QString> chapterId;
    QString kind;
    QString inputHash;
    QString payloadJson;
    qint64 generatedAt = 0;
    std::optional<qint64> expiresAt;

    // Self is deduced, so the one list serves const records being read and mutable records being
    // filled. The visit order matches the order of the members.
    template <typename Self, typename F>
    static void forEachField(Self &self, F &&f) {
        f(self.id);
        f(self.workId);
        f(self.chapterId);
        f(self.kind);
        f(self.inputHash);
        f(self.payloadJson);
        f(self.generatedAt);
        f(self.expiresAt);
    }

    Json toJson() const { return recordToJson(*this); }
    ColumnWrites toColumns() const { return recordToColumns(*this); }
    QString toString() const { return recordToString(*this); }
    bool operator==(const StoryProjection &other) const = default;
};

// Lets QHash and QSet use the record as a key, next to the operator== they also need.
inline size_t qHash(const StoryProjection &record, size_t seed = 0) { return recordHash(record, seed); }

// Each column is wrapped in ColumnValue so that a column left out can be told from one that was
// set; the plain record has no such state.
struct StoryProjectionsCompanion {
    static constexpr const char *className = "StoryProjectionsCompanion";
    static const TableSpec &tableSpec();

    ColumnValue<QString> id;
    ColumnValue<QString> workId;
    ColumnValue<QString> chapterId;
    ColumnValue<QString> kind;
    ColumnValue<QString> inputHash;
    ColumnValue<QString> payloadJson;
    ColumnValue<qint64> generatedAt;
    ColumnValue<qint64> expiresAt;
    ColumnValue<qint64> rowid; // never written

    // rowid is left out of the visit, which keeps it from being handed to the visitor as a column.
    template <typename Self, typename F>
    static void forEachColumn(Self &self, F &&f) {
        f(self.id);
        f(self.workId);
        f(self.chapterId);
        f(self.kind);
        f(self.inputHash);
        f(self.payloadJson);
        f(self.generatedAt);
        f(self.expiresAt);
    }

    // The required columns; every other column stays absent (its SQL default) unless set.
    static StoryProjectionsCompanion insert(QString id, QString workId, QString kind, QString inputHash,
                                            qint64 generatedAt);

    ColumnWrites toColumns() const { return companionToColumns(*this); }
    QString toString() const { return companionToString(*this); }
    bool operator==(const StoryProjectionsCompanion &other) const = default;
};

class StoryProjectionsTable : public TypedTable<StoryProjectionsTable, StoryProjection, StoryProjectionsCompanion> {
public:
    explicit StoryProjectionsTable(AppDatabase *database, std::optional<QString> alias = std::nullopt)
        : TypedTable(database, std::move(alias)) {}

    // In SQL a NULL chapter_id never equals the bound value, so projections without a chapter stay
    // until deleteByWork.
    QCoro::Task<qint64> deleteByChapter(DatabaseExecutor &executor, const QString &chapterId) const {
        return deleteWhere(executor, QStringLiteral("\"chapter_id\" = ?"), SqlArgs{SqlValue(chapterId)});
    }
    QCoro::Task<qint64> deleteByWork(DatabaseExecutor &executor, const QString &workId) const {
        return deleteWhere(executor, QStringLiteral("\"work_id\" = ?"), SqlArgs{SqlValue(workId)});
    }
};

} // namespace inkvale

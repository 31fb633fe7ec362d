#pragma once

#include "data/database/table_mapping.h"

namespace inkvale {

// The card of one chapter: what the chapter analysis found about its role (function, arc
// signals with the fact snapshots, open threads) and the hash of the text it describes.
struct StoryChapterCard {
    static constexpr const char *className = "StoryChapterCard";
    static const TableSpec &tableSpec();

    QString chapterId;
    QString workId;
    QString functionKind;
    QString signalsJson;
    QString openThreadsJson;
    QString contentHash;
    qint64 updatedAt = 0;

    template <typename Self, typename F>
    static void forEachField(Self &self, F &&f) {
        f(self.chapterId);
        f(self.workId);
        f(self.functionKind);
        f(self.signalsJson);
        f(self.openThreadsJson);
        f(self.contentHash);
        f(self.updatedAt);
    }

    Json toJson() const { return recordToJson(*this); }
    ColumnWrites toColumns() const { return recordToColumns(*this); }
    QString toString() const { return recordToString(*this); }
    bool operator==(const StoryChapterCard &other) const = default;
};

inline size_t qHash(const StoryChapterCard &record, size_t seed = 0) { return recordHash(record, seed); }

struct StoryChapterCardsCompanion {
    static constexpr const char *className = "StoryChapterCardsCompanion";
    static const TableSpec &tableSpec();

    ColumnValue<QString> chapterId;
    ColumnValue<QString> workId;
    ColumnValue<QString> functionKind;
    ColumnValue<QString> signalsJson;
    ColumnValue<QString> openThreadsJson;
    ColumnValue<QString> contentHash;
    ColumnValue<qint64> updatedAt;
    ColumnValue<qint64> rowid; // never written

    template <typename Self, typename F>
    static void forEachColumn(Self &self, F &&f) {
        f(self.chapterId);
        f(self.workId);
        f(self.functionKind);
        f(self.signalsJson);
        f(self.openThreadsJson);
        f(self.contentHash);
        f(self.updatedAt);
    }

    // The required columns; every other column stays absent (its SQL default) unless set.
    static StoryChapterCardsCompanion insert(QString chapterId, QString workId, qint64 updatedAt);

    ColumnWrites toColumns() const { return companionToColumns(*this); }
    QString toString() const { return companionToString(*this); }
    bool operator==(const StoryChapterCardsCompanion &other) const = default;
};

class StoryChapterCardsTable : public TypedTable<StoryChapterCardsTable, StoryChapterCard, StoryChapterCardsCompanion> {
public:
    explicit StoryChapterCardsTable(AppDatabase *database, std::optional<QString> alias = std::nullopt)
        : TypedTable(database, std::move(alias)) {}

    // The work's cards, in no particular order.
    QCoro::Task<QList<StoryChapterCard>> listByWork(DatabaseExecutor &executor, const QString &workId) const {
        return selectWhere(executor, QStringLiteral("\"work_id\" = ?"), SqlArgs{SqlValue(workId)});
    }
    // Inserts the card, or replaces every given column of the chapter's card.
    QCoro::Task<qint64> upsert(DatabaseExecutor &executor, const StoryChapterCardsCompanion &change) const {
        return insertOnConflictUpdate(executor, change);
    }
    QCoro::Task<qint64> deleteByWork(DatabaseExecutor &executor, const QString &workId) const {
        return deleteWhere(executor, QStringLiteral("\"work_id\" = ?"), SqlArgs{SqlValue(workId)});
    }
};

} // namespace inkvale

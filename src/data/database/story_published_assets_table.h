#pragma once

#include "data/database/table_mapping.h"

namespace inkvale {

// A file that belongs to a published revision. The table exists and its rows go with their
// revisions; nothing inserts, updates or selects them.
struct StoryPublishedAsset {
    static constexpr const char *className = "StoryPublishedAsset";
    static const TableSpec &tableSpec();

    QString id;
    QString revisionId;
    QString assetType;
    QString assetUri;
    QString metadataJson;
    qint64 createdAt = 0;

    template <typename Self, typename F>
    static void forEachField(Self &self, F &&f) {
        f(self.id);
        f(self.revisionId);
        f(self.assetType);
        f(self.assetUri);
        f(self.metadataJson);
        f(self.createdAt);
    }

    Json toJson() const { return recordToJson(*this); }
    ColumnWrites toColumns() const { return recordToColumns(*this); }
    QString toString() const { return recordToString(*this); }
    bool operator==(const StoryPublishedAsset &other) const = default;
};

inline size_t qHash(const StoryPublishedAsset &record, size_t seed = 0) { return recordHash(record, seed); }

// The table object of story_published_assets. The table has no change record: the system
// never writes a row of it, and only deletes its rows together with their revisions.
class StoryPublishedAssetsTable : public DatabaseTable {
public:
    using Record = StoryPublishedAsset;

    explicit StoryPublishedAssetsTable(AppDatabase *database, std::optional<QString> alias = std::nullopt)
        : DatabaseTable(database, Record::tableSpec(), std::move(alias)) {}

    StoryPublishedAssetsTable createAlias(QString alias) const {
        return StoryPublishedAssetsTable(database(), std::move(alias));
    }

    Record map(const SqlRows &rows, qsizetype row = 0, const QString &tablePrefix = {}) const {
        return mapRecord<Record>(rows, row, table_mapping::columnPositions(rows, spec(), tablePrefix));
    }
    QList<Record> mapAll(const SqlRows &rows, const QString &tablePrefix = {}) const {
        const QList<int> positions = table_mapping::columnPositions(rows, spec(), tablePrefix);
        QList<Record> records;
        records.reserve(rows.size());
        for (qsizetype row = 0; row < rows.size(); ++row) {
            records.append(mapRecord<Record>(rows, row, positions));
        }
        return records;
    }

    // Deletes the assets of every revision of the work.
    QCoro::Task<qint64> deleteByWork(DatabaseExecutor &executor, const QString &workId) const;
};

} // namespace inkvale

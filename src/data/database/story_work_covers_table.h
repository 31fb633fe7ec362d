#pragma once

#include "data/database/table_mapping.h"

namespace inkvale {

// The cover record of a work: the id of the cover's current set of files in the cover store,
// where those files were written, how they are stored and free metadata.
struct StoryWorkCover {
    static constexpr const char *className = "StoryWorkCover";
    static const TableSpec &tableSpec();

    QString workId;
    QString coverId;
    std::optional<QString> designPath;
    std::optional<QString> imagePath;
    std::optional<QString> thumbnailPath;
    QString storageType;
    QString metadataJson;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    template <typename Self, typename F>
    static void forEachField(Self &self, F &&f) {
        f(self.workId);
        f(self.coverId);
        f(self.designPath);
        f(self.imagePath);
        f(self.thumbnailPath);
        f(self.storageType);
        f(self.metadataJson);
        f(self.createdAt);
        f(self.updatedAt);
    }

    // The metadata object; a blank, broken or non-object value reads as an empty object.
    Json metadata() const { return jsonObjectColumn(metadataJson); }

    Json toJson() const { return recordToJson(*this); }
    ColumnWrites toColumns() const { return recordToColumns(*this); }
    QString toString() const { return recordToString(*this); }
    bool operator==(const StoryWorkCover &other) const = default;
};

inline size_t qHash(const StoryWorkCover &record, size_t seed = 0) { return recordHash(record, seed); }

struct StoryWorkCoversCompanion {
    static constexpr const char *className = "StoryWorkCoversCompanion";
    static const TableSpec &tableSpec();

    ColumnValue<QString> workId;
    ColumnValue<QString> coverId;
    ColumnValue<QString> designPath;
    ColumnValue<QString> imagePath;
    ColumnValue<QString> thumbnailPath;
    ColumnValue<QString> storageType;
    ColumnValue<QString> metadataJson;
    ColumnValue<qint64> createdAt;
    ColumnValue<qint64> updatedAt;
    ColumnValue<qint64> rowid; // never written

    template <typename Self, typename F>
    static void forEachColumn(Self &self, F &&f) {
        f(self.workId);
        f(self.coverId);
        f(self.designPath);
        f(self.imagePath);
        f(self.thumbnailPath);
        f(self.storageType);
        f(self.metadataJson);
        f(self.createdAt);
        f(self.updatedAt);
    }

    // The required columns; every other column stays absent (its SQL default) unless set.
    static StoryWorkCoversCompanion insert(QString workId, QString coverId, qint64 createdAt, qint64 updatedAt);

    ColumnWrites toColumns() const { return companionToColumns(*this); }
    QString toString() const { return companionToString(*this); }
    bool operator==(const StoryWorkCoversCompanion &other) const = default;
};

class StoryWorkCoversTable : public TypedTable<StoryWorkCoversTable, StoryWorkCover, StoryWorkCoversCompanion> {
public:
    explicit StoryWorkCoversTable(AppDatabase *database, std::optional<QString> alias = std::nullopt)
        : TypedTable(database, std::move(alias)) {}
};

} // namespace inkvale

#pragma once

#include "data/database/table_mapping.h"

#include <QStringList>

namespace inkvale {

// One row of app_settings_entries: a setting or a piece of saved state under a dotted key,
// its value as JSON text.
struct AppSettingsEntry {
    static constexpr const char *className = "AppSettingsEntry";
    static const TableSpec &tableSpec();

    QString key;
    QString valueJson;
    qint64 updatedAt = 0;

    template <typename Self, typename F>
    static void forEachField(Self &self, F &&f) {
        f(self.key);
        f(self.valueJson);
        f(self.updatedAt);
    }

    Json toJson() const { return recordToJson(*this); }
    // Every column, so the record itself can be inserted or upserted.
    ColumnWrites toColumns() const { return recordToColumns(*this); }
    QString toString() const { return recordToString(*this); }
    bool operator==(const AppSettingsEntry &other) const = default;
};

inline size_t qHash(const AppSettingsEntry &entry, size_t seed = 0) { return recordHash(entry, seed); }

struct AppSettingsEntriesCompanion {
    static constexpr const char *className = "AppSettingsEntriesCompanion";
    static const TableSpec &tableSpec();

    ColumnValue<QString> key;
    ColumnValue<QString> valueJson;
    ColumnValue<qint64> updatedAt;
    ColumnValue<qint64> rowid; // never written

    template <typename Self, typename F>
    static void forEachColumn(Self &self, F &&f) {
        f(self.key);
        f(self.valueJson);
        f(self.updatedAt);
    }

    static AppSettingsEntriesCompanion insert(QString key, QString valueJson, qint64 updatedAt);

    ColumnWrites toColumns() const { return companionToColumns(*this); }
    QString toString() const { return companionToString(*this); }
    bool operator==(const AppSettingsEntriesCompanion &other) const = default;
};

// The key-value table inside the database. Reads by key, by a set of keys, by prefix or
// all; writes by upsert, insert-or-replace batches and deletes by key.
class AppSettingsEntriesTable
    : public TypedTable<AppSettingsEntriesTable, AppSettingsEntry, AppSettingsEntriesCompanion> {
public:
    explicit AppSettingsEntriesTable(AppDatabase *database, std::optional<QString> alias = std::nullopt)
        : TypedTable(database, std::move(alias)) {}

    QCoro::Task<std::optional<AppSettingsEntry>> getByKey(DatabaseExecutor &executor, const QString &key) const {
        return findByKey(executor, SqlValue(key));
    }
    // The rows of the given keys (any order; missing keys are simply absent).
    QCoro::Task<QList<AppSettingsEntry>> getByKeys(DatabaseExecutor &executor, const QStringList &keys) const;
    // The rows whose key starts with `prefix`, compared exactly: "_" and "%" are plain
    // characters and case matters.
    QCoro::Task<QList<AppSettingsEntry>> getByPrefix(DatabaseExecutor &executor, const QString &prefix) const;
    QCoro::Task<QList<AppSettingsEntry>> getAll(DatabaseExecutor &executor) const { return selectWhere(executor); }

    // Insert, or replace value and time of an existing key (ON CONFLICT (key) DO UPDATE).
    QCoro::Task<qint64> upsert(DatabaseExecutor &executor, const AppSettingsEntriesCompanion &change) const {
        return insertOnConflictUpdate(executor, change);
    }
    QCoro::Task<qint64> upsertRecord(DatabaseExecutor &executor, const AppSettingsEntry &entry) const;
    // One batch of INSERT OR REPLACE rows: all are written or none; watched queries run
    // again once, after the whole batch.
    QCoro::Task<> insertOrReplaceAll(DatabaseExecutor &executor,
                                     const QList<AppSettingsEntriesCompanion> &changes) const;
    QCoro::Task<qint64> deleteKeys(DatabaseExecutor &executor, const QStringList &keys) const;
};

} // namespace inkvale

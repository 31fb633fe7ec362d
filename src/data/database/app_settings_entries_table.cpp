/*
 * Maps the app_settings_entries table to records and partial changes, and builds its queries on
 * the shared TypedTable and table_writes helpers. The methods hold no state of their own: each
 * takes the executor to run on, so the caller decides where a statement runs.
 */
#include "data/database/app_settings_entries_table.h"

namespace inkvale {

// The lookup by name happens once, on the first call; the companion type below shares the result.
const TableSpec &AppSettingsEntry::tableSpec() {
    static const TableSpec &spec = AppSchema::table(QStringLiteral("app_settings_entries"));
    return spec;
}

const TableSpec &AppSettingsEntriesCompanion::tableSpec() { return AppSettingsEntry::tableSpec(); }

// Sets the three writable columns and leaves rowid unset.
AppSettingsEntriesCompanion AppSettingsEntriesCompanion::insert(QString key, QString valueJson, qint64 updatedAt) {
    AppSettingsEntriesCompanion change;
    change.key = std::move(key);
    change.valueJson = std::move(valueJson);
    change.updatedAt = updatedAt;
    return change;
}

QCoro::Task<QList<AppSettingsEntry>> AppSettingsEntriesTable::getByKeys(DatabaseExecutor &executor,
                                                                        const QStringList &keys) const {
    return selectWhereIn(executor, QStringLiteral("key"), keys);
}

QCoro::Task<QList<AppSettingsEntry>> AppSettingsEntriesTable::getByPrefix(DatabaseExecutor &executor,
                                                                          const QString &prefix) const {
    // substr compares the prefix exactly; LIKE would take "_" and "%" as wildcards and
    // ignore ASCII case, so "cloud_backup." would also match "cloudXbackup.".
    return selectWhere(executor, QStringLiteral("substr(\"key\", 1, length(?1)) = ?1"), SqlArgs{SqlValue(prefix)},
                       QStringLiteral("\"key\""));
}

QCoro::Task<qint64> AppSettingsEntriesTable::upsertRecord(DatabaseExecutor &executor,
                                                          const AppSettingsEntry &entry) const {
    // toColumns supplies every column of the record, so an existing row keeps none of its old
    // values.
    return table_writes::run(executor, table_writes::upsertStatement(spec(), entry.toColumns()), true);
}

QCoro::Task<> AppSettingsEntriesTable::insertOrReplaceAll(DatabaseExecutor &executor,
                                                          const QList<AppSettingsEntriesCompanion> &changes) const {
    return insertAll(executor, changes, InsertMode::insertOrReplace);
}

QCoro::Task<qint64> AppSettingsEntriesTable::deleteKeys(DatabaseExecutor &executor, const QStringList &keys) const {
    return deleteWhereIn(executor, QStringLiteral("key"), keys);
}

} // namespace inkvale

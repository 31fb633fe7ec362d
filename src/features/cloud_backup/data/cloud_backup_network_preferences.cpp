/*
 * Reads and writes one settings row per account that tells whether backups may use a cellular
 * connection.
 */
#include "features/cloud_backup/data/cloud_backup_network_preferences.h"

#include "data/database/app_database.h"
#include "data/database/app_settings_entries_table.h"

#include "app/platform/app_clock.h"

namespace inkvale {

// A null clock, the default, means the system clock; it only stamps the rows written.
CloudBackupNetworkPreferences::CloudBackupNetworkPreferences(std::shared_ptr<AppDatabase> database,
                                                             std::shared_ptr<AppClock> clock)
    : _database(std::move(database)), _clock(clock ? std::move(clock) : AppClock::system()) {}

QCoro::Task<bool> CloudBackupNetworkPreferences::allowsCellular(QString accountId) {
    const std::shared_ptr<AppDatabase> database = _database;
    // Account "a1" gives "cloud_backup.v1.cellular.a1", so accounts on one device do not share a
    // choice.
    const QString key = cellularKeyPrefix + accountId;
    const std::optional<AppSettingsEntry> row = co_await database->appSettingsEntries().getByKey(*database, key);
    // The comparison is exact: "TRUE" or "1" counts as no, just like a missing row.
    co_return row && row->valueJson == QLatin1String("true");
}

QCoro::Task<> CloudBackupNetworkPreferences::setAllowsCellular(QString accountId, bool allowed) {
    const std::shared_ptr<AppDatabase> database = _database;
    const AppSettingsEntriesCompanion row = AppSettingsEntriesCompanion::insert(
        cellularKeyPrefix + accountId, allowed ? QStringLiteral("true") : QStringLiteral("false"),
        _clock->nowMs());
    co_await database->appSettingsEntries().upsert(*database, row);
}

} // namespace inkvale

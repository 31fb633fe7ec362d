/*
 * Maps the settings state to rows of the shared settings table and back. Loading queries a fixed
 * list of keys, gathers the rows into a hash by key and hands that to the row decoder; saving
 * encodes the state and writes the pairs as one batch. No state is cached between the two, so each
 * load reads the table again.
 */
#include "features/settings/data/database_app_settings_repository.h"

#include "data/database/app_database.h"
#include "data/database/app_settings_entries_table.h"
#include "features/settings/data/app_settings_rows.h"

namespace inkvale {

DatabaseAppSettingsRepository::DatabaseAppSettingsRepository(std::shared_ptr<AppDatabase> database,
                                                             std::shared_ptr<AppClock> clock)
    : _database(std::move(database)), _clock(clock ? std::move(clock) : AppClock::system()) {}

QCoro::Task<AppSettingsState> DatabaseAppSettingsRepository::load() {
    // The local share keeps the database alive while the query is suspended, even if the
    // repository goes away meanwhile.
    const auto database = _database;
    // Only the rows the settings decode: other subsystems keep large rows in the same table
    // (a work's safety backup holds every file of the work).
    QStringList keys = AppSettingsRows::keys();
    keys << AppSettingsRows::legacyThemeModeKey;
    const QList<AppSettingsEntry> entries = co_await database->appSettingsEntries().getByKeys(*database, keys);
    QHash<QString, QString> rows;
    rows.reserve(entries.size());
    for (const auto &entry : entries) {
        rows.insert(entry.key, entry.valueJson);
    }
    AppSettingsState state = AppSettingsRows::decode(rows);
    co_return state;
}

QCoro::Task<> DatabaseAppSettingsRepository::save(AppSettingsState state) {
    const auto database = _database;
    // Read once before the loop, so every row of the batch carries the same time.
    const qint64 now = _clock->nowMs();
    QList<AppSettingsEntriesCompanion> changes;
    for (const auto &[key, valueJson] : AppSettingsRows::encode(state)) {
        changes.append(AppSettingsEntriesCompanion::insert(key, valueJson, now));
    }
    co_await database->appSettingsEntries().insertOrReplaceAll(*database, changes);
}

} // namespace inkvale

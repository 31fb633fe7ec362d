/*
 * Keeps backup states as JSON text in the settings table, one row per account and work, with the
 * device id as a plain text row beside them. Both kinds of write go through one upsert that stamps
 * the clock's time. Listing fetches by key prefix and reuses the states parsed by the previous
 * listing where the row's text is unchanged. That cache serves one account at a time, and writing
 * leaves it alone because the text comparison finds the changed rows.
 */
#include "features/cloud_backup/data/cloud_backup_state_store.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_clock.h"
#include "data/database/app_database.h"
#include "data/database/app_settings_entries_table.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

// Valid JSON that is not an object, such as [] or 3, is refused here, so callers can look up
// members straight away.
Json cloudBackupStateObject(const QString &valueJson) {
    Json value = json::parse(valueJson);
    if (!value.is_object()) throw CloudBackupStateFormatError(QStringLiteral("cloud_backup_state_invalid"));
    return value;
}

} // namespace

BrindleCloudBackupStateStore::BrindleCloudBackupStateStore(std::shared_ptr<AppDatabase> database,
                                                           std::shared_ptr<AppClock> clock)
    : _database(std::move(database)), _clock(clock ? std::move(clock) : AppClock::system()) {}

// listForAccount builds the same beginning, up to the dot after the account, by itself: a change
// of layout has to be made in both places.
QString BrindleCloudBackupStateStore::workKey(const QString &accountId, const QString &workId) {
    return workKeyPrefix + accountId + QLatin1Char('.') + workId;
}

QCoro::Task<std::optional<CloudBackupWorkState>> BrindleCloudBackupStateStore::read(QString accountId, QString workId) {
    const QString key = workKey(accountId, workId);
    const std::optional<AppSettingsEntry> row = co_await _database->appSettingsEntries().getByKey(*_database, key);
    if (!row) co_return std::nullopt;
    co_return CloudBackupWorkState::fromJson(cloudBackupStateObject(row->valueJson), accountId, workId);
}

QCoro::Task<> BrindleCloudBackupStateStore::write(CloudBackupWorkState state) {
    co_await _put(workKey(state.accountId, state.workId), json::dump(state.toJson()));
}

QCoro::Task<QList<CloudBackupWorkState>> BrindleCloudBackupStateStore::listForAccount(QString accountId) {
    // Exact prefix: "_" and "%" in an account id match only themselves.
    const QString prefix = workKeyPrefix + accountId + QLatin1Char('.');
    const QList<AppSettingsEntry> rows = co_await _database->appSettingsEntries().getByPrefix(*_database, prefix);
    QList<CloudBackupWorkState> states;
    states.reserve(rows.size());
    // Built aside from the rows of this listing, so deleted rows drop out of the cache once it
    // replaces _listed.
    QHash<QString, std::pair<QString, CloudBackupWorkState>> listed;
    // A cache hit skips the owner check below. Without this clearing, a row cached for account
    // "a.b" would turn up in the list of account "a", whose prefix matches it too.
    if (_listedAccount != accountId) _listed.clear();
    for (const AppSettingsEntry &row : rows) {
        const auto known = _listed.constFind(row.key);
        if (known != _listed.constEnd() && known->first == row.valueJson) {
            states << known->second;
            listed.insert(row.key, *known);
            continue;
        }
        const Json object = cloudBackupStateObject(row.valueJson);
        const auto work = object.find("workId");
        if (work == object.end() || !work->is_string() || work->get<std::string>().empty()) {
            throw CloudBackupStateFormatError(QStringLiteral("cloud_backup_state_invalid"));
        }
        // Keys join account and work with ".": account "a" lists the rows of account "a.b"
        // too. Such a row is another account's, never a reason to fail this list.
        const auto owner = object.find("accountId");
        // Skipped rows stay out of the cache, so they are parsed and checked again at the next
        // listing.
        if (owner == object.end() || !owner->is_string() || json::toQString(owner->get<std::string>()) != accountId) {
            AppDiagnostics::debugConsole(QStringLiteral("Cloud backup state of another account skipped: ") + row.key);
            continue;
        }
        states << CloudBackupWorkState::fromJson(object, accountId, json::toQString(work->get<std::string>()));
        listed.insert(row.key, {row.valueJson, states.constLast()});
    }
    _listedAccount = accountId;
    _listed = std::move(listed);
    co_return states;
}

QCoro::Task<std::optional<QString>> BrindleCloudBackupStateStore::readDeviceId() {
    const std::optional<AppSettingsEntry> row = co_await _database->appSettingsEntries().getByKey(*_database, deviceIdKey);
    // Trimming serves the blank test only; the id is returned exactly as stored.
    if (!row || TextRules::trim(row->valueJson).isEmpty()) co_return std::nullopt;
    co_return row->valueJson;
}

QCoro::Task<> BrindleCloudBackupStateStore::writeDeviceId(QString deviceId) { co_await _put(deviceIdKey, deviceId); }

QCoro::Task<> BrindleCloudBackupStateStore::_put(QString key, QString value) {
    const AppSettingsEntriesCompanion change = AppSettingsEntriesCompanion::insert(key, value, _clock->nowMs());
    co_await _database->appSettingsEntries().upsert(*_database, change);
}

} // namespace inkvale

#include "data/database/app_settings_entries_table.h"

namespace inkvale {

namespace {
// Well below SQLite's limit of bound values per statement.
constexpr qsizetype appSettingsKeysPerQuery = 500;

QString appSettingsPlaceholders(qsizetype count) {
    QStringList marks;
    marks.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        marks << QStringLiteral("?");
    }
    return marks.join(QStringLiteral(", "));
}

QCoro::Task<QList<AppSettingsEntry>> appSettingsSelectKeys(DatabaseExecutor *executor, QStringList keys) {
    const AppSettingsEntriesTable table(nullptr);
    QList<AppSettingsEntry> entries;
    for (qsizetype start = 0; start < keys.size(); start += appSettingsKeysPerQuery) {
        const QStringList chunk = keys.mid(start, appSettingsKeysPerQuery);
        SqlArgs args;
        for (const QString &key : chunk) {
            args << SqlValue(key);
        }
        const QString sql = table.selectSql(QStringLiteral("\"key\" IN (") + appSettingsPlaceholders(chunk.size()) +
                                            QLatin1Char(')'));
        const SqlRows rows = co_await executor->select(sql, args);
        entries += table.mapAll(rows);
    }
    co_return entries;
}

QCoro::Task<qint64> appSettingsDeleteKeys(DatabaseExecutor *executor, QStringList keys) {
    const AppSettingsEntriesTable table(nullptr);
    qint64 deleted = 0;
    for (qsizetype start = 0; start < keys.size(); start += appSettingsKeysPerQuery) {
        const QStringList chunk = keys.mid(start, appSettingsKeysPerQuery);
        SqlArgs args;
        for (const QString &key : chunk) {
            args << SqlValue(key);
        }
        const QString where = QStringLiteral("\"key\" IN (") + appSettingsPlaceholders(chunk.size()) + QLatin1Char(')');
        deleted += co_await table.deleteWhere(*executor, where, args);
    }
    co_return deleted;
}
} // namespace

const TableSpec &AppSettingsEntry::tableSpec() {
    static const TableSpec &spec = AppSchema::table(QStringLiteral("app_settings_entries"));
    return spec;
}

const TableSpec &AppSettingsEntriesCompanion::tableSpec() { return AppSettingsEntry::tableSpec(); }

AppSettingsEntriesCompanion AppSettingsEntriesCompanion::insert(QString key, QString valueJson, qint64 updatedAt) {
    AppSettingsEntriesCompanion change;
    change.key = std::move(key);
    change.valueJson = std::move(valueJson);
    change.updatedAt = updatedAt;
    return change;
}

QCoro::Task<QList<AppSettingsEntry>> AppSettingsEntriesTable::getByKeys(DatabaseExecutor &executor,
                                                                        const QStringList &keys) const {
    return appSettingsSelectKeys(&executor, keys);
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
    return table_writes::run(executor, table_writes::upsertStatement(spec(), entry.toColumns()), true);
}

QCoro::Task<> AppSettingsEntriesTable::insertOrReplaceAll(DatabaseExecutor &executor,
                                                          const QList<AppSettingsEntriesCompanion> &changes) const {
    return insertAll(executor, changes, InsertMode::insertOrReplace);
}

QCoro::Task<qint64> AppSettingsEntriesTable::deleteKeys(DatabaseExecutor &executor, const QStringList &keys) const {
    return appSettingsDeleteKeys(&executor, keys);
}

} // namespace inkvale

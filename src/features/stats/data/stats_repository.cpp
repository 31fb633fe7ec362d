#include "features/stats/data/stats_repository.h"

#include "app/platform/app_preferences.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QHash>

namespace inkvale {

namespace {

const QString &statsEntryInvalidCode() {
    static const QString code = QStringLiteral("stats_entry_invalid");
    return code;
}

// Integers add as integers; once a real number is involved the sum is real.
Json statsAddNumbers(const Json &stored, const Json &added) {
    if (stored.is_number_integer() && added.is_number_integer()) {
        return Json(stored.get<qint64>() + added.get<qint64>());
    }
    return Json(stored.get<double>() + added.get<double>());
}

void statsMergeInto(Json &target, const Json &values) {
    for (const auto &[metric, value] : values.items()) {
        const auto stored = target.find(metric);
        if (stored == target.end()) {
            target[metric] = value;
        } else {
            *stored = statsAddNumbers(*stored, value);
        }
    }
}

} // namespace

StatsRepository::StatsRepository(std::shared_ptr<AppPreferences> preferences, std::shared_ptr<AppClock> clock)
    : _preferences(std::move(preferences)), _clock(clock ? std::move(clock) : AppClock::system()) {}

std::shared_ptr<AppPreferences> StatsRepository::_store() const {
    return _preferences ? _preferences : AppPreferences::shared();
}

QDateTime StatsRepository::_now() const { return _clock->nowLocal(); }

QString StatsRepository::keyFor(const QDateTime &date, const QString &scope) {
    QString key = keyPrefix;
    if (!scope.isEmpty()) key += scope + QLatin1Char('.');
    return key + statDatePart(date);
}

Json StatsRepository::_decodeEntry(const AppPreferences &store, const QString &key) {
    const std::optional<QVariant> stored = store.value(key);
    if (!stored) return Json::object();
    if (stored->typeId() != QMetaType::QString) {
        throw AppException(statsEntryInvalidCode(), QStringLiteral("Statistics entry %1 is not text").arg(key));
    }
    const QString text = stored->toString();
    if (TextRules::isBlank(text)) return Json::object();
    Json decoded = json::parse(text);
    if (!decoded.is_object()) {
        throw AppException(statsEntryInvalidCode(),
                           QStringLiteral("Statistics entry %1 is not a JSON object").arg(key));
    }
    for (const auto &[metric, value] : decoded.items()) {
        if (!value.is_number()) {
            throw AppException(statsEntryInvalidCode(), QStringLiteral("Statistics entry %1 holds a non-number under %2")
                                                            .arg(key, json::toQString(metric)));
        }
    }
    return decoded;
}

QStringList StatsRepository::_entryKeys(const AppPreferences &store) {
    QStringList keys = store.keys();
    keys.removeIf([](const QString &key) { return !key.startsWith(keyPrefix); });
    return keys;
}

Json StatsRepository::_aggregate(const AppPreferences &store, const QStringList &entryKeys, const QDateTime &date) {
    const QString suffix = QLatin1Char('.') + statDatePart(date);
    Json sums = Json::object();
    for (const QString &key : entryKeys) {
        if (!key.endsWith(suffix)) continue;
        statsMergeInto(sums, _decodeEntry(store, key));
    }
    return sums;
}

QCoro::Task<> StatsRepository::saveToday(Json values, QString scope) {
    const std::shared_ptr<AppPreferences> store = _store();
    const QString key = keyFor(_now(), scope);
    Json entry = _decodeEntry(*store, key);
    statsMergeInto(entry, values);
    store->setValue(key, json::dump(entry));
    co_return;
}

QCoro::Task<QList<StatSnapshot>> StatsRepository::loadRecent(QString scope, int days) {
    const std::shared_ptr<AppPreferences> store = _store();
    const QDateTime now = _now();
    QList<StatSnapshot> snapshots;
    for (int i = days - 1; i >= 0; --i) {
        // Calendar days back, so a day of 23 or 25 hours neither skips nor repeats a date.
        const QDateTime date = now.addDays(-i);
        snapshots.append(StatSnapshot{date, _decodeEntry(*store, keyFor(date, scope))});
    }
    co_return snapshots;
}

QCoro::Task<QList<StatSnapshot>> StatsRepository::loadRecentAggregated(int days) {
    const std::shared_ptr<AppPreferences> store = _store();
    const QStringList entryKeys = _entryKeys(*store);
    const QDateTime now = _now();
    QList<StatSnapshot> snapshots;
    for (int i = days - 1; i >= 0; --i) {
        const QDateTime date = now.addDays(-i);
        snapshots.append(StatSnapshot{date, _aggregate(*store, entryKeys, date)});
    }
    co_return snapshots;
}

QCoro::Task<QList<StatSnapshot>> StatsRepository::loadRangeAggregated(QDateTime firstDay, QDateTime lastDay) {
    const std::shared_ptr<AppPreferences> store = _store();
    const QStringList entryKeys = _entryKeys(*store);
    const QDate last = lastDay.toLocalTime().date();
    // One pass over the keys sorts them by the date they end with; each day then looks only
    // at its own entries.
    QHash<QStringView, QStringList> byDate;
    for (const QString &key : entryKeys) byDate[QStringView(key).right(10)] << key;
    QList<StatSnapshot> snapshots;
    // Stepping by calendar date: adding 24 hours to a midnight lands on the same date again
    // after a day of 25 hours.
    for (QDate day = firstDay.toLocalTime().date(); day <= last; day = day.addDays(1)) {
        const QDateTime midnight = day.startOfDay();
        const QString date = statDatePart(midnight);
        snapshots.append(StatSnapshot{midnight, _aggregate(*store, byDate.value(QStringView(date)), midnight)});
    }
    co_return snapshots;
}

QCoro::Task<double> StatsRepository::sumMetricAllTime(QString metric) {
    const std::shared_ptr<AppPreferences> store = _store();
    const std::string name = json::toStd(metric);
    double sum = 0;
    const QStringList entryKeys = _entryKeys(*store);
    for (const QString &key : entryKeys) {
        const Json entry = _decodeEntry(*store, key);
        const auto value = entry.find(name);
        if (value != entry.end()) sum += value->get<double>();
    }
    co_return sum;
}

} // namespace inkvale

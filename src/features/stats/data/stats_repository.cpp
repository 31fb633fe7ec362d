#include "features/stats/data/stats_repository.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_preferences.h"
#include "shared/domain/text_rules.h"

#include <QHash>

namespace inkvale {

namespace {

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

std::optional<Json> StatsRepository::_decodeEntry(const QVariant &stored) {
    if (stored.typeId() != QMetaType::QString) return std::nullopt;
    const QString text = stored.toString();
    if (TextRules::isBlank(text)) return Json::object();
    std::optional<Json> decoded = json::tryParse(text);
    if (!decoded || !decoded->is_object()) return std::nullopt;
    for (const auto &[metric, value] : decoded->items()) {
        if (!value.is_number()) return std::nullopt;
    }
    return decoded;
}

Json StatsRepository::_readEntry(const AppPreferences &store, const QString &key) {
    // A failure of the store itself propagates; only an entry's own text is forgiven.
    const std::optional<QVariant> stored = store.value(key);
    if (!stored) return Json::object();
    std::optional<Json> decoded = _decodeEntry(*stored);
    if (decoded) return std::move(*decoded);
    AppDiagnostics::debugConsole(QStringLiteral("[stats] unreadable entry ") + key);
    return Json::object();
}

bool StatsRepository::isDayKey(const QString &key) {
    // The prefix, an optional non-empty scope followed by ".", then "YYYY-MM-DD" in ASCII digits.
    constexpr qsizetype dateLength = 10;
    const qsizetype prefixLength = keyPrefix.size();
    if (!key.startsWith(keyPrefix) || key.size() < prefixLength + dateLength) return false;
    const qsizetype scopeLength = key.size() - prefixLength - dateLength;
    if (scopeLength == 1 || (scopeLength > 1 && key.at(prefixLength + scopeLength - 1) != QLatin1Char('.'))) return false;
    const QStringView date = QStringView(key).right(dateLength);
    for (qsizetype i = 0; i < dateLength; ++i) {
        const QChar c = date.at(i);
        const bool ok = (i == 4 || i == 7) ? c == QLatin1Char('-') : (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (!ok) return false;
    }
    return true;
}

QStringList StatsRepository::_entryKeys(const AppPreferences &store) {
    QStringList keys = store.keys();
    keys.removeIf([](const QString &key) { return !isDayKey(key); });
    return keys;
}

Json StatsRepository::_aggregate(const AppPreferences &store, const QStringList &entryKeys, const QDateTime &date) {
    const QString suffix = QLatin1Char('.') + statDatePart(date);
    Json sums = Json::object();
    for (const QString &key : entryKeys) {
        if (!key.endsWith(suffix)) continue;
        statsMergeInto(sums, _readEntry(store, key));
    }
    return sums;
}

QCoro::Task<> StatsRepository::saveToday(Json values, QString scope) {
    const std::shared_ptr<AppPreferences> store = _store();
    const QString key = keyFor(_now(), scope);
    // An unreadable entry of today starts afresh: keeping it would fail every recording of the
    // day (and with it every autosave's bookkeeping) until midnight.
    Json entry = _readEntry(*store, key);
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
        snapshots.append(StatSnapshot{date, _readEntry(*store, keyFor(date, scope))});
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
        const Json entry = _readEntry(*store, key);
        const auto value = entry.find(name);
        if (value != entry.end()) sum += value->get<double>();
    }
    co_return sum;
}

} // namespace inkvale

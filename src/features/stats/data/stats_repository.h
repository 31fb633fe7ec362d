#pragma once

#include "app/platform/app_clock.h"
#include "features/stats/domain/stat_snapshot.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class AppPreferences;

// The daily statistics of this device, kept in the key-value preferences store: one entry
// per local calendar day and scope (a work id), under "stats." + (scope + "." when there is
// one) + "YYYY-MM-DD", holding the JSON text of an object of numbers. Entries only grow and
// are never deleted.
//
// Holds no state of its own: any number of instances read and write the same entries. An
// entry that is not text holding a JSON object of numbers (a hand-edited file, a write cut
// short) reads as no statistics and is logged: one damaged day must not fail every load and
// every recording. Keys under the prefix that are not day keys are never read. A failure of
// the preferences store itself still fails the operation.
class StatsRepository {
public:
    // Without a store, each operation takes the application's shared preferences store.
    // Days are the clock's local calendar days.
    explicit StatsRepository(std::shared_ptr<AppPreferences> preferences = nullptr,
                             std::shared_ptr<AppClock> clock = AppClock::system());

    // Adds each value to today's entry of the scope (a metric not stored yet takes the value);
    // an unreadable entry of today is started afresh.
    // The read, the merge and the write happen without waiting in between, so concurrent
    // recordings lose no increment.
    QCoro::Task<> saveToday(Json values, QString scope);
    // The scope's last `days` days, oldest first, each dated now minus that many days.
    QCoro::Task<QList<StatSnapshot>> loadRecent(QString scope, int days);
    // As loadRecent, each day summed over every scope (the unscoped entry included).
    QCoro::Task<QList<StatSnapshot>> loadRecentAggregated(int days);
    // One snapshot per calendar day from the first day's midnight to the last day's,
    // inclusive, each summed over every scope; empty when the first day is after the last.
    QCoro::Task<QList<StatSnapshot>> loadRangeAggregated(QDateTime firstDay, QDateTime lastDay);
    // The metric summed over every day and every scope.
    QCoro::Task<double> sumMetricAllTime(QString metric);

    // "stats." + (scope + "." when not empty) + the date part.
    static QString keyFor(const QDateTime &date, const QString &scope);
    static constexpr QLatin1StringView keyPrefix{"stats."};
    // "stats." + (scope + ".") + "YYYY-MM-DD": the keys of day entries.
    static bool isDayKey(const QString &key);

private:
    std::shared_ptr<AppPreferences> _store() const;
    QDateTime _now() const;
    // Nothing when the stored value is not a readable entry.
    static std::optional<Json> _decodeEntry(const QVariant &stored);
    // The entry's metrics; an unreadable entry is logged and reads as none.
    static Json _readEntry(const AppPreferences &store, const QString &key);
    // The keys of every statistics entry, read once per call rather than once per day.
    static QStringList _entryKeys(const AppPreferences &store);
    static Json _aggregate(const AppPreferences &store, const QStringList &entryKeys, const QDateTime &date);

    std::shared_ptr<AppPreferences> _preferences;
    std::shared_ptr<AppClock> _clock;
};

} // namespace inkvale

/*
 * Combines a read of the local store with a time-limited server request into one snapshot.
 * loadToday finishes the store read before it asks for the streak, so the two waits follow each
 * other. The metrics are looked up and rounded only at the end, whatever the server's answer was.
 */
#include "features/stats/application/stats_overview_loader.h"

#include "app/platform/app_tasks.h"
#include "features/stats/data/stats_repository.h"
#include "features/user/domain/checkin_repository.h"
#include "shared/domain/text_rules.h"

#include <cmath>

namespace inkvale {

namespace {

// A missing metric and a value that is no number both read as 0, so a day without an entry needs
// no special case.
double metric(const Json &values, const char *key) {
    const auto found = values.find(key);
    if (found == values.end() || !found->is_number()) return 0;
    return found->get<double>();
}

} // namespace

StatsOverviewLoader::StatsOverviewLoader(std::shared_ptr<StatsRepository> stats, std::shared_ptr<CheckinRepository> checkin,
                                         std::chrono::milliseconds checkinBound)
    : _stats(std::move(stats)), _checkin(std::move(checkin)), _checkinBound(checkinBound) {}

qint64 StatsOverviewLoader::minutesFromSeconds(double seconds) { return qint64(std::llround(seconds / 60.0)); }

QCoro::Task<StatsOverviewSnapshot> StatsOverviewLoader::loadToday(std::optional<QString> accessToken) {
    // The store's failure is the caller's to show: it is not caught.
    const std::shared_ptr<StatsRepository> stats = _stats;
    // These copies are taken before the first co_await; after it the coroutine uses no member, so
    // it does not depend on this object once suspended.
    const std::shared_ptr<CheckinRepository> checkin = _checkin;
    const std::chrono::milliseconds bound = _checkinBound;
    const QList<StatSnapshot> days = co_await stats->loadRecentAggregated(1);
    const Json values = days.isEmpty() ? Json::object() : days.last().values;

    const QString token = TextRules::trim(accessToken.value_or(QString()));
    qint64 streak = 0;
    bool unknown = false;
    if (checkin && !token.isEmpty()) {
        try {
            const std::optional<CheckinStatus> status = co_await withTimeout(checkin->fetchStatus(token), bound);
            // An answer without a status leaves 0 and is not marked unknown; only an exception
            // does that.
            if (status) streak = status->streakDays;
        } catch (...) {
            // A late answer or any error leaves the streak at 0, known to be no streak; the
            // local figures still show.
            unknown = true;
        }
    }
    StatsOverviewSnapshot snapshot;
    snapshot.readingMinutes = minutesFromSeconds(metric(values, "reading_seconds"));
    snapshot.wordCount = qint64(std::llround(metric(values, "word_count")));
    snapshot.streakDays = streak;
    snapshot.streakUnknown = unknown;
    co_return snapshot;
}

} // namespace inkvale

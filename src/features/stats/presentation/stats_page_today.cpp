/*
 * Returns a coroutine that reads the stored figures first and asks for the streak second, so a
 * failing check-in costs only the streak. The captured repositories live in the returned function
 * object, which must therefore outlive each task it starts.
 */
#include "features/stats/presentation/stats_page_today.h"

#include "app/platform/app_tasks.h"
#include "features/stats/data/stats_repository.h"

#include <chrono>
#include <cmath>

namespace inkvale {

std::function<QCoro::Task<StatsPageToday>(QString token)> statsPageTodayLoad(std::shared_ptr<StatsRepository> stats,
                                                                             std::shared_ptr<CheckinRepository> checkin) {
    return [stats, checkin](QString token) -> QCoro::Task<StatsPageToday> {
        const QList<StatSnapshot> days = co_await stats->loadRecentAggregated(1);
        const Json values = days.isEmpty() ? Json::object() : days.last().values;
        // A missing or non-numeric metric counts as 0, as does a day without a snapshot.
        const auto number = [&values](const char *metric) {
            const auto found = values.find(metric);
            return found != values.end() && found->is_number() ? found->get<double>() : 0.0;
        };
        StatsPageToday today;
        // Rounds to the nearest minute: 90 seconds give 1.5 and so 2, 29 seconds give 0.
        today.readingMinutes = static_cast<int>(std::llround(number("reading_seconds") / 60));
        today.wordCount = std::llround(number("word_count"));
        token = token.trimmed();
        if (checkin && !token.isEmpty()) {
            try {
                const std::optional<CheckinStatus> status =
                    co_await withTimeout(checkin->fetchStatus(token), std::chrono::milliseconds(4000));
                if (status) today.streakDays = status->streakDays;
            } catch (...) {
                today.streakDays = 0;
            }
        }
        co_return today;
    };
}

} // namespace inkvale

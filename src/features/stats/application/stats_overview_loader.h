#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace inkvale {

class CheckinRepository;
class StatsRepository;

// Today's three figures: minutes read and words written on this device, and the check-in
// streak the server reports (0 when none is available).
struct StatsOverviewSnapshot {
    qint64 readingMinutes = 0;
    qint64 wordCount = 0;
    qint64 streakDays = 0;
    // The server was asked and gave no streak (it could not be reached, failed or was late):
    // the 0 is not the author's streak.
    bool streakUnknown = false;

    bool operator==(const StatsOverviewSnapshot &) const = default;
};

// Loads today's figures in one call. The local figures never wait on the network for longer
// than the check-in bound, and no check-in failure (refusal, time-out, error) costs them: it
// gives a streak of 0. A failure of the statistics store is not caught. Keeps no state
// between calls.
class StatsOverviewLoader {
public:
    static constexpr std::chrono::milliseconds defaultCheckinBound{4000};

    explicit StatsOverviewLoader(std::shared_ptr<StatsRepository> stats,
                                 std::shared_ptr<CheckinRepository> checkin = nullptr,
                                 std::chrono::milliseconds checkinBound = defaultCheckinBound);

    // The token is the session's bearer token; blank or absent asks the server nothing.
    QCoro::Task<StatsOverviewSnapshot> loadToday(std::optional<QString> accessToken = std::nullopt);

    // Seconds to minutes, halves away from zero (30 s is 1 minute, 90 s are 2).
    static qint64 minutesFromSeconds(double seconds);

private:
    std::shared_ptr<StatsRepository> _stats;
    std::shared_ptr<CheckinRepository> _checkin;
    std::chrono::milliseconds _checkinBound;
};

} // namespace inkvale

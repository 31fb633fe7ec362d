#pragma once

#include "features/stats/presentation/stats_page.h"

#include <memory>

namespace inkvale {

class CheckinRepository;
class StatsRepository;

// Today's figures for the statistics page: minutes and words from the store, the streak from
// the check-in service (0 when signed out, refused, failing or slower than 4 seconds).
std::function<QCoro::Task<StatsPageToday>(QString token)> statsPageTodayLoad(std::shared_ptr<StatsRepository> stats,
                                                                             std::shared_ptr<CheckinRepository> checkin);

} // namespace inkvale

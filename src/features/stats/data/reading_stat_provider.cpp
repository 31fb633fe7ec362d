/*
 * Turns reading time into increments of one metric in the store, and reads that metric back as a
 * total.
 */
#include "features/stats/data/reading_stat_provider.h"

#include "features/stats/data/stats_repository.h"

#include <cmath>

namespace inkvale {

ReadingStatProvider::ReadingStatProvider(std::shared_ptr<StatsRepository> repository)
    : _repository(std::move(repository)) {}

QCoro::Task<> ReadingStatProvider::recordReadingSeconds(qint64 seconds, QString workId) {
    // 4 seconds return here without a write, 5 are saved; zero and negative counts are dropped by
    // the same test.
    if (seconds < minimumSeconds) co_return;
    Json values = Json::object();
    values["reading_seconds"] = seconds;
    co_await _repository->saveToday(values, workId);
}

QCoro::Task<qint64> ReadingStatProvider::loadTotalSeconds() {
    const QString metric = QStringLiteral("reading_seconds");
    const double total = co_await _repository->sumMetricAllTime(metric);
    // Halves away from zero.
    co_return qint64(std::llround(total));
}

} // namespace inkvale

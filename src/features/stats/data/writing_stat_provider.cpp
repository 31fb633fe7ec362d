/*
 * Turns writing events into increments that the store merges into today's entry.
 */
#include "features/stats/data/writing_stat_provider.h"

#include "features/stats/data/stats_repository.h"

namespace inkvale {

WritingStatProvider::WritingStatProvider(std::shared_ptr<StatsRepository> repository)
    : _repository(std::move(repository)) {}

QCoro::Task<> WritingStatProvider::recordWordCount(qint64 newCount, qint64 previousCount, QString scope) {
    const qint64 difference = newCount - previousCount;
    // Going from 120 to 150 words adds 30; going from 150 to 120 returns before the store is
    // touched, so deletions take nothing off the day.
    if (difference <= 0) co_return;
    Json values = Json::object();
    values["word_count"] = difference;
    co_await _repository->saveToday(values, scope);
}

QCoro::Task<> WritingStatProvider::recordChapterCreated(QString scope) {
    Json values = Json::object();
    values["chapters_created"] = 1;
    co_await _repository->saveToday(values, scope);
}

} // namespace inkvale

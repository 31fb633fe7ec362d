#pragma once

#include "features/stats/domain/stat_provider.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class StatsRepository;

// Records reading time per work and day.
class ReadingStatProvider final : public StatProvider {
public:
    static constexpr qint64 minimumSeconds = 5;

    explicit ReadingStatProvider(std::shared_ptr<StatsRepository> repository);

    QString id() const override { return QStringLiteral("reading"); }
    StatsRepository &repository() const { return *_repository; }

    // Adds the seconds to today's "reading_seconds" of the work; fewer than 5 are dropped.
    QCoro::Task<> recordReadingSeconds(qint64 seconds, QString workId);
    // The reading seconds of every work and day, to the nearest integer.
    QCoro::Task<qint64> loadTotalSeconds();

private:
    std::shared_ptr<StatsRepository> _repository;
};

} // namespace inkvale

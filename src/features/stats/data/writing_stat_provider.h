#pragma once

#include "features/stats/domain/stat_provider.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class StatsRepository;

// Records words written and chapters created per work and day.
class WritingStatProvider final : public StatProvider {
public:
    explicit WritingStatProvider(std::shared_ptr<StatsRepository> repository);

    QString id() const override { return QStringLiteral("writing"); }
    StatsRepository &repository() const { return *_repository; }

    // Adds the increase (new minus previous) to today's "word_count" of the scope; a count
    // that stayed or fell records nothing.
    QCoro::Task<> recordWordCount(qint64 newCount, qint64 previousCount, QString scope);
    // Adds 1 to today's "chapters_created" of the scope.
    QCoro::Task<> recordChapterCreated(QString scope);

private:
    std::shared_ptr<StatsRepository> _repository;
};

} // namespace inkvale

/*
 * Builds a new object on each call and keeps none here.
 */
#include "features/stats/application/stats_providers.h"

#include "features/stats/data/reading_stat_provider.h"
#include "features/stats/data/stats_repository.h"

namespace inkvale {

std::shared_ptr<StatsRepository> statsRepositoryProvider() { return std::make_shared<StatsRepository>(); }

std::shared_ptr<ReadingStatProvider> readingStatProvider(std::shared_ptr<StatsRepository> repository) {
    // The default argument covers only an omitted store; an explicit null is replaced here.
    if (!repository) repository = std::make_shared<StatsRepository>();
    return std::make_shared<ReadingStatProvider>(std::move(repository));
}

} // namespace inkvale

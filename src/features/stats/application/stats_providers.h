#pragma once

#include <memory>

namespace inkvale {

class ReadingStatProvider;
class StatsRepository;

// What screens take the statistics store and the reading recorder from.
// A new statistics store (all stores share the same preferences entries).
std::shared_ptr<StatsRepository> statsRepositoryProvider();
// A reading recorder over the given store, or over a new one when none is given.
std::shared_ptr<ReadingStatProvider> readingStatProvider(std::shared_ptr<StatsRepository> repository =
                                                             statsRepositoryProvider());

} // namespace inkvale

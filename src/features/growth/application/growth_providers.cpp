/*
 * Holds one process-wide repository slot that loaders read through growthRepositoryProvider() at
 * each fetch, so a newly installed repository serves their next reload while fetches already
 * running keep their own shared pointer.
 */
#include "features/growth/application/growth_providers.h"

#include "shared/domain/app_exception.h"

namespace inkvale {

namespace {
std::shared_ptr<GrowthRepository> &growthSlot() {
    static std::shared_ptr<GrowthRepository> slot;
    return slot;
}
} // namespace

void installGrowthRepository(std::shared_ptr<GrowthRepository> repository) { growthSlot() = std::move(repository); }

std::shared_ptr<GrowthRepository> growthRepositoryProvider() {
    if (!growthSlot()) throw StateError(QStringLiteral("GrowthRepository must be provided"));
    return growthSlot();
}

void resetGrowthRepositoryForTest() { growthSlot().reset(); }

} // namespace inkvale

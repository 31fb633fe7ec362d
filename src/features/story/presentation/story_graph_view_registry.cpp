#include "features/story/presentation/story_graph_view_registry.h"

namespace inkvale {

StoryGraphViewRegistry::StoryGraphViewRegistry(
    const QList<std::shared_ptr<const StoryGraphViewContribution>> &contributions) {
    for (const auto &contribution : contributions) registerContribution(contribution);
}

void StoryGraphViewRegistry::registerContribution(std::shared_ptr<const StoryGraphViewContribution> contribution) {
    if (!contribution) return;
    const QString kind = contribution->kind;
    _byKind.insert(kind, std::move(contribution));
}

std::shared_ptr<const StoryGraphViewContribution> StoryGraphViewRegistry::contributionFor(const QString &kind) const {
    return _byKind.value(kind);
}

QList<std::shared_ptr<const StoryGraphViewContribution>> builtInStoryGraphViewContributions() { return {}; }

} // namespace inkvale

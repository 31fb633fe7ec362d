/*
 * Finds context settings by their JSON name and writes them all out as one JSON object. Both
 * operations walk a single table that pairs each name with a pointer to the member holding its
 * settings. A new source therefore needs a row there, and a larger array size, before either of
 * them can see it.
 */
#include "features/ai/domain/continue_prompt_config.h"

#include <array>
#include <utility>

namespace inkvale {

namespace {
using ContinuePromptSource = std::pair<const char *, ContextBlockConfig ContinuePromptConfig::*>;

// The sources in the order of the JSON form ("tokenBudget" goes after the fourth).
constexpr std::array<ContinuePromptSource, 16> continuePromptSources = {{
    {"workInfo", &ContinuePromptConfig::workInfo},
    {"chapterSummaries", &ContinuePromptConfig::chapterSummaries},
    {"chapterFulltext", &ContinuePromptConfig::chapterFulltext},
    {"currentChapterFulltext", &ContinuePromptConfig::currentChapterFulltext},
    {"chapterPrompt", &ContinuePromptConfig::chapterPrompt},
    {"character", &ContinuePromptConfig::character},
    {"faction", &ContinuePromptConfig::faction},
    {"rhythm", &ContinuePromptConfig::rhythm},
    {"rhythmNeighbors", &ContinuePromptConfig::rhythmNeighbors},
    {"bondEvent", &ContinuePromptConfig::bondEvent},
    {"powerStage", &ContinuePromptConfig::powerStage},
    {"worldRule", &ContinuePromptConfig::worldRule},
    {"writingNorms", &ContinuePromptConfig::writingNorms},
    {"userInput", &ContinuePromptConfig::userInput},
    {"prevChapterTail", &ContinuePromptConfig::prevChapterTail},
    {"nextChapterSummary", &ContinuePromptConfig::nextChapterSummary},
}};
} // namespace

std::optional<ContextBlockConfig> ContinuePromptConfig::operator[](const QString &key) const {
    for (const auto &[name, field] : continuePromptSources) {
        // The match is exact and case-sensitive, and the caller gets a copy, so changing the
        // result leaves this configuration as it was.
        if (key == QLatin1String(name)) return this->*field;
    }
    return std::nullopt;
}

Json ContinuePromptConfig::toJson() const {
    Json out = Json::object();
    for (std::size_t i = 0; i < continuePromptSources.size(); ++i) {
        const auto &[name, field] = continuePromptSources[i];
        out[name] = (this->*field).toJson();
        // Index 3 is "currentChapterFulltext"; a row added or removed above it would shift where
        // the budget goes in.
        if (i == 3) out["tokenBudget"] = tokenBudget;
    }
    return out;
}

} // namespace inkvale

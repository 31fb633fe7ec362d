#pragma once

#include "features/ai/domain/context_block.h"

#include <QString>

#include <optional>

namespace inkvale {

// The per-source context settings of one action, plus its token budget. The defaults are
// what the AI panel uses when no configuration is loaded.
struct ContinuePromptConfig {
    ContextBlockConfig workInfo{true, 5, false};
    ContextBlockConfig chapterSummaries{true, 5, false};
    ContextBlockConfig chapterFulltext{true, 2, false};
    ContextBlockConfig currentChapterFulltext{true, 1, false};
    // 0 or less means no budget.
    qint64 tokenBudget = 0;
    ContextBlockConfig chapterPrompt{false, 1, false};
    ContextBlockConfig character{true, 10, true};
    ContextBlockConfig faction{true, 5, true};
    ContextBlockConfig rhythm{true, 3, false};
    ContextBlockConfig bondEvent{true, 5, false};
    ContextBlockConfig powerStage{true, 5, true};
    ContextBlockConfig worldRule{true, 10, false};
    ContextBlockConfig writingNorms{false, 1, false};
    ContextBlockConfig userInput{true, 5, false};
    ContextBlockConfig rhythmNeighbors{false, 1, false};
    ContextBlockConfig prevChapterTail{false, 1, false};
    ContextBlockConfig nextChapterSummary{false, 1, false};

    // The setting of a source key; nothing for any other key ("tokenBudget", "currentChapter").
    std::optional<ContextBlockConfig> operator[](const QString &key) const;
    // Display form only; the stored form of a configuration is the assist recipe.
    Json toJson() const;

    bool operator==(const ContinuePromptConfig &) const = default;
};

} // namespace inkvale

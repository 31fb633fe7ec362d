#pragma once

#include "features/ai/data/ai_service.h"
#include "features/ai/domain/chapter_title_generation.h"
#include "features/story/data/story_suggestion_draft.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class AiPromptConfigStore;
class StoryRepository;

// Stores usable title candidates as one proposed suggestion.
class ChapterTitleSuggestionService {
public:
    explicit ChapterTitleSuggestionService(std::shared_ptr<StoryRepository> repository)
        : _repository(std::move(repository)) {}

    // Nothing when the reply holds no usable candidate.
    static std::optional<StorySuggestionDraft> buildDraft(const QString &rawText,
                                                          const ChapterTitleGenerationRequest &request);
    QCoro::Task<std::optional<QString>> createProposedSuggestion(QString rawText, ChapterTitleGenerationRequest request);

private:
    std::shared_ptr<StoryRepository> _repository;
};

// Gathers what the title model may see of one chapter and asks for four titles. The gateway
// client belongs to the caller, which disposes of it.
class ChapterTitleGenerationCoordinator {
public:
    ChapterTitleGenerationCoordinator(std::shared_ptr<StoryRepository> repository,
                                      std::shared_ptr<AiPromptConfigStore> configStore, AiService &service);

    QCoro::Task<ChapterTitleGenerationDraft> prepare(QString chapterId, QString workId);
    // Fails with a ChapterTitleFormatError when the chapter is too thin or no usable title
    // came back; gateway errors propagate and store nothing.
    QCoro::Task<ChapterTitleGenerationRunResult> generate(ChapterTitleGenerationDraft draft,
                                                          ChapterTitleGenerationPreferences preferences, QString hint);

private:
    std::shared_ptr<StoryRepository> _repository;
    std::shared_ptr<AiPromptConfigStore> _configStore;
    AiService &_service;
    ChapterTitleSuggestionService _suggestions;
};

} // namespace inkvale

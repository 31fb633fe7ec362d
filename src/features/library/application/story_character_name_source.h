#pragma once

#include "features/library/application/chapter_editor_content.h"

#include <memory>

namespace inkvale {

class StoryRepository;

// The chapter editor's character names, read from the work's character library.
class StoryCharacterNameSource final : public ChapterCharacterNameSource {
public:
    explicit StoryCharacterNameSource(std::shared_ptr<StoryRepository> repository);

    // The trimmed, non-blank names of the work's listed characters.
    QCoro::Task<QSet<QString>> listCharacterNames(QString workId) override;
    // In ranking order.
    QCoro::Task<QList<StoryCharacterProfile>> listCharacterProfilesForScope(StoryCharacterReferenceScope scope,
                                                                            QString workId) override;

private:
    std::shared_ptr<StoryRepository> _repository;
};

} // namespace inkvale

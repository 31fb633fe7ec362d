#pragma once

#include "features/story/domain/story_character_profile.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class StoryRepository;

struct FilteredContext {
    // In the order the repository lists the work's characters.
    QList<StoryCharacterProfile> characters;
};

// Picks the characters relevant to one chapter: those with a mention entry for it (whatever
// its count) and those its plain text names (ChapterMentionService::countNamed).
class ContextFilter {
public:
    explicit ContextFilter(std::shared_ptr<StoryRepository> repository) : _repository(std::move(repository)) {}

    // A failure to read the characters propagates.
    QCoro::Task<FilteredContext> filterChapterContext(QString workId, QString chapterId,
                                                      std::optional<QString> plainText);

private:
    std::shared_ptr<StoryRepository> _repository;
};

} // namespace inkvale

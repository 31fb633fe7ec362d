#include "features/ai/data/context_filter.h"

#include "features/story/data/story_repository.h"
#include "features/story/domain/chapter_mention_service.h"

namespace inkvale {

namespace {

// The matching the character library counts mentions with, so what the AI is told of a
// chapter's people and what keeps a character from being deleted agree.
bool occursIn(const StoryCharacterProfile &profile, const QString &text) {
    return ChapterMentionService::countNamed(text, profile.characterName, profile.aliases) > 0;
}

} // namespace

QCoro::Task<FilteredContext> ContextFilter::filterChapterContext(QString workId, QString chapterId,
                                                                 std::optional<QString> plainText) {
    FilteredContext result;
    const QList<StoryCharacterProfile> profiles = co_await _repository->listCharacterProfiles(workId);
    const bool searchText = plainText && !plainText->isEmpty();
    for (const StoryCharacterProfile &profile : profiles) {
        if (profile.chapterMentionCounts.contains(chapterId) || (searchText && occursIn(profile, *plainText))) {
            result.characters << profile;
        }
    }
    co_return result;
}

} // namespace inkvale

#include "features/ai/data/context_filter.h"

#include "features/story/data/story_repository.h"

namespace inkvale {

namespace {

bool occursIn(const StoryCharacterProfile &profile, const QString &text) {
    if (!profile.characterName.isEmpty() && text.contains(profile.characterName)) return true;
    for (const QString &alias : profile.aliases) {
        if (!alias.isEmpty() && text.contains(alias)) return true;
    }
    return false;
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

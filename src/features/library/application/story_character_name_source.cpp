/*
 * Answers the chapter editor's questions about character names from the story repository. The name
 * list is trimmed and reduced to a set here, while the scoped profile list passes through
 * unchanged in the repository's order.
 */
#include "features/library/application/story_character_name_source.h"

#include "features/story/data/story_repository.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

StoryCharacterNameSource::StoryCharacterNameSource(std::shared_ptr<StoryRepository> repository)
    : _repository(std::move(repository)) {}

QCoro::Task<QSet<QString>> StoryCharacterNameSource::listCharacterNames(QString workId) {
    // The repository is held here, so it outlives the read even when the page goes.
    const std::shared_ptr<StoryRepository> repository = _repository;
    const QList<StoryCharacterProfile> profiles = co_await repository->listCharacterProfiles(workId);
    QSet<QString> names;
    for (const StoryCharacterProfile &profile : profiles) {
        // Trimming comes before the insert so that " Lin " and "Lin" end up as one name.
        const QString name = TextRules::trim(profile.characterName);
        if (!name.isEmpty()) names.insert(name);
    }
    co_return names;
}

QCoro::Task<QList<StoryCharacterProfile>> StoryCharacterNameSource::listCharacterProfilesForScope(
    StoryCharacterReferenceScope scope, QString workId) {
    // The local copy keeps the repository alive across the await, as in listCharacterNames.
    const std::shared_ptr<StoryRepository> repository = _repository;
    co_return co_await repository->listCharacterProfilesForScope(scope, workId);
}

} // namespace inkvale

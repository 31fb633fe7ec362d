#pragma once

#include "features/story/domain/story_character_profile.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace inkvale {

class CharacterAvatarRepository;

// How long the character sheets wait for a random online avatar.
inline constexpr std::chrono::milliseconds storyCharacterRandomAvatarLimit{15'000};

// A random preset avatar for the gender, or nothing: without a repository, past the limit, or
// on any failure. A pick that outlives the limit runs on with the repository kept alive and
// its result is dropped.
QCoro::Task<std::optional<QString>> pickRandomAvatarUriSafely(std::shared_ptr<CharacterAvatarRepository> avatars,
                                                              std::optional<QString> gender,
                                                              std::chrono::milliseconds limit);

// The drafts with a random avatar each, picked all at once; the order is kept.
QCoro::Task<QList<StoryCharacterDraft>> attachRandomAvatars(QList<StoryCharacterDraft> drafts,
                                                            std::shared_ptr<CharacterAvatarRepository> avatars,
                                                            std::chrono::milliseconds limit);

} // namespace inkvale

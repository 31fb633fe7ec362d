/*
 * Picks random online avatars without letting a slow or failing lookup reach the caller. A single
 * pick turns a null repository, a timeout and an exception into nullopt. The batch version starts
 * one such pick per draft and suspends at most once, on a shared join whose counter and signal
 * tell when the last result has been written.
 */
#include "features/story/presentation/story_character_random_avatar.h"

#include "app/platform/app_tasks.h"
#include "features/story/data/character_avatar_repository.h"

namespace inkvale {

namespace {

// The by-value shared_ptr lives in this coroutine's frame, which keeps the repository alive until
// the pick ends, even after withTimeout has stopped waiting.
QCoro::Task<std::optional<QString>> pickKeepingRepository(std::shared_ptr<CharacterAvatarRepository> avatars,
                                                          std::optional<QString> gender) {
    co_return co_await avatars->pickRandomOnlineAvatarUri(std::move(gender));
}

struct RandomAvatarJoin {
    QList<StoryCharacterDraft> drafts;
    qsizetype pending = 0;
    detail::TaskRaceSignal signal;
};

QCoro::Task<> attachRandomAvatarAt(std::shared_ptr<RandomAvatarJoin> join, qsizetype index,
                        std::shared_ptr<CharacterAvatarRepository> avatars, std::chrono::milliseconds limit) {
    const std::optional<QString> gender = join->drafts.at(index).gender;
    // The right side is evaluated first, so no reference into the list is held while the pick is
    // suspended; writing by index keeps the order.
    join->drafts[index].avatarUri = co_await pickRandomAvatarUriSafely(std::move(avatars), gender, limit);
    if (--join->pending == 0) emit join->signal.finished();
}

} // namespace

QCoro::Task<std::optional<QString>> pickRandomAvatarUriSafely(std::shared_ptr<CharacterAvatarRepository> avatars,
                                                              std::optional<QString> gender,
                                                              std::chrono::milliseconds limit) {
    if (!avatars) co_return std::nullopt;
    try {
        co_return co_await withTimeout(pickKeepingRepository(std::move(avatars), std::move(gender)), limit);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<QList<StoryCharacterDraft>> attachRandomAvatars(QList<StoryCharacterDraft> drafts,
                                                            std::shared_ptr<CharacterAvatarRepository> avatars,
                                                            std::chrono::milliseconds limit) {
    if (!avatars) {
        for (StoryCharacterDraft &draft : drafts) draft.avatarUri.reset();
        co_return drafts;
    }
    auto join = std::make_shared<RandomAvatarJoin>();
    join->drafts = std::move(drafts);
    // Set to the full count before the first start, because a pick may finish inside the loop and
    // count down at once.
    join->pending = join->drafts.size();
    // With no drafts nothing would ever emit finished, so waiting would not end.
    if (join->pending == 0) co_return join->drafts;
    // Started before the wait, so every pick runs at the same time.
    for (qsizetype i = 0; i < join->drafts.size(); ++i) attachRandomAvatarAt(join, i, avatars, limit);
    // If every pick finished during the loop, the signal has already fired and a wait started now
    // would miss it.
    if (join->pending > 0) co_await qCoro(&join->signal, &detail::TaskRaceSignal::finished);
    co_return join->drafts;
}

} // namespace inkvale

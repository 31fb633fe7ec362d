/*
 * Adapts StoryRepository to the store interface that the chapter sheet awaits. Its methods forward
 * to the repository methods of the same name, and exceptions pass through co_await to the caller,
 * which decides how to report them.
 */
#include "features/story/presentation/chapter_detail_store.h"

#include "data/database/story_chapters_table.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_repository.h"

namespace inkvale {

// Each call holds the repository for as long as it runs, so the sheet may close meanwhile.

StoryRepositoryChapterDetailStore::StoryRepositoryChapterDetailStore(std::shared_ptr<StoryRepository> repository)
    : _repository(std::move(repository)) {}

// Narrows the repository's settings to the two values the heading needs, automatic numbering and
// style, so the sheet does not depend on the full settings type.
QCoro::Task<ChapterNumberingChoice> StoryRepositoryChapterDetailStore::getChapterNumberingSettings(QString workId) {
    const std::shared_ptr<StoryRepository> repository = _repository;
    const ChapterNumberingSettings settings = co_await repository->getChapterNumberingSettings(workId);
    co_return ChapterNumberingChoice{settings.autoNumbering, settings.style};
}

QCoro::Task<QList<StoryChapter>> StoryRepositoryChapterDetailStore::listChapters(QString workId) {
    const std::shared_ptr<StoryRepository> repository = _repository;
    co_return co_await repository->listChapters(workId);
}

QCoro::Task<StoryChapter> StoryRepositoryChapterDetailStore::getChapterOrThrow(QString chapterId) {
    const std::shared_ptr<StoryRepository> repository = _repository;
    co_return co_await repository->getChapterOrThrow(chapterId);
}

// Summary and title travel together in one update, so a caller changing only the summary must pass
// the current title too.
QCoro::Task<StoryChapter> StoryRepositoryChapterDetailStore::updateChapterOutline(QString chapterId, QString summary,
                                                                                 QString title) {
    const std::shared_ptr<StoryRepository> repository = _repository;
    co_return co_await repository->updateChapterOutline(chapterId, summary, title);
}

} // namespace inkvale

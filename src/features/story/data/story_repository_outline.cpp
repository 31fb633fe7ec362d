#include "features/story/data/story_repository.h"

#include "data/database/app_database.h"

namespace inkvale {

QCoro::Task<StoryChapter> StoryRepository::updateChapterOutline(QString chapterId, QString summary, QString title,
                                                                QString summarySource) {
    const qint64 now = _now();
    // The comparison with the stored summary runs in the transaction that writes, so a
    // summary written meanwhile is not mistaken for the old one.
    auto body = [&, now](DatabaseTransaction &tx) -> QCoro::Task<> {
        const StoryChapter chapter = co_await _chapterOrThrow(tx, chapterId);
        StoryChaptersCompanion change;
        change.title = title;
        change.summary = summary;
        if (summary != chapter.summary) {
            change.summarySource = summarySource;
            change.summaryUpdatedAt = now;
        }
        change.updatedAt = now;
        const SqlValue key(chapterId);
        co_await _database->storyChapters().updateByKey(tx, change, key);
        co_await _refreshWorkStats(tx, chapter.workId, now);
    };
    co_await _database->transaction(body);
    co_return co_await _chapterOrThrow(*_database, chapterId);
}

} // namespace inkvale

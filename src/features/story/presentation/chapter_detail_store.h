#pragma once

#include "data/database/story_chapters_table.h"
#include "features/story/domain/chapter_numbering.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class StoryRepository;

// A work's chapter numbering choice, stored among its configuration tags.
struct ChapterNumberingChoice {
    bool autoNumbering = false;
    ChapterNumberStyle style = ChapterNumberStyle::chapterArabic;

    bool operator==(const ChapterNumberingChoice &) const = default;
};

// What the chapter detail sheet reads and writes; the story repository serves it.
class ChapterDetailStore {
public:
    virtual ~ChapterDetailStore() = default;

    virtual QCoro::Task<ChapterNumberingChoice> getChapterNumberingSettings(QString workId) = 0;
    // The work's chapters in sort order.
    virtual QCoro::Task<QList<StoryChapter>> listChapters(QString workId) = 0;
    // Fails when the chapter does not exist.
    virtual QCoro::Task<StoryChapter> getChapterOrThrow(QString chapterId) = 0;
    // Writes the title and summary; returns the row read again.
    virtual QCoro::Task<StoryChapter> updateChapterOutline(QString chapterId, QString summary, QString title) = 0;
};

// The sheet's store over the story repository; outline updates keep the summary source
// "manual".
class StoryRepositoryChapterDetailStore : public ChapterDetailStore {
public:
    explicit StoryRepositoryChapterDetailStore(std::shared_ptr<StoryRepository> repository);

    QCoro::Task<ChapterNumberingChoice> getChapterNumberingSettings(QString workId) override;
    QCoro::Task<QList<StoryChapter>> listChapters(QString workId) override;
    QCoro::Task<StoryChapter> getChapterOrThrow(QString chapterId) override;
    QCoro::Task<StoryChapter> updateChapterOutline(QString chapterId, QString summary, QString title) override;

private:
    std::shared_ptr<StoryRepository> _repository;
};

} // namespace inkvale

#pragma once

#include "data/database/story_chapters_table.h"
#include "features/story/domain/chapter_numbering.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace inkvale {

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

} // namespace inkvale

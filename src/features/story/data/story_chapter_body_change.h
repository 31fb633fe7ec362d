#pragma once

#include "data/database/story_chapters_table.h"
#include "features/story/data/chapter_document_store.h"

namespace inkvale {

// The row change of a Markdown body just written for the chapter: its file, hash, word count,
// the next revision and the edit time.
inline StoryChaptersCompanion chapterBodyChange(const StoryChapter &chapter, const ChapterDocumentRef &ref,
                                                const QString &hash, qint64 wordCount, qint64 now) {
    StoryChaptersCompanion change;
    change.contentPath = ref.relativePath;
    change.contentFormat = toStorage(ChapterContentFormat::markdown);
    change.contentHash = hash;
    change.wordCount = wordCount;
    change.revision = chapter.revision + 1;
    change.lastEditedAt = now;
    change.updatedAt = now;
    return change;
}

} // namespace inkvale

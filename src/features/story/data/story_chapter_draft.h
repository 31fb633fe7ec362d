#pragma once

#include "data/database/story_chapters_table.h"
#include "features/story/domain/plumet_types.h"
#include "features/story/domain/chapter_numbering.h"

#include <QString>

#include <functional>

namespace inkvale {

// What a new chapter starts with; its place follows from its kind.
struct StoryChapterDraft {
    QString title;
    PlumetChapterKind kind = PlumetChapterKind::chapter;

    bool operator==(const StoryChapterDraft &) const = default;
};

// A chapter brought in whole by an import: its title and its Markdown body.
struct StoryChapterImport {
    QString title;
    QString markdown;

    bool operator==(const StoryChapterImport &) const = default;
};

// Told after each body file of an import is on the device: how many are, of how many.
using StoryImportBodyProgress = std::function<void(qsizetype written, qsizetype total)>;

// What an import of a new work stores besides the work row and its chapters.
struct StoryWorkImportOptions {
    // The default writing norms, in the same transaction as the work.
    bool withDefaultWritingNorms = false;
    // With it the bodies are written one at a time, each reported.
    StoryImportBodyProgress onBodyWritten;
};

// How a work numbers its chapter titles, from its configuration tags.
struct ChapterNumberingSettings {
    bool autoNumbering = false;
    ChapterNumberStyle style = ChapterNumberStyle::chapterArabic;

    bool operator==(const ChapterNumberingSettings &) const = default;
};

// A chapter row together with the body that provably matches its content hash.
struct StoryChapterSourceSnapshot {
    StoryChapter chapter;
    QString markdown;

    bool operator==(const StoryChapterSourceSnapshot &) const = default;
};

} // namespace inkvale

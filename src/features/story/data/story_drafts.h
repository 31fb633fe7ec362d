#pragma once

#include "data/database/story_chapters_table.h"
#include "features/library/domain/plumet_types.h"
#include "features/story/domain/chapter_numbering.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

// What a new work starts with. Without an id the repository makes one.
struct StoryWorkDraft {
    std::optional<QString> id;
    QString title;
    QString author;
    QString subtitle;
    QString summary;
    // A PlumetGenre storage name.
    QString primaryGenre;
    QStringList tags;
    QString sourceType;

    bool operator==(const StoryWorkDraft &) const = default;
};

// What a new chapter starts with; its place follows from its kind.
struct StoryChapterDraft {
    QString title;
    PlumetChapterKind kind = PlumetChapterKind::chapter;

    bool operator==(const StoryChapterDraft &) const = default;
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

// An inclusive range of chapter storage numbers (sort order + 1), 1 <= start <= end.
struct RhythmTreeChapterRange {
    qint64 startChapter = 1;
    qint64 endChapter = 1;

    bool operator==(const RhythmTreeChapterRange &) const = default;
};

} // namespace inkvale

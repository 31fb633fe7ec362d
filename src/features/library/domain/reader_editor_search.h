#pragma once

#include "features/library/domain/plumet_chapter.h"
#include "features/reader/domain/reader_records.h"
#include "features/story/domain/chapter_numbering.h"

#include <QList>
#include <QString>

#include <optional>

namespace inkvale {

struct ReaderEditorSearchResult {
    QString chapterId;
    QString displayTitle;
    QString query;
    QString preview;
    // Where the hit starts in the searched text.
    int offset = 0;
    ReaderTextLocator locator;

    bool operator==(const ReaderEditorSearchResult &) const = default;
};

struct ReaderEditorSearchOutcome {
    QList<ReaderEditorSearchResult> results;
    int currentChapterHits = 0;
    bool truncated = false;

    bool operator==(const ReaderEditorSearchOutcome &) const = default;
};

// The rules of the editor drawer's search: a query is matched ignoring case alone (character
// by character, so offsets are the text's own), hits do not overlap, one chapter gives at most
// 12 results and the whole search at most 80.
namespace reader_editor_search {

inline constexpr int perChapterLimit = 12;
inline constexpr int totalLimit = 80;
inline constexpr int previewBefore = 28;
inline constexpr int previewAfter = 48;
inline constexpr int contextLength = 24;

// The hits of one chapter, at most 12; `capped` when the 12th was reached.
struct ChapterScan {
    QList<ReaderEditorSearchResult> results;
    bool capped = false;
};

// None for an empty query or text, a negative or empty span, or a span whose lower-cased text
// is not the lower-cased query. Context cuts never split a surrogate pair.
std::optional<ReaderTextLocator> buildLocator(const QString &chapterId, qint64 offset, const QString &query,
                                              const QString &text);
// Pure; safe on any thread.
ChapterScan scanChapter(const QString &chapterId, const QString &displayTitle, const QString &query,
                        const QString &text);
// Appends a chapter's scan to the outcome; false once the outcome is full (80 results).
bool mergeScan(ReaderEditorSearchOutcome &outcome, const ChapterScan &scan, bool openChapter);

// The chapter's number among the listed chapters (0 outside the list or for non-chapters).
int displayChapterNumber(const QList<PlumetChapter> &chapters, int index);
// The numbers of all listed chapters at once, in list order (one numbering for the list).
QList<int> displayChapterNumbers(const QList<PlumetChapter> &chapters);

} // namespace reader_editor_search
} // namespace inkvale

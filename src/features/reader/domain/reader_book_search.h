#pragma once

#include "features/reader/domain/reader_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace inkvale {

// How a search over every chapter matches and where it stops. The reader's search of a book
// is exact and keeps at most 50 matches; the chapter editor's search of a work ignores case
// alone (character by character, so offsets are the text's own) and keeps at most 12 from one
// chapter and 80 in all. Matches never overlap.
struct ReaderSearchRules {
    Qt::CaseSensitivity caseSensitivity = Qt::CaseSensitive;
    // 0: no limit for one chapter.
    int perChapterLimit = 0;
    int totalLimit = 50;
};
inline constexpr ReaderSearchRules readerBookSearchRules{Qt::CaseSensitive, 0, 50};
inline constexpr ReaderSearchRules readerWorkSearchRules{Qt::CaseInsensitive, 12, 80};

// The occurrences of `query` in `text` from the start, each sought after the end of the last.
// `take` decides whether an occurrence counts; the scan stops once `limit` have counted (0:
// never) and says so in `capped`. Pure; safe on any thread.
struct ReaderTextHits {
    QList<qsizetype> starts;
    bool capped = false;
};
ReaderTextHits readerFindHits(const QString &text, const QString &query, Qt::CaseSensitivity caseSensitivity,
                              int limit, const std::function<bool(qsizetype)> &take = {});

// One match of a book search: the chapter's position in the book, a short text around it
// and where it sits in the chapter's reading text.
struct ReaderSearchResult {
    int chapterIndex = 0;
    QString snippet;
    ReaderTextLocator locator;

    bool operator==(const ReaderSearchResult &) const = default;
};

// The text the search and every reader position use for one chapter, with its id.
struct ReaderSearchChapter {
    QString id;
    QString text;
};

constexpr int readerSearchResultCap = readerBookSearchRules.totalLimit;

// The book rules over `query` (already trimmed), chapter by chapter in book order. Runs on
// any thread; `cancelled`, when given, is asked between chapters and an abandoned search
// answers what it found so far.
QList<ReaderSearchResult> readerSearchBook(const QList<ReaderSearchChapter> &chapters, const QString &query,
                                           const std::function<bool()> &cancelled = {});

// "..." + up to 10 units before the match, the match, up to 30 after + "...".
QString readerSearchSnippet(const QString &text, qint64 start, qint64 end);

// One hit of the work search, with the chapter's display title and the query as searched.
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

// The work rules, chapter by chapter: the chapter editor reads and scans its chapters off the
// UI thread a few at a time and merges them here in chapter order.
namespace reader_editor_search {

inline constexpr int perChapterLimit = readerWorkSearchRules.perChapterLimit;
inline constexpr int totalLimit = readerWorkSearchRules.totalLimit;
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

} // namespace reader_editor_search
} // namespace inkvale

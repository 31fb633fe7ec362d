#pragma once

#include "features/reader/domain/reader_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace inkvale {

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

constexpr int readerSearchResultCap = 50;

// Exact, case-sensitive, non-overlapping matches of `query` (already trimmed) chapter by
// chapter in book order, stopping at the cap. Runs on any thread; `cancelled`, when given,
// is asked between chapters and an abandoned search answers what it found so far.
QList<ReaderSearchResult> readerSearchBook(const QList<ReaderSearchChapter> &chapters, const QString &query,
                                           const std::function<bool()> &cancelled = {});

// "..." + up to 10 units before the match, the match, up to 30 after + "...".
QString readerSearchSnippet(const QString &text, qint64 start, qint64 end);

} // namespace inkvale

#include "features/reader/domain/reader_book_search.h"

#include <algorithm>

namespace inkvale {

QString readerSearchSnippet(const QString &text, qint64 start, qint64 end) {
    const qint64 from = std::max<qint64>(0, start - 10);
    const qint64 to = std::min<qint64>(text.size(), end + 30);
    return QStringLiteral("...") + text.mid(from, to - from) + QStringLiteral("...");
}

QList<ReaderSearchResult> readerSearchBook(const QList<ReaderSearchChapter> &chapters, const QString &query,
                                           const std::function<bool()> &cancelled) {
    QList<ReaderSearchResult> results;
    if (query.isEmpty()) return results;
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        if (cancelled && cancelled()) return results;
        const ReaderSearchChapter &chapter = chapters.at(i);
        // Shorter than the query: nothing to find, and no scan of it.
        if (chapter.text.size() < query.size()) continue;
        qsizetype from = 0;
        while (true) {
            const qsizetype start = chapter.text.indexOf(query, from, Qt::CaseSensitive);
            if (start < 0) break;
            const qsizetype end = start + query.size();
            ReaderSearchResult result;
            result.chapterIndex = int(i);
            result.snippet = readerSearchSnippet(chapter.text, start, end);
            result.locator = _buildReaderTextLocator(chapter.id, start, end, query, chapter.text);
            results << std::move(result);
            if (results.size() >= readerSearchResultCap) return results;
            from = end;
        }
    }
    return results;
}

} // namespace inkvale

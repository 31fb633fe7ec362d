/*
 * Finds a query in chapter texts and packs each hit with a preview and a locator. scanChapter
 * handles one chapter and calls buildLocator for every match, then mergeScan adds the scans one
 * after another to a shared outcome until the total limit is reached. The scan touches no shared
 * state; the outcome is changed only by merging.
 */
#include "features/library/domain/reader_editor_search.h"

#include "features/library/domain/chapter_reader_text_map.h"

#include <algorithm>

namespace inkvale::reader_editor_search {

std::optional<ReaderTextLocator> buildLocator(const QString &chapterId, qint64 offset, const QString &query,
                                              const QString &text) {
    if (query.isEmpty() || text.isEmpty() || offset < 0) return std::nullopt;
    const qint64 length = text.size();
    const qint64 start = std::clamp<qint64>(offset, 0, length);
    // A query running past the end is cut short and then refused by the comparison: offset 8 with
    // a 5-unit query in a 10-unit text leaves a 2-unit quote.
    const qint64 end = std::clamp<qint64>(start + query.size(), start, length);
    if (start >= end) return std::nullopt;
    const QString quote = text.mid(start, end - start);
    if (QString::compare(quote, query, Qt::CaseInsensitive) != 0) return std::nullopt;
    const qsizetype prefixStart =
        ChapterReaderTextMap::surrogateSafeCut(text, std::max<qint64>(0, start - contextLength), false);
    const qsizetype suffixEnd = ChapterReaderTextMap::surrogateSafeCut(text, std::min(length, end + contextLength), true);
    ReaderTextLocator locator;
    locator.chapterId = chapterId;
    locator.startOffset = start;
    locator.endOffset = end;
    locator.quote = quote;
    locator.prefix = text.mid(prefixStart, start - prefixStart);
    locator.suffix = text.mid(end, suffixEnd - end);
    // The hash is taken over the whole chapter text, not the quote, and is computed again for each
    // hit.
    locator.contentHash = readerTextContentHash(text);
    locator.version = 1;
    return locator;
}

ChapterScan scanChapter(const QString &chapterId, const QString &displayTitle, const QString &query,
                        const QString &text) {
    ChapterScan scan;
    // An empty query must leave here, since the search below moves on by the query's length and
    // would never advance.
    if (query.isEmpty()) return scan;
    // Compared character by character in place: lower-casing a copy would move every offset
    // after a character that lower-cases to two ("İ"), and the hits would miss the text.
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(query, from, Qt::CaseInsensitive);
        if (at < 0) break;
        // Moved on before the locator is checked, so a refused match cannot be found again for
        // ever. Searching "aa" in "aaaa" hits 0 and 2, not 1.
        from = at + query.size();
        const std::optional<ReaderTextLocator> locator = buildLocator(chapterId, at, query, text);
        if (!locator) continue;
        // For a 4-unit query at 100 the preview spans 72 to 152, unless a cut would split a
        // surrogate pair.
        const qsizetype previewStart =
            ChapterReaderTextMap::surrogateSafeCut(text, std::max<qsizetype>(0, at - previewBefore), false);
        const qsizetype previewEnd = ChapterReaderTextMap::surrogateSafeCut(
            text, std::min<qsizetype>(text.size(), at + query.size() + previewAfter), true);
        ReaderEditorSearchResult result;
        result.chapterId = chapterId;
        result.displayTitle = displayTitle;
        result.query = query;
        result.preview = text.mid(previewStart, previewEnd - previewStart).replace(QLatin1Char('\n'), QLatin1Char(' '));
        result.offset = int(at);
        result.locator = *locator;
        scan.results << result;
        if (scan.results.size() >= perChapterLimit) {
            // Set on reaching the limit without looking further, so it is also true when the 12th
            // hit was the last one.
            scan.capped = true;
            break;
        }
    }
    return scan;
}

// With 75 results already held, a scan of 12 adds five, sets truncated and returns false. A false
// result tells the caller that further scans would add nothing.
bool mergeScan(ReaderEditorSearchOutcome &outcome, const ChapterScan &scan, bool openChapter) {
    if (outcome.results.size() >= totalLimit) return false;
    for (const ReaderEditorSearchResult &result : scan.results) {
        outcome.results << result;
        // Counts only hits that were actually appended, not those the total limit left out.
        if (openChapter) ++outcome.currentChapterHits;
        if (outcome.results.size() >= totalLimit) {
            outcome.truncated = true;
            return false;
        }
    }
    if (scan.capped) outcome.truncated = true;
    return true;
}

int displayChapterNumber(const QList<PlumetChapter> &chapters, int index) {
    if (index < 0 || index >= chapters.size()) return 0;
    return displayChapterNumbers(chapters).at(index);
}

QList<int> displayChapterNumbers(const QList<PlumetChapter> &chapters) {
    QList<ChapterNumberingRow> rows;
    rows.reserve(chapters.size());
    for (const PlumetChapter &chapter : chapters) {
        rows << ChapterNumberingRow{chapter.id, int(chapter.sortOrder), toStorage(chapter.kind)};
    }
    const ChapterNumbering numbering = ChapterNumbering::fromRows(rows);
    QList<int> numbers;
    numbers.reserve(chapters.size());
    // A chapter without a display number gets 0 and keeps its place, so displayChapterNumber can
    // index the result by list position.
    for (const PlumetChapter &chapter : chapters) numbers << numbering.displayNumberOfId(chapter.id).value_or(0);
    return numbers;
}

} // namespace inkvale::reader_editor_search

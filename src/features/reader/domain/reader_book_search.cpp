/*
 * Finds a query in chapter texts for two searches that share one scanning loop. The book search
 * walks all its chapters in a single call and stops at the total limit. The work search is split
 * in two: each chapter is scanned on its own, then the scans are merged one by one into a shared
 * outcome that counts and truncates. Merge order decides which hits survive the total limit, so
 * scans have to be merged in chapter order.
 */
#include "features/reader/domain/reader_book_search.h"

#include "features/reader/domain/chapter_reader_text_map.h"

#include <algorithm>

namespace inkvale {

ReaderTextHits readerFindHits(const QString &text, const QString &query, Qt::CaseSensitivity caseSensitivity,
                              int limit, const std::function<bool(qsizetype)> &take) {
    ReaderTextHits hits;
    // Shorter than the query: nothing to find, and no scan of it.
    if (query.isEmpty() || text.size() < query.size()) return hits;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(query, from, caseSensitivity);
        if (at < 0) break;
        // Moves past the whole occurrence, even one that is then refused: "aa" in "aaaa" is found
        // at 0 and 2, not at 1.
        from = at + query.size();
        if (take && !take(at)) continue;
        hits.starts << at;
        // Only accepted occurrences count towards the limit. Reaching it sets the flag without
        // looking further, so a text with exactly 12 hits and a limit of 12 is reported as capped
        // too.
        if (limit > 0 && hits.starts.size() >= limit) {
            hits.capped = true;
            break;
        }
    }
    return hits;
}

QString readerSearchSnippet(const QString &text, qint64 start, qint64 end) {
    // A match at 4 to 7 in a text of 100 units shows units 0 to 37. The dots are added even where
    // the snippet touches an end of the text.
    const qint64 from = std::max<qint64>(0, start - 10);
    const qint64 to = std::min<qint64>(text.size(), end + 30);
    return QStringLiteral("...") + text.mid(from, to - from) + QStringLiteral("...");
}

QList<ReaderSearchResult> readerSearchBook(const QList<ReaderSearchChapter> &chapters, const QString &query,
                                           const std::function<bool()> &cancelled) {
    const ReaderSearchRules &rules = readerBookSearchRules;
    QList<ReaderSearchResult> results;
    if (query.isEmpty()) return results;
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        if (cancelled && cancelled()) return results;
        const ReaderSearchChapter &chapter = chapters.at(i);
        // At least 1 on each pass, because the loop returns once the total is reached. That
        // matters: a limit of 0 would mean no limit to the scan.
        const int room = rules.totalLimit - int(results.size());
        const int limit = rules.perChapterLimit > 0 ? std::min(room, rules.perChapterLimit) : room;
        const ReaderTextHits hits = readerFindHits(chapter.text, query, rules.caseSensitivity, limit);
        for (const qsizetype start : hits.starts) {
            const qsizetype end = start + query.size();
            ReaderSearchResult result;
            result.chapterIndex = int(i);
            result.snippet = readerSearchSnippet(chapter.text, start, end);
            result.locator = _buildReaderTextLocator(chapter.id, start, end, query, chapter.text);
            results << std::move(result);
        }
        if (results.size() >= rules.totalLimit) return results;
    }
    return results;
}

namespace reader_editor_search {

std::optional<ReaderTextLocator> buildLocator(const QString &chapterId, qint64 offset, const QString &query,
                                              const QString &text) {
    if (query.isEmpty() || text.isEmpty() || offset < 0) return std::nullopt;
    const qint64 length = text.size();
    const qint64 start = std::clamp<qint64>(offset, 0, length);
    // Near the end the span is cut short: offset 98 with a query of 5 in 100 units gives 98 to
    // 100, and the comparison below then refuses the two-unit quote.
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
    locator.contentHash = readerTextContentHash(text);
    locator.version = 1;
    return locator;
}

ChapterScan scanChapter(const QString &chapterId, const QString &displayTitle, const QString &query,
                        const QString &text) {
    const ReaderSearchRules &rules = readerWorkSearchRules;
    ChapterScan scan;
    // Compared character by character in place: lower-casing a copy would move every offset
    // after a character that lower-cases to two ("İ"), and the hits would miss the text.
    std::optional<ReaderTextLocator> located;
    // A result is appended exactly when its occurrence is accepted, so the results and the hit
    // starts have the same length and order. The loop below relies on this to pair them by index.
    const ReaderTextHits hits = readerFindHits(text, query, rules.caseSensitivity, rules.perChapterLimit,
                                               [&](qsizetype at) {
                                                   located = buildLocator(chapterId, at, query, text);
                                                   if (!located) return false;
                                                   ReaderEditorSearchResult result;
                                                   result.locator = *located;
                                                   scan.results << result;
                                                   return true;
                                               });
    scan.capped = hits.capped;
    for (qsizetype n = 0; n < hits.starts.size(); ++n) {
        const qsizetype at = hits.starts.at(n);
        const qsizetype previewStart =
            ChapterReaderTextMap::surrogateSafeCut(text, std::max<qsizetype>(0, at - previewBefore), false);
        const qsizetype previewEnd = ChapterReaderTextMap::surrogateSafeCut(
            text, std::min<qsizetype>(text.size(), at + query.size() + previewAfter), true);
        ReaderEditorSearchResult &result = scan.results[n];
        result.chapterId = chapterId;
        result.displayTitle = displayTitle;
        result.query = query;
        // One unit replaces one unit, so a paragraph break shows as two spaces and the preview
        // keeps its length.
        result.preview = text.mid(previewStart, previewEnd - previewStart).replace(QLatin1Char('\n'), QLatin1Char(' '));
        result.offset = int(at);
    }
    return scan;
}

// A false answer tells the caller that further scans would add nothing. The count for the open
// chapter covers only hits that found room in the outcome.
bool mergeScan(ReaderEditorSearchOutcome &outcome, const ChapterScan &scan, bool openChapter) {
    if (outcome.results.size() >= totalLimit) return false;
    for (const ReaderEditorSearchResult &result : scan.results) {
        outcome.results << result;
        if (openChapter) ++outcome.currentChapterHits;
        // Reaching the limit marks the outcome truncated even when this hit was the last one: 79
        // results plus a scan of one gives 80 and the mark.
        if (outcome.results.size() >= totalLimit) {
            outcome.truncated = true;
            return false;
        }
    }
    // A chapter cut at its own limit makes the whole outcome incomplete, though later chapters may
    // still be merged.
    if (scan.capped) outcome.truncated = true;
    return true;
}

} // namespace reader_editor_search
} // namespace inkvale

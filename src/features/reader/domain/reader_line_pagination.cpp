/*
 * Turns paragraphs into lines and lines into pages while tracking which source offsets each one
 * covers. `layout` stacks the paragraphs' lines in one column with a running y, then cuts that
 * column into slices that refer to lines by index. `_readerMeasuredPages` copies the slices into
 * drawable pages, and the offset search runs on those.
 */
#include "features/reader/domain/reader_line_pagination.h"

#include "app/diagnostics/app_diagnostics.h"

#include <algorithm>

namespace inkvale {

namespace {

// The line the layout puts at an offset: the one holding it, else one that starts or ends
// there (an empty line), else the last.
const ReaderLayoutLine &lineAt(const QList<ReaderLayoutLine> &lines, qsizetype offset) {
    // Half-open test first: with lines [0,6) and [6,12), offset 6 belongs to the second. The
    // closed test below alone would pick the first.
    for (const ReaderLayoutLine &line : lines) {
        if (offset >= line.start && offset < line.end) return line;
    }
    for (const ReaderLayoutLine &line : lines) {
        if (offset >= line.start && offset <= line.end) return line;
    }
    // Needs a non-empty list; `_layoutParagraph` returns before calling this when there are no
    // metrics.
    return lines.last();
}

// Covers the paragraph's whole source range, so its offsets can still be found on a page.
ReaderLineFragment fallbackLine(const ReaderPaginationParagraph &paragraph, const ReaderPaginationStyle &style,
                                double y) {
    ReaderLineFragment line;
    line.paragraphIndex = paragraph.index;
    line.text = paragraph.text;
    line.sourceStart = paragraph.sourceStart;
    line.sourceEnd = paragraph.sourceStart + paragraph.text.size();
    line.top = y;
    line.bottom = y + std::max(1.0, style.fontSize > 0 ? style.fontSize : 16.0);
    line.startsParagraph = true;
    return line;
}

} // namespace

QString _buildIndentText(int count) { return count < 1 ? QString() : QString(count, QChar(0x3000)); }

QList<ReaderLineFragment> ReaderChapterPagination::linesForPage(const ReaderPageSlice &slice) const {
    // Also keeps a length of -1 away from `mid`, which would read it as "up to the end".
    if (slice.startLine >= slice.endLine) return {};
    return lines.mid(slice.startLine, slice.endLine - slice.startLine);
}

// Layout offsets count the indent, source offsets do not. With indent 2, ten characters of text,
// source start 100 and layout lines [0,6) and [6,12), the fragments cover 100-104 and 104-110.
QList<ReaderLineFragment> ReaderLinePaginationEngine::_layoutParagraph(const ReaderPaginationParagraph &paragraph,
                                                                       const ReaderPaginationStyle &style, double y) {
    if (paragraph.text.isEmpty()) return {};
    const QString indent = _buildIndentText(style.indentCharacters);
    const QString full = indent + paragraph.text;
    const qsizetype k = indent.size();
    const qsizetype length = full.size();
    const QList<ReaderLayoutLine> metrics =
        style.layouter ? style.layouter->layoutParagraph(full, k, std::max(1.0, style.contentWidth))
                       : QList<ReaderLayoutLine>();
    if (metrics.isEmpty()) return {fallbackLine(paragraph, style, y)};

    QList<ReaderLineFragment> lines;
    qsizetype e = 0;
    qsizetype i = 0;
    while (e < length) {
        // The height follows the count of lines emitted, the range follows the offset; `min` keeps
        // the index valid if more fragments than metrics arise.
        const ReaderLayoutLine &metric = metrics.at(std::min<qsizetype>(i, metrics.size() - 1));
        const ReaderLayoutLine &boundary = lineAt(metrics, e);
        const qsizetype start = std::clamp<qsizetype>(boundary.start, 0, length);
        // Never starts before `e`, so overlapping layout lines do not repeat text.
        const qsizetype s = std::max(start, e);
        const qsizetype end = std::clamp<qsizetype>(boundary.end, s, length);
        if (s >= end) {
            // No progress at this offset.
            e = std::min(length, e + 1);
            continue;
        }
        ReaderLineFragment line;
        line.paragraphIndex = paragraph.index;
        line.text = full.mid(s, end - s);
        if (s == 0) line.text = line.text.mid(k);
        const double height = std::max(1.0, metric.height);
        // A line boundary inside the indent maps to the paragraph's start instead of an offset
        // before it.
        line.sourceStart = paragraph.sourceStart + std::max<qsizetype>(0, s - k);
        line.sourceEnd = paragraph.sourceStart + std::max<qsizetype>(0, end - k);
        line.top = y;
        line.bottom = y + height;
        line.startsParagraph = s == 0;
        lines << line;
        y = line.bottom;
        e = end;
        ++i;
    }
    if (lines.isEmpty()) {
        AppDiagnostics::debugConsole(QStringLiteral("[ReaderPaginationDebug] paragraph %1 (length %2) falls back to a "
                                                    "single unwrapped line")
                                         .arg(paragraph.index)
                                         .arg(paragraph.text.size()));
        return {fallbackLine(paragraph, style, y)};
    }
    return lines;
}

QList<ReaderPageSlice> ReaderLinePaginationEngine::_paginateLines(const QList<ReaderLineFragment> &lines,
                                                                  const ReaderPaginationStyle &style) {
    if (lines.isEmpty()) return {};
    double total = 0;
    for (const ReaderLineFragment &line : lines) total += line.bottom - line.top;
    const double mean = total / double(lines.size());
    // Mean height 20 at ratio 0.04 gives 0.8; 10 gives 0.4, raised to 0.75; 100 gives 4, cut to 3.
    const double tolerance = std::clamp(style.toleranceRatio * mean, 0.75, 3.0);
    const double usable = std::max(1.0, style.contentHeight - tolerance);

    QList<ReaderPageSlice> pages;
    int pageStart = 0;
    double pageTop = lines.first().top;
    const auto close = [&](int end) {
        pages << ReaderPageSlice{pageStart, end, lines.at(pageStart).sourceStart, lines.at(end - 1).sourceEnd};
    };
    // Starts at 1 so a page holds at least one line, even one taller than the page. With height
    // 100 and 30-high lines without spacing, usable is 98.8; the fourth line ends at 120 and opens
    // page two.
    for (int i = 1; i < lines.size(); ++i) {
        if (lines.at(i).bottom - pageTop > usable) {
            close(i);
            pageStart = i;
            // Measuring from the new first line leaves out the paragraph gap above it.
            pageTop = lines.at(i).top;
        }
    }
    close(int(lines.size()));
    return pages;
}

ReaderChapterPagination ReaderLinePaginationEngine::layout(const ReaderPaginationInput &input) const {
    ReaderChapterPagination pagination;
    double y = 0;
    for (const ReaderPaginationParagraph &paragraph : input.paragraphs) {
        const QList<ReaderLineFragment> lines = _layoutParagraph(paragraph, input.style, y);
        // An empty paragraph adds neither a line nor spacing.
        if (lines.isEmpty()) continue;
        pagination.lines << lines;
        y = lines.last().bottom + input.style.paragraphSpacing;
    }
    pagination.pages = _paginateLines(pagination.lines, input.style);
    return pagination;
}

QList<ReaderMeasuredPage> _readerMeasuredPages(const ReaderChapterPagination &pagination) {
    if (pagination.pages.isEmpty()) return {ReaderMeasuredPage{}};
    QList<ReaderMeasuredPage> pages;
    pages.reserve(pagination.pages.size());
    for (const ReaderPageSlice &slice : pagination.pages) {
        ReaderMeasuredPage page;
        page.sourceStart = slice.sourceStart;
        page.sourceEnd = slice.sourceEnd;
        for (const ReaderLineFragment &line : pagination.linesForPage(slice)) {
            page.lines << ReaderLineEntry{line.paragraphIndex, line.text, line.sourceStart, line.sourceEnd,
                                           line.startsParagraph};
        }
        pages << page;
    }
    return pages;
}

// Expects pages in source order. With pages 0-40 and 42-90, offset 39 gives 0, 40 and 41 give 1,
// and 90 falls through to the last page.
int _findReaderPageIndexForSourceOffset(const QList<ReaderMeasuredPage> &pages, qint64 offset) {
    if (pages.isEmpty()) return 0;
    for (int i = 0; i < pages.size(); ++i) {
        const ReaderMeasuredPage &page = pages.at(i);
        if (page.sourceStart > offset || page.sourceEnd > offset) return i;
    }
    return int(pages.size()) - 1;
}

} // namespace inkvale

#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace inkvale {

// One paragraph to paginate: its position in the chapter, its trimmed text and where it
// starts in the chapter's source text.
struct ReaderPaginationParagraph {
    int index = 0;
    QString text;
    qint64 sourceStart = 0;

    bool operator==(const ReaderPaginationParagraph &) const = default;
};

// A line the text layout found: [start, end) of the laid-out text and the line box height.
struct ReaderLayoutLine {
    qsizetype start = 0;
    qsizetype end = 0;
    double height = 0;

    bool operator==(const ReaderLayoutLine &) const = default;
};

// Lays one paragraph out at a width and reports its lines. The reader's form measures with
// the body font and a forced line box; tests use a fixed advance per character.
class ReaderParagraphLayouter {
public:
    virtual ~ReaderParagraphLayouter() = default;
    // `text` starts with `indentLength` ideographic spaces of first-line indent.
    virtual QList<ReaderLayoutLine> layoutParagraph(const QString &text, qsizetype indentLength, double maxWidth) const = 0;
};

struct ReaderPaginationStyle {
    std::shared_ptr<const ReaderParagraphLayouter> layouter;
    double contentWidth = 0;
    double contentHeight = 0;
    // Between the last line of one paragraph and the first of the next.
    double paragraphSpacing = 0;
    int indentCharacters = 0;
    double toleranceRatio = 0.04;
    // The height of the single unwrapped line a paragraph falls back to; 16 when 0.
    double fontSize = 0;
};

struct ReaderPaginationInput {
    QList<ReaderPaginationParagraph> paragraphs;
    ReaderPaginationStyle style;
};

// One laid-out line in the chapter's continuous column.
struct ReaderLineFragment {
    int paragraphIndex = 0;
    // Without the first-line indent.
    QString text;
    qint64 sourceStart = 0;
    qint64 sourceEnd = 0;
    double top = 0;
    double bottom = 0;
    bool startsParagraph = false;

    bool operator==(const ReaderLineFragment &) const = default;
};

// Lines [startLine, endLine) and their source range.
struct ReaderPageSlice {
    int startLine = 0;
    int endLine = 0;
    qint64 sourceStart = 0;
    qint64 sourceEnd = 0;

    bool operator==(const ReaderPageSlice &) const = default;
};

struct ReaderChapterPagination {
    QList<ReaderLineFragment> lines;
    QList<ReaderPageSlice> pages;

    QList<ReaderLineFragment> linesForPage(const ReaderPageSlice &slice) const;
};

// Measures a chapter line by line and cuts the lines into pages whose source ranges are
// known exactly. Holds no state.
class ReaderLinePaginationEngine {
public:
    ReaderChapterPagination layout(const ReaderPaginationInput &input) const;

    static QList<ReaderLineFragment> _layoutParagraph(const ReaderPaginationParagraph &paragraph,
                                                      const ReaderPaginationStyle &style, double y);
    static QList<ReaderPageSlice> _paginateLines(const QList<ReaderLineFragment> &lines,
                                                 const ReaderPaginationStyle &style);
};

// That many ideographic spaces (U+3000); empty below 1.
QString _buildIndentText(int count);

// A line as a page draws it.
struct ReaderLineEntry {
    int paragraphIndex = 0;
    QString text;
    qint64 sourceStart = 0;
    qint64 sourceEnd = 0;
    bool startsParagraph = false;

    bool operator==(const ReaderLineEntry &) const = default;
};

// A page of the paged view.
struct ReaderMeasuredPage {
    qint64 sourceStart = 0;
    qint64 sourceEnd = 0;
    QList<ReaderLineEntry> lines;

    bool operator==(const ReaderMeasuredPage &) const = default;
};

// The pages of a pagination; a single empty page 0-0 when no paragraph had any text.
QList<ReaderMeasuredPage> _readerMeasuredPages(const ReaderChapterPagination &pagination);

// The logical page showing an offset: the first page whose source start or end lies beyond
// it (so the blank between two paragraphs belongs to the later page), the last page for its
// own end and for offsets past every page, 0 without pages.
int _findReaderPageIndexForSourceOffset(const QList<ReaderMeasuredPage> &pages, qint64 offset);

} // namespace inkvale

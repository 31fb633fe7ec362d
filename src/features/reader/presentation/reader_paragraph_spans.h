#pragma once

#include "features/reader/domain/reader_records.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QTextCharFormat>
#include <QTextLayout>

#include <optional>

namespace inkvale {

// A range [start, end) of one line's text.
struct ReaderLineRange {
    qsizetype start = 0;
    qsizetype end = 0;

    bool operator==(const ReaderLineRange &) const = default;
};

// One piece of a line's styled text. Plain pieces carry no format of their own.
struct ReaderLinePiece {
    ReaderLineRange range;
    std::optional<QTextCharFormat> format;
    // A thickness-2 underline the page draws itself, in this colour (the text colour when
    // invalid).
    std::optional<QColor> underline;
    // The annotation a tap on the piece opens; set only when taps are wanted.
    std::optional<ReaderAnnotationSnapshot> tappable;

    bool operator==(const ReaderLinePiece &) const = default;
};

struct ReaderParagraphSpans {
    QList<ReaderLinePiece> pieces;

    // The pieces with a format, as QTextLayout takes them.
    QList<QTextLayout::FormatRange> formatRanges() const;
    // The annotation under a position of the line's text, when the piece there is tappable.
    std::optional<ReaderAnnotationSnapshot> annotationAt(qsizetype position) const;
};

// The styled text of one line ([lineStart, lineEnd) of the source text): annotations in
// order of their locator start (anchor-only ones count at lineStart), each drawn unless it
// overlaps one drawn before it or leaves the line; then the search hit when it starts after
// them. No piece means the whole line is plain.
ReaderParagraphSpans _buildParagraphSpans(const QTextCharFormat &baseStyle,
                                          const QList<ReaderAnnotationSnapshot> &annotations, qint64 lineEnd,
                                          qint64 lineStart, const QString &text, bool includeDecorationSpans = true,
                                          bool includeEmphasisSpans = true, bool tappable = false,
                                          const std::optional<ReaderTextLocator> &searchHighlightLocator = std::nullopt);

std::optional<ReaderLineRange> _resolveAnnotationEntryRange(const ReaderAnnotationSnapshot &annotation, qint64 lineEnd,
                                                            qint64 lineStart, qsizetype textLength);
std::optional<ReaderLineRange> _resolveReaderLocatorEntryRange(const std::optional<ReaderTextLocator> &locator,
                                                               qint64 lineEnd, qint64 lineStart, qsizetype textLength);

} // namespace inkvale

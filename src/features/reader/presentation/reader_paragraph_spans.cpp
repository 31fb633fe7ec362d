/*
 * Turns the annotations and the search hit that touch one line into an ordered run of pieces,
 * which the page uses for styling, underlines and taps. _buildParagraphSpans walks the line with a
 * cursor, and the two resolve functions translate source offsets into offsets within the line's
 * text. Pieces never overlap, and once there is one styled or tappable piece, plain pieces fill
 * the gaps so that the run covers the whole text. formatRanges and annotationAt then read the
 * finished pieces without changing them.
 */
#include "features/reader/presentation/reader_paragraph_spans.h"

#include "features/reader/presentation/reader_annotation_visuals.h"

#include <algorithm>

namespace inkvale {

namespace {

// Replaces the colour's alpha instead of scaling it, so an already translucent colour ends at
// exactly the given opacity.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(opacity));
    return color;
}

qint64 annotationStart(const ReaderAnnotationSnapshot &annotation, qint64 lineStart) {
    return annotation.anchor.locator ? annotation.anchor.locator->startOffset : lineStart;
}

} // namespace

// Both ends are half-open, so an annotation that ends exactly at lineStart does not touch the
// line. With a line of 100 to 150, a locator of 90 to 110 gives 0 to 10. That branch does not look
// at textLength; the caller drops a range that runs past the text.
std::optional<ReaderLineRange> _resolveAnnotationEntryRange(const ReaderAnnotationSnapshot &annotation, qint64 lineEnd,
                                                            qint64 lineStart, qsizetype textLength) {
    if (!annotation.anchor.locator) {
        // A selection made in the reader is kept relative to the line it was made in.
        const qint64 start = annotation.anchor.selectionStart;
        const qint64 end = annotation.anchor.selectionEnd;
        // A selection of 5 to 40 in a text of 30 gives 5 to 30. One wholly below zero passes this
        // test with an end under its start, and the caller's start and end check drops it.
        if (start < end && start < textLength) return ReaderLineRange{std::max<qint64>(0, start), std::min<qint64>(end, textLength)};
        return std::nullopt;
    }
    const ReaderTextLocator &locator = *annotation.anchor.locator;
    if (lineStart < locator.endOffset && locator.startOffset < lineEnd) {
        return ReaderLineRange{std::max(locator.startOffset, lineStart) - lineStart,
                               std::min(locator.endOffset, lineEnd) - lineStart};
    }
    return std::nullopt;
}

// Unlike the annotation version, this also cuts the range to the text: for a line of 200 to 260
// with 55 characters, a locator of 250 to 270 becomes 50 to 60 and then 50 to 55.
std::optional<ReaderLineRange> _resolveReaderLocatorEntryRange(const std::optional<ReaderTextLocator> &locator,
                                                               qint64 lineEnd, qint64 lineStart, qsizetype textLength) {
    if (!locator || !(lineStart < locator->endOffset && locator->startOffset < lineEnd)) return std::nullopt;
    const qint64 s = std::max(locator->startOffset, lineStart) - lineStart;
    const qint64 e = std::min(locator->endOffset, lineEnd) - lineStart;
    if (s < e && s < textLength) return ReaderLineRange{std::max<qint64>(0, s), std::min<qint64>(e, textLength)};
    return std::nullopt;
}

ReaderParagraphSpans _buildParagraphSpans(const QTextCharFormat &baseStyle,
                                          const QList<ReaderAnnotationSnapshot> &annotations, qint64 lineEnd,
                                          qint64 lineStart, const QString &text, bool includeDecorationSpans,
                                          bool includeEmphasisSpans, bool tappable,
                                          const std::optional<ReaderTextLocator> &searchHighlightLocator) {
    ReaderParagraphSpans spans;
    qsizetype cursor = 0;
    // Adds the unstyled gap before a piece but leaves cursor alone; the code that adds the piece
    // moves it to that piece's end.
    const auto plainUpTo = [&](qsizetype end) {
        if (end > cursor) spans.pieces << ReaderLinePiece{{cursor, end}, std::nullopt, std::nullopt, std::nullopt};
    };

    QList<ReaderAnnotationSnapshot> sorted = annotations;
    // The sort is stable, so of two annotations with the same start the one listed first is drawn
    // and the other is skipped as overlapping.
    std::stable_sort(sorted.begin(), sorted.end(), [lineStart](const auto &a, const auto &b) {
        return annotationStart(a, lineStart) < annotationStart(b, lineStart);
    });
    for (const ReaderAnnotationSnapshot &annotation : sorted) {
        const std::optional<ReaderLineRange> range = _resolveAnnotationEntryRange(annotation, lineEnd, lineStart, text.size());
        // Requiring a start at or after cursor keeps the pieces ordered and apart.
        if (!range || range->start >= range->end || range->start < cursor || range->end > text.size()) continue;
        plainUpTo(range->start);
        const QColor color = readerAnnotationColor(annotation.type, annotation.highlightColor);
        ReaderLinePiece piece{*range, std::nullopt, std::nullopt, std::nullopt};
        QTextCharFormat format;
        if (annotation.type == ReaderAnnotationType::highlight) {
            format.setBackground(withOpacity(color, 0.32));
            piece.format = format;
        } else if (includeDecorationSpans) {
            // Without decorations, this kind of annotation still becomes a piece, with no format
            // or underline, so that it can carry the tap.
            format.setBackground(withOpacity(color, 0.12));
            format.setProperty(readerAnnotationUnderlineThicknessProperty, readerAnnotationUnderlineThickness);
            piece.format = format;
            piece.underline = color;
        }
        if (tappable) piece.tappable = annotation;
        spans.pieces << piece;
        cursor = range->end;
    }

    const std::optional<ReaderLineRange> hit =
        _resolveReaderLocatorEntryRange(searchHighlightLocator, lineEnd, lineStart, text.size());
    // A hit that starts inside the last drawn annotation is left out whole, not trimmed: with
    // cursor at 12, a hit of 10 to 15 adds nothing.
    if (hit && hit->start >= cursor && hit->start < hit->end) {
        plainUpTo(hit->start);
        QTextCharFormat format;
        const QBrush foreground = baseStyle.foreground();
        if (foreground.style() != Qt::NoBrush) format.setBackground(withOpacity(foreground.color(), 0.12));
        format.setFontWeight(includeEmphasisSpans ? 800 : 400);
        ReaderLinePiece piece{*hit, format, std::nullopt, std::nullopt};
        // An invalid colour: the line's own text colour.
        if (includeDecorationSpans) piece.underline = foreground.style() != Qt::NoBrush ? foreground.color() : QColor();
        spans.pieces << piece;
        cursor = hit->end;
    }
    // For a text of 20 with one highlight at 5 to 9, the pieces end up as 0 to 5, 5 to 9 and 9 to
    // 20.
    if (!spans.pieces.isEmpty()) plainUpTo(text.size());
    return spans;
}

QList<QTextLayout::FormatRange> ReaderParagraphSpans::formatRanges() const {
    QList<QTextLayout::FormatRange> ranges;
    for (const ReaderLinePiece &piece : pieces) {
        if (!piece.format) continue;
        // QTextLayout wants a start and a length, so a piece of 5 to 9 becomes start 5, length 4.
        ranges << QTextLayout::FormatRange{int(piece.range.start), int(piece.range.end - piece.range.start), *piece.format};
    }
    return ranges;
}

// The end is exclusive: on a piece of 5 to 9, position 8 finds the annotation and position 9
// belongs to the next piece.
std::optional<ReaderAnnotationSnapshot> ReaderParagraphSpans::annotationAt(qsizetype position) const {
    for (const ReaderLinePiece &piece : pieces) {
        if (piece.tappable && position >= piece.range.start && position < piece.range.end) return piece.tappable;
    }
    return std::nullopt;
}

} // namespace inkvale

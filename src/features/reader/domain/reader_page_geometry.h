#pragma once

#include "features/reader/domain/reader_style_state.h"

#include <QSizeF>

#include <optional>

namespace inkvale {

// The style as layout and drawing use it. A stored style is never clamped (a corrupted or
// foreign row keeps its values), but its values are bounded here before they reach fonts and
// the pagination: font size 8-96, line height 1-3, margins 0-400, letter spacing -2..10,
// word spacing 0-20, header and footer sizes 6-48; a value that is not a number takes the
// default of a fresh state.
ReaderStyleState readerLayoutStyle(const ReaderStyleState &style);

// The first of 100, 200, ..., 900 at least the style's weight; 400 when none is.
int _resolveReaderFontWeight(const ReaderStyleState &style);
// The custom font when set; else "serif" for readingSerif, "sans-serif" for modernSans and
// none (the toolkit's default) for system.
std::optional<QString> _resolveReaderBodyFontFamily(const ReaderStyleState &style);
// clamp(0.16 f h + (f >= 24 ? 0.03 f h : 0), 3, 10): 7.296 for 24 and 1.6.
double _resolveReaderOverflowGuard(const ReaderStyleState &style);

// The text column of a page or a scrolled chapter `width` wide: inside the style's side margins,
// and on a wide window no wider than a reading measure of 36 times the font size, centred.
struct ReaderReadingColumn {
    double left = 0;
    double width = 0;
};
ReaderReadingColumn readerReadingColumn(const ReaderStyleState &layoutStyle, double width);

// Where a page puts its text: the same bands and paddings for measuring and drawing.
struct ReaderPageGeometry {
    // The text column's left edge.
    double left = 0;
    double contentWidth = 0;
    double contentHeight = 0;
    double headerBand = 0;
    double footerBand = 0;
    double topPad = 0;
    double bottomPad = 0;
    int indentCharacters = 0;
    // The line box: font size x line height.
    double lineHeight = 0;

    bool operator==(const ReaderPageGeometry &) const = default;
};

// For a page of `size` (raised to 120 x 160 of text area where smaller).
ReaderPageGeometry readerPageGeometry(const ReaderStyleState &layoutStyle, QSizeF size);

} // namespace inkvale

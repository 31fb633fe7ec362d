/*
 * Turns a reading style and a page size into the numbers a page is laid out with.
 * readerLayoutStyle comes first, since the column and page functions do arithmetic on the style
 * without checking for values that are not finite. readerPageGeometry then combines the bands,
 * paddings, reading column and overflow guard. Nothing here keeps state, so equal inputs give
 * equal geometry.
 */
#include "features/reader/domain/reader_page_geometry.h"

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

// The finite test has to come first: std::clamp would let a NaN through, and an infinity takes the
// fallback here, not the nearest bound.
double bounded(double value, double low, double high, double fallback) {
    if (!std::isfinite(value)) return fallback;
    return std::clamp(value, low, high);
}

// A hidden band takes no height; a shown one with size 10 takes 26.
double band(bool shown, double fontSize) { return shown ? fontSize * 1.8 + 8 : 0; }

} // namespace

ReaderStyleState readerLayoutStyle(const ReaderStyleState &style) {
    const ReaderStyleState defaults;
    ReaderStyleState out = style;
    out.fontSize = bounded(style.fontSize, 8, 96, defaults.fontSize);
    out.lineHeight = bounded(style.lineHeight, 1, 3, defaults.lineHeight);
    out.marginTop = bounded(style.marginTop, 0, 400, defaults.marginTop);
    out.marginBottom = bounded(style.marginBottom, 0, 400, defaults.marginBottom);
    out.marginLeft = bounded(style.marginLeft, 0, 400, defaults.marginLeft);
    out.marginRight = bounded(style.marginRight, 0, 400, defaults.marginRight);
    out.letterSpacing = bounded(style.letterSpacing, -2, 10, defaults.letterSpacing);
    out.wordSpacing = bounded(style.wordSpacing, 0, 20, defaults.wordSpacing);
    out.headerFontSize = bounded(style.headerFontSize, 6, 48, defaults.headerFontSize);
    out.footerFontSize = bounded(style.footerFontSize, 6, 48, defaults.footerFontSize);
    // Weight and paragraph spacing keep any finite value; _resolveReaderFontWeight maps the weight
    // to a step later.
    if (!std::isfinite(style.fontWeight)) out.fontWeight = defaults.fontWeight;
    if (!std::isfinite(style.textIndent)) out.textIndent = defaults.textIndent;
    if (!std::isfinite(style.paragraphSpacing)) out.paragraphSpacing = defaults.paragraphSpacing;
    // An indent wider than any page is no indent anyone meant.
    out.textIndent = std::clamp(out.textIndent, 0.0, 16.0);
    return out;
}

int _resolveReaderFontWeight(const ReaderStyleState &style) {
    // 450 gives 500 and a negative weight gives 100, while 950 passes every step and falls to 400.
    for (int weight = 100; weight <= 900; weight += 100) {
        if (weight >= style.fontWeight) return weight;
    }
    return 400;
}

std::optional<QString> _resolveReaderBodyFontFamily(const ReaderStyleState &style) {
    if (style.customFontFamily) return style.customFontFamily;
    switch (style.fontFamilyPreset) {
    case ReaderFontFamilyPreset::system: return std::nullopt;
    case ReaderFontFamilyPreset::readingSerif: return QStringLiteral("serif");
    case ReaderFontFamilyPreset::modernSans: return QStringLiteral("sans-serif");
    }
    return std::nullopt;
}

double _resolveReaderOverflowGuard(const ReaderStyleState &style) {
    const double fh = style.fontSize * style.lineHeight;
    // The guard follows the line box within its limits: size 18 at height 1.5 gives 4.32, size 30
    // at height 2 gives 11.4, cut to 10.
    return std::clamp(0.16 * fh + (style.fontSize >= 24 ? 0.03 * fh : 0.0), 3.0, 10.0);
}

ReaderReadingColumn readerReadingColumn(const ReaderStyleState &layoutStyle, double width) {
    constexpr double measureEms = 36;
    // With width 1000, margins of 20 and size 20, inside is 960, the column 720 and its left edge
    // 140. Margins wider than the page make the width negative, which readerPageGeometry raises to
    // its minimum.
    const double inside = width - layoutStyle.marginLeft - layoutStyle.marginRight;
    const double column = std::min(inside, measureEms * layoutStyle.fontSize);
    return {layoutStyle.marginLeft + std::max(0.0, (inside - column) / 2), column};
}

ReaderPageGeometry readerPageGeometry(const ReaderStyleState &layoutStyle, QSizeF size) {
    const ReaderStyleState &s = layoutStyle;
    ReaderPageGeometry geometry;
    geometry.headerBand = band(s.showHeader, s.headerFontSize);
    geometry.footerBand = band(s.showFooter, s.footerFontSize);
    geometry.topPad = std::max(12.0, s.marginTop);
    geometry.bottomPad = std::max(12.0, s.marginBottom);
    const ReaderReadingColumn column = readerReadingColumn(s, size.width());
    geometry.left = column.left;
    geometry.contentWidth = std::max(120.0, column.width);
    // The guard is taken off the text height only, so it moves neither band nor padding.
    geometry.contentHeight = std::max(160.0, size.height() - geometry.topPad - geometry.bottomPad - geometry.headerBand -
                                                 geometry.footerBand - _resolveReaderOverflowGuard(s));
    // Rounds to whole characters, halves upwards: 1.5 indents by 2.
    geometry.indentCharacters = s.textIndentEnabled ? int(std::lround(s.textIndent)) : 0;
    geometry.lineHeight = s.fontSize * s.lineHeight;
    return geometry;
}


} // namespace inkvale

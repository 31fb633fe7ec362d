/*
 * Builds the reader's body font and cuts a chapter into measured pages with it. _paginateChapter
 * bounds the style, derives the geometry, then gives the pagination engine a layouter that breaks
 * paragraphs with the measuring font; the drawing font differs only in pixel size. Nothing is kept
 * between calls.
 */
#include "features/reader/presentation/reader_body_text.h"

#include "features/reader/domain/reader_chapter_content.h"
#include "features/reader/domain/reader_page_geometry.h"

#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace inkvale {

QFont _buildReaderBodyFont(const ReaderStyleState &layoutStyle, double pixelSize) {
    QFont font;
    if (const std::optional<QString> family = _resolveReaderBodyFontFamily(layoutStyle)) font.setFamily(*family);
    // Qt needs a positive whole pixel size, so 17.6 becomes 18 and anything below 1 becomes 1.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(QFont::Weight(_resolveReaderFontWeight(layoutStyle)));
    font.setLetterSpacing(QFont::AbsoluteSpacing, layoutStyle.letterSpacing);
    font.setWordSpacing(layoutStyle.wordSpacing);
    font.setKerning(true);
    return font;
}

QFont readerMeasuringFont(const ReaderStyleState &layoutStyle) {
    return _buildReaderBodyFont(layoutStyle, layoutStyle.fontSize);
}

QFont readerDrawingFont(const ReaderStyleState &layoutStyle) {
    return _buildReaderBodyFont(layoutStyle, std::max(12.0, layoutStyle.fontSize - 1));
}

ReaderTextLayoutParagraphLayouter::ReaderTextLayoutParagraphLayouter(QFont font, double lineBoxHeight)
    : _font(std::move(font)), _lineBoxHeight(lineBoxHeight) {}

QList<ReaderLayoutLine> ReaderTextLayoutParagraphLayouter::layoutParagraph(const QString &text, qsizetype,
                                                                           double maxWidth) const {
    QTextLayout layout(text, _font);
    QTextOption option(Qt::AlignLeft);
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    QList<ReaderLayoutLine> lines;
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The width decides where the line ends, so it must be set before textLength is read.
        // Offsets count UTF-16 units, end exclusive, and the height is the fixed line box, not the
        // line's own.
        line.setLineWidth(maxWidth);
        lines << ReaderLayoutLine{line.textStart(), line.textStart() + line.textLength(), _lineBoxHeight};
    }
    layout.endLayout();
    return lines;
}

// The colours play no part in the result.
QList<ReaderMeasuredPage> _paginateChapter(const ReaderColors &, const QStringList &paragraphs,
                                           const ReaderStyleState &style, QSizeF size) {
    // Everything below uses this bounded style; mixing in the raw one would let font, geometry and
    // spacing disagree.
    const ReaderStyleState layoutStyle = readerLayoutStyle(style);
    const ReaderPageGeometry geometry = readerPageGeometry(layoutStyle, size);
    ReaderPaginationInput input;
    input.style.layouter =
        std::make_shared<ReaderTextLayoutParagraphLayouter>(readerMeasuringFont(layoutStyle), geometry.lineHeight);
    input.style.contentWidth = geometry.contentWidth;
    input.style.contentHeight = geometry.contentHeight;
    input.style.paragraphSpacing = layoutStyle.resolveParagraphSpacingPixels();
    input.style.indentCharacters = geometry.indentCharacters;
    input.style.fontSize = layoutStyle.fontSize;
    // One start per paragraph in the same order, as the loop reads both lists by one index.
    const QList<qint64> starts = _resolveReaderParagraphSourceStarts(paragraphs);
    for (int i = 0; i < paragraphs.size(); ++i) {
        input.paragraphs << ReaderPaginationParagraph{i, paragraphs.at(i), starts.at(i)};
    }
    return _readerMeasuredPages(ReaderLinePaginationEngine().layout(input));
}

} // namespace inkvale

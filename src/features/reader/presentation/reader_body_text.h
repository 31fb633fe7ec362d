#pragma once

#include "features/reader/domain/reader_line_pagination.h"
#include "features/reader/domain/reader_style_state.h"
#include "features/reader/presentation/reader_colors.h"

#include <QFont>
#include <QSizeF>
#include <QStringList>

namespace inkvale {

// The one body font of the reader: family, pixel size, weight, absolute letter spacing and
// word spacing of the (layout-bounded) style. Pages measure with the full size and draw
// with max(12, size - 1) inside the same line box, so a measured line never wraps.
QFont _buildReaderBodyFont(const ReaderStyleState &layoutStyle, double pixelSize);
QFont readerMeasuringFont(const ReaderStyleState &layoutStyle);
QFont readerDrawingFont(const ReaderStyleState &layoutStyle);

// Lays paragraphs out with QTextLayout in the body font; every line box is exactly the
// strut's height (font size x line height) whatever glyphs it holds.
class ReaderTextLayoutParagraphLayouter final : public ReaderParagraphLayouter {
public:
    ReaderTextLayoutParagraphLayouter(QFont font, double lineBoxHeight);
    QList<ReaderLayoutLine> layoutParagraph(const QString &text, qsizetype indentLength, double maxWidth) const override;

private:
    QFont _font;
    double _lineBoxHeight;
};

// The measured pages of a chapter for a content view of `size`; never empty. Pure: runs on
// any thread.
QList<ReaderMeasuredPage> _paginateChapter(const ReaderColors &colors, const QStringList &paragraphs,
                                           const ReaderStyleState &style, QSizeF size);

} // namespace inkvale

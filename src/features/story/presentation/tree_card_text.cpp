/*
 * Breaks plain text into at most a given number of lines for a font and width, and measures or
 * paints the result. One helper does the breaking for both measuring and direct painting, so a
 * height measured with the same text, font, width and limit is the height drawn. For repeated
 * painting, the broken lines can instead be prepared once as static text and painted from that.
 */
#include "features/story/presentation/tree_card_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

struct TreePlainLines {
    QStringList lines;
    qreal lineHeight = 0;
};

// Lines and breaks come from QTextLayout on the raw string; line breaks in data are spaces.
TreePlainLines treeLayoutLines(const QString &text, const QFont &font, qreal width, int maxLines) {
    TreePlainLines out;
    const QFontMetricsF metrics(font);
    out.lineHeight = metrics.height();
    if (text.isEmpty() || maxLines <= 0 || width <= 0) return out;
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QChar::LineSeparator, QLatin1Char(' '));
    QTextLayout layout(flat, font);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // The last allowed line takes all the text still left, not just the breaker's share, so
        // elidedText can tell whether anything is cut. With maxLines 3 this runs once two lines
        // are stored; a rest that fits comes back without an ellipsis.
        if (out.lines.size() == maxLines - 1) {
            out.lines.append(metrics.elidedText(flat.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        out.lines.append(flat.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return out;
}

} // namespace

QStringList TreeCardText::lines(const QString &text, const QFont &font, qreal width, int maxLines) {
    return treeLayoutLines(text, font, width, maxLines).lines;
}

qreal TreeCardText::lineWidth(const QString &text, const QFontMetricsF &metrics) {
    const qreal advance = metrics.horizontalAdvance(text);
    // Trailing spaces hang past the line's end; the ink that counts is the last visible glyph's.
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const QChar last = text.at(i);
        if (last.isSpace()) continue;
        // A bearing is read per code unit; a glyph from a surrogate pair keeps its advance.
        if (last.isSurrogate()) return advance;
        // A negative right bearing is ink past the advance: an advance of 80 and a bearing of -1.5
        // give 81.5, while a bearing of 2 leaves 80.
        return advance + std::max<qreal>(0, -metrics.rightBearing(last));
    }
    return advance;
}

QList<QStaticText> TreeCardText::staticLines(const QStringList &lines, const QFont &font) {
    QList<QStaticText> prepared;
    prepared.reserve(lines.size());
    for (const QString &line : lines) {
        QStaticText text(line);
        text.setTextFormat(Qt::PlainText);
        text.setPerformanceHint(QStaticText::AggressiveCaching);
        // Lays the text out now for this font; painting with another font lays it out again, so
        // drawLines should be given the same one.
        text.prepare(QTransform(), font);
        prepared.append(text);
    }
    return prepared;
}

qreal TreeCardText::drawLines(QPainter &painter, QPointF topLeft, const QList<QStaticText> &lines, const QFont &font) {
    const qreal lineHeight = QFontMetricsF(font).height();
    painter.setFont(font);
    qreal y = topLeft.y();
    for (const QStaticText &line : lines) {
        // Static text is placed by its top-left corner, so no ascent is added here, as draw must
        // do for its baseline.
        painter.drawStaticText(QPointF(topLeft.x(), y), line);
        y += lineHeight;
    }
    return y - topLeft.y();
}

QSizeF TreeCardText::measure(const QString &text, const QFont &font, qreal width, int maxLines) {
    const TreePlainLines lines = treeLayoutLines(text, font, width, maxLines);
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (const QString &line : lines.lines) widest = std::max(widest, metrics.horizontalAdvance(line));
    return QSizeF(std::ceil(widest), lines.lineHeight * lines.lines.size());
}

qreal TreeCardText::draw(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font,
                         int maxLines) {
    const TreePlainLines lines = treeLayoutLines(text, font, rect.width(), maxLines);
    painter.save();
    painter.setFont(font);
    const qreal ascent = QFontMetricsF(font).ascent();
    qreal y = rect.top();
    for (const QString &line : lines.lines) {
        painter.drawText(QPointF(rect.left(), y + ascent), line);
        y += lines.lineHeight;
    }
    painter.restore();
    return y - rect.top();
}

} // namespace inkvale

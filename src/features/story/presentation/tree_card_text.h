#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <QSizeF>
#include <QStaticText>
#include <QString>
#include <QStringList>

class QPainter;

namespace inkvale {

// The one way tree canvases draw data text (titles and summaries from imports and AI answers):
// always plain, wrapped into at most `maxLines` lines, the last elided. Nothing is read as markup.
struct TreeCardText {
    // The lines shown: wrapped at the width, the last one elided when text remains.
    static QStringList lines(const QString &text, const QFont &font, qreal width, int maxLines);
    // Prepared lines for repeated painting, always plain.
    static QList<QStaticText> staticLines(const QStringList &lines, const QFont &font);
    // Draws prepared lines from the top-left; returns the height used.
    static qreal drawLines(QPainter &painter, QPointF topLeft, const QList<QStaticText> &lines, const QFont &font);
    // The width the line breaker needs to keep the text on one line: its advance plus the ink of its
    // last glyph past that advance (a serif w or r), which the breaker counts and an advance does not.
    // A card sized to this and told it fits on one line is laid out on one line.
    static qreal lineWidth(const QString &text, const QFontMetricsF &metrics);
    // The size the text takes at the given width, never more than `maxLines` lines.
    static QSizeF measure(const QString &text, const QFont &font, qreal width, int maxLines);
    // Draws the text into the rectangle's width from its top-left; returns the height used.
    static qreal draw(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font, int maxLines);
};

} // namespace inkvale

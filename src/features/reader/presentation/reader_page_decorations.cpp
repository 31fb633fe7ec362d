/*
 * Paints the header and footer bands of a reader page, taking all values from the structs' fields
 * and keeping nothing between calls. The header derives its battery glyph from its own font size,
 * gives the title the width left over and passes its painter on to the glyph. Painter saves and
 * restores are paired, so the caller's pen, brush and font survive.
 */
#include "features/reader/presentation/reader_page_decorations.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace inkvale {

namespace {

// QFont needs a pixel size above zero, so 0.3 rounds to 0 and is raised to 1.
QFont decorationFont(double pixelSize) {
    QFont font;
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    return font;
}

} // namespace

int ReaderBatteryGlyph::drawnLevel() const { return std::clamp(level.value_or(100), 0, 100); }

// The low colour needs both conditions: 15 while charging keeps the normal colour, and an absent
// level reads as 100.
QColor ReaderBatteryGlyph::fillColor() const { return !charging && drawnLevel() <= 15 ? lowColor : color; }

double ReaderBatteryGlyph::fillFraction() const {
    const int drawn = drawnLevel();
    return drawn == 0 ? 0.06 : drawn / 100.0;
}

void ReaderBatteryGlyph::paint(QPainter &painter, const QRectF &box) const {
    if (size <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double terminal = size * 0.12;
    const double stroke = std::max(1.0, size * 0.08);
    // A pen is centred on its path, so half a stroke of margin keeps the outline inside the box.
    // For size 20 the box is 38 wide, the terminal 2.4 and the stroke 1.6, leaving a body of 34.
    const QRectF body(box.left() + stroke / 2, box.top() + stroke / 2, box.width() - terminal - stroke,
                      box.height() - stroke);
    painter.setPen(QPen(color, stroke));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(body, size * 0.15, size * 0.15);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRect(QRectF(body.right() + stroke / 2, box.top() + box.height() * 0.32, terminal, box.height() * 0.36));
    // Half a stroke is covered by the outline, so one full stroke stays as a gap around the fill.
    const double inset = stroke * 1.5;
    const QRectF inner = body.adjusted(inset, inset, -inset, -inset);
    painter.setBrush(fillColor());
    painter.drawRect(QRectF(inner.left(), inner.top(), inner.width() * fillFraction(), inner.height()));
    painter.restore();
}

void ReaderPageHeader::paint(QPainter &painter, const QRectF &band) const {
    painter.save();
    const QFont font = decorationFont(fontSize);
    painter.setFont(font);
    const ReaderBatteryGlyph glyph{batteryLevel, charging, colors.secondaryText, fontSize + 2.5};
    const double gap = 8;
    // Font size 13 makes a glyph 29.45 wide, so a 300 wide band leaves 262.55 for the title; a
    // very narrow band leaves 0, not a negative width.
    const QRectF titleBox(band.left(), band.top(), std::max(0.0, band.width() - glyph.width() - gap), band.height());
    painter.setPen(colors.secondaryText);
    const QString elided = QFontMetricsF(font).elidedText(title, Qt::ElideRight, titleBox.width());
    painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elided);
    glyph.paint(painter, QRectF(band.right() - glyph.width(), band.center().y() - glyph.size / 2, glyph.width(), glyph.size));
    painter.restore();
}

QString ReaderPageFooter::pageLabel(int pageIndex, int pageCount) {
    // The index counts from zero: index 0 of 12 reads "1 / 12".
    return QString::number(pageIndex + 1) + QStringLiteral(" / ") + QString::number(pageCount);
}

void ReaderPageFooter::paint(QPainter &painter, const QRectF &band) const {
    painter.save();
    painter.setFont(decorationFont(fontSize));
    painter.setPen(colors.secondaryText);
    painter.drawText(band, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, time);
    painter.drawText(band, Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine, pageLabel(pageIndex, pageCount));
    painter.restore();
}

} // namespace inkvale

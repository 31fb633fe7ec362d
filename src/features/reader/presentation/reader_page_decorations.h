#pragma once

#include "features/reader/presentation/reader_colors.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace inkvale {

// The battery drawn in a page header: an outline with its terminal on the right and a fill
// bar. An absent level counts as full; a level of 15 or less while not charging fills in
// red; level 0 still shows a sliver of 6 %.
struct ReaderBatteryGlyph {
    static inline const QColor lowColor = QColor(0xC6, 0x5A, 0x4B);

    std::optional<int> level;
    bool charging = false;
    QColor color;
    // The glyph's height; it is 1.9 times as wide.
    double size = 0;

    int drawnLevel() const;
    QColor fillColor() const;
    // The fill bar's share of the inner width.
    double fillFraction() const;
    double width() const { return size * 1.9; }
    void paint(QPainter &painter, const QRectF &box) const;
};

// The running header of a page: the chapter title (elided) and the battery.
struct ReaderPageHeader {
    QString title;
    ReaderColors colors;
    std::optional<int> batteryLevel;
    bool charging = false;
    double fontSize = 13;

    void paint(QPainter &painter, const QRectF &band) const;
};

// The running footer of a page: the time of day ("HH:mm", read when painted) on the left,
// "page / count" on the right.
struct ReaderPageFooter {
    int pageIndex = 0;
    int pageCount = 0;
    ReaderColors colors;
    double fontSize = 11;
    QString time;

    static QString pageLabel(int pageIndex, int pageCount);
    void paint(QPainter &painter, const QRectF &band) const;
};

} // namespace inkvale

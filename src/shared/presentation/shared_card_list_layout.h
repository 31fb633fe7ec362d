#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QRectF>
#include <QString>

class QScrollArea;
class QWidget;

namespace inkvale {

class SharedHorizontalScroll;
class SharedText;

// What the work and academy card lists share: the centred empty text, the column of tiles,
// grid cells and the sideways pager.

// The text shown instead of cards, centred with 24 of margin all round.
SharedText *sharedCardListEmptyText(const QString &text, const QString &objectName, QWidget *parent);
int sharedCardListEmptyHeight(const QWidget *empty, int width);
void sharedCardListPlaceEmpty(QWidget *empty, const QRect &listRect);

// Tiles one under the other, 12 apart, each at its height for the width.
int sharedCardListColumnHeight(const QList<QWidget *> &cards, int width);
void sharedCardListPlaceColumn(const QList<QWidget *> &cards, int width);

// Tiles one under the other at one width, each measured once: tiles added at the end are the
// only ones measured and placed, and after a tile's height changed only those below it move.
// The owner keeps the tiles; this keeps their heights.
class SharedColumnPlacement {
public:
    SharedColumnPlacement(int spacing, const QMargins &margins) : _spacing(spacing), _margins(margins) {}

    // The column's height at `width`, measuring only what was not measured at it.
    int height(const QList<QWidget *> &tiles, int width) const;
    // Places the tiles not yet placed at `width` (all of them at a new width).
    void place(const QList<QWidget *> &tiles, int width);
    // Measures every tile again (a layout request: one of them may have changed) and places
    // them from the first whose height changed; false when none had.
    bool remeasure(const QList<QWidget *> &tiles, int width);
    // The tiles from `index` on left or changed: measured and placed again.
    void forgetFrom(qsizetype index);

private:
    void _measure(const QList<QWidget *> &tiles, int width) const;

    int _spacing;
    QMargins _margins;
    mutable int _width = -1;
    mutable QList<int> _heights;
    mutable QList<int> _tops;
    qsizetype _placed = 0;
    int _placedWidth = -1;
};

// The height of `count` cells in rows of `columns`, rows 16 apart.
double sharedCardGridHeight(qsizetype count, int columns, double cellHeight);
// A grid cell rounded to whole pixels.
QRect sharedCardGridBox(const QRectF &cell);

// A frameless, bar-less sideways scroll view named `areaName` over a transparent content
// widget (returned in `content`), inside a scroller that answers the wheel and dragging.
SharedHorizontalScroll *sharedCardListPager(const QString &areaName, QWidget **content, QScrollArea **area,
                                            QWidget *parent);

} // namespace inkvale

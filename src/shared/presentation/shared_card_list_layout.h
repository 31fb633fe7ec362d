#pragma once

#include <QList>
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

// The height of `count` cells in rows of `columns`, rows 16 apart.
double sharedCardGridHeight(qsizetype count, int columns, double cellHeight);
// A grid cell rounded to whole pixels.
QRect sharedCardGridBox(const QRectF &cell);

// A frameless, bar-less sideways scroll view named `areaName` over a transparent content
// widget (returned in `content`), inside a scroller that answers the wheel and dragging.
SharedHorizontalScroll *sharedCardListPager(const QString &areaName, QWidget **content, QScrollArea **area,
                                            QWidget *parent);

} // namespace inkvale

/*
 * Measures and places card lists: a centred empty text, columns of tiles, grid cells and a
 * sideways pager. The two free column functions ask the tiles for their heights on each call,
 * while SharedColumnPlacement keeps heights and tops between calls. In that class height(),
 * place() and remeasure() share one cache that holds for a single width, and forgetFrom() cuts it
 * back to a prefix so the next call measures the rest again.
 */
#include "shared/presentation/shared_card_list_layout.h"

#include "shared/presentation/shared_horizontal_scroll.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QScrollArea>

#include <cmath>

namespace inkvale {

SharedText *sharedCardListEmptyText(const QString &text, const QString &objectName, QWidget *parent) {
    auto *empty = new SharedText(text, sharedTextFont(SharedTextRole::bodyMedium), QColor(), 8, parent);
    empty->setObjectName(objectName);
    empty->setAlignment(Qt::AlignCenter);
    empty->setColorSource([] { return SharedSchemeColors::current().onSurface; });
    return empty;
}

// The text is measured at the width left inside 24 on each side: for a width of 300 it gets 252,
// and 48 is added to its height for the space above and below.
int sharedCardListEmptyHeight(const QWidget *empty, int width) { return empty->heightForWidth(std::max(0, width - 48)) + 48; }

void sharedCardListPlaceEmpty(QWidget *empty, const QRect &listRect) { empty->setGeometry(listRect.adjusted(24, 24, -24, -24)); }

namespace {
int cardListLayoutTileHeight(const QWidget *card, int width) {
    return card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
}
} // namespace

// Gaps count only between tiles, so three tiles of 100 give 300 + 24 = 324 and an empty list gives
// 0.
int sharedCardListColumnHeight(const QList<QWidget *> &cards, int width) {
    int total = 0;
    for (const QWidget *card : cards) total += cardListLayoutTileHeight(card, width);
    return total + 12 * int(std::max<qsizetype>(0, cards.size() - 1));
}

void sharedCardListPlaceColumn(const QList<QWidget *> &cards, int width) {
    int y = 0;
    for (QWidget *card : cards) {
        const int h = cardListLayoutTileHeight(card, width);
        card->setGeometry(0, y, width, h);
        y += h + 12;
    }
}

// Keeps _heights and _tops the same length, describing a prefix of the tiles. Only the tiles past
// that prefix are measured, so a tile replaced or resized within it goes unnoticed until
// forgetFrom() or remeasure().
void SharedColumnPlacement::_measure(const QList<QWidget *> &tiles, int width) const {
    if (width != _width) {
        _width = width;
        _heights.clear();
        _tops.clear();
    }
    if (_heights.size() > tiles.size()) {
        _heights.resize(tiles.size());
        _tops.resize(tiles.size());
    }
    const int inner = std::max(0, width - _margins.left() - _margins.right());
    for (qsizetype i = _heights.size(); i < tiles.size(); ++i) {
        // Each top builds on the entry before it, which is why the tops cannot outlive a changed
        // height above them. With a top margin of 10, spacing 12 and a first height of 50, the
        // second tile starts at 72.
        const int top = i == 0 ? _margins.top() : _tops.at(i - 1) + _heights.at(i - 1) + _spacing;
        _tops.append(top);
        _heights.append(cardListLayoutTileHeight(tiles.at(i), inner));
    }
}

int SharedColumnPlacement::height(const QList<QWidget *> &tiles, int width) const {
    _measure(tiles, width);
    const int content = _heights.isEmpty() ? 0 : _tops.constLast() + _heights.constLast() - _margins.top();
    return _margins.top() + content + _margins.bottom();
}

void SharedColumnPlacement::place(const QList<QWidget *> &tiles, int width) {
    _measure(tiles, width);
    // _placed counts the leading tiles whose geometry is already set for _placedWidth. It is
    // tracked apart from the measured width because height() may measure at another width without
    // moving a tile.
    if (width != _placedWidth) _placed = 0;
    _placedWidth = width;
    _placed = std::min(_placed, tiles.size());
    const int inner = std::max(0, width - _margins.left() - _margins.right());
    for (qsizetype i = _placed; i < tiles.size(); ++i) tiles.at(i)->setGeometry(_margins.left(), _tops.at(i), inner, _heights.at(i));
    _placed = tiles.size();
}

bool SharedColumnPlacement::remeasure(const QList<QWidget *> &tiles, int width) {
    if (width != _width) {
        forgetFrom(0);
        place(tiles, width);
        return true;
    }
    const int inner = std::max(0, width - _margins.left() - _margins.right());
    qsizetype changed = -1;
    for (qsizetype i = 0; i < tiles.size() && i < _heights.size(); ++i) {
        if (cardListLayoutTileHeight(tiles.at(i), inner) != _heights.at(i)) {
            changed = i;
            break;
        }
    }
    // No height differing is not enough: tiles may have been added or dropped at the end, and
    // place() then has to bring the cache to the new count.
    if (changed < 0 && _heights.size() == tiles.size()) return false;
    forgetFrom(changed < 0 ? _heights.size() : changed);
    place(tiles, width);
    return true;
}

void SharedColumnPlacement::forgetFrom(qsizetype index) {
    index = std::max<qsizetype>(0, index);
    if (index < _heights.size()) {
        _heights.resize(index);
        _tops.resize(index);
    }
    // Tiles from here on must be placed again even if they keep their height, since their tops may
    // have moved.
    _placed = std::min(_placed, index);
}

double sharedCardGridHeight(qsizetype count, int columns, double cellHeight) {
    if (count <= 0) return 0;
    // Rounds up to whole rows; columns must be at least 1. Seven cells in three columns make 3
    // rows, so with cells 100 high the result is 300 + 32 = 332.
    const qsizetype rows = (count + columns - 1) / columns;
    return rows * cellHeight + (rows - 1) * 16.0;
}

// Rounds the edges, not the size, so cells that share an edge stay flush. QRect's corner
// constructor includes the last pixel, hence the - 1: edges 10.4 and 20.6 become pixels 10 to 20.
QRect sharedCardGridBox(const QRectF &cell) {
    return {QPoint(int(std::lround(cell.left())), int(std::lround(cell.top()))),
            QPoint(int(std::lround(cell.right())) - 1, int(std::lround(cell.bottom())) - 1)};
}

SharedHorizontalScroll *sharedCardListPager(const QString &areaName, QWidget **content, QScrollArea **area,
                                            QWidget *parent) {
    // The builder writes through the caller's content pointer and refers to areaName, so it has to
    // run before this function returns.
    auto *scroll = new SharedHorizontalScroll(
        [&areaName, content](QWidget *context) {
            *content = new QWidget;
            QScrollArea *view = sharedStripScrollArea(context, *content, false);
            view->setObjectName(areaName);
            return view;
        },
        parent);
    *area = qobject_cast<QScrollArea *>(scroll->scrollView());
    return scroll;
}

} // namespace inkvale

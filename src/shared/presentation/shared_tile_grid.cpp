/*
 * Lays its tiles out by hand, without a QLayout: setTiles() and each resize call _arrange(), while
 * heightForWidth() tells the parent layout how tall the rows will be. Both derive the tile side by
 * the same formula, so they must be changed together. The column count and the aspect are divisors
 * and must be above zero.
 */
#include "shared/presentation/shared_tile_grid.h"

#include <QResizeEvent>

#include <cmath>

namespace inkvale {

SharedTileGrid::SharedTileGrid(int columns, int gap, double aspect, QWidget *parent)
    : QWidget(parent), _columns(columns), _gap(gap), _aspect(aspect) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SharedTileGrid::setTiles(const QList<QWidget *> &tiles) {
    // Tiles that appear in the new list too are kept.
    for (QWidget *tile : _tiles) {
        if (!tiles.contains(tile)) tile->deleteLater();
    }
    _tiles = tiles;
    for (QWidget *tile : _tiles) {
        tile->setParent(this);
        tile->show();
    }
    updateGeometry();
    _arrange();
}

int SharedTileGrid::heightForWidth(int width) const {
    const qsizetype rows = (_tiles.size() + _columns - 1) / _columns;
    if (rows == 0) return 0;
    const double side = (width - _gap * (_columns - 1.0)) / _columns;
    // Seven tiles in 3 columns make 3 rows. At width 320, gap 10 and aspect 0.5 the side is 100
    // and the height 3 * 200 + 2 * 10 = 620.
    return int(std::ceil(rows * side / _aspect + (rows - 1) * _gap));
}

QSize SharedTileGrid::sizeHint() const { return {width(), heightForWidth(std::max(1, width()))}; }

void SharedTileGrid::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _arrange();
}

void SharedTileGrid::_arrange() {
    const double side = (width() - _gap * (_columns - 1.0)) / _columns;
    const double height = side / _aspect;
    for (qsizetype i = 0; i < _tiles.size(); ++i) {
        // Positions are rounded from exact values, so rounding errors do not add up along a row.
        const double x = double(i % _columns) * (side + _gap);
        const double y = double(i / _columns) * (height + _gap);
        _tiles.at(i)->setGeometry(int(std::lround(x)), int(std::lround(y)), int(std::lround(side)), int(std::lround(height)));
    }
}

} // namespace inkvale

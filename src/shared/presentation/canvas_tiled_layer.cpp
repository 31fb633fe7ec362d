/*
 * Paints still content through a cache of square tiles and live content over them. Each paint
 * tries the tiles first, restarting the cache when scale, smoothing or key no longer match, then
 * renders what is missing in one sheet and copies the visible parts out. When tiles cannot serve,
 * the still content is painted directly. Subclasses must drop the tiles under still content they
 * change, because the cache cannot notice that itself.
 */
#include "shared/presentation/canvas_tiled_layer.h"

#include "shared/presentation/canvas_node_item.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <cmath>

namespace inkvale {

CanvasTiledLayer::CanvasTiledLayer() {
    setAcceptedMouseButtons(Qt::NoButton);
    // Without this flag Qt passes the whole bounding rectangle as the exposed area, and every
    // paint would ask for tiles far outside the view.
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption);
}

void CanvasTiledLayer::setBounds(const QRectF &bounds) {
    if (bounds == _bounds) return;
    // Must come before the bounds change, since the scene still needs the old rectangle to update
    // its index.
    prepareGeometryChange();
    _bounds = bounds;
}

void CanvasTiledLayer::setRough(bool rough) {
    if (rough == _rough) return;
    _rough = rough;
    update();
}

void CanvasTiledLayer::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) {
    const QRectF area = (option ? option->exposedRect : _bounds).intersected(_bounds);
    if (area.isEmpty()) return;
    const bool smooth = painter->testRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::Antialiasing, !_rough);
    if (!widget || !_paintTiles(*painter, area)) paintStill(*painter, area);
    paintLive(*painter, area);
    painter->setRenderHint(QPainter::Antialiasing, smooth);
}

std::pair<QPoint, QPoint> CanvasTiledLayer::_tileRange(const QRectF &area) const {
    // The side of a tile in item units: at scale 2 it is 128, so x = 300 falls in column 2.
    // Flooring puts x = -10 in column -1, where a plain cast would merge it with column 0.
    const qreal side = tilePixels / _tileScale;
    return {QPoint(int(std::floor(area.left() / side)), int(std::floor(area.top() / side))),
            QPoint(int(std::floor(area.right() / side)), int(std::floor(area.bottom() / side)))};
}

void CanvasTiledLayer::dropTiles(const QRectF &area) {
    // Before the first tiled paint the scale is 0, and the range would divide by it.
    if (_tileScale <= 0 || _tiles.isEmpty()) return;
    const auto [low, high] = _tileRange(area);
    for (int column = low.x(); column <= high.x(); ++column) {
        for (int row = low.y(); row <= high.y(); ++row) _tiles.remove(_tileKey(column, row));
    }
}

// Scale and key stay as they are, so the next paint refills the tiles without calling
// tilesRestarted on this account.
void CanvasTiledLayer::dropAllTiles() { _tiles.clear(); }

bool CanvasTiledLayer::_paintTiles(QPainter &painter, const QRectF &area) {
    const QTransform &world = painter.worldTransform();
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const qreal exact = QStyleOptionGraphicsItem::levelOfDetailFromTransform(world) * ratio;
    // Tiles are upright squares, so a rotated or sheared view is painted directly.
    if (exact <= 0 || world.isRotating()) return false;
    const quint64 key = stillKey();
    // At rest the scale must match within a thousandth, to keep the tiles sharp; while rough, a
    // factor of 1.5 either way will do.
    const bool fits = _tileStillKey == key && _tileSmooth == !_rough &&
                      (_rough ? canvasZoomStepFits(_tileScale, exact) : std::abs(_tileScale / exact - 1) < 1e-3);
    if (!fits || tilesWorn()) {
        _tiles.clear();
        // Called before any new tile is rendered, so content that turns from live to still here is
        // included in them.
        tilesRestarted();
        // While rough, an exact scale of 1.1 is rendered at the next quarter-octave step, about
        // 1.19.
        _tileScale = _rough ? canvasZoomStepScale(exact) : exact;
        _tileStillKey = key;
        _tileSmooth = !_rough;
    }
    const qreal side = tilePixels / _tileScale;
    const bool scaled = std::abs(_tileScale / exact - 1) >= 1e-3;
    const auto [low, high] = _tileRange(area);
    // A view too large for the cache is painted straight.
    const qint64 tileCount = qint64(high.x() - low.x() + 1) * (high.y() - low.y() + 1);
    // A tile costs 256 of the cache's 65536, so up to 128 tiles pass. Staying within half leaves
    // room for tiles just outside the view.
    if (tileCount * tileCost > _tiles.maxCost() / 2) return false;
    _renderMissingTiles(low, high);
    for (int column = low.x(); column <= high.x(); ++column) {
        for (int row = low.y(); row <= high.y(); ++row) {
            const QImage *tile = _tiles.object(_tileKey(column, row));
            // Missing when the sheet could not be allocated or the cache let the tile go; the
            // caller then paints directly.
            if (!tile) return false;
            // A null image marks a cell known to be empty, which differs from a tile not yet
            // rendered.
            if (tile->isNull()) continue;
            const QRectF cell(column * side, row * side, side, side);
            const QRectF part = cell.intersected(area);
            // Item units become tile pixels: 10 units into a cell at scale 2 is pixel 20.
            const QRectF source((part.topLeft() - cell.topLeft()) * _tileScale, part.size() * _tileScale);
            drawCanvasImage(painter, part, *tile, source, scaled);
        }
    }
    return true;
}

// The missing tiles of a range in one pass, then cut apart: a long curve crosses many tiles,
// and stroking it once per tile would cost as many strokes.
void CanvasTiledLayer::_renderMissingTiles(QPoint low, QPoint high) {
    const qreal side = tilePixels / _tileScale;
    QRect missing;
    for (int column = low.x(); column <= high.x(); ++column) {
        for (int row = low.y(); row <= high.y(); ++row) {
            // The union grows to a bounding box, so two missing tiles at opposite corners also
            // cover the cached ones between them.
            if (!_tiles.contains(_tileKey(column, row))) missing |= QRect(column, row, 1, 1);
        }
    }
    if (missing.isEmpty()) return;
    const QRectF region(missing.left() * side, missing.top() * side, missing.width() * side, missing.height() * side);
    QImage sheet(missing.width() * tilePixels, missing.height() * tilePixels, QImage::Format_ARGB32_Premultiplied);
    if (sheet.isNull()) return;
    sheet.fill(Qt::transparent);
    QPainter sheetPainter(&sheet);
    sheetPainter.setRenderHint(QPainter::Antialiasing, _tileSmooth);
    sheetPainter.scale(_tileScale, _tileScale);
    // Applied after the scale, so the offset is in item units and the region's corner lands on
    // pixel 0, 0.
    sheetPainter.translate(-region.topLeft());
    paintStill(sheetPainter, region);
    sheetPainter.end();
    for (int column = missing.left(); column <= missing.right(); ++column) {
        for (int row = missing.top(); row <= missing.bottom(); ++row) {
            const quint64 key = _tileKey(column, row);
            // The box may include tiles that are still valid; these are kept.
            if (_tiles.contains(key)) continue;
            const QRectF cell(column * side, row * side, side, side);
            const bool crossed = stillWithin(cell);
            auto *tile = new QImage;
            if (crossed) {
                *tile = sheet.copy((column - missing.left()) * tilePixels, (row - missing.top()) * tilePixels,
                                   tilePixels, tilePixels);
            }
            // The cache takes ownership. An empty cell is stored at cost 1, so sparse areas hardly
            // use the budget and are not rendered again for being empty.
            _tiles.insert(key, tile, crossed ? tileCost : 1);
        }
    }
}

} // namespace inkvale

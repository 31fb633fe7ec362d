#pragma once

#include <QCache>
#include <QGraphicsItem>
#include <QImage>
#include <QPoint>
#include <QRectF>

#include <utility>

namespace inkvale {

// A layer of still content on a canvas (the edges of a map) in one item. Stroking thousands
// of curves under the view costs more than a frame, so the still content is drawn once into
// tiles at the view's zoom and the tiles are drawn until the zoom changes; while the zoom moves,
// the tiles of the nearest zoom step are drawn scaled, without smoothing. Content that moves is
// painted live over the tiles. Without a view (a picture of the canvas) everything is painted
// straight.
class CanvasTiledLayer : public QGraphicsItem {
public:
    CanvasTiledLayer();

    QRectF boundingRect() const override { return _bounds; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // Rough while the zoom moves; smooth and exact again once it rests.
    void setRough(bool rough);
    bool rough() const { return _rough; }

protected:
    // The still content under an area, in scene units.
    virtual void paintStill(QPainter &painter, const QRectF &area) const = 0;
    // What moves, over the still content.
    virtual void paintLive(QPainter &, const QRectF &) const {}
    // Whether any still content reaches into a cell; an empty cell keeps no image.
    virtual bool stillWithin(const QRectF &cell) const = 0;
    // What the tiles are drawn with beside the zoom (a colour): when it changes they are drawn again.
    virtual quint64 stillKey() const { return 0; }
    // True when drawing every tile again costs less than going on (too much drawn live).
    virtual bool tilesWorn() const { return false; }
    // Every tile is about to be drawn again: what was live may join the still content.
    virtual void tilesRestarted() {}

    void setBounds(const QRectF &bounds);
    // Some still content under an area changed.
    void dropTiles(const QRectF &area);
    void dropAllTiles();

private:
    static constexpr int tilePixels = 256;
    // In KiB, as the cache counts.
    static constexpr int tileCost = tilePixels * tilePixels * 4 / 1024;

    static quint64 _tileKey(qint64 column, qint64 row) { return (quint64(quint32(column)) << 32) | quint32(row); }
    std::pair<QPoint, QPoint> _tileRange(const QRectF &area) const;
    bool _paintTiles(QPainter &painter, const QRectF &area);
    void _renderMissingTiles(QPoint low, QPoint high);

    QRectF _bounds;
    bool _rough = false;
    // Tiles of the still content, all at one device scale, smoothed or not, with one key.
    QCache<quint64, QImage> _tiles{64 * 1024};
    qreal _tileScale = 0;
    bool _tileSmooth = true;
    quint64 _tileStillKey = 0;
};

} // namespace inkvale

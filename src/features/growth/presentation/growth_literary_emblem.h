#pragma once

#include <QColor>
#include <QPixmap>
#include <QSizeF>
#include <QWidget>

class QPainter;

namespace inkvale {

// One motif per band of three levels, from the ink drop to the book in laurels.
enum class GrowthLiteraryMotif { ink, book, quill, scroll, bamboo, seal, laurel };

GrowthLiteraryMotif growthMotifForLevel(int level);

// Draws a motif on a 64 × 64 grid scaled to the size given, in two round-capped pens.
class GrowthLiteraryMotifPainter {
public:
    GrowthLiteraryMotifPainter(GrowthLiteraryMotif motif, QColor color) : _motif(motif), _color(color) {}

    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const GrowthLiteraryMotifPainter &previous) const {
        return previous._motif != _motif || previous._color != _color;
    }
    GrowthLiteraryMotif motif() const { return _motif; }
    QColor color() const { return _color; }

private:
    GrowthLiteraryMotif _motif;
    QColor _color;
};

// The round level emblem: a translucent surface disc with a thin primary ring and the
// level's motif in the centred 0.6 square, in the theme's colours.
class GrowthLiteraryEmblem : public QWidget {
    Q_OBJECT
public:
    GrowthLiteraryEmblem(int level, double size, QWidget *parent = nullptr);

    int level() const { return _level; }
    double diameter() const { return _size; }
    GrowthLiteraryMotif motif() const { return _painter.motif(); }
    // How often the motif was drawn anew: only a new motif, colour, size or pixel ratio does.
    int motifPaints() const { return _motifPaints; }
    // The square the motif is drawn in, in the widget's coordinates.
    QRectF motifRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _followTheme();

    int _level;
    double _size;
    GrowthLiteraryMotifPainter _painter;
    QPixmap _motifCache;
    double _cacheRatio = 0;
    bool _cacheValid = false;
    int _motifPaints = 0;
    // The whole emblem (disc, ring and motif) as last painted, for its colours and density.
    QPixmap _emblemCache;
    QRgb _emblemFill = 0;
    QRgb _emblemRing = 0;
    double _emblemRatio = 0;
    bool _emblemValid = false;
};

} // namespace inkvale

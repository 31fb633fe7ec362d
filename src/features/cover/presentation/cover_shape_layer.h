#pragma once

#include "shared/data/json_support.h"

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace inkvale {

// What a node layer's style draws: one of ten shapes in a box of its own natural size.
struct CoverShapeLayer {
    enum class Kind { rect, ring, circle, ellipse, line, icon, star, regularPolygon, arc, wedge };
    Kind kind = Kind::rect;
    QSizeF size;
    // Rounded corners of rect, line and icon.
    double cornerRadius = 0.0;
    // The stroke of ring and arc.
    double lineWidth = 0.0;
    // The fill, or the line colour of ring and arc; its alpha is the layer's opacity.
    QColor color = Qt::white;
    // The icon's letter and its size.
    QString letter;
    double letterSize = 0.0;

    // Reads "shape", "opacity", "background" and "extra"; members of the wrong type count as
    // absent and an unknown shape draws the rounded box.
    static CoverShapeLayer fromStyle(const Json &style);

    // Paints into the box at its top-left corner; a box of no area draws nothing.
    void paint(QPainter &painter, const QRectF &box) const;

    bool operator==(const CoverShapeLayer &) const = default;
};

// The painters of the shapes that are not boxes, each in a square box.
void starPainter(QPainter &painter, const QRectF &box, const QColor &color);
void polygonPainter(QPainter &painter, const QRectF &box, const QColor &color, int sides = 6);
void arcPainter(QPainter &painter, const QRectF &box, const QColor &color, double lineWidth);
void wedgePainter(QPainter &painter, const QRectF &box, const QColor &color);

} // namespace inkvale

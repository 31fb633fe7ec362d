#pragma once

#include <QColor>
#include <QGraphicsEffect>
#include <QImage>
#include <QPointF>

#include <functional>

namespace inkvale {

// A soft shadow under a widget whose face is one rounded rectangle. It looks like a drop
// shadow but paints a blurred shape kept from the last size instead of rendering the widget
// into a pixmap on every frame: that render first walks the whole window's widget tree, which
// on a canvas page with a large outline beside it costs more than the canvas itself.
class SharedRoundedShadowEffect : public QGraphicsEffect {
public:
    // `radius` gives the face's corner radius for a size.
    SharedRoundedShadowEffect(double blurRadius, QPointF offset, QColor color, std::function<double(QSizeF)> radius,
                              QObject *parent = nullptr);

    QRectF boundingRectFor(const QRectF &rect) const override;
    // The blurred shape of the last size drawn; null before the first paint.
    const QImage &shadowImage() const { return _shadow; }

protected:
    void draw(QPainter *painter) override;

private:
    void _renderShadow(QSizeF size, double radius, double ratio);

    double _blurRadius;
    QPointF _offset;
    QColor _color;
    std::function<double(QSizeF)> _radius;
    QImage _shadow;
    QSizeF _shadowSize;
    double _shadowCorner = -1;
    double _shadowRatio = 0;
};

} // namespace inkvale

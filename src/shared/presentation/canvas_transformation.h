#pragma once

#include <QObject>
#include <QTransform>

class QGraphicsView;

namespace inkvale {

// The pan-and-zoom matrix of a canvas (scale and translation, canvas to viewport), told to
// whoever listens whenever it changes.
class CanvasTransformation : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QTransform &value() const { return _value; }
    void setValue(const QTransform &value);
    // The largest scale factor on any axis: the length of the longer matrix column.
    qreal largestScale() const;
    static qreal largestScaleOf(const QTransform &value);
    // Gives the view the matrix's scale and scroll position.
    void applyTo(QGraphicsView *view) const;
    // Follows a scroll the view made on its own, at the matrix's scale.
    void followScroll(const QGraphicsView *view);

signals:
    void changed();

private:
    QTransform _value;
};

} // namespace inkvale

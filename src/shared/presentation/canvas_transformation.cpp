/*
 * Keeps a canvas's matrix, announces a change only when the value really differs, and translates
 * between that matrix and a view's uniform scale plus integer scroll positions.
 */
#include "shared/presentation/canvas_transformation.h"

#include <QGraphicsView>
#include <QScrollBar>

#include <cmath>

namespace inkvale {

void CanvasTransformation::setValue(const QTransform &value) {
    if (value == _value) return;
    _value = value;
    emit changed();
}

qreal CanvasTransformation::largestScaleOf(const QTransform &value) {
    return std::max(std::hypot(value.m11(), value.m12()), std::hypot(value.m21(), value.m22()));
}

qreal CanvasTransformation::largestScale() const { return largestScaleOf(_value); }

void CanvasTransformation::applyTo(QGraphicsView *view) const {
    const qreal scale = largestScaleOf(_value);
    const QTransform scaling = QTransform::fromScale(scale, scale);
    // The scale goes in first: setTransform() recomputes the scroll bar ranges, and a scroll bar
    // clamps its value to its range. Scrolling runs against the translation, so a dx of -120.6
    // becomes scroll value 121.
    if (view->transform() != scaling) view->setTransform(scaling);
    view->horizontalScrollBar()->setValue(qRound(-_value.dx()));
    view->verticalScrollBar()->setValue(qRound(-_value.dy()));
}

void CanvasTransformation::followScroll(const QGraphicsView *view) {
    const qreal scale = largestScale();
    setValue(QTransform(scale, 0, 0, scale, -view->horizontalScrollBar()->value(), -view->verticalScrollBar()->value()));
}

} // namespace inkvale

/*
 * Measures and moves a tree drawing for its canvas, with plain functions that keep no state. A
 * graph becomes a bounding box, the box a fitting matrix, and a fold a shift in canvas units that
 * shiftedMatrix turns into a new matrix.
 */
#include "features/story/presentation/tree_workspace_viewport.h"

#include "shared/presentation/canvas_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace inkvale::TreeWorkspaceViewport {

qreal scaleOf(const QTransform &matrix, ScaleRule rule) {
    // The length of the mapped x unit vector, so a rotation leaves the scale unchanged.
    const qreal xAxis = std::hypot(matrix.m11(), matrix.m12());
    if (rule == ScaleRule::firstColumn) return xAxis;
    return std::max(xAxis, std::hypot(matrix.m21(), matrix.m22()));
}

QRectF nodeBounds(const TreeGraph &graph) {
    if (graph.isEmpty()) return {};
    qreal left = std::numeric_limits<qreal>::max();
    qreal top = left;
    // lowest() and not min(), which for a floating type is the smallest positive value and would
    // spoil boxes lying wholly at negative coordinates.
    qreal right = std::numeric_limits<qreal>::lowest();
    qreal bottom = right;
    for (const TreeGraphNode &node : graph.nodes()) {
        left = std::min(left, node.position.x());
        top = std::min(top, node.position.y());
        right = std::max(right, node.position.x() + node.size.width());
        bottom = std::max(bottom, node.position.y() + node.size.height());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

std::optional<QTransform> fitMatrix(const QRectF &bounds, const QSizeF &area) {
    return CanvasViewController::fitMatrix(bounds, area, minimumScale, maximumScale);
}

QPointF settleShift(std::optional<QPointF> previous, const QRectF &node, std::optional<QRectF> revealed,
                    const QRectF &visible) {
    QPointF shift = previous ? *previous - node.topLeft() : QPointF();
    if (!revealed) return shift;
    const QRectF box = revealed->translated(shift);
    // With visible ending at 400, the limit is 376; a box ending at 430 adds -54 to the shift.
    if (box.right() > visible.right() - revealMargin) shift.rx() -= box.right() - (visible.right() - revealMargin);
    else if (box.left() < visible.left() + revealMargin) shift.rx() -= box.left() - (visible.left() + revealMargin);
    if (box.bottom() > visible.bottom() - revealMargin) shift.ry() -= box.bottom() - (visible.bottom() - revealMargin);
    else if (box.top() < visible.top() + revealMargin) shift.ry() -= box.top() - (visible.top() + revealMargin);
    return shift;
}

QTransform shiftedMatrix(const QTransform &current, QPointF shift, qreal scale) {
    // The translation is applied last, after scaling, so the canvas shift must first be multiplied
    // by the scale.
    return current * QTransform::fromTranslate(shift.x() * scale, shift.y() * scale);
}

} // namespace inkvale::TreeWorkspaceViewport

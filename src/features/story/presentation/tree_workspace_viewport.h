#pragma once

#include "features/story/presentation/tree_graph.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <optional>

namespace inkvale {

// The arithmetic of a tree workspace's viewport: fitting a laid-out tree into the canvas area
// and keeping a folded node in place (the canvas zooms about its centre itself). Matrices map
// canvas units to the canvas area.
namespace TreeWorkspaceViewport {

inline constexpr qreal minimumScale = 0.02;
inline constexpr qreal maximumScale = 4.0;
inline constexpr qreal fitShare = 0.95;
inline constexpr qreal revealMargin = 24;

// How a workspace reads the zoom of a matrix.
enum class ScaleRule { firstColumn, largestAxis };
qreal scaleOf(const QTransform &matrix, ScaleRule rule);

// The box of every laid-out node, sizes as measured (zero-sized nodes count too).
QRectF nodeBounds(const TreeGraph &graph);

// The whole tree centred in the area: 95 % of the tighter side, never above 1, within
// 0.02 .. 4. Nothing when the bounds have no width or no height.
std::optional<QTransform> fitMatrix(const QRectF &bounds, const QSizeF &area);

// How far, in canvas units, to move the drawing after a fold so the node is back where it
// was (`previous` its old position, `node` its new box). After an expansion `revealed` is the
// box of the node and its children: the shift then also brings it 24 units inside `visible`
// (the area in canvas units), the right and bottom margins winning over the left and top.
QPointF settleShift(std::optional<QPointF> previous, const QRectF &node, std::optional<QRectF> revealed,
                    const QRectF &visible);

// The matrix moved by a canvas shift, applied in screen space after the current one.
QTransform shiftedMatrix(const QTransform &current, QPointF shift, qreal scale);

} // namespace TreeWorkspaceViewport

} // namespace inkvale

#pragma once

#include "features/story/presentation/tree_graph.h"

#include <QPainterPath>
#include <QSet>

#include <array>
#include <optional>

namespace inkvale {

enum class TreeOrientation { topBottom, leftRight, rightDown };
enum class TreeEdgeStyle { curve, orthogonal, dashed };
// Horizontal: edges run from a parent's right side to a child's left side and siblings stack
// vertically; vertical: bottom to top, siblings side by side.
enum class TreeEdgeAxis { horizontal, vertical };

// The member whose name is exactly the text (case and blanks count), or none.
std::optional<TreeOrientation> treeOrientationFromStorageValue(const std::optional<QString> &text);
std::optional<TreeEdgeStyle> treeEdgeStyleFromStorageValue(const std::optional<QString> &text);
QString toStorageValue(TreeOrientation orientation);
QString toStorageValue(TreeEdgeStyle style);

TreeEdgeAxis treeEdgeAxisOf(TreeOrientation orientation);

// The drawing shared by the three edge styles: where an edge leaves its parent and reaches its
// child, and the curve or elbow between them.
class TreeEdgeRendererBase : public TreeEdgeRenderer {
public:
    static constexpr qreal toggleOverhang = 24;

    TreeEdgeRendererBase(TreeEdgeAxis axis, bool curved, QSet<QString> toggleNodeIds);

    TreeEdgeAxis axis() const { return _axis; }
    bool curved() const { return _curved; }
    const QSet<QString> &toggleNodeIds() const { return _toggleNodeIds; }

    // Start, first control, second control, end.
    std::array<QPointF, 4> _geometry(const TreeGraph &graph, const TreeGraphEdge &edge) const;
    QPainterPath _pathFor(const TreeGraph &graph, const TreeGraphEdge &edge) const;
    // A card with a toggle is padded on its trailing side; its edges leave from the card itself.
    qreal _overhangOf(const TreeGraphNode &node) const;

private:
    TreeEdgeAxis _axis;
    bool _curved;
    QSet<QString> _toggleNodeIds;
};

// A curve of straight segments that thins from parent to child.
class TaperedCurveTreeEdgeRenderer : public TreeEdgeRendererBase {
public:
    static constexpr int segmentCount = 22;

    TaperedCurveTreeEdgeRenderer(TreeEdgeAxis axis, QSet<QString> toggleNodeIds);

    // Segment i of 1..22; the pen's own width is not used.
    static qreal segmentWidth(int i) { return 3.4 - 2.2 * i / segmentCount; }
    static QPointF _cubicPoint(QPointF p0, QPointF p1, QPointF p2, QPointF p3, qreal t);

    void renderEdge(QPainter &painter, const TreeGraph &graph, const TreeGraphEdge &edge, QPen pen) const override;
};

class OrthogonalTreeEdgeRenderer : public TreeEdgeRendererBase {
public:
    static constexpr qreal lineWidth = 2.4;

    OrthogonalTreeEdgeRenderer(TreeEdgeAxis axis, QSet<QString> toggleNodeIds);

    void renderEdge(QPainter &painter, const TreeGraph &graph, const TreeGraphEdge &edge, QPen pen) const override;
};

class DashedTreeEdgeRenderer : public TreeEdgeRendererBase {
public:
    static constexpr qreal lineWidth = 2.2;
    static constexpr qreal gap = 5;
    // The bond and world canvases; the rhythm canvas draws shorter dashes.
    static constexpr qreal storyGraphDash = 9;
    static constexpr qreal rhythmDash = 7;

    DashedTreeEdgeRenderer(TreeEdgeAxis axis, QSet<QString> toggleNodeIds, qreal dash = storyGraphDash);

    qreal dash() const { return _dash; }
    // The pieces drawn for a path: from each start to min(start + dash, length), then a gap.
    QList<QPainterPath> dashPieces(const QPainterPath &path) const;

    void renderEdge(QPainter &painter, const TreeGraph &graph, const TreeGraphEdge &edge, QPen pen) const override;

private:
    qreal _dash;
};

std::shared_ptr<TreeEdgeRendererBase> createTreeEdgeRenderer(TreeOrientation orientation, TreeEdgeStyle style,
                                                             QSet<QString> toggleNodeIds,
                                                             qreal dash = DashedTreeEdgeRenderer::storyGraphDash);

} // namespace inkvale

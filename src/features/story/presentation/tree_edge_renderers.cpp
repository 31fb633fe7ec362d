/*
 * Turns stored names into orientations and edge styles and draws the edges of the tree in one of
 * three styles. The base class works out four points for an edge from the node boxes, and each
 * renderer strokes them its own way: as segments of varying width, as an elbow, or as separate
 * dashes. All of them fit their drawing to the painter's clip, so parts of an edge out of view
 * cost little. createTreeEdgeRenderer() picks the renderer, and callers then draw edge by edge
 * through renderEdge().
 */
#include "features/story/presentation/tree_edge_renderers.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

// Each array is indexed by the enum's number in both directions, so its order must match the
// enumerators. A changed string would no longer match text stored under the old one.
constexpr QLatin1StringView treeOrientationNames[] = {QLatin1StringView("topBottom"), QLatin1StringView("leftRight"),
                                                     QLatin1StringView("rightDown")};
constexpr QLatin1StringView treeEdgeStyleNames[] = {QLatin1StringView("curve"), QLatin1StringView("orthogonal"),
                                                   QLatin1StringView("dashed")};

template <typename E, std::size_t N>
std::optional<E> treeMemberNamed(const QLatin1StringView (&names)[N], const std::optional<QString> &text) {
    // Missing text and an unknown name both give nothing, which leaves the choice of a default to
    // the caller.
    if (!text) return std::nullopt;
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == *text) return E(i);
    }
    return std::nullopt;
}

// The painter's clip, widened for the pen; empty when there is none.
QRectF treeVisibleArea(const QPainter &painter) {
    // Widening also keeps an empty clip from turning into a null rectangle, which the callers take
    // to mean that no clip is set.
    return painter.hasClipping() ? painter.clipBoundingRect().adjusted(-4, -4, 4, 4) : QRectF();
}

// The part of a line inside the area (Liang–Barsky), or none; without an area, the line.
std::optional<QLineF> treeClippedLine(const QLineF &line, const QRectF &area) {
    if (area.isNull()) return line;
    const QPointF d = line.p2() - line.p1();
    qreal t0 = 0, t1 = 1;
    // One entry per side: left, right, top, bottom. A negative p means the line enters across that
    // side and raises t0; a positive one means it leaves and lowers t1. For a line from (0, 0) to
    // (100, 0) and an area spanning x 20 to 60 and y -10 to 10, t0 becomes 0.2 and t1 0.6, which
    // leaves (20, 0) to (60, 0).
    const qreal p[] = {-d.x(), d.x(), -d.y(), d.y()};
    const qreal q[] = {line.p1().x() - area.left(), area.right() - line.p1().x(), line.p1().y() - area.top(),
                       area.bottom() - line.p1().y()};
    for (int i = 0; i < 4; ++i) {
        // The line runs parallel to this side, so it is either outside for its whole length or not
        // limited by it; dividing by p is not possible here.
        if (p[i] == 0) {
            if (q[i] < 0) return std::nullopt;
            continue;
        }
        const qreal r = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, r);
        else t1 = std::min(t1, r);
        if (t0 > t1) return std::nullopt;
    }
    // An uncut line is returned unchanged, without recomputing its ends. The tapered renderer
    // compares the result with its segment to see whether anything was cut.
    if (t0 == 0 && t1 == 1) return line;
    return QLineF(line.pointAt(t0), line.pointAt(t1));
}

// Works on a copy of the pen: the colour is kept, while any dash pattern, width and cap give way
// to the renderer's own.
QPen treeStrokePen(QPen pen, qreal width) {
    pen.setStyle(Qt::SolidLine);
    pen.setWidthF(width);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

} // namespace

std::optional<TreeOrientation> treeOrientationFromStorageValue(const std::optional<QString> &text) {
    return treeMemberNamed<TreeOrientation>(treeOrientationNames, text);
}

std::optional<TreeEdgeStyle> treeEdgeStyleFromStorageValue(const std::optional<QString> &text) {
    return treeMemberNamed<TreeEdgeStyle>(treeEdgeStyleNames, text);
}

QString toStorageValue(TreeOrientation orientation) { return treeOrientationNames[int(orientation)]; }
QString toStorageValue(TreeEdgeStyle style) { return treeEdgeStyleNames[int(style)]; }

TreeEdgeAxis treeEdgeAxisOf(TreeOrientation orientation) {
    // The two orientations other than topBottom share the horizontal axis.
    return orientation == TreeOrientation::topBottom ? TreeEdgeAxis::vertical : TreeEdgeAxis::horizontal;
}

TreeEdgeRendererBase::TreeEdgeRendererBase(TreeEdgeAxis axis, bool curved, QSet<QString> toggleNodeIds)
    : _axis(axis), _curved(curved), _toggleNodeIds(std::move(toggleNodeIds)) {}

// Nodes with a toggle have their outgoing edges start this much before the far side of the box.
qreal TreeEdgeRendererBase::_overhangOf(const TreeGraphNode &node) const {
    return _toggleNodeIds.contains(node.key) ? toggleOverhang : 0;
}

// Returns the start, two middle points and the end. The middle points lie halfway along the axis,
// level with the start and the end, so they serve both as control points of a curve and as corners
// of an elbow. A 100 by 40 source at (0, 0) without a toggle and an equal destination at (200, 60)
// give (100, 20), (150, 20), (150, 80) and (200, 80).
std::array<QPointF, 4> TreeEdgeRendererBase::_geometry(const TreeGraph &graph, const TreeGraphEdge &edge) const {
    const TreeGraphNode &source = graph.node(edge.source);
    const TreeGraphNode &destination = graph.node(edge.destination);
    const QPointF s = positionOf(graph, edge.source);
    const QPointF d = positionOf(graph, edge.destination);
    const qreal overhang = _overhangOf(source);
    if (_axis == TreeEdgeAxis::horizontal) {
        const QPointF start(s.x() + source.size.width() - overhang, s.y() + source.size.height() / 2);
        const QPointF end(d.x(), d.y() + destination.size.height() / 2);
        const qreal m = (start.x() + end.x()) / 2;
        return {start, QPointF(m, start.y()), QPointF(m, end.y()), end};
    }
    const QPointF start(s.x() + source.size.width() / 2, s.y() + source.size.height() - overhang);
    const QPointF end(d.x() + destination.size.width() / 2, d.y());
    const qreal m = (start.y() + end.y()) / 2;
    return {start, QPointF(start.x(), m), QPointF(end.x(), m), end};
}

QPainterPath TreeEdgeRendererBase::_pathFor(const TreeGraph &graph, const TreeGraphEdge &edge) const {
    const auto [start, first, second, end] = _geometry(graph, edge);
    QPainterPath path(start);
    if (_curved) {
        path.cubicTo(first, second, end);
    } else {
        path.lineTo(first);
        path.lineTo(second);
        path.lineTo(end);
    }
    return path;
}

TaperedCurveTreeEdgeRenderer::TaperedCurveTreeEdgeRenderer(TreeEdgeAxis axis, QSet<QString> toggleNodeIds)
    : TreeEdgeRendererBase(axis, true, std::move(toggleNodeIds)) {}

QPointF TaperedCurveTreeEdgeRenderer::_cubicPoint(QPointF p0, QPointF p1, QPointF p2, QPointF p3, qreal t) {
    // The weights add up to 1: t 0 gives p0, t 1 gives p3, and t 0.5 weighs the four points 1/8,
    // 3/8, 3/8 and 1/8.
    const qreal u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

// A stroked path has a single width, so the curve is drawn as short straight segments, each with
// its own width from segmentWidth(). The round caps fill the joints between them.
void TaperedCurveTreeEdgeRenderer::renderEdge(QPainter &painter, const TreeGraph &graph, const TreeGraphEdge &edge,
                                              QPen pen) const {
    const auto [start, first, second, end] = _geometry(graph, edge);
    const QRectF visible = treeVisibleArea(painter);
    QPointF previous = start;
    // Counting from 1 up to and including segmentCount makes the last t exactly 1, so the curve
    // ends on the destination's anchor.
    for (int i = 1; i <= segmentCount; ++i) {
        const QPointF point = _cubicPoint(start, first, second, end, qreal(i) / segmentCount);
        // Long segments are cut to the visible area before stroking; their caps fall outside it.
        const QLineF segment(previous, point);
        if (const std::optional<QLineF> shown = treeClippedLine(segment, visible)) {
            QPen segmentPen = treeStrokePen(pen, segmentWidth(i));
            if (*shown == segment) {
                painter.setPen(segmentPen);
                painter.drawLine(segment);
            } else {
                // Round caps on long cut lines are costly to stroke: the cut ends lie outside the
                // view, and a kept end gets its round cap as a dot.
                segmentPen.setCapStyle(Qt::FlatCap);
                painter.setPen(segmentPen);
                painter.drawLine(*shown);
                const qreal r = segmentWidth(i) / 2;
                for (const QPointF &end : {segment.p1(), segment.p2()}) {
                    // An end that is no longer an end of the shown part was cut off and needs no
                    // dot.
                    if (end != shown->p1() && end != shown->p2()) continue;
                    painter.save();
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(pen.color());
                    painter.drawEllipse(end, r, r);
                    painter.restore();
                }
            }
        }
        // Moves on even when the segment was not drawn; otherwise the next one would start too far
        // back.
        previous = point;
    }
}

OrthogonalTreeEdgeRenderer::OrthogonalTreeEdgeRenderer(TreeEdgeAxis axis, QSet<QString> toggleNodeIds)
    : TreeEdgeRendererBase(axis, false, std::move(toggleNodeIds)) {}

void OrthogonalTreeEdgeRenderer::renderEdge(QPainter &painter, const TreeGraph &graph, const TreeGraphEdge &edge,
                                            QPen pen) const {
    painter.setPen(treeStrokePen(pen, lineWidth));
    painter.setBrush(Qt::NoBrush);
    const QRectF visible = treeVisibleArea(painter);
    // Without a clip the elbow is one path, so its corners are joined by the pen.
    if (visible.isNull()) {
        painter.drawPath(_pathFor(graph, edge));
        return;
    }
    // Cut to the visible area: the elbow's three legs as lines with round ends.
    const auto [start, first, second, end] = _geometry(graph, edge);
    for (const QLineF &leg : {QLineF(start, first), QLineF(first, second), QLineF(second, end)}) {
        if (const std::optional<QLineF> shown = treeClippedLine(leg, visible)) painter.drawLine(*shown);
    }
}

// A dash of zero or less falls back to storyGraphDash. dashPieces() advances by the dash plus the
// gap, so its loop depends on a usable length here.
DashedTreeEdgeRenderer::DashedTreeEdgeRenderer(TreeEdgeAxis axis, QSet<QString> toggleNodeIds, qreal dash)
    : TreeEdgeRendererBase(axis, true, std::move(toggleNodeIds)), _dash(dash > 0 ? dash : storyGraphDash) {}

// Cuts the path into one small path per dash, measured by distance along it. With a dash of 6 and
// a gap of 4, a length of 25 gives pieces from 0 to 6, 10 to 16 and 20 to 25, the last one
// shortened to fit.
QList<QPainterPath> DashedTreeEdgeRenderer::dashPieces(const QPainterPath &path) const {
    QList<QPainterPath> pieces;
    // Curves are measured along their flattened polyline, which is what is drawn anyway.
    for (const QPolygonF &contour : path.toSubpathPolygons()) {
        if (contour.size() < 2) continue;
        QList<qreal> at(contour.size(), 0);
        // The distance from the contour's start to each of its points, which never decreases. A
        // contour of zero length ends up with no dashes.
        for (qsizetype i = 1; i < contour.size(); ++i) at[i] = at[i - 1] + QLineF(contour[i - 1], contour[i]).length();
        const qreal length = at.last();
        // Finds the point at a distance and leaves `segment` at the stretch that holds it. The
        // search only goes forward, so distances must not decrease between calls sharing one
        // index. Coincident points have a span of 0 and use t 0, which avoids a division by zero.
        const auto pointAt = [&](qreal distance, qsizetype &segment) {
            while (segment + 1 < contour.size() - 1 && at[segment + 1] < distance) ++segment;
            const qreal span = at[segment + 1] - at[segment];
            const qreal t = span > 0 ? (distance - at[segment]) / span : 0;
            return contour[segment] + (contour[segment + 1] - contour[segment]) * t;
        };
        qsizetype segment = 0;
        for (qreal start = 0; start < length; start += _dash + gap) {
            const qreal stop = std::min(start + _dash, length);
            QPainterPath piece(pointAt(start, segment));
            // Corners of the polyline inside the dash are added one by one, so that a dash follows
            // the bend instead of cutting across it.
            qsizetype inner = segment;
            while (inner + 1 < contour.size() && at[inner + 1] < stop) piece.lineTo(contour[++inner]);
            // A copy again, so `segment` stays at the start of this dash and the search for the
            // next start goes on from there.
            qsizetype last = segment;
            piece.lineTo(pointAt(stop, last));
            pieces.append(piece);
        }
    }
    return pieces;
}

void DashedTreeEdgeRenderer::renderEdge(QPainter &painter, const TreeGraph &graph, const TreeGraphEdge &edge,
                                        QPen pen) const {
    painter.setPen(treeStrokePen(pen, lineWidth));
    painter.setBrush(Qt::NoBrush);
    const QRectF visible = treeVisibleArea(painter);
    for (const QPainterPath &piece : dashPieces(_pathFor(graph, edge))) {
        if (visible.isNull() || visible.intersects(piece.controlPointRect())) painter.drawPath(piece);
    }
}

std::shared_ptr<TreeEdgeRendererBase> createTreeEdgeRenderer(TreeOrientation orientation, TreeEdgeStyle style,
                                                             QSet<QString> toggleNodeIds, qreal dash) {
    const TreeEdgeAxis axis = treeEdgeAxisOf(orientation);
    switch (style) {
    case TreeEdgeStyle::orthogonal:
        return std::make_shared<OrthogonalTreeEdgeRenderer>(axis, std::move(toggleNodeIds));
    case TreeEdgeStyle::dashed:
        return std::make_shared<DashedTreeEdgeRenderer>(axis, std::move(toggleNodeIds), dash);
    case TreeEdgeStyle::curve:
        // The curve shares the final return, so a value outside the enumerators is also drawn as a
        // tapered curve.
        break;
    }
    return std::make_shared<TaperedCurveTreeEdgeRenderer>(axis, std::move(toggleNodeIds));
}

} // namespace inkvale

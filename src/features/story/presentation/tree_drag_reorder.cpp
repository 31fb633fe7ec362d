/*
 * Turns global pointer positions into drag sessions and paints them over the canvas. The
 * controller maps each position back through the pan-and-zoom matrix, compares it with the
 * siblings in scene coordinates, then maps the results forward into the canvas box's local
 * coordinates. Each new session replaces the last one and is announced by changed(); the overlay
 * then reads it through session() and repaints. A drag runs begin(), any number of update() calls,
 * then end(), which clears the state before it reports a move.
 */
#include "features/story/presentation/tree_drag_reorder.h"

#include "app/theme_service.h"
#include "features/story/presentation/tree_canvas_controls.h"
#include "shared/presentation/shared_text.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <limits>

namespace inkvale {

TreeDragReorderController::TreeDragReorderController(Inputs inputs, QObject *parent)
    : QObject(parent), _inputs(std::move(inputs)) {}

int TreeDragReorderController::_nodeById(const TreeGraph &graph, const QString &nodeId) const {
    return graph.indexOf(nodeId);
}

// A box that is gone or has no area gives no point. begin() then refuses the drag, and update()
// leaves the last session as it was.
std::optional<QPointF> TreeDragReorderController::_localPoint(QPointF globalPoint) const {
    QWidget *box = _inputs.canvasBox;
    if (!box || box->width() <= 0 || box->height() <= 0) return std::nullopt;
    return box->mapFromGlobal(globalPoint);
}

std::optional<QPointF> TreeDragReorderController::_scenePoint(QPointF globalPoint) const {
    const std::optional<QPointF> local = _localPoint(globalPoint);
    if (!local || !_inputs.transformation) return std::nullopt;
    // A matrix that cannot be inverted, such as one with zero scale, has no scene point for the
    // pointer.
    bool invertible = false;
    const QTransform inverse = _inputs.transformation().inverted(&invertible);
    if (!invertible) return std::nullopt;
    return inverse.map(*local);
}

QPointF TreeDragReorderController::_localOfScene(QPointF scenePoint) const {
    return _inputs.transformation ? _inputs.transformation().map(scenePoint) : scenePoint;
}

qreal TreeDragReorderController::_scale() const {
    return _inputs.transformation ? CanvasTransformation::largestScaleOf(_inputs.transformation()) : 1;
}

// The anchor is the middle of the parent's far side, moved back by anchorInset. The inset is taken
// in scene units before mapping, so it grows with the zoom: a parent at x 100 that is 200 wide
// gives x 276 in the scene.
QPointF TreeDragReorderController::_outgoingAnchor(const TreeGraphNode &parent, TreeEdgeAxis axis) const {
    const QPointF p = parent.position;
    const QSizeF s = parent.size;
    if (axis == TreeEdgeAxis::horizontal) return _localOfScene(QPointF(p.x() + s.width() - anchorInset, p.y() + s.height() / 2));
    return _localOfScene(QPointF(p.x() + s.width() / 2, p.y() + s.height() - anchorInset));
}

// The middle of the ghost's near side. The size passed in is already scaled, so the result is
// added to a local point without further mapping.
QPointF TreeDragReorderController::_incomingAnchorOffset(QSizeF ghostSize, TreeEdgeAxis axis) const {
    return axis == TreeEdgeAxis::horizontal ? QPointF(0, ghostSize.height() / 2) : QPointF(ghostSize.width() / 2, 0);
}

// Every check comes before the first field is written, so a refused drag leaves the controller's
// state untouched.
bool TreeDragReorderController::begin(const QString &nodeId, QPointF globalPoint) {
    if (_inputs.mayDrag && !_inputs.mayDrag(nodeId)) return false;
    const TreeGraph *graph = _inputs.graph ? _inputs.graph() : nullptr;
    if (!graph) return false;
    const int node = _nodeById(*graph, nodeId);
    if (node < 0) return false;
    const QList<int> &predecessors = graph->predecessors(node);
    // A root has no parent and so no siblings to be ordered among; an only child has nowhere else
    // to go.
    if (predecessors.isEmpty()) return false;
    const int parent = predecessors.first();
    const QList<int> &siblings = graph->successors(parent);
    if (siblings.size() < 2) return false;
    const std::optional<QPointF> scene = _scenePoint(globalPoint);
    if (!scene) return false;
    const int startIndex = int(siblings.indexOf(node));
    if (startIndex < 0) return false;

    _nodeId = nodeId;
    _node = node;
    _parent = parent;
    _startIndex = startIndex;
    // Where inside the node it was grabbed, in scene units. update() subtracts it again, which
    // keeps the grabbed point under the pointer instead of making the node's corner jump there.
    _grabOffset = *scene - graph->node(node).position;
    // The first session exists at once, before the pointer moves again.
    update(globalPoint);
    return true;
}

void TreeDragReorderController::update(QPointF globalPoint) {
    if (!dragging()) return;
    const TreeGraph *graph = _inputs.graph ? _inputs.graph() : nullptr;
    // A graph rebuilt under the drag may no longer hold the nodes it started with.
    if (!graph || _node >= graph->nodeCount() || _parent >= graph->nodeCount()) return;
    const std::optional<QPointF> scene = _scenePoint(globalPoint);
    if (!scene) return;

    const TreeEdgeAxis axis = _inputs.axis ? _inputs.axis() : TreeEdgeAxis::horizontal;
    const qreal scale = _scale();
    const TreeGraphNode &node = graph->node(_node);
    TreeDragSession session;
    session.nodeId = _nodeId;
    session.axis = axis;
    session.scale = scale;
    session.ghostTopLeft = _localOfScene(*scene - _grabOffset);
    session.ghostSize = node.size * scale;
    session.outgoingAnchor = _outgoingAnchor(graph->node(_parent), axis);
    session.incomingAnchor = session.ghostTopLeft + _incomingAnchorOffset(session.ghostSize, axis);

    const QList<int> &siblings = graph->successors(_parent);
    QList<int> others;
    others.reserve(siblings.size());
    for (int sibling : siblings) {
        if (sibling != _node) others.append(sibling);
    }
    // Without another sibling there is no place to drop, but the ghost and the connector still
    // follow the pointer.
    if (others.isEmpty()) {
        _emit(std::move(session));
        return;
    }

    const bool horizontal = axis == TreeEdgeAxis::horizontal;
    // Depth runs along the edges, away from the parent, and lane runs across them, along the row
    // of siblings. With these four helpers the rest is written once for both axes.
    const auto depthOf = [horizontal](QPointF p) { return horizontal ? p.x() : p.y(); };
    const auto laneOf = [horizontal](QPointF p) { return horizontal ? p.y() : p.x(); };
    const auto depthSize = [horizontal](QSizeF s) { return horizontal ? s.width() : s.height(); };
    const auto laneSize = [horizontal](QSizeF s) { return horizontal ? s.height() : s.width(); };

    // The band spans the depth of all siblings, the dragged one included. It limits where a drop
    // counts and also gives the drop line its length.
    qreal bandStart = std::numeric_limits<qreal>::max();
    qreal bandEnd = std::numeric_limits<qreal>::lowest();
    for (int sibling : siblings) {
        const TreeGraphNode &n = graph->node(sibling);
        bandStart = std::min(bandStart, depthOf(n.position));
        bandEnd = std::max(bandEnd, depthOf(n.position) + depthSize(n.size));
    }
    // A zero scale would make the tolerance endless; it then reaches 48 units, as the toggle's hit area does.
    const qreal reach = scale > 0 ? tolerance / scale : tolerance;
    const qreal pointerDepth = depthOf(*scene);
    // The reach is divided by the scale because the band is in scene units: at scale 0.5 it is 96
    // there, which is 48 on the canvas. Beyond it the session goes out without a slot, so letting
    // go changes nothing.
    if (pointerDepth < bandStart - reach || pointerDepth > bandEnd + reach) {
        _emit(std::move(session));
        return;
    }

    const qreal pointerLane = laneOf(*scene);
    // Counts the other siblings whose centre the pointer has passed; the loop stops at the first
    // one that lies further on, so it relies on siblings being in lane order. As the dragged node
    // is left out, the result is its index after the move. Dragging B in A, B, C, D to between C
    // and D passes A and C and gives 2, as in A, C, B, D.
    int target = 0;
    for (int sibling : others) {
        const TreeGraphNode &n = graph->node(sibling);
        if (laneOf(n.position) + laneSize(n.size) / 2 > pointerLane) break;
        ++target;
    }
    qreal lane;
    // The line goes just before the next sibling, or just after the last one when none follows. A
    // next sibling starting at lane 200 puts it at 193; a last one ending at 300 puts it at 307.
    if (target < others.size()) {
        lane = laneOf(graph->node(others[target]).position) - dropLineOffset;
    } else {
        const TreeGraphNode &last = graph->node(others.last());
        lane = laneOf(last.position) + laneSize(last.size) + dropLineOffset;
    }
    auto slot = std::make_shared<TreeDragDropSlot>();
    slot->horizontal = horizontal;
    slot->start = _localOfScene(horizontal ? QPointF(bandStart, lane) : QPointF(lane, bandStart));
    slot->end = _localOfScene(horizontal ? QPointF(bandEnd, lane) : QPointF(lane, bandEnd));
    session.slot = std::move(slot);
    session.targetIndex = target;
    _emit(std::move(session));
}

void TreeDragReorderController::end() {
    // These copies are taken first because _reset() clears the fields they come from.
    const QString nodeId = _nodeId;
    const bool dropped = _session && _session->slot && _session->targetIndex;
    const int target = dropped ? *_session->targetIndex : 0;
    const int startIndex = _startIndex;
    _reset();
    // A target equal to the start index means the node would land where it already is, so nothing
    // is reported. The callback runs after the reset and finds no drag in progress.
    if (!nodeId.isEmpty() && dropped && target != startIndex && _inputs.onReorder) _inputs.onReorder(nodeId, target);
}

void TreeDragReorderController::_emit(TreeDragSession session) {
    _session = std::move(session);
    emit changed();
}

// Also announces the change, which is how the overlay learns that it should hide.
void TreeDragReorderController::_reset() {
    _session.reset();
    _nodeId.clear();
    _node = -1;
    _parent = -1;
    _startIndex = 0;
    _grabOffset = QPointF();
    emit changed();
}

TreeDragOverlay::TreeDragOverlay(TreeDragReorderController *controller, GhostBuilder ghostBuilder, QString dropLabel,
                                 QWidget *canvas)
    : QWidget(canvas), _controller(controller), _ghostBuilder(std::move(ghostBuilder)),
      _dropLabel(std::move(dropLabel)), _canvas(canvas) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt then does not fill the background before painting; the still drawn first in paintEvent()
    // takes its place.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    hide();
    if (canvas) {
        setGeometry(canvas->rect());
        canvas->installEventFilter(this);
    }
    if (controller) connect(controller, &TreeDragReorderController::changed, this, &TreeDragOverlay::_follow);
}

// The resize is only observed: the event goes on to the canvas as usual.
bool TreeDragOverlay::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _canvas && event->type() == QEvent::Resize) setGeometry(_canvas->rect());
    return QWidget::eventFilter(watched, event);
}

// Moving back to the origin raises a second move event, which finds the position right and ends
// there.
void TreeDragOverlay::moveEvent(QMoveEvent *event) {
    QWidget::moveEvent(event);
    // A scrolling canvas moves its children along; the overlay stays over all of it.
    if (pos() != QPoint(0, 0)) move(0, 0);
}

void TreeDragOverlay::_follow() {
    const bool active = _controller && _controller->session();
    if (!active) {
        hide();
        // Dropping the pixmaps and the id makes the next drag take a new still and build its ghost
        // again, even for the same node.
        _still = QPixmap();
        _ghost = QPixmap();
        _ghostNodeId.clear();
        return;
    }
    const TreeDragSession &session = *_controller->session();
    if (isHidden() && _canvas) {
        // The still is taken once per drag, while the overlay is hidden. Grabbed after show(), it
        // would contain the overlay itself.
        _still = _canvas->grab();
        show();
        raise();
    }
    // The ghost is built when the node changes, not on each pointer move.
    if (session.nodeId != _ghostNodeId) {
        _ghostNodeId = session.nodeId;
        _ghost = _ghostBuilder ? _ghostBuilder(session.nodeId, session.axis) : QPixmap();
    }
    QWidget::update();
}

QRectF TreeDragOverlay::badgeRect() const {
    if (!_controller || !_controller->session() || !_controller->session()->slot) return {};
    const TreeDragSession &session = *_controller->session();
    const QFontMetricsF metrics(sharedTextFont(SharedTextRole::labelSmall, 700));
    // The text gets 10 at each side and 4 above and below. The size and the offsets ignore the
    // zoom, so the badge stays readable at any scale.
    const QSizeF size(metrics.horizontalAdvance(_dropLabel) + 20, metrics.height() + 8);
    const QPointF middle = (session.slot->start + session.slot->end) / 2;
    // A horizontal line gets the badge above it, a vertical one beside it and slightly lower.
    const QPointF offset = session.slot->horizontal ? QPointF(12, -34) : QPointF(10, 8);
    return QRectF(middle + offset, size);
}

void TreeDragOverlay::paintEvent(QPaintEvent *) {
    ++_paintCount;
    QPainter painter(this);
    if (!_still.isNull()) painter.drawPixmap(0, 0, _still);
    if (!_controller || !_controller->session()) return;
    const TreeDragSession &session = *_controller->session();
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    QColor line = scheme.primary;
    // Multiplies the colour's own alpha instead of replacing it, so a translucent theme colour
    // stays lighter.
    line.setAlphaF(line.alphaF() * lineOpacity);
    const QColor accent = scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
    TreeDragOverlayPainter(line, accent, session.outgoingAnchor, session.incomingAnchor,
                           session.axis == TreeEdgeAxis::horizontal, session.slot)
        .paint(painter, QSizeF(size()));

    if (!_ghost.isNull()) {
        painter.save();
        painter.setOpacity(ghostOpacity);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(session.ghostTopLeft);
        // The ghost pixmap is unscaled, and the painter brings it to the canvas zoom here.
        painter.scale(session.scale, session.scale);
        // The target uses the device-independent size and the source uses pixels: a pixmap 400
        // pixels wide with a ratio of 2 is drawn 200 units wide before scaling.
        painter.drawPixmap(QRectF(QPointF(0, 0), QSizeF(_ghost.deviceIndependentSize())), _ghost, QRectF(_ghost.rect()));
        painter.restore();
    }

    const QRectF badge = badgeRect();
    if (badge.isEmpty()) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(scheme.tertiaryContainer.isValid() ? scheme.tertiaryContainer : accent);
    painter.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
    painter.setPen(scheme.onTertiaryContainer.isValid() ? scheme.onTertiaryContainer : scheme.onSurface);
    painter.setFont(sharedTextFont(SharedTextRole::labelSmall, 700));
    painter.drawText(badge, Qt::AlignCenter, _dropLabel);
}

} // namespace inkvale

/*
 * Moves a canvas through one shared matrix: pans, zooms, fits and animation frames end in
 * setValue() on the transformation, whose changed signal pushes the matrix into the view's
 * transform and scroll bars. A scroll that Qt starts itself runs the other way, and _syncing tells
 * the two directions apart. The same signal drives the timer that switches nodes and tiled layers
 * between rough and exact drawing. Keyboard and screen reader focus share the current node id,
 * resolved through the hash that setNodeItems() fills. Left-button input goes to the gesture
 * controller, unless an item takes the press itself.
 */
#include "shared/presentation/canvas_view.h"

#include "app/theme_service.h"
#include "shared/presentation/canvas_node_item.h"
#include "shared/presentation/canvas_tiled_layer.h"

#include <QAccessible>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QTimerEvent>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace inkvale {

CanvasViewController::CanvasViewController(CanvasView *view) : QObject(view), _view(view) {}

void CanvasViewController::stop() {
    if (_animation) _animation->stop();
}

// With bounds of 2000 x 500 at the origin and an area of 1000 x 500, the tighter ratio is 0.5 and
// the scale 0.475. The drawing is then 950 x 237.5, so the translation is (25, 131.25).
// Subtracting the scaled top left corner centres drawings that don't start at the origin.
std::optional<QTransform> CanvasViewController::fitMatrix(const QRectF &bounds, const QSizeF &area, qreal minimumScale,
                                                          qreal maximumScale) {
    // The negated comparisons also turn away NaN sizes, which a plain <= 0 test would let through.
    if (!(bounds.width() > 0) || !(bounds.height() > 0)) return std::nullopt;
    const qreal share = std::min(area.width() / bounds.width(), area.height() / bounds.height()) * fitShare;
    // The cap at 1 comes before the clamp, so a minimum scale above 1 wins over it. When the
    // minimum is larger than the share, the drawing overflows the area equally on opposite sides.
    const qreal scale = std::clamp(std::min(share, 1.0), minimumScale, maximumScale);
    const QPointF translation = QPointF((area.width() - bounds.width() * scale) / 2,
                                        (area.height() - bounds.height() * scale) / 2) -
                                bounds.topLeft() * scale;
    return QTransform(scale, 0, 0, scale, translation.x(), translation.y());
}

void CanvasViewController::fit(bool animated) {
    if (!_view) return;
    const QSizeF area = _view->viewport()->size();
    if (area.isEmpty()) return;
    const CanvasView::ZoomRules &rules = _view->zoomRules();
    const std::optional<QTransform> target =
        fitMatrix(_view->contentBounds(), area, rules.minimumScale, rules.maximumScale);
    if (!target) return;
    if (animated) {
        animateTo(*target);
    } else {
        // A running animation would overwrite the new matrix with its next frame.
        stop();
        _view->transformation()->setValue(*target);
    }
}

void CanvasViewController::animateTo(const QTransform &target) {
    stop();
    if (!_view) return;
    if (!animationsEnabled) {
        _view->transformation()->setValue(target);
        return;
    }
    // A copy, because value() refers to the member that each frame overwrites. It is read after
    // stop(), so a move that interrupts another one starts from the frame already reached.
    const QTransform start = _view->transformation()->value();
    // The view owns the animation, so it dies with the view; the guard covers the rest.
    auto *animation = new QVariantAnimation(_view);
    animation->setDuration(animationMilliseconds);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<CanvasView> view = _view;
    connect(animation, &QVariantAnimation::valueChanged, animation, [view, start, target](const QVariant &value) {
        if (!view) return;
        const qreal t = value.toReal();
        // Scale and translation advance by the same eased t: from scale 1 to 0.5, t = 0.5 gives
        // 0.75. The shear terms are written as 0, so the frames hold only scale and translation.
        const auto mix = [t](qreal a, qreal b) { return a + (b - a) * t; };
        view->transformation()->setValue(QTransform(mix(start.m11(), target.m11()), 0, 0,
                                                    mix(start.m22(), target.m22()), mix(start.dx(), target.dx()),
                                                    mix(start.dy(), target.dy())));
    });
    // DeleteWhenStopped makes the animation delete itself at its end, which clears this QPointer,
    // so a later stop() has no dangling pointer to follow.
    _animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

CanvasView::CanvasView(ZoomRules rules, QWidget *parent)
    : QGraphicsView(parent), _rules(rules), _transformation(new CanvasTransformation(this)),
      _controller(new CanvasViewController(this)),
      _gestures(new CanvasGestureController([this](QPointF step) { panBy(step); }, this)) {
    installCanvasAccessibility();
    auto *surface = new QGraphicsScene(this);
    // Thousands of nodes: a repaint finds the few under the exposed area through the index. The
    // index divides the scene's own rectangle, which grows with the items; only the view scrolls
    // over the large fixed one.
    surface->setItemIndexMethod(QGraphicsScene::BspTreeIndex);
    setScene(surface);
    // The scroll range follows this rectangle times the scale, so it bounds how far a pan can be
    // shown. At the default minimum scale of 0.02 the extent still spans 80000 pixels on either
    // side of the origin.
    setSceneRect(-sceneExtent, -sceneExtent, 2 * sceneExtent, 2 * sceneExtent);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Hidden scroll bars still hold their values, and those values carry the matrix's translation.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Qt must not recentre by itself when the transform or the widget size changes, as that would
    // move the scroll values away from the translation.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFrameShape(QFrame::NoFrame);
    setRenderHint(QPainter::Antialiasing);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    setOptimizationFlags(QGraphicsView::DontSavePainterState | QGraphicsView::DontAdjustForAntialiasing);
    setFocusPolicy(Qt::StrongFocus);
    connect(_transformation, &CanvasTransformation::changed, this, [this] {
        _applyTransformation();
        const qreal scale = _transformation->largestScale();
        // A pan keeps the scale, so it neither restarts the timer nor makes the images rough. With
        // zoom steps at 0 ms and 100 ms, the second finds the 180 ms timer running and turns rough
        // drawing on; the restarted timer then fires at about 280 ms.
        if (scale != _settledScale) {
            // A lone zoom step renders at once at the new zoom; steps that follow each other
            // reuse the images of the nearest zoom step until the zoom rests.
            if (_zoomSettle.isActive()) _setZoomMoving(true);
            _settledScale = scale;
            _zoomSettle.start(zoomSettleMilliseconds, this);
        }
        transformationChanged();
    });
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] {
        // Subclasses go first, so whatever they renew for the theme is in place before the nodes
        // redraw.
        themeChanged();
        for (CanvasNodeItem *node : std::as_const(_nodes)) node->refreshLook();
        resetCachedContent();
        scene()->update();
        viewport()->update();
    });
    // Connecting emits nothing, so the matrix held so far is pushed into the view by hand.
    // transformationChanged() is not called for it.
    _applyTransformation();
}

CanvasView::~CanvasView() {
    // The transformation is a child object and outlives this class's members during destruction. A
    // late changed signal would run the lambda on members already gone, so the sources of change
    // are stopped and the connection is cut first.
    _controller->stop();
    _zoomSettle.stop();
    disconnect(_transformation, nullptr, this, nullptr);
}

// Replaces the list after a rebuild without taking ownership or touching the previous items. When
// two items share an id, the first in the list is the one found by lookup. The current node is
// kept across the rebuild if its id still exists.
void CanvasView::setNodeItems(const QList<CanvasNodeItem *> &items) {
    _nodes = items;
    _nodesById.clear();
    _nodesById.reserve(items.size());
    for (CanvasNodeItem *node : items) {
        if (!_nodesById.contains(node->nodeId())) _nodesById.insert(node->nodeId(), node);
        // Nodes that arrive in the middle of a zoom join the others in rough drawing;
        // _setZoomMoving(false) sharpens them together.
        if (_zoomMoving) node->setExactRendering(false);
    }
    if (!_nodesById.contains(_currentNodeId)) _currentNodeId.clear();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

void CanvasView::addTiledLayer(CanvasTiledLayer *layer) {
    _tiledLayers.append(layer);
    layer->setRough(_zoomMoving);
}

void CanvasView::_setZoomMoving(bool moving) {
    if (moving == _zoomMoving) return;
    _zoomMoving = moving;
    for (CanvasNodeItem *node : std::as_const(_nodes)) node->setExactRendering(!moving);
    for (CanvasTiledLayer *layer : std::as_const(_tiledLayers)) layer->setRough(moving);
}

// ---- the transformation ----

void CanvasView::_applyTransformation() {
    // setTransform() and the two scroll bar updates can each call scrollContentsBy() while only
    // part of the matrix is applied. Without the flag, followScroll() would write that mix of old
    // and new values back into the transformation.
    _syncing = true;
    _transformation->applyTo(this);
    _syncing = false;
}

void CanvasView::scrollContentsBy(int dx, int dy) {
    QGraphicsView::scrollContentsBy(dx, dy);
    if (_syncing) return;
    // Qt scrolled on its own: the transformation follows.
    _transformation->followScroll(this);
}

void CanvasView::zoomAbout(QPointF viewportPoint, qreal factor) {
    const QTransform &value = _transformation->value();
    const qreal scale = CanvasTransformation::largestScaleOf(value);
    if (scale <= 0 || factor <= 0) return;
    const qreal next = std::clamp(scale * factor, _rules.minimumScale, _rules.maximumScale);
    // Skips changes below 0.1 %, which includes a step against a bound, where the clamp returns
    // the current scale.
    if (std::abs(next / scale - 1) < 0.001) return;
    // Keeps the scene point under the given viewport point in place. From scale 1 without
    // translation, doubling about (100, 50) gives the translation (-100, -50), and scene x 100
    // still lands on 2 * 100 - 100 = 100.
    const QPointF scenePoint = (viewportPoint - QPointF(value.dx(), value.dy())) / scale;
    const QPointF translation = viewportPoint - scenePoint * next;
    _transformation->setValue(clampPan(QTransform(next, 0, 0, next, translation.x(), translation.y())));
}

void CanvasView::zoomBy(qreal factor) {
    if (viewport()->size().isEmpty()) return;
    // Stopped before the matrix is read, so the step builds on the frame reached and no later
    // frame overwrites it. Unlike in zoomAbout(), the result does not pass through clampPan().
    _controller->stop();
    const QTransform &value = _transformation->value();
    const qreal scale = CanvasTransformation::largestScaleOf(value);
    if (scale <= 0 || factor <= 0) return;
    const qreal next = std::clamp(scale * factor, _rules.minimumScale, _rules.maximumScale);
    if (std::abs(next / scale - 1) < 0.001) return;
    const QPointF anchor = zoomAnchor();
    const QPointF scenePoint = value.inverted().map(anchor);
    const QPointF translation = anchor - scenePoint * next;
    _transformation->setValue(QTransform(next, 0, 0, next, translation.x(), translation.y()));
}

void CanvasView::panBy(QPointF delta) {
    const QTransform &value = _transformation->value();
    // The delta is in viewport pixels and is not divided by the scale; a positive one moves the
    // content right and down.
    _transformation->setValue(clampPan(QTransform(value.m11(), value.m12(), value.m21(), value.m22(),
                                                  value.dx() + delta.x(), value.dy() + delta.y())));
}

void CanvasView::showHome() { _controller->fit(true); }

QPointF CanvasView::zoomAnchor() const { return QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0); }

QRectF CanvasView::contentBounds() const {
    // Uniting with a null rectangle returns the other one, so the scene origin is not drawn into
    // the bounds. Without nodes the result stays null, and fitMatrix() then gives no matrix.
    QRectF bounds;
    for (const CanvasNodeItem *node : _nodes) bounds = bounds.united(node->sceneBoundingRect());
    return bounds;
}

void CanvasView::reveal(const QRectF &sceneBox) {
    const QRectF box = _transformation->value().mapRect(sceneBox);
    // In an 800 pixel wide viewport the area runs from 24 to 776. A box from 700 to 900 shifts by
    // -124, just enough to show its right edge. A box from 100 to 1100 is too wide, so std::max
    // picks -76 over -324 and the left edge stops at the margin. Top and bottom work alike.
    const QRectF area = QRectF(viewport()->rect()).adjusted(revealMargin, revealMargin, -revealMargin, -revealMargin);
    QPointF shift;
    if (box.left() < area.left()) shift.rx() = area.left() - box.left();
    else if (box.right() > area.right()) shift.rx() = std::max(area.right() - box.right(), area.left() - box.left());
    if (box.top() < area.top()) shift.ry() = area.top() - box.top();
    else if (box.bottom() > area.bottom()) shift.ry() = std::max(area.bottom() - box.bottom(), area.top() - box.top());
    if (!shift.isNull()) panBy(shift);
}

void CanvasView::timerEvent(QTimerEvent *event) {
    // The base classes run timers of their own, so other ids are passed on.
    if (event->timerId() != _zoomSettle.timerId()) {
        QGraphicsView::timerEvent(event);
        return;
    }
    // A QBasicTimer repeats until it is stopped.
    _zoomSettle.stop();
    _setZoomMoving(false);
}

// ---- nodes and the keyboard ----

CanvasNodeItem *CanvasView::nodeAt(QPoint viewportPoint) const {
    const QPointF point = mapToScene(viewportPoint);
    // items() lists the topmost item first, so the first match wins. The lookup skips a node item
    // that is not the one registered under its id, and hitsNode() decides in the item's own
    // coordinates.
    for (QGraphicsItem *item : items(viewportPoint)) {
        auto *node = dynamic_cast<CanvasNodeItem *>(item);
        if (node && node->isVisible() && _nodesById.value(node->nodeId()) == node &&
            node->hitsNode(node->mapFromScene(point))) {
            return node;
        }
    }
    return nullptr;
}

void CanvasView::setCurrentNode(const QString &nodeId, bool reveal) {
    CanvasNodeItem *node = _nodesById.value(nodeId);
    // An unknown id leaves the current node alone. Setting the current id again does nothing
    // either, so it does not scroll the node back into view.
    if (!node || nodeId == _currentNodeId) return;
    // The id changes before either refresh, so a look that depends on currentNodeId() is drawn
    // from the new state on both nodes.
    const QString previous = std::exchange(_currentNodeId, nodeId);
    if (CanvasNodeItem *old = _nodesById.value(previous)) old->refreshLook();
    node->refreshLook();
    if (reveal) this->reveal(node->sceneBoundingRect());
    _announceFocus();
}

void CanvasView::clearCurrentNode() {
    if (CanvasNodeItem *old = _nodesById.value(std::exchange(_currentNodeId, QString()))) old->refreshLook();
}

void CanvasView::_refreshCurrentLook() {
    if (CanvasNodeItem *node = _nodesById.value(_currentNodeId)) node->refreshLook();
}

void CanvasView::_announceFocus() {
    if (!QAccessible::isActive() || !hasFocus()) return;
    // An empty or unknown current id looks up as null, is not found in the list and ends the
    // announcement below.
    const int index = int(_nodes.indexOf(_nodesById.value(_currentNodeId)));
    if (index < 0) return;
    QAccessibleEvent event(this, QAccessible::Focus);
    // Must match the child order in CanvasViewAccessible, where widgets come before nodes: with 2
    // widgets, the node at position 3 is child 5.
    event.setChild(int(accessibleWidgets().size()) + index);
    QAccessible::updateAccessibility(&event);
}

void CanvasView::pressNode(const QString &nodeId) {
    // A copy: the tap may rebuild the canvas and configure the gestures anew.
    const auto tapped = _gestures->handlers().tapped;
    if (tapped) tapped(nodeId);
}

QString CanvasView::neighbourOf(const QString &nodeId, int key) const {
    if (_nodes.isEmpty()) return {};
    const qsizetype count = _nodes.size();
    const qsizetype index = _nodes.indexOf(_nodesById.value(nodeId));
    const bool forward = key == Qt::Key_Right || key == Qt::Key_Down;
    // Adding count - 1 steps back without a negative remainder: with 5 nodes, going back from 0
    // gives 4 % 5 = 4, and going forward from 4 gives 5 % 5 = 0.
    const qsizetype next = index < 0 ? 0 : (index + (forward ? 1 : count - 1)) % count;
    return _nodes[next]->nodeId();
}

void CanvasView::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomIn();
        return;
    case Qt::Key_Minus:
        zoomOut();
        return;
    case Qt::Key_0:
        showHome();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const QString next = neighbourOf(_currentNodeId, event->key());
        if (!next.isEmpty()) keyboardMovedTo(next);
        // Accepted even when there is no node to move to; returning here keeps the base class from
        // scrolling the canvas with the arrows.
        event->accept();
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!_currentNodeId.isEmpty()) {
            openNode(_currentNodeId);
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QGraphicsView::keyPressEvent(event);
}

bool CanvasView::focusNextPrevChild(bool next) {
    // Tab walks the nodes in reading order and leaves the canvas past the last (or, backwards,
    // before the first).
    if (hasFocus() && !_nodes.isEmpty()) {
        const qsizetype index = _nodes.indexOf(_nodesById.value(_currentNodeId));
        // With no current node the index is -1, so Tab goes to 0, the first node, while Backtab
        // gets -1 and leaves the canvas at once.
        const qsizetype target = next ? index + 1 : (index < 0 ? -1 : index - 1);
        if (target >= 0 && target < _nodes.size()) {
            keyboardMovedTo(_nodes[target]->nodeId());
            return true;
        }
    }
    return QGraphicsView::focusNextPrevChild(next);
}

void CanvasView::focusInEvent(QFocusEvent *event) {
    QGraphicsView::focusInEvent(event);
    // Focus that arrives with the window leaves the canvas where the author put it.
    const bool byKeyboard = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    // setCurrentNode() announces the node itself, so only the other branch has to. The view
    // scrolls to the first node only when Tab or Backtab brought the focus.
    if (_focusTakesFirstNode && _currentNodeId.isEmpty() && !_nodes.isEmpty()) {
        setCurrentNode(_nodes.first()->nodeId(), byKeyboard);
    } else {
        _announceFocus();
    }
    _refreshCurrentLook();
}

void CanvasView::focusOutEvent(QFocusEvent *event) {
    QGraphicsView::focusOutEvent(event);
    _refreshCurrentLook();
}

// ---- the pointer ----

void CanvasView::wheelEvent(QWheelEvent *event) {
    if (event->modifiers() & Qt::ControlModifier) {
        // A full notch reports 120, so the default step zooms by 1.2, a half notch by about 1.095
        // and a notch back by 1 / 1.2. The power makes equal turns in and out cancel, as long as
        // no bound cuts in.
        zoomAbout(event->position(), std::pow(_rules.wheelStep, event->angleDelta().y() / 120.0));
    } else if (!event->pixelDelta().isNull()) {
        // Devices that report pixels are followed one to one; otherwise a notch of 120 pans by 60
        // pixels.
        panBy(event->pixelDelta());
    } else {
        panBy(QPointF(event->angleDelta()) / 2);
    }
    event->accept();
}

bool CanvasView::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture reports a relative change, so a value of 0.05 becomes a factor of 1.05.
            zoomAbout(viewport()->mapFromGlobal(gesture->globalPosition()), 1 + gesture->value());
            return true;
        }
    }
    return QGraphicsView::viewportEvent(event);
}

void CanvasView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    // An item that takes its own press (a toggle, a close button) gets it.
    if (QGraphicsItem *top = itemAt(point); top && (top->acceptedMouseButtons() & Qt::LeftButton)) {
        // The base class delivers this press to the item, so the controller is told to let go
        // first.
        _gestures->abandon();
        QGraphicsView::mousePressEvent(event);
        return;
    }
    CanvasNodeItem *node = nodeAt(point);
    // A press that hits no node is passed on with an empty id.
    _gestures->press(point, event->globalPosition(), node ? node->nodeId() : QString());
    event->accept();
}

void CanvasView::mouseMoveEvent(QMouseEvent *event) {
    // With no gesture under way, moves belong to the base class, which brings them to the scene's
    // items.
    if (_gestures->state() == CanvasGestureController::State::none) {
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    _gestures->move(event->position().toPoint(), event->globalPosition());
}

void CanvasView::mouseReleaseEvent(QMouseEvent *event) {
    if (_gestures->state() == CanvasGestureController::State::none) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    _gestures->release();
    event->accept();
}

void CanvasView::hideEvent(QHideEvent *event) {
    // A gesture cut short still reports its end.
    _gestures->cancel();
    QGraphicsView::hideEvent(event);
}

} // namespace inkvale

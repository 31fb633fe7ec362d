#include "features/story/graph/story_graph_canvas.h"

#include "app/platform/app_tasks.h"
#include "app/theme_service.h"
#include "features/story/graph/story_graph_node_overlay.h"
#include "features/story/presentation/tree_canvas_controls.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleHints>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

constexpr double canvasSceneExtent = 4.0e6;
const QString canvasTaskSource = QStringLiteral("story-graph-canvas");

const AppColorScheme &canvasScheme() { return ThemeService::instance()->theme().scheme; }

QPointF frameCentre(const StoryGraphNodeFrame &frame) {
    return QPointF(frame.left + frame.width / 2, frame.top + frame.height / 2);
}

} // namespace

// One edge: a cubic curve between the centres of its two nodes' frames and a dot at its end.
// Edges lie under the cards, which cover both ends.
class StoryGraphEdgeItem : public QGraphicsItem {
public:
    StoryGraphEdgeItem(QString fromId, QString toId) : fromId(std::move(fromId)), toId(std::move(toId)) {
        setAcceptedMouseButtons(Qt::NoButton);
        setZValue(0.5);
    }

    void setGeometry(QPointF from, QPointF to, StoryGraphFlowDirection flow, bool highlighted) {
        const auto [first, second] = StoryGraphCanvas::_resolveControls(from, to, flow);
        if (from == _from && to == _to && first == _first && highlighted == _highlighted && !_path.isEmpty()) return;
        prepareGeometryChange();
        _from = from;
        _to = to;
        _first = first;
        _second = second;
        _highlighted = highlighted;
        _path = QPainterPath(from);
        _path.cubicTo(first, second, to);
        // A cubic stays inside the hull of its control points.
        _bounds = QPolygonF({from, first, second, to}).boundingRect().adjusted(-6, -6, 6, 6);
        update();
    }

    bool highlighted() const { return _highlighted; }
    QRectF boundingRect() const override { return _bounds; }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override {
        const AppColorScheme &scheme = canvasScheme();
        QColor color = _highlighted ? scheme.primary : scheme.outline;
        if (!_highlighted) color.setAlphaF(0.58f);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(color, _highlighted ? 3.2 : 2.0, Qt::SolidLine, Qt::RoundCap));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(_path);
        painter->setPen(Qt::NoPen);
        painter->setBrush(color);
        const qreal radius = _highlighted ? 4 : 3;
        painter->drawEllipse(_to, radius, radius);
    }

    const QString fromId;
    const QString toId;

private:
    QPointF _from;
    QPointF _to;
    QPointF _first;
    QPointF _second;
    bool _highlighted = false;
    QPainterPath _path;
    QRectF _bounds;
};

StoryGraphCanvas::StoryGraphCanvas(StoryGraphBundle bundle, std::shared_ptr<const StoryGraphViewContribution> contribution,
                                   NodeMoved onNodeMoved, NodeSelected onNodeSelected, bool readOnly, QWidget *parent)
    : QGraphicsView(parent), _bundle(std::move(bundle)), _contribution(std::move(contribution)),
      _onNodeMoved(std::move(onNodeMoved)), _onNodeSelected(std::move(onNodeSelected)), _readOnly(readOnly),
      _transformation(new TreeTransformationHolder(this)) {
    installStoryGraphCanvasAccessibility();
    setObjectName(QStringLiteral("story-graph-canvas"));
    setAccessibleName(_bundle.graph.title);
    auto *surface = new QGraphicsScene(this);
    surface->setSceneRect(-canvasSceneExtent, -canvasSceneExtent, 2 * canvasSceneExtent, 2 * canvasSceneExtent);
    // Thousands of edges: a repaint finds the few under the exposed area through the index.
    surface->setItemIndexMethod(QGraphicsScene::BspTreeIndex);
    setScene(surface);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFrameShape(QFrame::NoFrame);
    setRenderHint(QPainter::Antialiasing);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    setOptimizationFlag(QGraphicsView::DontSavePainterState);
    setFocusPolicy(Qt::StrongFocus);
    _tools = new StoryGraphCanvasTools([this] { _zoomOut(); }, [this] { _resetView(); }, [this] { _zoomIn(); }, this);
    connect(_transformation, &TreeTransformationHolder::changed, this, &StoryGraphCanvas::_handleTransformChanged);
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] {
        _gridPixmap = QPixmap();
        for (StoryGraphNodeItem *card : std::as_const(_cardList)) card->refreshTheme();
        resetCachedContent();
        scene()->update();
        viewport()->update();
    });
    _applyTransformation();
    _build();
    _placeTools();
}

StoryGraphCanvas::~StoryGraphCanvas() {
    _longPress.stop();
    disconnect(_transformation, nullptr, this, nullptr);
}

void StoryGraphCanvas::setBundle(StoryGraphBundle bundle) {
    _bundle = std::move(bundle);
    setAccessibleName(_bundle.graph.title);
    // A node deleted elsewhere takes the selection and its inspector with it.
    if (_selectedNodeId && !_findNode(*_selectedNodeId)) _selectedNodeId.reset();
    if (_radialNodeId && !_findNode(*_radialNodeId)) _radialNodeId.reset();
    _build();
}

void StoryGraphCanvas::setReadOnly(bool readOnly) {
    _readOnly = readOnly;
    if (readOnly && _gesture == Gesture::nodeDrag) _gesture = Gesture::none;
}

std::optional<StoryGraphNode> StoryGraphCanvas::_findNode(const QString &id) const {
    for (const StoryGraphNode &node : _bundle.nodes) {
        if (node.id == id) return node;
    }
    return std::nullopt;
}

QSizeF StoryGraphCanvas::_resolveCanvasSize(const QHash<QString, StoryGraphNodeFrame> &frames, double width,
                                            double height) {
    double w = width;
    double h = height;
    for (const StoryGraphNodeFrame &frame : frames) {
        w = std::max(w, frame.left + frame.width + extraWidth);
        h = std::max(h, frame.top + frame.height + extraHeight);
    }
    return QSizeF(w, h);
}

std::pair<QPointF, QPointF> StoryGraphCanvas::_resolveControls(QPointF from, QPointF to, StoryGraphFlowDirection flow) {
    if (flow == StoryGraphFlowDirection::vertical) {
        const double k = 0.42 * std::abs(to.y() - from.y()) + 36;
        return {QPointF(from.x(), from.y() + k), QPointF(to.x(), to.y() - k)};
    }
    const double k = 0.42 * std::abs(to.x() - from.x()) + 44;
    return {QPointF(from.x() + k, from.y()), QPointF(to.x() - k, to.y())};
}

void StoryGraphCanvas::_build() {
    const QSize area = viewport()->size();
    const double width = area.width();
    const double height = area.height();
    _context = StoryGraphLayoutContext{width, width < compactBelow};
    StoryGraphLayoutSnapshot snapshot;
    if (_contribution && _contribution->layout) snapshot = _contribution->layout(_bundle, _context);
    _flow = snapshot.flowDirection;
    _frames = std::move(snapshot.frames);
    for (auto it = _movedFrames.cbegin(); it != _movedFrames.cend(); ++it) _frames.insert(it.key(), it.value());
    _canvasSize = _resolveCanvasSize(_frames, width, height);

    const StoryGraphVisualProfile profile = _contribution ? _contribution->visualProfile : StoryGraphVisualProfile{};
    QHash<QString, StoryGraphNodeItem *> previous = std::move(_cards);
    _cards.clear();
    _cardList.clear();
    for (const StoryGraphNode &node : std::as_const(_bundle.nodes)) {
        const auto frame = _frames.constFind(node.id);
        if (frame == _frames.cend() || _cards.contains(node.id)) continue;
        StoryGraphNodeItem *card = previous.take(node.id);
        if (card) {
            card->setNode(node);
            card->setProfile(profile);
            card->setFrame(*frame);
        } else {
            card = new StoryGraphNodeItem(node, *frame, profile);
            scene()->addItem(card);
        }
        card->setCardSelected(_selectedNodeId == node.id);
        card->setMenuOpen(_radialNodeId == node.id);
        _cards.insert(node.id, card);
        _cardList.append(card);
    }
    for (StoryGraphNodeItem *card : std::as_const(_cardList)) card->setZValue(_cardZ(card));
    qDeleteAll(previous);

    qDeleteAll(_edges);
    _edges.clear();
    _edgesByNode.clear();
    for (const StoryGraphEdge &edge : std::as_const(_bundle.edges)) {
        const auto from = _frames.constFind(edge.fromNodeId);
        const auto to = _frames.constFind(edge.toNodeId);
        if (from == _frames.cend() || to == _frames.cend()) continue;
        auto *item = new StoryGraphEdgeItem(edge.fromNodeId, edge.toNodeId);
        const bool highlighted = _selectedNodeId && (edge.fromNodeId == *_selectedNodeId || edge.toNodeId == *_selectedNodeId);
        item->setGeometry(frameCentre(*from), frameCentre(*to), _flow, highlighted);
        scene()->addItem(item);
        _edges.append(item);
        _edgesByNode[edge.fromNodeId].append(item);
        if (edge.toNodeId != edge.fromNodeId) _edgesByNode[edge.toNodeId].append(item);
    }
    _refreshInspector();
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

double StoryGraphCanvas::_cardZ(const StoryGraphNodeItem *card) const {
    // Later nodes of the bundle lie over earlier ones; an open menu lies over every card.
    if (card->isMenuOpen()) return 2.5;
    const double index = double(_cardList.indexOf(const_cast<StoryGraphNodeItem *>(card)));
    return 1 + (index + 1) / (double(_cardList.size()) + 1);
}

void StoryGraphCanvas::_refreshInspector() {
    const std::optional<StoryGraphNode> node = _selectedNodeId ? _findNode(*_selectedNodeId) : std::nullopt;
    if (_inspector && (!node || _inspector->node().id != node->id || _inspector->labelText() != node->label ||
                       _inspector->node().nodeType != node->nodeType)) {
        // Closing from its own button deletes the inspector under that button's handler.
        _inspector->hide();
        _inspector->deleteLater();
        _inspector = nullptr;
    }
    if (!node) return;
    if (!_inspector) {
        _inspector = new StoryGraphInspectorItem(*node, _bundle.graph.title, [this] { _closeInspector(); });
        _inspector->setZValue(3);
        scene()->addItem(_inspector);
    }
    _inspector->placeOn(_canvasSize);
}

void StoryGraphCanvas::_refreshSelection(const std::optional<QString> &previousSelected,
                                         const std::optional<QString> &previousRadial) {
    if (previousRadial != _radialNodeId) {
        if (previousRadial) {
            if (StoryGraphNodeItem *card = _cards.value(*previousRadial)) {
                card->setMenuOpen(false);
                card->setZValue(_cardZ(card));
            }
        }
        if (_radialNodeId) {
            if (StoryGraphNodeItem *card = _cards.value(*_radialNodeId)) {
                card->setMenuOpen(true);
                card->setZValue(_cardZ(card));
            }
        }
    }
    if (previousSelected != _selectedNodeId) {
        if (previousSelected) {
            if (StoryGraphNodeItem *card = _cards.value(*previousSelected)) card->setCardSelected(false);
            _updateEdgesOf(*previousSelected);
        }
        if (_selectedNodeId) {
            if (StoryGraphNodeItem *card = _cards.value(*_selectedNodeId)) card->setCardSelected(true);
            _updateEdgesOf(*_selectedNodeId);
        }
    }
    _refreshInspector();
}

void StoryGraphCanvas::_updateEdgesOf(const QString &nodeId) {
    for (StoryGraphEdgeItem *edge : _edgesByNode.value(nodeId)) {
        const bool highlighted = _selectedNodeId && (edge->fromId == *_selectedNodeId || edge->toId == *_selectedNodeId);
        edge->setGeometry(frameCentre(_frames.value(edge->fromId)), frameCentre(_frames.value(edge->toId)), _flow,
                          highlighted);
    }
}

void StoryGraphCanvas::_closeInspector() {
    const std::optional<QString> previous = _selectedNodeId;
    _selectedNodeId.reset();
    _refreshSelection(previous, _radialNodeId);
}

// ---- zoom ----

void StoryGraphCanvas::_zoomIn() { _applyScaleDelta(zoomInFactor); }

void StoryGraphCanvas::_zoomOut() { _applyScaleDelta(zoomOutFactor); }

void StoryGraphCanvas::_applyScaleDelta(double factor) {
    const QTransform &value = _transformation->value();
    const double current = TreeTransformationHolder::largestScaleOf(value);
    if (current <= 0) return;
    const double target = std::clamp(current * factor, minimumScale, maximumScale);
    const double ratio = target / current;
    if (std::abs(ratio - 1) < 0.001) return;
    // Scaling the content before the current matrix keeps the surface's top-left in place.
    _transformation->setValue(QTransform::fromScale(ratio, ratio) * value);
}

void StoryGraphCanvas::_resetView() { _transformation->setValue(QTransform()); }

void StoryGraphCanvas::_handleTransformChanged() {
    _applyTransformation();
    const double s = _transformation->largestScale();
    if (std::abs(s - _scale) < 0.001) return;
    _scale = s;
    _tools->setScale(s);
    _placeTools();
}

void StoryGraphCanvas::_applyTransformation() {
    const QTransform &value = _transformation->value();
    const double scale = TreeTransformationHolder::largestScaleOf(value);
    _syncing = true;
    const QTransform scaling = QTransform::fromScale(scale, scale);
    if (transform() != scaling) setTransform(scaling);
    horizontalScrollBar()->setValue(qRound(-value.dx()));
    verticalScrollBar()->setValue(qRound(-value.dy()));
    _syncing = false;
}

void StoryGraphCanvas::scrollContentsBy(int dx, int dy) {
    QGraphicsView::scrollContentsBy(dx, dy);
    if (_syncing) return;
    const double scale = _transformation->largestScale();
    _transformation->setValue(
        QTransform(scale, 0, 0, scale, -horizontalScrollBar()->value(), -verticalScrollBar()->value()));
}

QTransform StoryGraphCanvas::_clampedPan(const QTransform &value) const {
    // The viewport stays inside the surface grown by the margin; a surface smaller than the
    // viewport may sit anywhere inside it.
    const double scale = TreeTransformationHolder::largestScaleOf(value);
    const QSizeF view = viewport()->size();
    const auto clampAxis = [scale](double offset, double extent, double viewExtent) {
        const double low = viewExtent - (extent + boundaryMargin) * scale;
        const double high = boundaryMargin * scale;
        return std::clamp(offset, std::min(low, high), std::max(low, high));
    };
    return QTransform(value.m11(), value.m12(), value.m21(), value.m22(),
                      clampAxis(value.dx(), _canvasSize.width(), view.width()),
                      clampAxis(value.dy(), _canvasSize.height(), view.height()));
}

void StoryGraphCanvas::_panBy(QPointF delta) {
    const QTransform &value = _transformation->value();
    _transformation->setValue(_clampedPan(QTransform(value.m11(), value.m12(), value.m21(), value.m22(),
                                                     value.dx() + delta.x(), value.dy() + delta.y())));
}

void StoryGraphCanvas::_zoomAbout(QPointF viewportPoint, double factor) {
    const QTransform &value = _transformation->value();
    const double scale = TreeTransformationHolder::largestScaleOf(value);
    if (scale <= 0 || factor <= 0) return;
    const double next = std::clamp(scale * factor, minimumScale, maximumScale);
    if (std::abs(next / scale - 1) < 0.001) return;
    const QPointF surfacePoint = (viewportPoint - QPointF(value.dx(), value.dy())) / scale;
    const QPointF translation = viewportPoint - surfacePoint * next;
    _transformation->setValue(_clampedPan(QTransform(next, 0, 0, next, translation.x(), translation.y())));
}

// ---- selection and moves ----

void StoryGraphCanvas::_selectNode(const StoryGraphNode &node) {
    const std::optional<QString> previousSelected = _selectedNodeId;
    const std::optional<QString> previousRadial = _radialNodeId;
    _selectedNodeId = node.id;
    _radialNodeId.reset();
    _refreshSelection(previousSelected, previousRadial);
    if (_onNodeSelected) _onNodeSelected(node);
}

void StoryGraphCanvas::_openRadialMenu(const StoryGraphNode &node) {
    const std::optional<QString> previousSelected = _selectedNodeId;
    const std::optional<QString> previousRadial = _radialNodeId;
    _selectedNodeId = node.id;
    _radialNodeId = node.id;
    _refreshSelection(previousSelected, previousRadial);
    if (_onNodeSelected) _onNodeSelected(node);
}

void StoryGraphCanvas::_moveNode(const StoryGraphNode &node, const StoryGraphNodeFrame &frame, QPointF delta) {
    if (_readOnly || !_contribution || !_contribution->interactionProfile.nodesDraggable) return;
    const StoryGraphNodeFrame moved{frame.left + delta.x(), frame.top + delta.y(), frame.width, frame.height};
    _movedFrames.insert(node.id, moved);
    _frames.insert(node.id, moved);
    _unreported.insert(node.id);
    if (StoryGraphNodeItem *card = _cards.value(node.id)) card->setFrame(moved);
    const std::optional<QString> previousSelected = _selectedNodeId;
    _selectedNodeId = node.id;
    _updateEdgesOf(node.id);
    const QSizeF size = _resolveCanvasSize(_frames, viewport()->width(), viewport()->height());
    if (size != _canvasSize) {
        _canvasSize = size;
        if (_inspector) _inspector->placeOn(_canvasSize);
        resetCachedContent();
        viewport()->update();
    }
    if (previousSelected != _selectedNodeId) _refreshSelection(previousSelected, _radialNodeId);
}

void StoryGraphCanvas::_commitNodeMove(const StoryGraphNode &node) {
    // Only a gesture that moved the node reports it, and only once.
    if (!_unreported.remove(node.id)) return;
    const auto frame = _movedFrames.constFind(node.id);
    if (frame == _movedFrames.cend() || !_onNodeMoved) return;
    QCoro::Task<> write = _onNodeMoved(node, *frame);
    detachTask(std::move(write), canvasTaskSource);
}

// ---- painting ----

const QPixmap &StoryGraphCanvas::_gridTile() {
    if (!_gridPixmap.isNull()) return _gridPixmap;
    const AppColorScheme &scheme = canvasScheme();
    const int step = int(gridStep);
    QPixmap tile(step, step);
    tile.fill(scheme.surfaceContainerHighest);
    QColor line = scheme.outlineVariant;
    line.setAlphaF(0.28f);
    QPainter painter(&tile);
    painter.fillRect(QRect(0, 0, 1, step), line);
    painter.fillRect(QRect(1, 0, step - 1, 1), line);
    painter.end();
    _gridPixmap = tile;
    return _gridPixmap;
}

void StoryGraphCanvas::drawBackground(QPainter *painter, const QRectF &rect) {
    const QRectF surface(QPointF(0, 0), _canvasSize);
    painter->fillRect(rect, canvasScheme().surface);
    const QRectF shown = rect.intersected(surface);
    if (shown.isEmpty()) return;
    // The grid is one cached tile: lines every 32 from 0, none at the far edges.
    painter->save();
    painter->setBrushOrigin(0, 0);
    painter->fillRect(shown, QBrush(_gridTile()));
    painter->restore();
}

// ---- input ----

StoryGraphNodeItem *StoryGraphCanvas::_cardAt(QPoint viewportPoint) const {
    const QPointF point = mapToScene(viewportPoint);
    StoryGraphNodeItem *top = nullptr;
    for (StoryGraphNodeItem *card : _cardList) {
        if (card->isVisible() && card->cardRect().translated(card->pos()).contains(point)) {
            if (!top || card->zValue() > top->zValue()) top = card;
        }
    }
    return top;
}

void StoryGraphCanvas::resizeEvent(QResizeEvent *event) {
    QGraphicsView::resizeEvent(event);
    _build();
    _placeTools();
}

void StoryGraphCanvas::_placeTools() {
    _tools->adjustSize();
    const QSize size = _tools->sizeHint().expandedTo(_tools->size());
    _tools->setGeometry(width() - toolsInset - size.width(), height() - toolsInset - size.height(), size.width(),
                        size.height());
    _tools->raise();
}

void StoryGraphCanvas::wheelEvent(QWheelEvent *event) {
    if (event->modifiers() & Qt::ControlModifier) {
        _zoomAbout(event->position(), std::pow(1.18, event->angleDelta().y() / 120.0));
    } else if (!event->pixelDelta().isNull()) {
        _panBy(event->pixelDelta());
    } else {
        _panBy(QPointF(event->angleDelta()) / 2);
    }
    event->accept();
}

bool StoryGraphCanvas::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            _zoomAbout(viewport()->mapFromGlobal(gesture->globalPosition()), 1 + gesture->value());
            return true;
        }
    }
    return QGraphicsView::viewportEvent(event);
}

void StoryGraphCanvas::mousePressEvent(QMouseEvent *event) {
    _longPress.stop();
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    _pressPoint = _lastPoint = event->position().toPoint();
    if (dynamic_cast<StoryGraphInspectorCloseItem *>(itemAt(_pressPoint))) {
        _gesture = Gesture::none;
        QGraphicsView::mousePressEvent(event);
        return;
    }
    if (StoryGraphNodeItem *card = _cardAt(_pressPoint)) {
        _gesture = Gesture::press;
        _pressedNodeId = card->node().id;
        _longPress.start(QGuiApplication::styleHints()->mousePressAndHoldInterval(), this);
    } else {
        _gesture = Gesture::pan;
    }
    event->accept();
}

void StoryGraphCanvas::mouseMoveEvent(QMouseEvent *event) {
    const QPoint point = event->position().toPoint();
    const bool draggable =
        !_readOnly && _contribution && _contribution->interactionProfile.nodesDraggable && _cards.contains(_pressedNodeId);
    if (_gesture == Gesture::press) {
        // Below the slop a press stays a tap; past it, the first step covers the whole way.
        if ((point - _pressPoint).manhattanLength() < QGuiApplication::styleHints()->startDragDistance()) return;
        _longPress.stop();
        _gesture = draggable ? Gesture::nodeDrag : Gesture::pan;
    } else if (_gesture == Gesture::held && draggable) {
        _gesture = Gesture::nodeDrag;
    }
    switch (_gesture) {
    case Gesture::nodeDrag:
        // The view never pans under a dragged node, and the node follows the pointer at any zoom.
        if (const std::optional<StoryGraphNode> node = _findNode(_pressedNodeId)) {
            _moveNode(*node, _frames.value(node->id), QPointF(point - _lastPoint) / std::max(_scale, 1e-6));
        }
        break;
    case Gesture::pan:
        _panBy(point - _lastPoint);
        break;
    case Gesture::none:
        QGraphicsView::mouseMoveEvent(event);
        break;
    case Gesture::press:
    case Gesture::held:
        break;
    }
    _lastPoint = point;
}

void StoryGraphCanvas::mouseReleaseEvent(QMouseEvent *event) {
    _longPress.stop();
    const Gesture gesture = std::exchange(_gesture, Gesture::none);
    const std::optional<StoryGraphNode> node =
        gesture == Gesture::press || gesture == Gesture::held || gesture == Gesture::nodeDrag ? _findNode(_pressedNodeId)
                                                                                              : std::nullopt;
    if (gesture == Gesture::press && node) {
        _selectNode(*node);
    } else if (node) {
        _commitNodeMove(*node);
    } else if (gesture == Gesture::none) {
        QGraphicsView::mouseReleaseEvent(event);
    }
    event->accept();
}

void StoryGraphCanvas::_endGesture() {
    // A gesture cut short (the canvas hidden or the mouse taken) still reports its move.
    _longPress.stop();
    const Gesture gesture = std::exchange(_gesture, Gesture::none);
    if (gesture != Gesture::nodeDrag) return;
    if (const std::optional<StoryGraphNode> node = _findNode(_pressedNodeId)) _commitNodeMove(*node);
}

void StoryGraphCanvas::hideEvent(QHideEvent *event) {
    _endGesture();
    QGraphicsView::hideEvent(event);
}

void StoryGraphCanvas::timerEvent(QTimerEvent *event) {
    if (event->timerId() != _longPress.timerId()) {
        QGraphicsView::timerEvent(event);
        return;
    }
    _longPress.stop();
    if (_gesture != Gesture::press) return;
    _gesture = Gesture::held;
    if (const std::optional<StoryGraphNode> node = _findNode(_pressedNodeId)) _openRadialMenu(*node);
}

void StoryGraphCanvas::contextMenuEvent(QContextMenuEvent *event) {
    // A right click is the desktop's long press.
    if (StoryGraphNodeItem *card = _cardAt(event->pos())) {
        _openRadialMenu(card->node());
        event->accept();
        return;
    }
    QGraphicsView::contextMenuEvent(event);
}

void StoryGraphCanvas::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        _zoomIn();
        return;
    case Qt::Key_Minus:
        _zoomOut();
        return;
    case Qt::Key_0:
        _resetView();
        return;
    case Qt::Key_Escape:
        if (_selectedNodeId) {
            _closeInspector();
            return;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (_cardList.isEmpty()) break;
        qsizetype index = -1;
        for (qsizetype i = 0; i < _cardList.size(); ++i) {
            if (_selectedNodeId == _cardList[i]->node().id) index = i;
        }
        const bool forward = event->key() == Qt::Key_Right || event->key() == Qt::Key_Down;
        index = index < 0 ? 0 : (index + (forward ? 1 : _cardList.size() - 1)) % _cardList.size();
        _selectNode(_cardList[index]->node());
        return;
    }
    case Qt::Key_Menu:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (_selectedNodeId) {
            if (const std::optional<StoryGraphNode> node = _findNode(*_selectedNodeId)) {
                _openRadialMenu(*node);
                return;
            }
        }
        break;
    default:
        break;
    }
    QGraphicsView::keyPressEvent(event);
}

} // namespace inkvale

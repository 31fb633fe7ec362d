#include "features/story/graph/story_graph_canvas.h"

#include "app/platform/app_tasks.h"
#include "app/theme_service.h"
#include "features/story/graph/story_graph_node_overlay.h"
#include "shared/presentation/canvas_tiled_layer.h"

#include <QContextMenuEvent>
#include <QGraphicsScene>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

constexpr QLatin1StringView canvasTaskSource{"story-graph-canvas"};

const AppColorScheme &canvasScheme() { return ThemeService::instance()->theme().scheme; }

QPointF frameCentre(const StoryGraphNodeFrame &frame) {
    return QPointF(frame.left + frame.width / 2, frame.top + frame.height / 2);
}

} // namespace

// Every edge of the graph in one item: each a cubic curve between the centres of its two
// nodes' frames with a dot at its end. One item instead of thousands keeps a new bundle cheap
// (no scene index to rebuild) and a repaint walks only the edges under the exposed area.
//
// The quiet edges are drawn from tiles. An edge that moves leaves the tiles and is stroked live
// from then on; the selected node's edges are stroked over the tiles, wider and opaque, so they
// hide their quiet copies and a selection redraws no tile.
class StoryGraphEdgeLayer : public CanvasTiledLayer {
public:
    struct Edge {
        QString fromId;
        QString toId;
        QPointF from;
        QPointF to;
        QPointF first;
        QPointF second;
        QRectF bounds;
        bool highlighted = false;
        // Not in the tiles: stroked on every repaint.
        bool live = true;
        // Built when the edge is placed, so a repaint only strokes it.
        QPainterPath curve;
    };

    StoryGraphEdgeLayer() { setZValue(0.5); }

    const QList<Edge> &edges() const { return _edges; }

    // Starts a rebuild: edges appended again between the same nodes keep their curves, so a new
    // bundle recomputes only the curves whose ends moved.
    void clear() {
        _previous.clear();
        for (Edge &edge : _edges) _previous.insert(_key(edge.fromId, edge.toId), std::move(edge));
        _edges.clear();
        setBounds(QRectF());
        _liveCount = 0;
    }

    // Ends a rebuild: curves of edges that did not come back are let go.
    void dropPrevious() {
        for (const Edge &edge : std::as_const(_previous)) {
            if (!edge.live) dropTiles(edge.bounds);
        }
        _previous.clear();
    }

    qsizetype append(const QString &fromId, const QString &toId) {
        const auto kept = _previous.find(_key(fromId, toId));
        if (kept != _previous.end()) {
            _grow(kept->bounds);
            if (kept->live) ++_liveCount;
            _edges.append(std::move(*kept));
            _previous.erase(kept);
        } else {
            _edges.append(Edge{fromId, toId, {}, {}, {}, {}, {}, false, true, {}});
            ++_liveCount;
        }
        return _edges.size() - 1;
    }

    // `repaint` is off while the whole layer is rebuilt: one repaint follows it.
    void place(qsizetype index, QPointF from, QPointF to, StoryGraphFlowDirection flow, bool highlighted,
               bool repaint = true) {
        Edge &edge = _edges[index];
        const auto [first, second] = StoryGraphCanvas::_resolveControls(from, to, flow);
        if (!edge.bounds.isNull() && from == edge.from && to == edge.to && first == edge.first &&
            highlighted == edge.highlighted) {
            return;
        }
        const QRectF old = edge.bounds;
        const bool geometryChanged = edge.bounds.isNull() || from != edge.from || to != edge.to || first != edge.first;
        edge.from = from;
        edge.to = to;
        edge.first = first;
        edge.second = second;
        edge.highlighted = highlighted;
        if (geometryChanged) {
            edge.curve = QPainterPath(from);
            edge.curve.cubicTo(first, second, to);
            if (!edge.live) {
                // Its old place leaves the tiles once; from now on it is stroked live.
                dropTiles(old);
                edge.live = true;
                ++_liveCount;
            }
        }
        // A cubic stays inside the hull of its control points.
        edge.bounds = QPolygonF({from, first, second, to}).boundingRect().adjusted(-6, -6, 6, 6);
        _grow(edge.bounds);
        if (!repaint) return;
        if (!old.isNull()) update(old);
        update(edge.bounds);
    }

protected:
    // Tiles hold every edge not live in quiet colours, the highlighted ones too.
    void paintStill(QPainter &painter, const QRectF &area) const override { _paintEdges(painter, area, Stroke::tiled); }
    void paintLive(QPainter &painter, const QRectF &area) const override {
        _paintEdges(painter, area, Stroke::liveQuiet);
        // The selected node's edges last, over the others.
        _paintEdges(painter, area, Stroke::highlighted);
    }
    bool stillWithin(const QRectF &cell) const override {
        return std::any_of(_edges.cbegin(), _edges.cend(),
                           [&cell](const Edge &edge) { return !edge.live && edge.bounds.intersects(cell); });
    }
    quint64 stillKey() const override { return _quietColor(canvasScheme()).rgba(); }
    // Too many live edges cost more than drawing the tiles again.
    bool tilesWorn() const override { return _liveCount > liveLimit; }
    void tilesRestarted() override {
        for (Edge &edge : _edges) edge.live = false;
        _liveCount = 0;
    }

private:
    static constexpr qsizetype liveLimit = 64;

    static QColor _quietColor(const AppColorScheme &scheme) {
        QColor quiet = scheme.outline;
        quiet.setAlphaF(0.58f);
        return quiet;
    }

    void _grow(const QRectF &bounds) {
        const QRectF current = boundingRect();
        if (!current.contains(bounds)) setBounds(current.isNull() ? bounds : current.united(bounds));
    }

    enum class Stroke { liveQuiet, tiled, highlighted };
    static bool _strokes(const Edge &edge, Stroke which) {
        switch (which) {
        case Stroke::liveQuiet: return edge.live && !edge.highlighted;
        case Stroke::tiled: return !edge.live;
        case Stroke::highlighted: return edge.highlighted;
        }
        return false;
    }

    void _paintEdges(QPainter &painter, const QRectF &area, Stroke which) const {
        const bool highlighted = which == Stroke::highlighted;
        const AppColorScheme &scheme = canvasScheme();
        const QColor color = highlighted ? scheme.primary : _quietColor(scheme);
        const QPen pen(color, highlighted ? 3.2 : 2.0, Qt::SolidLine, Qt::RoundCap);
        const qreal radius = highlighted ? 4 : 3;
        for (const Edge &edge : std::as_const(_edges)) {
            if (!_strokes(edge, which) || !edge.bounds.intersects(area)) continue;
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(edge.curve);
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawEllipse(edge.to, radius, radius);
        }
    }

    static QString _key(const QString &fromId, const QString &toId) { return fromId + QChar(0) + toId; }

    QList<Edge> _edges;
    QMultiHash<QString, Edge> _previous;
    qsizetype _liveCount = 0;
};

StoryGraphCanvas::StoryGraphCanvas(StoryGraphBundle bundle, std::shared_ptr<const StoryGraphViewContribution> contribution,
                                   NodeMoved onNodeMoved, NodeSelected onNodeSelected, bool readOnly, QWidget *parent)
    : CanvasView({minimumScale, maximumScale, zoomInFactor, zoomInFactor, zoomOutFactor}, parent),
      _bundle(std::move(bundle)), _contribution(std::move(contribution)), _onNodeMoved(std::move(onNodeMoved)),
      _onNodeSelected(std::move(onNodeSelected)), _readOnly(readOnly) {
    setObjectName(QStringLiteral("story-graph-canvas"));
    setAccessibleName(_bundle.graph.title);
    // The keyboard's node is the selected one: focus alone selects nothing.
    setFocusTakesFirstNode(false);
    _edgeLayer = new StoryGraphEdgeLayer;
    scene()->addItem(_edgeLayer);
    addTiledLayer(_edgeLayer);
    _tools = new StoryGraphCanvasTools([this] { zoomOut(); }, [this] { showHome(); }, [this] { zoomIn(); }, this);
    _configureGestures();
    _build();
    _placeTools();
}

StoryGraphCanvas::~StoryGraphCanvas() = default;

void StoryGraphCanvas::_configureGestures() {
    CanvasGestureController::Handlers handlers;
    handlers.tapped = [this](const QString &nodeId) {
        if (const std::optional<StoryGraphNode> node = _findNode(nodeId)) _selectNode(*node);
    };
    // A hold opens the menu; the node moves only when the pointer moves on.
    handlers.held = [this](const QString &nodeId, QPointF) {
        if (const std::optional<StoryGraphNode> node = _findNode(nodeId)) _openRadialMenu(*node);
        return false;
    };
    handlers.draggable = [this](const QString &nodeId) { return _draggable(nodeId); };
    // The view never pans under a dragged node, and the node follows the pointer at any zoom.
    handlers.dragged = [this](const QString &nodeId, QPointF step, QPointF) {
        if (const std::optional<StoryGraphNode> node = _findNode(nodeId)) {
            _moveNode(*node, _frames.value(node->id), step / std::max(scale(), 1e-6));
        }
    };
    // A gesture cut short (the canvas hidden) still reports its move.
    handlers.ended = [this](const QString &nodeId, bool) {
        if (const std::optional<StoryGraphNode> node = _findNode(nodeId)) _commitNodeMove(*node);
    };
    gestures()->setHandlers(std::move(handlers));
}

bool StoryGraphCanvas::_draggable(const QString &nodeId) const {
    return !_readOnly && _contribution && _contribution->interactionProfile.nodesDraggable && _cards.contains(nodeId);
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
    if (readOnly && gestures()->state() == CanvasGestureController::State::drag) gestures()->abandon();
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
    for (qsizetype i = 0; i < _cardList.size(); ++i) _cardList[i]->setZValue(_cardZ(_cardList[i], i));
    qDeleteAll(previous);
    setNodeItems(QList<CanvasNodeItem *>(_cardList.cbegin(), _cardList.cend()));
    if (_selectedNodeId) setCurrentNode(*_selectedNodeId, false);

    _edgeLayer->clear();
    _edgesByNode.clear();
    for (const StoryGraphEdge &edge : std::as_const(_bundle.edges)) {
        const auto from = _frames.constFind(edge.fromNodeId);
        const auto to = _frames.constFind(edge.toNodeId);
        if (from == _frames.cend() || to == _frames.cend()) continue;
        const qsizetype index = _edgeLayer->append(edge.fromNodeId, edge.toNodeId);
        const bool highlighted = _selectedNodeId && (edge.fromNodeId == *_selectedNodeId || edge.toNodeId == *_selectedNodeId);
        _edgeLayer->place(index, frameCentre(*from), frameCentre(*to), _flow, highlighted, false);
        _edgesByNode[edge.fromNodeId].append(index);
        if (edge.toNodeId != edge.fromNodeId) _edgesByNode[edge.toNodeId].append(index);
    }
    _edgeLayer->dropPrevious();
    _edgeLayer->update();
    _refreshInspector();
    viewport()->update();
}

double StoryGraphCanvas::_cardZ(const StoryGraphNodeItem *card, qsizetype index) const {
    // Later nodes of the bundle lie over earlier ones; an open menu lies over every card.
    if (card->isMenuOpen()) return 2.5;
    if (index < 0) index = _cardList.indexOf(const_cast<StoryGraphNodeItem *>(card));
    return 1 + (double(index) + 1) / (double(_cardList.size()) + 1);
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
    if (!node) {
        _placeTools();
        return;
    }
    if (!_inspector) {
        _inspector = new StoryGraphInspectorItem(*node, _bundle.graph.title, [this] { _closeInspector(); });
        _inspector->setZValue(3);
        scene()->addItem(_inspector);
    }
    _inspector->placeOn(_canvasSize);
    _placeTools();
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
        if (_selectedNodeId) setCurrentNode(*_selectedNodeId, false);
        else clearCurrentNode();
    }
    _refreshInspector();
}

void StoryGraphCanvas::_updateEdgesOf(const QString &nodeId) {
    const QList<StoryGraphEdgeLayer::Edge> &edges = _edgeLayer->edges();
    for (const qsizetype index : _edgesByNode.value(nodeId)) {
        const StoryGraphEdgeLayer::Edge &edge = edges[index];
        const bool highlighted = _selectedNodeId && (edge.fromId == *_selectedNodeId || edge.toId == *_selectedNodeId);
        _edgeLayer->place(index, frameCentre(_frames.value(edge.fromId)), frameCentre(_frames.value(edge.toId)), _flow,
                          highlighted);
    }
}

qsizetype StoryGraphCanvas::edgeCount() const { return _edgeLayer->edges().size(); }

void StoryGraphCanvas::_closeInspector() {
    const std::optional<QString> previous = _selectedNodeId;
    _selectedNodeId.reset();
    _refreshSelection(previous, _radialNodeId);
}

// ---- zoom ----

void StoryGraphCanvas::showHome() { transformation()->setValue(QTransform()); }

QPointF StoryGraphCanvas::zoomAnchor() const {
    // The tools scale about the surface's top-left, wherever it is.
    const QTransform &value = transformation()->value();
    return QPointF(value.dx(), value.dy());
}

void StoryGraphCanvas::transformationChanged() {
    const double s = scale();
    if (std::abs(s - _shownScale) >= 0.001) {
        _shownScale = s;
        _tools->setScale(s);
    }
    _placeTools();
}

void StoryGraphCanvas::themeChanged() {
    for (StoryGraphNodeItem *card : std::as_const(_cardList)) card->refreshTheme();
}

QTransform StoryGraphCanvas::clampPan(const QTransform &value) const {
    // The viewport stays inside the surface grown by the margin; a surface smaller than the
    // viewport may sit anywhere inside it.
    const double scale = CanvasTransformation::largestScaleOf(value);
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

void StoryGraphCanvas::keyboardMovedTo(const QString &nodeId) {
    const std::optional<StoryGraphNode> node = _findNode(nodeId);
    if (!node) return;
    _selectNode(*node);
    if (StoryGraphNodeItem *card = _cards.value(nodeId)) reveal(card->mapRectToScene(card->cardRect()));
}

void StoryGraphCanvas::openNode(const QString &nodeId) {
    if (const std::optional<StoryGraphNode> node = _findNode(nodeId)) _openRadialMenu(*node);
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

void StoryGraphCanvas::drawBackground(QPainter *painter, const QRectF &rect) {
    const AppColorScheme &scheme = canvasScheme();
    const QRectF surface(QPointF(0, 0), _canvasSize);
    painter->fillRect(rect, scheme.surface);
    const QRectF shown = rect.intersected(surface);
    if (shown.isEmpty()) return;
    // Grid lines every 32 from 0, none at the far edges, filled in view pixels: a line a unit
    // wide takes round(zoom) pixels, and below one pixel it turns fainter instead, so zoomed
    // out no line drops out and no scaled image is sampled on every frame. The colours are
    // the lines already laid over the field, so crossings are not darker.
    const QTransform world = painter->worldTransform();
    const QRectF view = world.mapRect(shown);
    const QColor field = scheme.surfaceContainerHighest;
    const auto lineColor = [&](double zoom) {
        const double alpha = 0.28 * std::min(1.0, zoom);
        const QColor &ink = scheme.outlineVariant;
        return QColor::fromRgbF(float(ink.redF() * alpha + field.redF() * (1 - alpha)),
                                float(ink.greenF() * alpha + field.greenF() * (1 - alpha)),
                                float(ink.blueF() * alpha + field.blueF() * (1 - alpha)));
    };
    const double zoomX = std::abs(world.m11());
    const double zoomY = std::abs(world.m22());
    painter->save();
    painter->resetTransform();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(view, field);
    const QColor vertical = lineColor(zoomX);
    const double lineWidth = std::max(1.0, std::round(zoomX));
    for (double x = std::ceil((shown.left() - 1) / gridStep) * gridStep; x < std::min(shown.right(), surface.width());
         x += gridStep) {
        const double left = std::round(world.map(QPointF(x, 0)).x());
        painter->fillRect(QRectF(left, view.top(), lineWidth, view.height()).intersected(view), vertical);
    }
    const QColor horizontal = lineColor(zoomY);
    const double lineHeight = std::max(1.0, std::round(zoomY));
    for (double y = std::ceil((shown.top() - 1) / gridStep) * gridStep; y < std::min(shown.bottom(), surface.height());
         y += gridStep) {
        const double top = std::round(world.map(QPointF(0, y)).y());
        painter->fillRect(QRectF(view.left(), top, view.width(), lineHeight).intersected(view), horizontal);
    }
    painter->restore();
}

// ---- input ----

void StoryGraphCanvas::resizeEvent(QResizeEvent *event) {
    QGraphicsView::resizeEvent(event);
    _build();
    _placeTools();
}

void StoryGraphCanvas::_placeTools() {
    const QSize size = _tools->sizeHint().expandedTo(_tools->minimumSizeHint());
    QRect place(width() - toolsInset - size.width(), height() - toolsInset - size.height(), size.width(),
                size.height());
    // The inspector lies along the surface's bottom: where it comes under the tools, they rise
    // above it so its close button stays in reach.
    if (_inspector && _inspector->isVisible()) {
        const QRect inspector = mapFromScene(_inspector->mapToScene(_inspector->panelRect())).boundingRect();
        if (inspector.intersects(place)) place.moveBottom(std::max(toolsInset + size.height(), inspector.top() - 8));
    }
    if (_tools->geometry() != place) _tools->setGeometry(place);
    _tools->raise();
}

void StoryGraphCanvas::contextMenuEvent(QContextMenuEvent *event) {
    // A right click is the desktop's long press.
    if (CanvasNodeItem *card = nodeAt(event->pos())) {
        if (const std::optional<StoryGraphNode> node = _findNode(card->nodeId())) _openRadialMenu(*node);
        event->accept();
        return;
    }
    CanvasView::contextMenuEvent(event);
}

void StoryGraphCanvas::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        if (_selectedNodeId) {
            _closeInspector();
            return;
        }
        break;
    case Qt::Key_Menu:
        if (!currentNodeId().isEmpty()) {
            openNode(currentNodeId());
            return;
        }
        break;
    default:
        break;
    }
    CanvasView::keyPressEvent(event);
}

QList<QWidget *> StoryGraphCanvas::accessibleWidgets() const { return {_tools}; }

QList<CanvasControlItem *> StoryGraphCanvas::accessibleControls() const {
    if (!_inspector) return {};
    return {_inspector->closeButton()};
}

} // namespace inkvale

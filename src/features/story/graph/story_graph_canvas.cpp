#include "features/story/graph/story_graph_canvas.h"

#include "app/platform/app_tasks.h"
#include "app/theme_service.h"
#include "features/story/graph/story_graph_node_overlay.h"
#include "features/story/presentation/tree_canvas_controls.h"

#include <QAccessible>
#include <QCache>
#include <QContextMenuEvent>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleHints>
#include <QStyleOptionGraphicsItem>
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

// Every edge of the graph in one item: each a cubic curve between the centres of its two
// nodes' frames with a dot at its end. One item instead of thousands keeps a new bundle cheap
// (no scene index to rebuild) and a repaint walks only the edges under the exposed area.
//
// Stroking the curves under the view costs more than a frame, so the edges are drawn once,
// quiet, into tiles at the view's zoom, and the tiles are drawn until the zoom step changes.
// An edge that moves leaves the tiles and is stroked live from then on; the selected node's
// edges are stroked over the tiles, wider and opaque, so they hide their quiet copies and a
// selection redraws no tile.
class StoryGraphEdgeLayer : public QGraphicsItem {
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

    StoryGraphEdgeLayer() {
        setAcceptedMouseButtons(Qt::NoButton);
        setFlag(QGraphicsItem::ItemUsesExtendedStyleOption);
        setZValue(0.5);
    }

    const QList<Edge> &edges() const { return _edges; }

    // Starts a rebuild: edges appended again between the same nodes keep their curves, so a new
    // bundle recomputes only the curves whose ends moved.
    void clear() {
        prepareGeometryChange();
        _previous.clear();
        for (Edge &edge : _edges) _previous.insert(_key(edge.fromId, edge.toId), std::move(edge));
        _edges.clear();
        _bounds = QRectF();
        _liveCount = 0;
    }

    // Ends a rebuild: curves of edges that did not come back are let go.
    void dropPrevious() {
        for (const Edge &edge : std::as_const(_previous)) {
            if (!edge.live) _dropTiles(edge.bounds);
        }
        _previous.clear();
    }

    qsizetype append(const QString &fromId, const QString &toId) {
        const auto kept = _previous.find(_key(fromId, toId));
        if (kept != _previous.end()) {
            _bounds = _bounds.isNull() ? kept->bounds : _bounds.united(kept->bounds);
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
                _dropTiles(old);
                edge.live = true;
                ++_liveCount;
            }
        }
        // A cubic stays inside the hull of its control points.
        edge.bounds = QPolygonF({from, first, second, to}).boundingRect().adjusted(-6, -6, 6, 6);
        if (!_bounds.contains(edge.bounds)) {
            if (repaint) prepareGeometryChange();
            _bounds = _bounds.isNull() ? edge.bounds : _bounds.united(edge.bounds);
        }
        if (!repaint) return;
        if (!old.isNull()) update(old);
        update(edge.bounds);
    }

    QRectF boundingRect() const override { return _bounds; }

    // While the zoom moves, edges are drawn without smoothing, from tiles of the nearest zoom
    // step; once it rests they are drawn smooth at the exact zoom again.
    void setRough(bool rough) {
        if (rough == _rough) return;
        _rough = rough;
        update();
    }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override {
        const QRectF area = (option ? option->exposedRect : _bounds).intersected(_bounds);
        if (area.isEmpty()) return;
        const bool smooth = painter->testRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::Antialiasing, !_rough);
        // Without a view (a capture of the canvas) everything is stroked straight.
        const bool tiled = widget && _paintTiles(*painter, area);
        _paintEdges(*painter, area, tiled ? Stroke::liveQuiet : Stroke::quiet);
        // The selected node's edges last, over the others.
        _paintEdges(*painter, area, Stroke::highlighted);
        painter->setRenderHint(QPainter::Antialiasing, smooth);
    }

private:
    static constexpr int tilePixels = 256;
    static constexpr qsizetype liveLimit = 64;
    // In KiB, as the cache counts.
    static constexpr int tileCost = tilePixels * tilePixels * 4 / 1024;

    static QColor _quietColor(const AppColorScheme &scheme) {
        QColor quiet = scheme.outline;
        quiet.setAlphaF(0.58f);
        return quiet;
    }

    enum class Stroke { quiet, liveQuiet, tiled, highlighted };
    static bool _strokes(const Edge &edge, Stroke which) {
        switch (which) {
        case Stroke::quiet: return !edge.highlighted;
        case Stroke::liveQuiet: return edge.live && !edge.highlighted;
        // Tiles hold every edge not live in quiet colours, the highlighted ones too.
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

    static quint64 _tileKey(qint64 column, qint64 row) { return (quint64(quint32(column)) << 32) | quint32(row); }

    // The tiles under an area in scene units, by column and row.
    std::pair<QPoint, QPoint> _tileRange(const QRectF &area) const {
        const qreal side = tilePixels / _tileScale;
        return {QPoint(int(std::floor(area.left() / side)), int(std::floor(area.top() / side))),
                QPoint(int(std::floor(area.right() / side)), int(std::floor(area.bottom() / side)))};
    }

    void _dropTiles(const QRectF &area) {
        if (_tileScale <= 0 || _tiles.isEmpty()) return;
        const auto [low, high] = _tileRange(area);
        for (int column = low.x(); column <= high.x(); ++column) {
            for (int row = low.y(); row <= high.y(); ++row) _tiles.remove(_tileKey(column, row));
        }
    }

    // The quiet edges under the area from tiles; false when a tile cannot be kept.
    bool _paintTiles(QPainter &painter, const QRectF &area) {
        const QTransform &world = painter.worldTransform();
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const qreal exact = QStyleOptionGraphicsItem::levelOfDetailFromTransform(world) * ratio;
        if (exact <= 0 || world.isRotating()) return false;
        const QRgb quiet = _quietColor(canvasScheme()).rgba();
        const bool fits = _tileQuiet == quiet && _tileSmooth == !_rough &&
                          (_rough ? storyGraphZoomStepFits(_tileScale, exact) : std::abs(_tileScale / exact - 1) < 1e-3);
        // Too many live edges cost more than drawing the tiles again.
        if (!fits || _liveCount > liveLimit) {
            _tiles.clear();
            for (Edge &edge : _edges) edge.live = false;
            _liveCount = 0;
            _tileScale = _rough ? storyGraphZoomStepScale(exact) : exact;
            _tileQuiet = quiet;
            _tileSmooth = !_rough;
        }
        const qreal side = tilePixels / _tileScale;
        const bool scaled = std::abs(_tileScale / exact - 1) >= 1e-3;
        const auto [low, high] = _tileRange(area);
        // A view too large for the cache is stroked straight.
        const qint64 tileCount = qint64(high.x() - low.x() + 1) * (high.y() - low.y() + 1);
        if (tileCount * tileCost > _tiles.maxCost() / 2) return false;
        _renderMissingTiles(low, high);
        for (int column = low.x(); column <= high.x(); ++column) {
            for (int row = low.y(); row <= high.y(); ++row) {
                const QImage *tile = _tiles.object(_tileKey(column, row));
                if (!tile) return false;
                if (tile->isNull()) continue;
                const QRectF cell(column * side, row * side, side, side);
                const QRectF part = cell.intersected(area);
                const QRectF source((part.topLeft() - cell.topLeft()) * _tileScale, part.size() * _tileScale);
                drawStoryGraphImage(painter, part, *tile, source, scaled);
            }
        }
        return true;
    }

    // The missing tiles of a range in one pass, then cut apart: a long curve crosses many
    // tiles, and stroking it once per tile would cost as many strokes.
    void _renderMissingTiles(QPoint low, QPoint high) {
        const qreal side = tilePixels / _tileScale;
        QRect missing;
        for (int column = low.x(); column <= high.x(); ++column) {
            for (int row = low.y(); row <= high.y(); ++row) {
                if (!_tiles.contains(_tileKey(column, row))) missing |= QRect(column, row, 1, 1);
            }
        }
        if (missing.isEmpty()) return;
        const QRectF region(missing.left() * side, missing.top() * side, missing.width() * side, missing.height() * side);
        QImage sheet(missing.width() * tilePixels, missing.height() * tilePixels, QImage::Format_ARGB32_Premultiplied);
        if (sheet.isNull()) return;
        sheet.fill(Qt::transparent);
        QPainter sheetPainter(&sheet);
        sheetPainter.setRenderHint(QPainter::Antialiasing, _tileSmooth);
        sheetPainter.scale(_tileScale, _tileScale);
        sheetPainter.translate(-region.topLeft());
        _paintEdges(sheetPainter, region, Stroke::tiled);
        sheetPainter.end();
        for (int column = missing.left(); column <= missing.right(); ++column) {
            for (int row = missing.top(); row <= missing.bottom(); ++row) {
                const quint64 key = _tileKey(column, row);
                if (_tiles.contains(key)) continue;
                const QRectF cell(column * side, row * side, side, side);
                const bool crossed = std::any_of(_edges.cbegin(), _edges.cend(), [&cell](const Edge &edge) {
                    return !edge.live && edge.bounds.intersects(cell);
                });
                auto *tile = new QImage;
                if (crossed) {
                    *tile = sheet.copy((column - missing.left()) * tilePixels, (row - missing.top()) * tilePixels,
                                       tilePixels, tilePixels);
                }
                _tiles.insert(key, tile, crossed ? tileCost : 1);
            }
        }
    }

    static QString _key(const QString &fromId, const QString &toId) { return fromId + QChar(0) + toId; }

    QList<Edge> _edges;
    QMultiHash<QString, Edge> _previous;
    QRectF _bounds;
    bool _rough = false;
    qsizetype _liveCount = 0;
    // Tiles of the quiet edges, all at one device scale, smoothed or not, in one colour.
    QCache<quint64, QImage> _tiles{64 * 1024};
    qreal _tileScale = 0;
    bool _tileSmooth = true;
    QRgb _tileQuiet = 0;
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
    _edgeLayer = new StoryGraphEdgeLayer;
    surface->addItem(_edgeLayer);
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
    _zoomSettle.stop();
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
            card->setExactRendering(!_zoomSettle.isActive());
            scene()->addItem(card);
        }
        card->setCardSelected(_selectedNodeId == node.id);
        card->setMenuOpen(_radialNodeId == node.id);
        _cards.insert(node.id, card);
        _cardList.append(card);
    }
    for (qsizetype i = 0; i < _cardList.size(); ++i) _cardList[i]->setZValue(_cardZ(_cardList[i], i));
    qDeleteAll(previous);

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
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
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
    if (s != _renderedScale) {
        // While the zoom moves, cards reuse their images across small steps; once it rests
        // they are rendered sharp at the new zoom.
        _renderedScale = s;
        if (!_zoomSettle.isActive()) {
            for (StoryGraphNodeItem *card : std::as_const(_cardList)) card->setExactRendering(false);
            _edgeLayer->setRough(true);
        }
        _zoomSettle.start(zoomSettleMilliseconds, this);
    }
    if (std::abs(s - _scale) >= 0.001) {
        _scale = s;
        _tools->setScale(s);
    }
    _placeTools();
}

void StoryGraphCanvas::_applyTransformation() {
    _syncing = true;
    _transformation->applyTo(this);
    _syncing = false;
}

void StoryGraphCanvas::scrollContentsBy(int dx, int dy) {
    QGraphicsView::scrollContentsBy(dx, dy);
    if (_syncing) return;
    _transformation->followScroll(this);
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
    if (event->timerId() == _zoomSettle.timerId()) {
        _zoomSettle.stop();
        for (StoryGraphNodeItem *card : std::as_const(_cardList)) card->setExactRendering(true);
        _edgeLayer->setRough(false);
        return;
    }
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

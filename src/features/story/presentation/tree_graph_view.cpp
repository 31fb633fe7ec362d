/*
 * Turns a tree of keyed cards into graphics items: each card measures itself while it is built,
 * its size goes into the graph, the layout places the nodes from those sizes, and cards and edges
 * take their places from the result. One layer below the cards draws the edges; it keeps a box per
 * edge and asks the layout's renderer for those that touch the painted area. Cards read fonts,
 * hooks, selection and zoom back from the view, so the view's fonts must be set before a card is
 * made. Gestures and keys end in the hooks or the drag controller.
 */
#include "features/story/presentation/tree_graph_view.h"

#include "app/theme_service.h"
#include "features/story/presentation/tree_card_text.h"
#include "features/story/presentation/tree_drag_reorder.h"
#include "shared/presentation/shared_text.h"

#include "shared/presentation/canvas_tiled_layer.h"

#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

constexpr int treeTitleLines = 2;
constexpr int treeSummaryLines = 2;
constexpr qreal treeSummaryGap = 4;

const AppColorScheme &treeScheme() { return ThemeService::instance()->theme().scheme; }

QColor treeColorOr(const QColor &value, const QColor &fallback) { return value.isValid() ? value : fallback; }

} // namespace

TreeCardItem::TreeCardItem(QString nodeId, TreeCardContent content, TreeEdgeAxis axis, const TreeGraphView *view)
    : CanvasNodeItem(std::move(nodeId)), _content(std::move(content)), _axis(axis), _view(view) {
    if (_content.face) {
        _size = _content.face->size();
    } else {
        const qreal titleWidth = view->textLineWidth(_content.title, TreeGraphView::CardText::title);
        // Text may take 100 to 220 units, the card limits less padding on both sides. A title
        // 150.2 wide gives 151 and a card of 171; one of 300 is held to 220, which is less than
        // the title needs, so two lines are reserved.
        const qreal textWidth = std::clamp(std::ceil(titleWidth), minimumWidth - 2 * padding, maximumWidth - 2 * padding);
        // Heights come from line widths alone (more than the width means two lines, the most shown);
        // the lines themselves are broken when the card is first painted.
        qreal height = padding + view->lineHeight(TreeGraphView::CardText::title) *
                                     (titleWidth > textWidth ? treeTitleLines : 1);
        if (!_content.summary.isEmpty()) {
            const bool wraps = view->textLineWidth(_content.summary, TreeGraphView::CardText::summary) > textWidth;
            height += treeSummaryGap + view->lineHeight(TreeGraphView::CardText::summary) * (wraps ? treeSummaryLines : 1);
        }
        height += padding;
        _size = QSizeF(textWidth + 2 * padding, std::ceil(height));
    }
    // The overhang becomes part of the measured size so that the layout keeps room for the toggle:
    // a horizontal card of 171 is reported as 195. This has to precede the toggle's setPos below,
    // which uses the enlarged size.
    if (_content.hasToggle) {
        if (_axis == TreeEdgeAxis::horizontal) _size.rwidth() += TreeEdgeRendererBase::toggleOverhang;
        else _size.rheight() += TreeEdgeRendererBase::toggleOverhang;
        const AppColorScheme &colors = treeScheme();
        const TreeGraphViewHooks &hooks = view->hooks();
        const QString id = this->nodeId();
        // The click handler looks the hook up when it runs, so a hook set later still works, and
        // it does nothing once the view is gone. The tooltip and the fallback colours, by
        // contrast, are fixed here.
        QPointer<const TreeGraphView> guard(view);
        _toggle = new TreeNodeCollapseToggle(
            _content.collapsed,
            _content.toggleStyle.value_or(TreeNodeCollapseToggle::Style{
                treeColorOr(colors.surfaceContainerHighest, colors.surface), colors.onSurfaceVariant,
                colors.outlineVariant}),
            _content.collapsed ? hooks.expandToolTip : hooks.collapseToolTip,
            [guard, id] {
                if (guard && guard->hooks().onToggle) guard->hooks().onToggle(id);
            },
            view->transformation(), _content.toggleScaling, this);
        _toggle->setPos(_axis == TreeEdgeAxis::horizontal ? QPointF(_size.width(), _size.height() / 2)
                                                           : QPointF(_size.width() / 2, _size.height()));
        _toggle->setZValue(1);
    }
    setToolTip(sharedPlainToolTip(_content.summary.isEmpty() ? _content.title : _content.summary));
}

// Takes off again what the constructor added for the toggle, leaving the visible card at the
// item's origin. Painting and the bounding rect both start from this, not from the measured size.
QRectF TreeCardItem::_cardRect() const {
    QSizeF size = _size;
    if (_content.hasToggle) {
        if (_axis == TreeEdgeAxis::horizontal) size.rwidth() -= TreeEdgeRendererBase::toggleOverhang;
        else size.rheight() -= TreeEdgeRendererBase::toggleOverhang;
    }
    return QRectF(QPointF(0, 0), size);
}

// Two units of margin around the card itself; the strip reserved for the toggle is not included.
// cardPixmap takes its picture size from this rect too.
QRectF TreeCardItem::boundingRect() const { return _cardRect().adjusted(-2, -2, 2, 2); }

QString TreeCardItem::accessibleName() const {
    if (_view && _view->hooks().accessibleName) return _view->hooks().accessibleName(nodeId());
    return _content.title;
}

QString TreeCardItem::accessibleDescription() const {
    if (_view && _view->hooks().accessibleDescription) return _view->hooks().accessibleDescription(nodeId());
    return _content.accessibleDescription.isEmpty() ? _content.summary : _content.accessibleDescription;
}

// The selection is optional, and an empty optional equals no string, so without a selection this
// is false for every id.
bool TreeCardItem::isNodeSelected() const { return _view && _view->selection()->value() == nodeId(); }

void TreeCardItem::addAccessibleState(QAccessible::State &state) const {
    if (!_content.hasToggle) return;
    state.expandable = true;
    state.expanded = !_content.collapsed;
    state.collapsed = _content.collapsed;
}

void TreeCardItem::paintNode(QPainter &painter, qreal) const {
    const AppColorScheme &colors = treeScheme();
    const QRectF card = _cardRect();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal cardRadius = _content.face ? _content.face->radius() : radius;
    if (_content.face) {
        if (_view) _content.face->paint(painter, card, *_view);
    } else {
        painter.setPen(QPen(colors.outlineVariant, 1));
        painter.setBrush(treeColorOr(colors.surfaceContainerLow, colors.surface));
        // A one unit pen is centred on its path, so moving the path in by half a unit keeps the
        // whole border inside the card.
        painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

        painter.setPen(colors.onSurface);
        if (_view) {
            const qreal textWidth = card.width() - 2 * padding;
            // Lines are broken on the first paint and kept for the item's life. That holds because
            // content and width do not change after construction, and setTree makes new cards
            // whenever it reads the fonts again.
            if (!_titleLines) {
                _titleLines = TreeCardText::staticLines(
                    TreeCardText::lines(_content.title, _view->titleFont(), textWidth, treeTitleLines), _view->titleFont());
            }
            const qreal used = TreeCardText::drawLines(painter, QPointF(padding, padding), *_titleLines, _view->titleFont());
            // At low zoom only the drawing is skipped; the card keeps the height reserved for its
            // summary, so zooming never calls for a new layout.
            if (!_content.summary.isEmpty() && _view->drawsSummaries()) {
                if (!_summaryLines) {
                    _summaryLines = TreeCardText::staticLines(
                        TreeCardText::lines(_content.summary, _view->summaryFont(), textWidth, treeSummaryLines),
                        _view->summaryFont());
                }
                painter.setPen(treeColorOr(colors.onSurfaceVariant, colors.onSurface));
                TreeCardText::drawLines(painter, QPointF(padding, padding + used + treeSummaryGap), *_summaryLines,
                                        _view->summaryFont());
            }
        }
    }
    if (_view) {
        TreeSelectionPainter(_view->selection(), nodeId(), treeColorOr(colors.tertiary, colors.secondary), cardRadius)
            .paint(painter, card.size());
        if (_view->hasFocus() && _view->currentNodeId() == nodeId()) {
            painter.setPen(QPen(colors.primary, 1.5, Qt::DashLine));
            painter.setBrush(Qt::NoBrush);
            // The frame sits 3 units inside the card and its radius shrinks by the same 3, from 12
            // to 9 on a plain card, so both corners share one centre.
            painter.drawRoundedRect(card.adjusted(3, 3, -3, -3), cardRadius - 3, cardRadius - 3);
        }
    }
    painter.restore();
}

// Every edge of the tree in one item, drawn by the layout's renderer into tiles.
class TreeEdgeLayer : public CanvasTiledLayer {
public:
    // Cards keep the default depth of 0, so -1 puts the edges underneath them.
    explicit TreeEdgeLayer(const TreeGraphView *view) : _view(view) { setZValue(-1); }

    // The tree, its layout or the pen changed.
    void rebuild() {
        _boxes.clear();
        QRectF bounds;
        const TreeLayoutAlgorithm *layout = _view->layout();
        if (layout && layout->renderer) {
            const TreeGraph &graph = _view->graph();
            const TreeEdgeRenderer &renderer = *layout->renderer;
            _boxes.reserve(graph.edges().size());
            for (const TreeGraphEdge &edge : graph.edges()) {
                // Asks the renderer for the position instead of reading it from the node, so the
                // boxes match where the renderer draws the ends when a position lookup is set.
                const QRectF from(renderer.positionOf(graph, edge.source), graph.node(edge.source).size);
                const QRectF to(renderer.positionOf(graph, edge.destination), graph.node(edge.destination).size);
                // The curve stays inside the box of its two cards; pad for the pen.
                const QRectF box = from.united(to).adjusted(-4, -4, 4, 4);
                // One box per edge, in edge order: paintStill pairs boxes and edges by index.
                _boxes.append(box);
                bounds = bounds.united(box);
            }
        }
        setBounds(bounds);
        dropAllTiles();
        update();
    }

protected:
    void paintStill(QPainter &painter, const QRectF &area) const override {
        const TreeLayoutAlgorithm *layout = _view->layout();
        if (!layout || !layout->renderer) return;
        painter.save();
        // Renderers skip the parts of long edges that fall outside.
        painter.setClipRect(area, Qt::IntersectClip);
        const TreeGraph &graph = _view->graph();
        const QList<TreeGraphEdge> &edges = graph.edges();
        for (qsizetype i = 0; i < edges.size() && i < _boxes.size(); ++i) {
            if (_boxes[i].intersects(area)) layout->renderer->renderEdge(painter, graph, edges[i], _view->edgePen());
        }
        painter.restore();
    }
    // Judged by boxes, not by the drawn lines, so a cell can count as occupied although the curve
    // itself passes beside it.
    bool stillWithin(const QRectF &cell) const override {
        return std::any_of(_boxes.cbegin(), _boxes.cend(), [&cell](const QRectF &box) { return box.intersects(cell); });
    }
    // Packs the pen's look into one number: colour in the upper 32 bits, style from bit 24, width
    // in hundredths below. A solid pen of 2.4 contributes 1 << 24 and 240.
    quint64 stillKey() const override {
        const QPen &pen = _view->edgePen();
        return (quint64(pen.color().rgba()) << 32) ^ quint64(qRound(pen.widthF() * 100)) ^ (quint64(pen.style()) << 24);
    }

private:
    const TreeGraphView *_view;
    QList<QRectF> _boxes;
};

TreeGraphView::TreeGraphView(QWidget *parent)
    : CanvasView({minimumScale, maximumScale, 1.2, 1.25, 0.8}, parent),
      _selection(std::make_shared<TreeSelectionHolder>()), _edges(new TreeEdgeLayer(this)) {
    // The scene owns the layer from here on; the view keeps a plain pointer to it.
    scene()->addItem(_edges);
    addTiledLayer(_edges);
    _edgePen = QPen(treeScheme().outlineVariant, 2.4, Qt::SolidLine, Qt::RoundCap);
    // Only the cards that gain or lose the outline are drawn again; nothing is rebuilt.
    connect(_selection.get(), &TreeSelectionHolder::changed, this, [this, previous = QString()]() mutable {
        if (TreeCardItem *card = this->card(previous)) card->refreshLook();
        previous = _selection->value().value_or(QString());
        if (TreeCardItem *card = this->card(previous)) card->refreshLook();
    });
    _configureGestures();
}

TreeGraphView::~TreeGraphView() = default;

// The handlers test the hooks and the drag controller at the time of each gesture, so this needs
// to run only once and both may be set or replaced afterwards.
void TreeGraphView::_configureGestures() {
    CanvasGestureController::Handlers handlers;
    handlers.pressed = [this](const QString &nodeId) {
        if (_hooks.onPress) _hooks.onPress(nodeId);
    };
    handlers.tapped = [this](const QString &nodeId) {
        // The card becomes current before the hook runs, so a hook that asks the view for its
        // current node gets the tapped one.
        setCurrentNode(nodeId);
        if (_hooks.onClick) _hooks.onClick(nodeId);
    };
    // Held: never a tap any more, whether or not the node may be dragged.
    handlers.held = [this](const QString &nodeId, QPointF globalPoint) {
        // When this hook is set its answer is final: on false the drag controller is not tried as
        // a second choice.
        if (_hooks.onLongPressStart) return _hooks.onLongPressStart(nodeId, globalPoint);
        return _dragController && _dragController->begin(nodeId, globalPoint);
    };
    handlers.dragged = [this](const QString &, QPointF, QPointF globalPoint) {
        if (_dragController) _dragController->update(globalPoint);
    };
    handlers.ended = [this](const QString &, bool dragged) {
        // The hook also takes the place of the controller here. When it is set, the view does not
        // call end() itself, even after a drag.
        if (_hooks.onLongPressEnd) _hooks.onLongPressEnd();
        else if (dragged && _dragController) _dragController->end();
    };
    gestures()->setHandlers(std::move(handlers));
}

// Cards copy the toggle tooltips while they are built, so changed tooltips show only after the
// next setTree; the callbacks take effect at once.
void TreeGraphView::setHooks(TreeGraphViewHooks hooks) {
    _hooks = std::move(hooks);
    setAccessibleName(_hooks.canvasName);
}

// Held through a QPointer: the view does not own the controller, and one that is destroyed simply
// reads as null in the gesture handlers.
void TreeGraphView::setDragController(TreeDragReorderController *controller) { _dragController = controller; }

void TreeGraphView::setEdgePen(const QPen &pen) {
    if (pen == _edgePen) return;
    _edgePen = pen;
    // A repaint is enough, because the edge boxes have a fixed margin and do not depend on the
    // pen, and stillKey changes with its colour, width and style.
    _edges->update();
}

void TreeGraphView::setTree(TreeGraph graph, QHash<QString, TreeCardContent> cards,
                            std::unique_ptr<TreeLayoutAlgorithm> layout, TreeEdgeAxis axis) {
    controller()->stop();
    const QFont titleFont = sharedTextFont(SharedTextRole::titleSmall);
    const QFont summaryFont = sharedTextFont(SharedTextRole::bodySmall);
    // Cached widths and metrics belong to one font, so a change of either font empties both
    // caches. This must come before the cards are built, since their constructors measure with
    // these fonts.
    if (titleFont != _titleFont || summaryFont != _summaryFont) {
        _titleFont = titleFont;
        _summaryFont = summaryFont;
        for (TextMeasures &measures : _measures) measures = {};
    }
    // The base view lets go of the old cards before they are deleted, so it is not left holding
    // dangling pointers.
    setNodeItems({});
    // Last first: the scene then drops each from the end of its list.
    for (auto card = _cardList.crbegin(); card != _cardList.crend(); ++card) delete *card;
    _cardList.clear();
    _graph = std::move(graph);
    _layout = std::move(layout);
    _axis = axis;
    _cardList.reserve(_graph.nodeCount());
    for (int i = 0; i < _graph.nodeCount(); ++i) {
        TreeGraphNode &node = _graph.node(i);
        // A key without an entry in cards still gets a card, made from default content. That keeps
        // the card list and the graph's nodes in step by index, which the placing loop below
        // relies on.
        auto *card = new TreeCardItem(node.key, cards.value(node.key), axis, this);
        node.size = card->measuredSize();
        _cardList.append(card);
    }
    // The layout needs all sizes at once, which is why measuring and placing are separate loops.
    // Without a layout the nodes stay at the positions the graph came with.
    _drawingSize = _layout ? _layout->run(_graph) : QSizeF();
    for (int i = 0; i < _graph.nodeCount(); ++i) {
        _cardList[i]->setPos(_graph.node(i).position);
        scene()->addItem(_cardList[i]);
    }
    // Records what the new cards will show, so that transformationChanged compares against this
    // state and not that of the previous tree.
    _drewSummaries = drawsSummaries();
    setNodeItems(QList<CanvasNodeItem *>(_cardList.cbegin(), _cardList.cend()));
    // Has to follow the layout run, as the boxes are computed from the final positions and sizes.
    _edges->rebuild();
    viewport()->update();
}

qreal TreeGraphView::textLineWidth(const QString &text, CardText which) const {
    // The enum value is the array index, so title and summary must stay 0 and 1 as long as the
    // array has two entries.
    TextMeasures &measures = _measures[int(which)];
    if (!measures.metrics) measures.metrics.emplace(which == CardText::title ? _titleFont : _summaryFont);
    const auto found = measures.widths.constFind(text);
    if (found != measures.widths.cend()) return *found;
    // A rebuild measures the same titles again; the map only grows with new texts.
    if (measures.widths.size() > 100'000) measures.widths.clear();
    const qreal width = TreeCardText::lineWidth(text, *measures.metrics);
    measures.widths.insert(text, width);
    return width;
}

qreal TreeGraphView::lineHeight(CardText which) const {
    TextMeasures &measures = _measures[int(which)];
    if (!measures.metrics) measures.metrics.emplace(which == CardText::title ? _titleFont : _summaryFont);
    return measures.metrics->height();
}

// Paints the card alone, since calling paint directly does not draw child items such as the
// toggle. At a device ratio of 2, a bounding rect 175 wide becomes 350 pixels. An unknown id gives
// a null pixmap.
QPixmap TreeGraphView::cardPixmap(const QString &nodeId) const {
    TreeCardItem *card = this->card(nodeId);
    if (!card) return {};
    const QRectF rect = card->boundingRect();
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap((rect.size() * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // The bounding rect starts at -2, -2; the shift brings that corner to the pixmap's origin so
    // the margin is not cut off.
    painter.translate(-rect.topLeft());
    card->paint(&painter, nullptr, nullptr);
    return pixmap;
}

void TreeGraphView::drawBackground(QPainter *painter, const QRectF &rect) {
    painter->fillRect(rect, treeColorOr(treeScheme().surface, Qt::white));
}

void TreeGraphView::transformationChanged() {
    // Crossing the summary zoom changes what every card shows.
    const bool summaries = drawsSummaries();
    // Zooming from 0.4 to 0.3 crosses 0.35 and refreshes the cards; going on from 0.3 to 0.2
    // changes nothing they show and stops here.
    if (summaries == _drewSummaries) return;
    _drewSummaries = summaries;
    for (TreeCardItem *card : std::as_const(_cardList)) card->refreshLook();
}

// Uses the measured sizes, so the room reserved for toggles counts as content. Nodes without an
// area are skipped, and an empty graph gives a null rect.
QRectF TreeGraphView::contentBounds() const {
    QRectF bounds;
    for (const TreeGraphNode &node : _graph.nodes()) {
        if (node.size.width() <= 0 || node.size.height() <= 0) continue;
        bounds = bounds.united(QRectF(node.position, node.size));
    }
    return bounds;
}

// Up and down step through insertion order, not screen position. An id that is not in the graph
// leads to the first card, and an empty result means there is nowhere to go.
QString TreeGraphView::neighbourOf(const QString &nodeId, int key) const {
    if (_cardList.isEmpty()) return {};
    const int current = _graph.indexOf(nodeId);
    if (current < 0) return _cardList.first()->nodeId();
    int next = -1;
    switch (key) {
    case Qt::Key_Up:
        // On the first node this gives -1, which the return below already treats as no neighbour;
        // Down needs its own check against the node count.
        next = current - 1;
        break;
    case Qt::Key_Down:
        next = current + 1 < _graph.nodeCount() ? current + 1 : -1;
        break;
    case Qt::Key_Left:
        next = _graph.predecessors(current).isEmpty() ? -1 : _graph.predecessors(current).first();
        break;
    case Qt::Key_Right:
        next = _graph.successors(current).isEmpty() ? -1 : _graph.successors(current).first();
        break;
    default:
        break;
    }
    return next >= 0 ? _graph.node(next).key : QString();
}

void TreeGraphView::openNode(const QString &nodeId) {
    if (_hooks.onClick) _hooks.onClick(nodeId);
}

void TreeGraphView::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Space:
        // Space is consumed here even when no node is current or no hook is set, so the base view
        // does not see it.
        if (!currentNodeId().isEmpty() && _hooks.onToggle) _hooks.onToggle(currentNodeId());
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        CanvasView::keyPressEvent(event);
        // Accepted after the base call, so that Enter stays with the canvas and does not travel on
        // to a parent widget, whatever the base view decided.
        event->accept();
        return;
    default:
        CanvasView::keyPressEvent(event);
    }
}

} // namespace inkvale

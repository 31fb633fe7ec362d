#include "features/story/presentation/tree_graph_view.h"

#include "app/theme_service.h"
#include "features/story/presentation/tree_card_text.h"
#include "features/story/presentation/tree_drag_reorder.h"
#include "shared/presentation/shared_text.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

constexpr int treeTitleLines = 2;
constexpr int treeSummaryLines = 2;
constexpr qreal treeSummaryGap = 4;
constexpr qreal treeFitShare = 0.95;
constexpr qreal treeRevealMargin = 24;

const AppColorScheme &treeScheme() { return ThemeService::instance()->theme().scheme; }

QColor treeColorOr(const QColor &value, const QColor &fallback) { return value.isValid() ? value : fallback; }

} // namespace

TreeCardItem::TreeCardItem(QString nodeId, TreeCardContent content, TreeEdgeAxis axis, const TreeGraphView *view)
    : _nodeId(std::move(nodeId)), _content(std::move(content)), _axis(axis), _view(view) {
    const QFont &titleFont = view->titleFont();
    const QFont &summaryFont = view->summaryFont();
    if (_content.face) {
        _size = _content.face->size();
    } else {
        const qreal titleAdvance = QFontMetricsF(titleFont).horizontalAdvance(_content.title);
        const qreal textWidth = std::clamp(std::ceil(titleAdvance), minimumWidth - 2 * padding, maximumWidth - 2 * padding);
        // Heights come from advances alone (more than the width means two lines, the most shown);
        // the lines themselves are broken when the card is first painted.
        const QFontMetricsF titleMetrics(titleFont);
        qreal height = padding + titleMetrics.height() * (titleAdvance > textWidth ? treeTitleLines : 1);
        if (!_content.summary.isEmpty()) {
            const QFontMetricsF summaryMetrics(summaryFont);
            const bool wraps = summaryMetrics.horizontalAdvance(_content.summary) > textWidth;
            height += treeSummaryGap + summaryMetrics.height() * (wraps ? treeSummaryLines : 1);
        }
        height += padding;
        _size = QSizeF(textWidth + 2 * padding, std::ceil(height));
    }
    if (_content.hasToggle) {
        if (_axis == TreeEdgeAxis::horizontal) _size.rwidth() += TreeEdgeRendererBase::toggleOverhang;
        else _size.rheight() += TreeEdgeRendererBase::toggleOverhang;
        const AppColorScheme &colors = treeScheme();
        const TreeGraphViewHooks &hooks = view->hooks();
        const QString id = _nodeId;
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
    setAcceptedMouseButtons(Qt::NoButton);
}

QRectF TreeCardItem::_cardRect() const {
    QSizeF size = _size;
    if (_content.hasToggle) {
        if (_axis == TreeEdgeAxis::horizontal) size.rwidth() -= TreeEdgeRendererBase::toggleOverhang;
        else size.rheight() -= TreeEdgeRendererBase::toggleOverhang;
    }
    return QRectF(QPointF(0, 0), size);
}

QRectF TreeCardItem::boundingRect() const { return _cardRect().adjusted(-2, -2, 2, 2); }

void TreeCardItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) {
    const AppColorScheme &colors = treeScheme();
    const QRectF card = _cardRect();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal cardRadius = _content.face ? _content.face->radius() : radius;
    if (_content.face) {
        if (_view) _content.face->paint(*painter, card, *_view);
    } else {
        painter->setPen(QPen(colors.outlineVariant, 1));
        painter->setBrush(treeColorOr(colors.surfaceContainerLow, colors.surface));
        painter->drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

        painter->setPen(colors.onSurface);
        if (_view) {
            const qreal textWidth = card.width() - 2 * padding;
            if (!_titleLines) {
                _titleLines = TreeCardText::staticLines(
                    TreeCardText::lines(_content.title, _view->titleFont(), textWidth, treeTitleLines), _view->titleFont());
            }
            const qreal used = TreeCardText::drawLines(*painter, QPointF(padding, padding), *_titleLines, _view->titleFont());
            if (!_content.summary.isEmpty() && _view->drawsSummaries()) {
                if (!_summaryLines) {
                    _summaryLines = TreeCardText::staticLines(
                        TreeCardText::lines(_content.summary, _view->summaryFont(), textWidth, treeSummaryLines),
                        _view->summaryFont());
                }
                painter->setPen(treeColorOr(colors.onSurfaceVariant, colors.onSurface));
                TreeCardText::drawLines(*painter, QPointF(padding, padding + used + treeSummaryGap), *_summaryLines,
                                        _view->summaryFont());
            }
        }
    }
    if (_view) {
        TreeSelectionPainter(_view->selection(), _nodeId, treeColorOr(colors.tertiary, colors.secondary), cardRadius)
            .paint(*painter, card.size());
        if (_view->hasFocus() && _view->currentNodeId() == _nodeId) {
            painter->setPen(QPen(colors.primary, 1.5, Qt::DashLine));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(card.adjusted(3, 3, -3, -3), cardRadius - 3, cardRadius - 3);
        }
    }
    painter->restore();
}

TreeGraphViewController::TreeGraphViewController(TreeGraphView *view) : QObject(view), _view(view) {}

void TreeGraphViewController::stop() {
    if (_animation) _animation->stop();
}

void TreeGraphViewController::fit(bool animated) {
    if (!_view) return;
    QRectF bounds;
    for (const TreeGraphNode &node : _view->graph().nodes()) {
        if (node.size.width() <= 0 || node.size.height() <= 0) continue;
        bounds = bounds.united(QRectF(node.position, node.size));
    }
    const QSizeF area = _view->viewport()->size();
    if (bounds.isEmpty() || area.isEmpty()) return;
    const qreal scale = std::clamp(std::min(std::min(area.width() / bounds.width(), area.height() / bounds.height()) *
                                                treeFitShare,
                                            1.0),
                                   TreeGraphView::minimumScale, TreeGraphView::maximumScale);
    const QPointF translation = QPointF((area.width() - bounds.width() * scale) / 2,
                                        (area.height() - bounds.height() * scale) / 2) -
                                bounds.topLeft() * scale;
    const QTransform target(scale, 0, 0, scale, translation.x(), translation.y());
    if (animated) animateTo(target);
    else {
        stop();
        _view->transformation()->setValue(target);
    }
}

void TreeGraphViewController::animateTo(const QTransform &target) {
    stop();
    if (!_view) return;
    if (!animationsEnabled) {
        _view->transformation()->setValue(target);
        return;
    }
    const QTransform start = _view->transformation()->value();
    // The view owns the animation, so it dies with the view; the guard covers the rest.
    auto *animation = new QVariantAnimation(_view);
    animation->setDuration(animationMilliseconds);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<TreeGraphView> view = _view;
    connect(animation, &QVariantAnimation::valueChanged, animation, [view, start, target](const QVariant &value) {
        if (!view) return;
        const qreal t = value.toReal();
        const auto mix = [t](qreal a, qreal b) { return a + (b - a) * t; };
        view->transformation()->setValue(QTransform(mix(start.m11(), target.m11()), 0, 0,
                                                    mix(start.m22(), target.m22()), mix(start.dx(), target.dx()),
                                                    mix(start.dy(), target.dy())));
    });
    _animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

TreeGraphView::TreeGraphView(QWidget *parent)
    : QGraphicsView(parent), _transformation(new TreeTransformationHolder(this)),
      _controller(new TreeGraphViewController(this)), _selection(std::make_shared<TreeSelectionHolder>()) {
    installTreeCanvasAccessibility();
    auto *canvas = new QGraphicsScene(this);
    canvas->setSceneRect(-sceneExtent, -sceneExtent, 2 * sceneExtent, 2 * sceneExtent);
    setScene(canvas);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFrameShape(QFrame::NoFrame);
    setRenderHint(QPainter::Antialiasing);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    setOptimizationFlag(QGraphicsView::DontAdjustForAntialiasing);
    // The edges are drawn in the background: kept while panning, drawn again for a new tree,
    // pen, palette or zoom.
    setCacheMode(QGraphicsView::CacheBackground);
    setFocusPolicy(Qt::StrongFocus);
    _edgePen = QPen(treeScheme().outlineVariant, 2.4, Qt::SolidLine, Qt::RoundCap);
    connect(_transformation, &TreeTransformationHolder::changed, this, &TreeGraphView::_applyTransformation);
    // Only the cards that gain or lose the outline repaint; nothing is rebuilt.
    connect(_selection.get(), &TreeSelectionHolder::changed, this, [this, previous = QString()]() mutable {
        if (TreeCardItem *card = _cards.value(previous)) card->update();
        previous = _selection->value().value_or(QString());
        if (TreeCardItem *card = _cards.value(previous)) card->update();
    });
    _applyTransformation();
}

TreeGraphView::~TreeGraphView() {
    _controller->stop();
    _longPress.stop();
}

void TreeGraphView::setHooks(TreeGraphViewHooks hooks) {
    _hooks = std::move(hooks);
    setAccessibleName(_hooks.canvasName);
}

void TreeGraphView::setDragController(TreeDragReorderController *controller) { _dragController = controller; }

void TreeGraphView::setEdgePen(const QPen &pen) {
    _edgePen = pen;
    resetCachedContent();
    viewport()->update();
}

void TreeGraphView::setTree(TreeGraph graph, QHash<QString, TreeCardContent> cards,
                            std::unique_ptr<TreeLayoutAlgorithm> layout, TreeEdgeAxis axis) {
    _controller->stop();
    _titleFont = sharedTextFont(SharedTextRole::titleSmall);
    _summaryFont = sharedTextFont(SharedTextRole::bodySmall);
    scene()->clear();
    _cards.clear();
    _cardList.clear();
    _graph = std::move(graph);
    _layout = std::move(layout);
    _axis = axis;
    _cardList.reserve(_graph.nodeCount());
    for (int i = 0; i < _graph.nodeCount(); ++i) {
        TreeGraphNode &node = _graph.node(i);
        auto *card = new TreeCardItem(node.key, cards.value(node.key), axis, this);
        node.size = card->measuredSize();
        if (!_cards.contains(node.key)) _cards.insert(node.key, card);
        _cardList.append(card);
        scene()->addItem(card);
    }
    _drawingSize = _layout ? _layout->run(_graph) : QSizeF();
    for (int i = 0; i < _graph.nodeCount(); ++i) _cardList[i]->setPos(_graph.node(i).position);
    if (!_cards.contains(_currentNodeId)) _currentNodeId.clear();
    resetCachedContent();
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

QPixmap TreeGraphView::cardPixmap(const QString &nodeId) const {
    TreeCardItem *card = _cards.value(nodeId);
    if (!card) return {};
    const QRectF rect = card->boundingRect();
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap((rect.size() * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.translate(-rect.topLeft());
    card->paint(&painter, nullptr, nullptr);
    return pixmap;
}

void TreeGraphView::drawBackground(QPainter *painter, const QRectF &rect) {
    painter->fillRect(rect, treeColorOr(treeScheme().surface, Qt::white));
    if (!_layout || !_layout->renderer) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Renderers skip the parts of long edges that fall outside.
    painter->setClipRect(rect);
    const TreeEdgeRenderer &renderer = *_layout->renderer;
    for (const TreeGraphEdge &edge : _graph.edges()) {
        const QRectF from(renderer.positionOf(_graph, edge.source), _graph.node(edge.source).size);
        const QRectF to(renderer.positionOf(_graph, edge.destination), _graph.node(edge.destination).size);
        // The curve stays inside the box of its two cards; pad for the pen.
        if (!from.united(to).adjusted(-4, -4, 4, 4).intersects(rect)) continue;
        renderer.renderEdge(*painter, _graph, edge, _edgePen);
    }
    painter->restore();
}

void TreeGraphView::_applyTransformation() {
    _syncing = true;
    _transformation->applyTo(this);
    _syncing = false;
}

void TreeGraphView::scrollContentsBy(int dx, int dy) {
    QGraphicsView::scrollContentsBy(dx, dy);
    if (_syncing) return;
    // Qt scrolled on its own: the holder follows.
    _transformation->followScroll(this);
}

void TreeGraphView::zoomAbout(QPointF viewportPoint, qreal factor) {
    const QTransform &value = _transformation->value();
    const qreal scale = TreeTransformationHolder::largestScaleOf(value);
    if (scale <= 0 || factor <= 0) return;
    const qreal next = std::clamp(scale * factor, minimumScale, maximumScale);
    const QPointF scenePoint = (viewportPoint - QPointF(value.dx(), value.dy())) / scale;
    const QPointF translation = viewportPoint - scenePoint * next;
    _transformation->setValue(QTransform(next, 0, 0, next, translation.x(), translation.y()));
}

void TreeGraphView::panBy(QPointF delta) {
    const QTransform &value = _transformation->value();
    _transformation->setValue(
        QTransform(value.m11(), value.m12(), value.m21(), value.m22(), value.dx() + delta.x(), value.dy() + delta.y()));
}

void TreeGraphView::wheelEvent(QWheelEvent *event) {
    if (event->modifiers() & Qt::ControlModifier) {
        const qreal steps = event->angleDelta().y() / 120.0;
        zoomAbout(event->position(), std::pow(1.2, steps));
    } else if (!event->pixelDelta().isNull()) {
        panBy(event->pixelDelta());
    } else {
        panBy(QPointF(event->angleDelta()) / 2);
    }
    event->accept();
}

bool TreeGraphView::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange) resetCachedContent();
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            zoomAbout(viewport()->mapFromGlobal(gesture->globalPosition()), 1 + gesture->value());
            return true;
        }
    }
    return QGraphicsView::viewportEvent(event);
}

TreeCardItem *TreeGraphView::_cardAt(QPoint viewportPoint) const {
    for (QGraphicsItem *item : items(viewportPoint)) {
        if (auto *card = dynamic_cast<TreeCardItem *>(item)) return card;
    }
    return nullptr;
}

void TreeGraphView::mousePressEvent(QMouseEvent *event) {
    _longPress.stop();
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    _lastPoint = _pressPoint = event->position().toPoint();
    if (dynamic_cast<TreeNodeCollapseToggle *>(itemAt(_pressPoint))) {
        _gesture = Gesture::none;
        QGraphicsView::mousePressEvent(event);
        return;
    }
    if (TreeCardItem *card = _cardAt(_pressPoint)) {
        _gesture = Gesture::press;
        _pressedNodeId = card->nodeId();
        _longPress.start(QGuiApplication::styleHints()->mousePressAndHoldInterval(), this);
        if (_hooks.onPress) _hooks.onPress(_pressedNodeId);
    } else {
        _gesture = Gesture::pan;
    }
    event->accept();
}

void TreeGraphView::mouseMoveEvent(QMouseEvent *event) {
    const QPoint point = event->position().toPoint();
    switch (_gesture) {
    case Gesture::press:
        if ((point - _pressPoint).manhattanLength() < QGuiApplication::styleHints()->startDragDistance()) break;
        // A press that moves before it is held pans the canvas, as on the empty canvas.
        _longPress.stop();
        _gesture = Gesture::pan;
        [[fallthrough]];
    case Gesture::pan:
        panBy(point - _lastPoint);
        break;
    case Gesture::drag:
        if (_dragController) _dragController->update(event->globalPosition());
        break;
    case Gesture::held:
        break;
    case Gesture::none:
        QGraphicsView::mouseMoveEvent(event);
        break;
    }
    _lastPoint = point;
}

void TreeGraphView::mouseReleaseEvent(QMouseEvent *event) {
    _longPress.stop();
    const Gesture gesture = std::exchange(_gesture, Gesture::none);
    if (gesture == Gesture::press) {
        setCurrentNode(_pressedNodeId);
        if (_hooks.onClick) _hooks.onClick(_pressedNodeId);
    } else if (gesture == Gesture::drag || gesture == Gesture::held) {
        if (_hooks.onLongPressEnd) _hooks.onLongPressEnd();
        else if (gesture == Gesture::drag && _dragController) _dragController->end();
    } else if (gesture == Gesture::none) {
        QGraphicsView::mouseReleaseEvent(event);
    }
    event->accept();
}

void TreeGraphView::timerEvent(QTimerEvent *event) {
    if (event->timerId() != _longPress.timerId()) {
        QGraphicsView::timerEvent(event);
        return;
    }
    _longPress.stop();
    if (_gesture != Gesture::press) return;
    // Held: never a tap any more, whether or not the node may be dragged.
    const QPointF globalPoint(viewport()->mapToGlobal(_lastPoint));
    const bool started = _hooks.onLongPressStart ? _hooks.onLongPressStart(_pressedNodeId, globalPoint)
                                                 : _dragController && _dragController->begin(_pressedNodeId, globalPoint);
    _gesture = started ? Gesture::drag : Gesture::held;
}

void TreeGraphView::setCurrentNode(const QString &nodeId, bool reveal) {
    if (!_cards.contains(nodeId) || nodeId == _currentNodeId) return;
    const QString previous = std::exchange(_currentNodeId, nodeId);
    if (TreeCardItem *card = _cards.value(previous)) card->update();
    TreeCardItem *card = _cards.value(nodeId);
    card->update();
    // Scroll it into view, with a margin, when any of it is outside.
    const QRectF box = _transformation->value().mapRect(card->sceneBoundingRect());
    const QRectF area = QRectF(viewport()->rect()).adjusted(treeRevealMargin, treeRevealMargin, -treeRevealMargin, -treeRevealMargin);
    QPointF shift;
    if (box.left() < area.left()) shift.rx() = area.left() - box.left();
    else if (box.right() > area.right()) shift.rx() = std::max(area.right() - box.right(), area.left() - box.left());
    if (box.top() < area.top()) shift.ry() = area.top() - box.top();
    else if (box.bottom() > area.bottom()) shift.ry() = std::max(area.bottom() - box.bottom(), area.top() - box.top());
    if (reveal && !shift.isNull()) panBy(shift);
    _announceFocus();
    emit currentNodeChanged(nodeId);
}

void TreeGraphView::_announceFocus() {
    if (!QAccessible::isActive() || !hasFocus()) return;
    const int index = int(_cardList.indexOf(_cards.value(_currentNodeId)));
    if (index < 0) return;
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(index);
    QAccessible::updateAccessibility(&event);
}

void TreeGraphView::focusInEvent(QFocusEvent *event) {
    QGraphicsView::focusInEvent(event);
    // Focus that arrives with the window leaves the canvas where the author put it.
    const bool byKeyboard = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    if (_currentNodeId.isEmpty() && !_cardList.isEmpty()) setCurrentNode(_cardList.first()->nodeId(), byKeyboard);
    else _announceFocus();
    if (TreeCardItem *card = _cards.value(_currentNodeId)) card->update();
}

void TreeGraphView::_moveCurrent(int key) {
    if (_cardList.isEmpty()) return;
    const int current = _graph.indexOf(_currentNodeId);
    if (current < 0) {
        setCurrentNode(_cardList.first()->nodeId());
        return;
    }
    int next = -1;
    switch (key) {
    case Qt::Key_Up:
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
    if (next >= 0) setCurrentNode(_graph.node(next).key);
}

void TreeGraphView::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        _moveCurrent(event->key());
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!_currentNodeId.isEmpty() && _hooks.onClick) _hooks.onClick(_currentNodeId);
        event->accept();
        return;
    case Qt::Key_Space:
        if (!_currentNodeId.isEmpty() && _hooks.onToggle) _hooks.onToggle(_currentNodeId);
        event->accept();
        return;
    default:
        QGraphicsView::keyPressEvent(event);
    }
}

} // namespace inkvale

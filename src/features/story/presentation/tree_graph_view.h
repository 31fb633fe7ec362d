#pragma once

#include "features/story/presentation/tree_canvas_controls.h"
#include "features/story/presentation/tree_edge_renderers.h"
#include "features/story/presentation/tree_graph.h"
#include "features/story/presentation/tree_selection_painter.h"

#include <QBasicTimer>
#include <QGraphicsObject>
#include <QGraphicsView>
#include <QHash>
#include <QPen>
#include <QPointer>
#include <QStaticText>
#include <QVariantAnimation>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class TreeDragReorderController;
class TreeGraphView;

// A card that draws its own face at its own size; the item still adds the toggle, the
// selection outline and the keyboard focus frame.
class TreeCardFace {
public:
    virtual ~TreeCardFace() = default;
    // The card without the toggle's reserve.
    virtual QSizeF size() const = 0;
    virtual qreal radius() const = 0;
    virtual void paint(QPainter &painter, const QRectF &card, const TreeGraphView &view) const = 0;
};

// What a card shows. Titles and summaries are data and are always drawn as plain text.
struct TreeCardContent {
    QString title;
    QString summary;
    bool hasToggle = false;
    bool collapsed = false;
    // Drawn instead of the title and summary when set.
    std::shared_ptr<const TreeCardFace> face;
    // The toggle in the card's own colours, and whether it keeps its whole size on screen.
    std::optional<TreeNodeCollapseToggle::Style> toggleStyle;
    TreeNodeCollapseToggle::Scaling toggleScaling = TreeNodeCollapseToggle::Scaling::hitAreaOnly;
    // What screen readers hear beside the title; the summary when empty.
    QString accessibleDescription;
};

// How the view reaches its workspace. Every hook may be empty.
struct TreeGraphViewHooks {
    std::function<void(const QString &nodeId)> onClick;
    // The pointer went down on a card (before it is known to be a tap, a pan or a hold).
    std::function<void(const QString &nodeId)> onPress;
    std::function<void(const QString &nodeId)> onToggle;
    std::function<QString(const QString &nodeId)> accessibleName;
    std::function<QString(const QString &nodeId)> accessibleDescription;
    // A card held long enough: true when a drag began. Without it the drag controller is asked.
    std::function<bool(const QString &nodeId, QPointF globalPoint)> onLongPressStart;
    // The held card was let go, whether or not it was dragged.
    std::function<void()> onLongPressEnd;
    QString expandToolTip;
    QString collapseToolTip;
    // The canvas's own accessible name.
    QString canvasName;
};

// A measured card on the canvas: rounded surface, title and summary, the selection outline from
// the shared holder and, when the node has children to fold, the toggle on its trailing edge.
class TreeCardItem : public QGraphicsObject {
    Q_OBJECT
public:
    static constexpr qreal minimumWidth = 120;
    static constexpr qreal maximumWidth = 240;
    static constexpr qreal padding = 10;
    static constexpr qreal radius = 12;
    // Below this zoom the summary is left out: it would be unreadable anyway.
    static constexpr qreal summaryScale = 0.35;

    TreeCardItem(QString nodeId, TreeCardContent content, TreeEdgeAxis axis, const TreeGraphView *view);

    const QString &nodeId() const { return _nodeId; }
    const TreeCardContent &content() const { return _content; }
    // The card's size from its fonts and text, with the toggle padding on the trailing side.
    QSizeF measuredSize() const { return _size; }
    TreeNodeCollapseToggle *toggle() const { return _toggle; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QRectF _cardRect() const;

    QString _nodeId;
    std::optional<QList<QStaticText>> _titleLines;
    std::optional<QList<QStaticText>> _summaryLines;
    TreeCardContent _content;
    TreeEdgeAxis _axis;
    QPointer<const TreeGraphView> _view;
    QSizeF _size;
    TreeNodeCollapseToggle *_toggle = nullptr;
};

// Screen readers see a canvas as a tree of its cards.
void installTreeCanvasAccessibility();

// Fits and animates a view's transformation. Animations belong to the view and stop with it.
class TreeGraphViewController : public QObject {
    Q_OBJECT
public:
    static constexpr int animationMilliseconds = 250;
    // Tests set this off so that every move is instant.
    static inline bool animationsEnabled = true;

    explicit TreeGraphViewController(TreeGraphView *view);

    // Shows the whole drawing: 95 % of the tighter side, never above 1, centred.
    void fit(bool animated = false);
    void animateTo(const QTransform &target);
    void stop();

private:
    QPointer<TreeGraphView> _view;
    QPointer<QVariantAnimation> _animation;
};

// A pan-and-zoom canvas of cards and edges. The transformation holder is the truth: the scale
// goes into the view's transform and the translation into the scroll values of a large fixed
// scene, so viewportTransform() is the holder's matrix.
class TreeGraphView : public QGraphicsView {
    Q_OBJECT
public:
    static constexpr qreal minimumScale = 0.02;
    static constexpr qreal maximumScale = 4.0;
    static constexpr qreal sceneExtent = 4.0e6;

    explicit TreeGraphView(QWidget *parent = nullptr);
    ~TreeGraphView() override;

    // Measures a card per node, writes the sizes into the graph, lays it out and shows it.
    void setTree(TreeGraph graph, QHash<QString, TreeCardContent> cards, std::unique_ptr<TreeLayoutAlgorithm> layout,
                 TreeEdgeAxis axis);
    void setHooks(TreeGraphViewHooks hooks);
    const TreeGraphViewHooks &hooks() const { return _hooks; }
    void setEdgePen(const QPen &pen);
    // Long presses on cards start drags through it.
    void setDragController(TreeDragReorderController *controller);

    const TreeGraph &graph() const { return _graph; }
    QSizeF drawingSize() const { return _drawingSize; }
    TreeTransformationHolder *transformation() const { return _transformation; }
    TreeGraphViewController *controller() const { return _controller; }
    const std::shared_ptr<TreeSelectionHolder> &selection() const { return _selection; }
    TreeCardItem *card(const QString &nodeId) const { return _cards.value(nodeId); }
    // Cards in graph order.
    const QList<TreeCardItem *> &cardList() const { return _cardList; }
    qreal scale() const { return _transformation->largestScale(); }
    TreeEdgeAxis axis() const { return _axis; }

    // Zooms by a factor about a viewport point, within 0.02 .. 4.0.
    void zoomAbout(QPointF viewportPoint, qreal factor);
    void panBy(QPointF delta);

    // The keyboard's node: moved by the arrow keys, announced to screen readers.
    const QString &currentNodeId() const { return _currentNodeId; }
    // Scrolls it into view when `reveal` is set.
    void setCurrentNode(const QString &nodeId, bool reveal = true);

    // The card as a picture at scale 1, for the drag ghost.
    QPixmap cardPixmap(const QString &nodeId) const;

    // The card fonts, read once per tree.
    const QFont &titleFont() const { return _titleFont; }
    const QFont &summaryFont() const { return _summaryFont; }

    // Paints with fewer details below this scale.
    bool drawsSummaries() const { return scale() >= TreeCardItem::summaryScale; }

signals:
    void currentNodeChanged(const QString &nodeId);

protected:
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void _applyTransformation();
    TreeCardItem *_cardAt(QPoint viewportPoint) const;
    void _moveCurrent(int key);
    void _announceFocus();

    TreeGraph _graph;
    std::unique_ptr<TreeLayoutAlgorithm> _layout;
    TreeEdgeAxis _axis = TreeEdgeAxis::horizontal;
    QSizeF _drawingSize;
    QHash<QString, TreeCardItem *> _cards;
    QList<TreeCardItem *> _cardList;
    TreeGraphViewHooks _hooks;
    QPen _edgePen;
    QFont _titleFont;
    QFont _summaryFont;
    TreeTransformationHolder *_transformation;
    TreeGraphViewController *_controller;
    std::shared_ptr<TreeSelectionHolder> _selection;
    QPointer<TreeDragReorderController> _dragController;
    QString _currentNodeId;
    bool _syncing = false;

    // Pointer state: a pan of the empty canvas, or a press on a card that becomes a tap or,
    // held long enough, a drag.
    enum class Gesture { none, pan, press, drag, held };
    Gesture _gesture = Gesture::none;
    QPoint _lastPoint;
    QPoint _pressPoint;
    QString _pressedNodeId;
    QBasicTimer _longPress;
};

} // namespace inkvale

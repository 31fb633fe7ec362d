#pragma once

#include "features/story/presentation/tree_canvas_controls.h"
#include "features/story/presentation/tree_edge_renderers.h"
#include "features/story/presentation/tree_graph.h"
#include "features/story/presentation/tree_selection_painter.h"
#include "shared/presentation/canvas_node_item.h"
#include "shared/presentation/canvas_view.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPen>
#include <QPointer>
#include <QStaticText>

#include <array>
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
class TreeCardItem : public CanvasNodeItem {
    Q_OBJECT
public:
    static constexpr qreal minimumWidth = 120;
    static constexpr qreal maximumWidth = 240;
    static constexpr qreal padding = 10;
    static constexpr qreal radius = 12;
    // Below this zoom the summary is left out: it would be unreadable anyway.
    static constexpr qreal summaryScale = 0.35;

    TreeCardItem(QString nodeId, TreeCardContent content, TreeEdgeAxis axis, const TreeGraphView *view);

    const TreeCardContent &content() const { return _content; }
    // The card's size from its fonts and text, with the toggle padding on the trailing side.
    QSizeF measuredSize() const { return _size; }
    TreeNodeCollapseToggle *toggle() const { return _toggle; }

    QRectF boundingRect() const override;
    QString accessibleName() const override;
    QString accessibleDescription() const override;
    bool isNodeSelected() const override;
    void addAccessibleState(QAccessible::State &state) const override;

protected:
    void paintNode(QPainter &painter, qreal detail) const override;

private:
    QRectF _cardRect() const;

    mutable std::optional<QList<QStaticText>> _titleLines;
    mutable std::optional<QList<QStaticText>> _summaryLines;
    TreeCardContent _content;
    TreeEdgeAxis _axis;
    QPointer<const TreeGraphView> _view;
    QSizeF _size;
    TreeNodeCollapseToggle *_toggle = nullptr;
};

class TreeEdgeLayer;

// A pan-and-zoom canvas of cards and the edges between them, laid out as a tree. The arrows
// follow the tree (up and down through the nodes in order, left to the parent, right to the
// first child), Enter opens the keyboard's node and Space folds it; a press that moves pans, and
// a hold hands the card to the drag controller.
class TreeGraphView : public CanvasView {
    Q_OBJECT
public:
    static constexpr qreal minimumScale = 0.02;
    static constexpr qreal maximumScale = 4.0;

    explicit TreeGraphView(QWidget *parent = nullptr);
    ~TreeGraphView() override;

    // Measures a card per node, writes the sizes into the graph, lays it out and shows it.
    void setTree(TreeGraph graph, QHash<QString, TreeCardContent> cards, std::unique_ptr<TreeLayoutAlgorithm> layout,
                 TreeEdgeAxis axis);
    void setHooks(TreeGraphViewHooks hooks);
    const TreeGraphViewHooks &hooks() const { return _hooks; }
    void setEdgePen(const QPen &pen);
    const QPen &edgePen() const { return _edgePen; }
    // Long presses on cards start drags through it.
    void setDragController(TreeDragReorderController *controller);

    const TreeGraph &graph() const { return _graph; }
    const TreeLayoutAlgorithm *layout() const { return _layout.get(); }
    QSizeF drawingSize() const { return _drawingSize; }
    const std::shared_ptr<TreeSelectionHolder> &selection() const { return _selection; }
    TreeCardItem *card(const QString &nodeId) const { return static_cast<TreeCardItem *>(nodeItem(nodeId)); }
    // Cards in graph order.
    const QList<TreeCardItem *> &cardList() const { return _cardList; }
    TreeEdgeAxis axis() const { return _axis; }

    // The card as a picture at scale 1, for the drag ghost.
    QPixmap cardPixmap(const QString &nodeId) const;

    // The card fonts, read once per tree.
    const QFont &titleFont() const { return _titleFont; }
    const QFont &summaryFont() const { return _summaryFont; }

    // What cards measure their text with: the width one line of it takes as the line breaker counts
    // it. A rebuild measures an unchanged text once.
    enum class CardText { title, summary };
    qreal textLineWidth(const QString &text, CardText which) const;
    qreal lineHeight(CardText which) const;

    // Paints with fewer details below this scale.
    bool drawsSummaries() const { return scale() >= TreeCardItem::summaryScale; }

    QAccessible::Role canvasRole() const override { return QAccessible::Tree; }
    QAccessible::Role nodeRole() const override { return QAccessible::TreeItem; }
    QRectF contentBounds() const override;

protected:
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void keyPressEvent(QKeyEvent *event) override;
    QString neighbourOf(const QString &nodeId, int key) const override;
    void openNode(const QString &nodeId) override;
    void transformationChanged() override;

private:
    void _configureGestures();

    TreeGraph _graph;
    std::unique_ptr<TreeLayoutAlgorithm> _layout;
    TreeEdgeAxis _axis = TreeEdgeAxis::horizontal;
    QSizeF _drawingSize;
    QList<TreeCardItem *> _cardList;
    TreeGraphViewHooks _hooks;
    QPen _edgePen;
    QFont _titleFont;
    QFont _summaryFont;
    std::shared_ptr<TreeSelectionHolder> _selection;
    QPointer<TreeDragReorderController> _dragController;
    TreeEdgeLayer *_edges;
    bool _drewSummaries = true;
    struct TextMeasures {
        std::optional<QFontMetricsF> metrics;
        QHash<QString, qreal> widths;
    };
    mutable std::array<TextMeasures, 2> _measures;
};

} // namespace inkvale

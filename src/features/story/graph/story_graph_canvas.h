#pragma once

#include "features/story/domain/story_graph_bundle.h"
#include "features/story/presentation/story_graph_view_registry.h"
#include "shared/presentation/canvas_view.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class StoryGraphCanvasTools;
class StoryGraphEdgeLayer;
class StoryGraphInspectorItem;
class StoryGraphNodeItem;

// The generic pan-and-zoom canvas of one design graph whose kind has a view contribution: a
// grid, the edges as curves, a card per placed node, the selected node's inspector at the
// bottom of the surface and the zoom tools in the viewport's corner. It stores nothing: the
// host hears of each selection and each moved frame and rebuilds it with fresh bundles.
//
// The surface's top-left corner is at the transformation's translation; the zoom tools scale
// about it, and a pan keeps the viewport inside the surface grown by a margin. A press that
// moves drags the node where the graph kind allows it and pans elsewhere; a hold (or a right
// click, or Enter) opens the node's radial menu; the arrows select the next and previous node.
class StoryGraphCanvas : public CanvasView {
    Q_OBJECT
public:
    using NodeMoved = std::function<QCoro::Task<>(StoryGraphNode node, StoryGraphNodeFrame frame)>;
    using NodeSelected = std::function<void(const StoryGraphNode &node)>;

    static constexpr double minimumScale = 0.55;
    static constexpr double maximumScale = 2.4;
    static constexpr double boundaryMargin = 280;
    static constexpr double zoomInFactor = 1.18;
    static constexpr double zoomOutFactor = 0.8474576271186441;
    static constexpr double compactBelow = 640;
    static constexpr double extraWidth = 160;
    static constexpr double extraHeight = 180;
    static constexpr int toolsInset = 16;
    static constexpr double gridStep = 32;

    // `readOnly` is the work's one read-only flag (a sample, archived or trashed work): nodes
    // do not move and no frame is reported; selection, the inspector and zooming stay.
    StoryGraphCanvas(StoryGraphBundle bundle, std::shared_ptr<const StoryGraphViewContribution> contribution,
                     NodeMoved onNodeMoved, NodeSelected onNodeSelected, bool readOnly = false,
                     QWidget *parent = nullptr);
    ~StoryGraphCanvas() override;

    // The host rebuilt with a new bundle; moved frames, selection, menu and zoom stay. A
    // selected node the bundle no longer holds is deselected.
    void setBundle(StoryGraphBundle bundle);
    void setReadOnly(bool readOnly);

    const StoryGraphBundle &bundle() const { return _bundle; }
    bool readOnly() const { return _readOnly; }
    const std::optional<QString> &selectedNodeId() const { return _selectedNodeId; }
    const std::optional<QString> &radialNodeId() const { return _radialNodeId; }
    const QHash<QString, StoryGraphNodeFrame> &movedFrames() const { return _movedFrames; }
    // The frames of the last build: the layout's with the moved ones over them.
    const QHash<QString, StoryGraphNodeFrame> &effectiveFrames() const { return _frames; }
    const StoryGraphLayoutContext &layoutContext() const { return _context; }
    QSizeF canvasSize() const { return _canvasSize; }
    StoryGraphNodeItem *card(const QString &nodeId) const { return _cards.value(nodeId); }
    // Cards in bundle order.
    const QList<StoryGraphNodeItem *> &cardList() const { return _cardList; }
    // Edges drawn: those with both ends placed.
    qsizetype edgeCount() const;
    StoryGraphInspectorItem *inspector() const { return _inspector; }
    StoryGraphCanvasTools *tools() const { return _tools; }

    static QSizeF _resolveCanvasSize(const QHash<QString, StoryGraphNodeFrame> &frames, double width, double height);
    // The two control points of an edge's curve from S to T.
    static std::pair<QPointF, QPointF> _resolveControls(QPointF from, QPointF to, StoryGraphFlowDirection flow);
    std::optional<StoryGraphNode> _findNode(const QString &id) const;

    // The reset tool and the 0 key: zoom 1 with the surface's top-left at the viewport's.
    void showHome() override;
    void _resetView() { showHome(); }
    void _selectNode(const StoryGraphNode &node);
    void _openRadialMenu(const StoryGraphNode &node);
    // Moves the node by a delta in surface units, when the graph kind allows dragging.
    void _moveNode(const StoryGraphNode &node, const StoryGraphNodeFrame &frame, QPointF delta);
    // Reports the node's moved frame; only a gesture that moved reports, once.
    void _commitNodeMove(const StoryGraphNode &node);
    void _closeInspector();

    QList<QWidget *> accessibleWidgets() const override;
    QList<CanvasControlItem *> accessibleControls() const override;

protected:
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    QTransform clampPan(const QTransform &value) const override;
    QPointF zoomAnchor() const override;
    void keyboardMovedTo(const QString &nodeId) override;
    void openNode(const QString &nodeId) override;
    void transformationChanged() override;
    void themeChanged() override;

private:
    void _build();
    void _configureGestures();
    void _placeTools();
    void _refreshSelection(const std::optional<QString> &previousSelected, const std::optional<QString> &previousRadial);
    void _refreshInspector();
    double _cardZ(const StoryGraphNodeItem *card, qsizetype index = -1) const;
    void _updateEdgesOf(const QString &nodeId);
    bool _draggable(const QString &nodeId) const;

    StoryGraphBundle _bundle;
    std::shared_ptr<const StoryGraphViewContribution> _contribution;
    NodeMoved _onNodeMoved;
    NodeSelected _onNodeSelected;
    bool _readOnly = false;

    QHash<QString, StoryGraphNodeFrame> _movedFrames;
    // Nodes moved since their last report.
    QSet<QString> _unreported;
    std::optional<QString> _selectedNodeId;
    std::optional<QString> _radialNodeId;
    // The zoom the tools read out.
    double _shownScale = 1.0;

    StoryGraphLayoutContext _context;
    StoryGraphFlowDirection _flow = StoryGraphFlowDirection::vertical;
    QHash<QString, StoryGraphNodeFrame> _frames;
    QSizeF _canvasSize;
    QHash<QString, StoryGraphNodeItem *> _cards;
    QList<StoryGraphNodeItem *> _cardList;
    StoryGraphEdgeLayer *_edgeLayer;
    // Indexes into the edge layer of each node's edges.
    QHash<QString, QList<qsizetype>> _edgesByNode;
    StoryGraphInspectorItem *_inspector = nullptr;
    StoryGraphCanvasTools *_tools;
};

} // namespace inkvale

#pragma once

#include "features/story/presentation/tree_drag_overlay_painter.h"
#include "features/story/presentation/tree_edge_renderers.h"
#include "features/story/presentation/tree_graph.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QTransform>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

// One step of a drag, in the canvas box's local coordinates. The slot and the target index are
// both present or both absent.
struct TreeDragSession {
    QString nodeId;
    TreeEdgeAxis axis = TreeEdgeAxis::horizontal;
    QPointF ghostTopLeft;
    QSizeF ghostSize;
    qreal scale = 1;
    QPointF outgoingAnchor;
    QPointF incomingAnchor;
    std::shared_ptr<const TreeDragDropSlot> slot;
    std::optional<int> targetIndex;
};

// Follows a node dragged among its siblings on a laid-out canvas and works out the slot it
// would drop into; on the end of a drag over a new slot, asks the workspace to move it there.
// Knows nothing about stories: it reads the layout graph and the pan-and-zoom matrix.
class TreeDragReorderController : public QObject {
    Q_OBJECT
public:
    static constexpr qreal tolerance = 48;
    static constexpr qreal dropLineOffset = 7;
    static constexpr qreal anchorInset = 24;

    struct Inputs {
        std::function<TreeEdgeAxis()> axis;
        std::function<bool(const QString &nodeId)> mayDrag;
        std::function<const TreeGraph *()> graph;
        std::function<void(const QString &nodeId, int targetIndex)> onReorder;
        std::function<QTransform()> transformation;
        // The box whose local coordinates sessions use; pointer positions are global.
        QPointer<QWidget> canvasBox;
    };

    explicit TreeDragReorderController(Inputs inputs, QObject *parent = nullptr);

    bool begin(const QString &nodeId, QPointF globalPoint);
    void update(QPointF globalPoint);
    void end();

    bool dragging() const { return _node >= 0; }
    const std::optional<TreeDragSession> &session() const { return _session; }

signals:
    void changed();

private:
    int _nodeById(const TreeGraph &graph, const QString &nodeId) const;
    std::optional<QPointF> _localPoint(QPointF globalPoint) const;
    std::optional<QPointF> _scenePoint(QPointF globalPoint) const;
    QPointF _localOfScene(QPointF scenePoint) const;
    qreal _scale() const;
    QPointF _outgoingAnchor(const TreeGraphNode &parent, TreeEdgeAxis axis) const;
    QPointF _incomingAnchorOffset(QSizeF ghostSize, TreeEdgeAxis axis) const;
    void _emit(TreeDragSession session);
    void _reset();

    Inputs _inputs;
    QString _nodeId;
    int _node = -1;
    int _parent = -1;
    int _startIndex = 0;
    QPointF _grabOffset;
    std::optional<TreeDragSession> _session;
};

// Draws a drag over the canvas: the curve from the parent, the drop line, the ghost of the
// card and the drop badge. It lets the mouse through. While a drag runs it shows a still of
// the canvas under it, so each pointer move repaints the overlay alone.
class TreeDragOverlay : public QWidget {
    Q_OBJECT
public:
    using GhostBuilder = std::function<QPixmap(const QString &nodeId, TreeEdgeAxis axis)>;

    static constexpr qreal ghostOpacity = 0.92;
    static constexpr qreal lineOpacity = 0.65;

    TreeDragOverlay(TreeDragReorderController *controller, GhostBuilder ghostBuilder, QString dropLabel,
                    QWidget *canvas);

    int paintCount() const { return _paintCount; }
    // Where the badge goes for the current session, or an empty rectangle.
    QRectF badgeRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _follow();

    QPointer<TreeDragReorderController> _controller;
    GhostBuilder _ghostBuilder;
    QString _dropLabel;
    QPointer<QWidget> _canvas;
    QPixmap _still;
    QPixmap _ghost;
    QString _ghostNodeId;
    int _paintCount = 0;
};

} // namespace inkvale

#pragma once

#include "shared/presentation/canvas_gesture_controller.h"
#include "shared/presentation/canvas_transformation.h"

#include <QAccessible>
#include <QBasicTimer>
#include <QGraphicsView>
#include <QHash>
#include <QList>
#include <QPointer>

#include <optional>

class QVariantAnimation;

namespace inkvale {

class CanvasControlItem;
class CanvasNodeItem;
class CanvasTiledLayer;
class CanvasView;

// Fits and animates a canvas's transformation. Animations belong to the view and stop with it.
class CanvasViewController : public QObject {
    Q_OBJECT
public:
    static constexpr int animationMilliseconds = 250;
    static constexpr qreal fitShare = 0.95;
    // Tests set this off so that every move is instant.
    static inline bool animationsEnabled = true;

    explicit CanvasViewController(CanvasView *view);

    // Shows the whole drawing: 95 % of the tighter side, never above 1, centred.
    void fit(bool animated = false);
    // That matrix for a drawing's bounds in an area, the scale kept within the bounds; nothing
    // when the drawing has no width or no height.
    static std::optional<QTransform> fitMatrix(const QRectF &bounds, const QSizeF &area, qreal minimumScale,
                                               qreal maximumScale);
    void animateTo(const QTransform &target);
    void stop();

private:
    QPointer<CanvasView> _view;
    QPointer<QVariantAnimation> _animation;
};

// The one canvas under every map: a pan-and-zoom view of node items over a large fixed scene.
// The transformation is the truth: its scale goes into the view's transform and its translation
// into the scroll values, so viewportTransform() is its matrix. The view owns the zoom (about a
// point within the client's bounds, the pan, the fit and the zoom tools' steps), the keyboard
// (arrows, + and −, 0 for home, Tab through the nodes in reading order, Enter to open), what
// screen readers hear of the nodes, and the pointer, through its gesture controller. While the
// zoom moves, cached looks and tiles are drawn at the nearest zoom step and sharpened once it
// rests. Clients lay their nodes out, configure the gestures and say what opening a node does.
class CanvasView : public QGraphicsView {
    Q_OBJECT
public:
    static constexpr qreal sceneExtent = 4.0e6;
    static constexpr qreal revealMargin = 24;
    static constexpr int zoomSettleMilliseconds = 180;

    // How far a canvas zooms, and by how much a wheel notch and a zoom tool step.
    struct ZoomRules {
        qreal minimumScale = 0.02;
        qreal maximumScale = 4.0;
        qreal wheelStep = 1.2;
        qreal toolStepIn = 1.25;
        qreal toolStepOut = 0.8;
    };

    explicit CanvasView(ZoomRules rules, QWidget *parent = nullptr);
    ~CanvasView() override;

    const ZoomRules &zoomRules() const { return _rules; }
    CanvasTransformation *transformation() const { return _transformation; }
    CanvasViewController *controller() const { return _controller; }
    CanvasGestureController *gestures() const { return _gestures; }
    qreal scale() const { return _transformation->largestScale(); }

    // Zooms by a factor about a viewport point, within the rules' bounds; nothing at a bound.
    void zoomAbout(QPointF viewportPoint, qreal factor);
    void panBy(QPointF delta);
    // A zoom tool's step: about zoomAnchor(), the pan left where it is.
    void zoomBy(qreal factor);
    void zoomIn() { zoomBy(_rules.toolStepIn); }
    void zoomOut() { zoomBy(_rules.toolStepOut); }
    // The 0 key and a home tool: the whole drawing fitted, unless the client shows another home.
    virtual void showHome();

    // The nodes in reading order.
    const QList<CanvasNodeItem *> &nodeItems() const { return _nodes; }
    CanvasNodeItem *nodeItem(const QString &nodeId) const { return _nodesById.value(nodeId); }
    // The topmost node under a viewport point.
    CanvasNodeItem *nodeAt(QPoint viewportPoint) const;

    // The keyboard's node: moved by the arrows and Tab, announced to screen readers. It is
    // scrolled into view when `reveal` is set.
    const QString &currentNodeId() const { return _currentNodeId; }
    void setCurrentNode(const QString &nodeId, bool reveal = true);
    void clearCurrentNode();
    // Pans by the least that brings a scene box inside the viewport's margin.
    void reveal(const QRectF &sceneBox);

    // What a fit shows: by default the nodes' boxes.
    virtual QRectF contentBounds() const;

    // What a screen reader's press on a node does: by default what a tap does.
    virtual void pressNode(const QString &nodeId);
    // What screen readers hear the canvas and its nodes as.
    virtual QAccessible::Role canvasRole() const { return QAccessible::List; }
    virtual QAccessible::Role nodeRole() const { return QAccessible::ListItem; }
    // Widgets and controls listed beside the nodes: before and after them.
    virtual QList<QWidget *> accessibleWidgets() const { return {}; }
    virtual QList<CanvasControlItem *> accessibleControls() const { return {}; }

protected:
    // The nodes after every rebuild, in reading order; the items stay the client's.
    void setNodeItems(const QList<CanvasNodeItem *> &items);
    void addTiledLayer(CanvasTiledLayer *layer);
    // Whether focus that arrives on a canvas with no keyboard node puts it on the first node.
    void setFocusTakesFirstNode(bool takes) { _focusTakesFirstNode = takes; }

    // Where a pan may go: by default anywhere.
    virtual QTransform clampPan(const QTransform &value) const { return value; }
    // What the zoom tools zoom about: by default the middle of the viewport.
    virtual QPointF zoomAnchor() const;
    // The node an arrow key moves the keyboard to: by default the next (right, down) or previous
    // (left, up) in reading order, round at the ends, the first when none is current.
    virtual QString neighbourOf(const QString &nodeId, int key) const;
    // The keyboard moved to a node (an arrow or Tab): by default it becomes the current node.
    virtual void keyboardMovedTo(const QString &nodeId) { setCurrentNode(nodeId); }
    // Enter on the keyboard's node.
    virtual void openNode(const QString &) {}
    // After the view took a new transformation.
    virtual void transformationChanged() {}
    // The theme changed; every node's look is drawn again after this.
    virtual void themeChanged() {}

    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void hideEvent(QHideEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void _applyTransformation();
    void _setZoomMoving(bool moving);
    void _announceFocus();
    void _refreshCurrentLook();

    ZoomRules _rules;
    CanvasTransformation *_transformation;
    CanvasViewController *_controller;
    CanvasGestureController *_gestures;
    QList<CanvasNodeItem *> _nodes;
    QHash<QString, CanvasNodeItem *> _nodesById;
    QList<CanvasTiledLayer *> _tiledLayers;
    QString _currentNodeId;
    bool _focusTakesFirstNode = true;
    bool _syncing = false;
    qreal _settledScale = 1.0;
    bool _zoomMoving = false;
    QBasicTimer _zoomSettle;
};

// Screen readers see a canvas as a list or a tree of its nodes.
void installCanvasAccessibility();

} // namespace inkvale

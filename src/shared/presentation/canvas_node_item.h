#pragma once

#include <QAccessible>
#include <QGraphicsObject>
#include <QString>

class QImage;
class QPainter;

namespace inkvale {

// While the zoom moves, cached looks are rendered in quarter-octave steps and drawn scaled, so a
// zoom gesture renders them again only when it moves half an octave away from what it drew.
qreal canvasZoomStepScale(qreal deviceScale);
// Whether a look rendered at one device scale may be drawn at another while the zoom moves.
bool canvasZoomStepFits(qreal renderedScale, qreal deviceScale);
// Draws a rendered look, scaled smoothly when `scaled`.
void drawCanvasImage(QPainter &painter, const QRectF &target, const QImage &image, const QRectF &source, bool scaled);

// A node of a canvas: what the canvas hit-tests, walks with the keyboard and lists to screen
// readers, by its id. It draws its look once into an image at the view's zoom and draws the
// image until the look or the zoom changes: shadows, gradients and text cost too much to paint
// for every card of a large map on every frame. Far out, the look is painted at a lower level
// of detail (the detail passed is device pixels per item unit).
class CanvasNodeItem : public QGraphicsObject {
    Q_OBJECT
public:
    explicit CanvasNodeItem(QString nodeId, QGraphicsItem *parent = nullptr);
    ~CanvasNodeItem() override;

    const QString &nodeId() const { return _nodeId; }

    // Whether a press at a point (item coordinates) lands on the node.
    virtual bool hitsNode(QPointF itemPoint) const { return boundingRect().contains(itemPoint); }
    virtual QString accessibleName() const = 0;
    virtual QString accessibleDescription() const { return {}; }
    virtual bool isNodeSelected() const { return false; }
    // Further state a screen reader hears, such as folding.
    virtual void addAccessibleState(QAccessible::State &) const {}

    // Off while the zoom moves: the image is then reused across small zoom steps. On once it
    // settles: the look is rendered again at the exact zoom, so the text is sharp.
    void setExactRendering(bool exact);
    // What the node shows changed: its look is rendered again at the next paint.
    void refreshLook();

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) final;

protected:
    virtual void paintNode(QPainter &painter, qreal detail) const = 0;
    // Painted straight, without the image, while this holds (mid-animation).
    virtual bool paintsLive() const { return false; }

private:
    QString _nodeId;
    // The key of this node's image and the count of changes to its look.
    const quint64 _serial;
    quint64 _version = 0;
    bool _exactRendering = true;
};

// A control on a canvas that takes its own press (a close button): screen readers hear its
// name and may press it.
class CanvasControlItem : public QGraphicsObject {
    Q_OBJECT
public:
    using QGraphicsObject::QGraphicsObject;

    virtual QString accessibleName() const = 0;
    virtual void press() = 0;
};

} // namespace inkvale

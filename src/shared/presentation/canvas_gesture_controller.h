#pragma once

#include <QBasicTimer>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QString>

#include <functional>

namespace inkvale {

// The pointer on a canvas as one state machine. A press on the empty canvas pans it. A press on
// a node is a tap when let go before anything else happens; once the pointer travels past the
// drag distance it drags the node where the client lets it move, and pans the canvas where it
// does not; held still for the press-and-hold interval it is a hold, which may pick the node up.
// While a node is dragged or held the canvas never pans under it. Clients say what each of
// these does to their nodes.
class CanvasGestureController : public QObject {
    Q_OBJECT
public:
    enum class State { none, pan, press, held, drag };

    struct Handlers {
        // The pointer went down on a node, before it is known to be a tap, a pan or a hold.
        std::function<void(const QString &nodeId)> pressed;
        std::function<void(const QString &nodeId)> tapped;
        // Held long enough: true when the hold picked the node up, so the pointer drags it.
        std::function<bool(const QString &nodeId, QPointF globalPoint)> held;
        // Whether the pointer may move the node (asked when a press or a hold starts to move).
        std::function<bool(const QString &nodeId)> draggable;
        // One step of a drag: the step in viewport pixels, and where the pointer is now.
        std::function<void(const QString &nodeId, QPointF viewportStep, QPointF globalPoint)> dragged;
        // A hold or a drag ended: let go, or cut short (the canvas hidden).
        std::function<void(const QString &nodeId, bool wasDragged)> ended;
        // A press on the empty canvas let go where it went down (within the drag distance).
        std::function<void(QPoint viewportPoint)> tappedEmpty;
    };

    // `pan` moves the canvas by a step in viewport pixels.
    explicit CanvasGestureController(std::function<void(QPointF step)> pan, QObject *parent = nullptr);
    ~CanvasGestureController() override;

    void setHandlers(Handlers handlers) { _handlers = std::move(handlers); }
    const Handlers &handlers() const { return _handlers; }
    State state() const { return _state; }
    // The node under the press of the current gesture.
    const QString &nodeId() const { return _nodeId; }

    // The canvas's pointer events in viewport coordinates; `nodeId` is the node under the press,
    // empty on the empty canvas.
    void press(QPoint point, QPointF globalPoint, const QString &nodeId);
    void move(QPoint point, QPointF globalPoint);
    void release();
    // A gesture cut short: a hold or a drag still reports its end.
    void cancel();
    // Forgets the gesture without a word (the node may no longer move).
    void abandon();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    bool _draggable() const;

    std::function<void(QPointF)> _pan;
    Handlers _handlers;
    State _state = State::none;
    QString _nodeId;
    QPoint _pressPoint;
    // The pointer went past the drag distance since the press.
    bool _travelled = false;
    // The last point a pan or a drag followed, and where the pointer is.
    QPoint _lastPoint;
    QPointF _globalPoint;
    QBasicTimer _hold;
};

} // namespace inkvale

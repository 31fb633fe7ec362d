/*
 * Turns press, move and release into taps, pans, holds and drags, with one state deciding what
 * each later event means. A press on a node starts the hold timer, and whichever comes first,
 * enough travel, the timer or the release, settles the gesture. Ending a gesture resets the state
 * before any handler is told, so a handler sees the controller idle.
 */
#include "shared/presentation/canvas_gesture_controller.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QTimerEvent>

#include <utility>

namespace inkvale {

CanvasGestureController::CanvasGestureController(std::function<void(QPointF)> pan, QObject *parent)
    : QObject(parent), _pan(std::move(pan)) {}

CanvasGestureController::~CanvasGestureController() { _hold.stop(); }

// Without a draggable handler no node moves by travel alone, and the gesture pans instead.
bool CanvasGestureController::_draggable() const {
    return !_nodeId.isEmpty() && _handlers.draggable && _handlers.draggable(_nodeId);
}

void CanvasGestureController::press(QPoint point, QPointF globalPoint, const QString &nodeId) {
    _hold.stop();
    _pressPoint = _lastPoint = point;
    _globalPoint = globalPoint;
    _nodeId = nodeId;
    _travelled = false;
    if (nodeId.isEmpty()) {
        _state = State::pan;
        return;
    }
    _state = State::press;
    // Started before the handler runs, so a handler that calls cancel or abandon stops this timer
    // too.
    _hold.start(QGuiApplication::styleHints()->mousePressAndHoldInterval(), this);
    if (_handlers.pressed) _handlers.pressed(nodeId);
}

void CanvasGestureController::move(QPoint point, QPointF globalPoint) {
    _globalPoint = globalPoint;
    // Stays set once reached: a pan that wanders off and returns to its start is not a tap. The
    // length is horizontal plus vertical, so 6 across and 5 down count as 11.
    if ((point - _pressPoint).manhattanLength() >= QGuiApplication::styleHints()->startDragDistance()) _travelled = true;
    if (_state == State::press) {
        // Below the drag distance a press stays a tap; past it, the first step covers the whole
        // way, so what was under the pointer stays under it.
        if ((point - _pressPoint).manhattanLength() < QGuiApplication::styleHints()->startDragDistance()) return;
        _hold.stop();
        _state = _draggable() ? State::drag : State::pan;
    } else if (_state == State::held && _draggable()) {
        // After a hold the first move drags with no distance to cross, and a node that may not
        // move leaves the state held, so nothing pans.
        _state = State::drag;
    }
    switch (_state) {
    case State::pan:
        if (_pan) _pan(point - _lastPoint);
        break;
    case State::drag:
        if (_handlers.dragged) {
            // A copy, because the handler may start another gesture and so overwrite the member it
            // was given by reference.
            const QString nodeId = _nodeId;
            _handlers.dragged(nodeId, QPointF(point - _lastPoint), globalPoint);
        }
        break;
    case State::none:
    case State::press:
    case State::held:
        break;
    }
    _lastPoint = point;
}

void CanvasGestureController::release() {
    _hold.stop();
    const State state = std::exchange(_state, State::none);
    const QString nodeId = _nodeId;
    if (state == State::press) {
        if (_handlers.tapped) _handlers.tapped(nodeId);
    } else if (state == State::pan && nodeId.isEmpty() && !_travelled) {
        if (_handlers.tappedEmpty) _handlers.tappedEmpty(_pressPoint);
    } else if (state == State::held || state == State::drag) {
        if (_handlers.ended) _handlers.ended(nodeId, state == State::drag);
    }
}

void CanvasGestureController::cancel() {
    _hold.stop();
    const State state = std::exchange(_state, State::none);
    // A press or pan cut short reports nothing; in particular it never becomes a tap.
    if ((state == State::held || state == State::drag) && _handlers.ended) _handlers.ended(_nodeId, state == State::drag);
}

void CanvasGestureController::abandon() {
    _hold.stop();
    _state = State::none;
}

void CanvasGestureController::timerEvent(QTimerEvent *event) {
    if (event->timerId() != _hold.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    _hold.stop();
    if (_state != State::press) return;
    // Held: never a tap any more, whether or not the hold picks the node up.
    _state = State::held;
    const QString nodeId = _nodeId;
    // The handler may itself cancel or abandon the gesture, so the state is checked again before
    // it becomes a drag.
    if (_handlers.held && _handlers.held(nodeId, _globalPoint) && _state == State::held) _state = State::drag;
}

} // namespace inkvale

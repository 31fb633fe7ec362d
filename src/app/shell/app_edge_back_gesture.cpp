/*
 * Turns a mouse drag from the left edge into back navigation. One event filter on the application
 * picks the nearest gesture widget around the pressed widget and hands it the press, the moves and
 * the release in that order. The widget decides at the press whether the pointer lies in its edge
 * strip, at the first move whether there is anywhere to go back to, and at the release whether
 * distance and direction suffice. Positions are passed in window coordinates, so they stay
 * comparable whichever child received the event.
 */
#include "app/shell/app_edge_back_gesture.h"

#include "app/navigation/app_router.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <tuple>

namespace inkvale {

namespace {

// Watches the left mouse button for every edge gesture; the gesture under the pointer at
// press follows it until release. Events are never consumed.
class AppEdgeBackGestureFilter : public QObject {
public:
    using QObject::QObject;

    // Without an application object nothing is installed and the pointer stays null, so the next
    // gesture built tries again. The application is the filter's parent and deletes it.
    static void ensureInstalled() {
        static AppEdgeBackGestureFilter *filter = nullptr;
        if (!filter && qApp) {
            filter = new AppEdgeBackGestureFilter(qApp);
            qApp->installEventFilter(filter);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // _seen() records the event, so it is asked last: a copy sent to a non-widget object
            // such as the window must not make the widget's own copy count as a repeat.
            if (mouse->button() != Qt::LeftButton || !watched->isWidgetType() || _seen(event, mouse)) break;
            _active = nullptr;
            for (auto *widget = static_cast<QWidget *>(watched); widget; widget = widget->parentWidget()) {
                if (auto *gesture = qobject_cast<AppEdgeBackGesture *>(widget)) {
                    _active = gesture;
                    break;
                }
            }
            // _active has to be set before _windowPosition(), which maps through that gesture's
            // window.
            if (_active) _active->_pointerDown(_windowPosition(mouse), mouse->timestamp());
            break;
        }
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (_active && (mouse->buttons() & Qt::LeftButton) && watched->isWidgetType() && !_seen(event, mouse)) {
                _active->_pointerMove(_windowPosition(mouse), mouse->timestamp());
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (_active && mouse->button() == Qt::LeftButton && !_seen(event, mouse)) {
                // Let go before the call, because the release may navigate and events handled
                // meanwhile must not reach a finished gesture.
                QPointer<AppEdgeBackGesture> gesture = _active;
                _active = nullptr;
                gesture->_pointerUp(mouse->timestamp());
            }
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    QPointF _windowPosition(const QMouseEvent *mouse) const {
        QWidget *window = _active ? _active->window() : nullptr;
        return window ? window->mapFromGlobal(mouse->globalPosition()) : mouse->globalPosition();
    }

    // An event the receiver ignores is offered to its parents and passes here again.
    bool _seen(const QEvent *event, const QMouseEvent *mouse) {
        const auto key = std::make_tuple(int(event->type()), mouse->timestamp(), mouse->globalPosition());
        if (_last && *_last == key) return true;
        _last = key;
        return false;
    }

    // Becomes null by itself when the page holding the gesture is destroyed in the middle of a
    // drag.
    QPointer<AppEdgeBackGesture> _active;
    std::optional<std::tuple<int, quint64, QPointF>> _last;
};

} // namespace

AppEdgeBackGesture::AppEdgeBackGesture(std::optional<QString> fallbackLocation, QWidget *child, QWidget *parent)
    : QWidget(parent), _fallbackLocation(std::move(fallbackLocation)) {
    setObjectName(QStringLiteral("appEdgeBackGesture"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child) layout->addWidget(child);
    AppEdgeBackGestureFilter::ensureInstalled();
}

void AppEdgeBackGesture::_pointerDown(const QPointF &windowPosition, qint64 timestamp) {
    const QPointF local = mapFrom(window(), windowPosition);
    // The strip is measured from this widget's own left side: a press at local x 28 is accepted,
    // one at 29 is not.
    _pointerAccepted = local.x() <= edgeWidth && rect().contains(local.toPoint());
    _dragStarted = false;
    _tracking = false;
    _distance = 0;
    _lastPosition = windowPosition;
    _previousSample = _latestSample = windowPosition;
    _previousTime = _latestTime = timestamp;
}

void AppEdgeBackGesture::_pointerMove(const QPointF &windowPosition, qint64 timestamp) {
    if (!_pointerAccepted) return;
    if (!_dragStarted) {
        _dragStarted = true;
        // The drag starts where the button went down.
        AppRouter *router = AppRouter::of(this);
        // _lastPosition still holds the press here, so this tests the press against the window's
        // edge as well as the widget's. The answer stands for the whole drag.
        _tracking = _lastPosition.x() <= edgeWidth && ((router && router->canPop()) || _fallbackLocation.has_value());
        _distance = 0;
    }
    // Moves to the left subtract: a press at x 10 followed by moves to 40 and 90 gives 30 + 50 =
    // 80, enough for the trigger of 72.
    if (_tracking) _distance += windowPosition.x() - _lastPosition.x();
    _lastPosition = windowPosition;
    _previousSample = _latestSample;
    _previousTime = _latestTime;
    _latestSample = windowPosition;
    _latestTime = timestamp;
}

void AppEdgeBackGesture::_pointerUp(qint64 timestamp) {
    if (!_pointerAccepted) return;
    _pointerAccepted = false;
    // A pointer that rested before release has no velocity.
    double velocity = 0;
    const qint64 span = _latestTime - _previousTime;
    // Pixels per millisecond between the last two moves; two moves with the same timestamp leave
    // it at 0 and avoid a division by zero.
    if (span > 0 && timestamp - _latestTime <= 40) velocity = (_latestSample.x() - _previousSample.x()) / span;
    // Zero velocity passes, so a long drag that rests before release still goes back; a last move
    // to the left cancels it.
    const bool fires = _tracking && _distance >= triggerDistance && velocity >= 0;
    _tracking = false;
    _dragStarted = false;
    _distance = 0;
    // Comes last, after the state is reset, since navigation may take this widget's page away.
    if (fires) _fire();
}

void AppEdgeBackGesture::_fire() {
    AppRouter *router = AppRouter::of(this);
    if (!router) return;
    // Asked again because the page stack may have changed since the drag began.
    if (router->canPop()) {
        router->maybePop();
    } else if (_fallbackLocation) {
        router->go(*_fallbackLocation);
    }
}

} // namespace inkvale

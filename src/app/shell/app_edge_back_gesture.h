#pragma once

#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace inkvale {

// A swipe from the left edge of the window goes back: it pops the current page or, when
// nothing can be popped, goes to the fallback location. The page keeps receiving its own
// mouse events.
class AppEdgeBackGesture : public QWidget {
    Q_OBJECT
public:
    static constexpr double edgeWidth = 28;
    static constexpr double triggerDistance = 72;

    AppEdgeBackGesture(std::optional<QString> fallbackLocation, QWidget *child, QWidget *parent = nullptr);

    const std::optional<QString> &fallbackLocation() const { return _fallbackLocation; }
    bool isTracking() const { return _tracking; }

    void _pointerDown(const QPointF &windowPosition, qint64 timestamp);
    void _pointerMove(const QPointF &windowPosition, qint64 timestamp);
    void _pointerUp(qint64 timestamp);

private:
    void _fire();

    std::optional<QString> _fallbackLocation;
    bool _pointerAccepted = false;
    bool _dragStarted = false;
    bool _tracking = false;
    double _distance = 0;
    QPointF _lastPosition;
    // The two latest samples, for the velocity at release.
    QPointF _previousSample;
    qint64 _previousTime = 0;
    QPointF _latestSample;
    qint64 _latestTime = 0;
};

} // namespace inkvale

/*
 * Lays eight thin child widgets over the edges and corners of a host widget and turns drags on
 * them into window resizing. A press first asks the window system to resize; if it declines, the
 * grip remembers the pointer and the window geometry and does the resizing itself on each move
 * until the release. The host's owner has to call place() after a size change, as nothing here
 * watches for one.
 */
#include "app/desktop/desktop_window_resize_grips.h"

#include <QMouseEvent>
#include <QWindow>

namespace inkvale {

namespace {
Qt::CursorShape cursorFor(Qt::Edges edges) {
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        // The falling diagonal joins top left to bottom right: Top|Left gets SizeFDiagCursor,
        // Top|Right gets SizeBDiagCursor.
        const bool falling = edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}
} // namespace

DesktopWindowResizeGrip::DesktopWindowResizeGrip(Qt::Edges edges, QWidget *parent) : QWidget(parent), _edges(edges) {
    setCursor(cursorFor(edges));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void DesktopWindowResizeGrip::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    QWindow *handle = window()->windowHandle();
    // When the system takes over, _pressed stays empty, so mouseMoveEvent does not resize a second
    // time.
    if (handle && handle->startSystemResize(_edges)) {
        _pressed.reset();
    } else {
        _pressed = event->globalPosition().toPoint();
        _startGeometry = window()->geometry();
    }
    event->accept();
}

void DesktopWindowResizeGrip::mouseMoveEvent(QMouseEvent *event) {
    if (!_pressed || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    // Measured from the press in global coordinates and applied to the start geometry, so the
    // moving window does not disturb it and rounding cannot add up.
    const QPoint delta = event->globalPosition().toPoint() - *_pressed;
    QRect next = _startGeometry;
    const QSize minimum = window()->minimumSize();
    // Left and top stop at the minimum size, otherwise the window would slide along once it cannot
    // shrink further. Right and bottom need no limit: setGeometry bounds the size and keeps the
    // top left corner.
    if (_edges & Qt::LeftEdge) next.setLeft(std::min(next.left() + delta.x(), next.right() - minimum.width()));
    if (_edges & Qt::RightEdge) next.setRight(next.right() + delta.x());
    if (_edges & Qt::TopEdge) next.setTop(std::min(next.top() + delta.y(), next.bottom() - minimum.height()));
    if (_edges & Qt::BottomEdge) next.setBottom(next.bottom() + delta.y());
    window()->setGeometry(next);
    event->accept();
}

void DesktopWindowResizeGrip::mouseReleaseEvent(QMouseEvent *event) {
    _pressed.reset();
    QWidget::mouseReleaseEvent(event);
}

DesktopWindowResizeGrips::DesktopWindowResizeGrips(QWidget *host) : QObject(host), _host(host) {
    const Qt::Edges all[] = {Qt::TopEdge,
                             Qt::BottomEdge,
                             Qt::LeftEdge,
                             Qt::RightEdge,
                             Qt::TopEdge | Qt::LeftEdge,
                             Qt::TopEdge | Qt::RightEdge,
                             Qt::BottomEdge | Qt::LeftEdge,
                             Qt::BottomEdge | Qt::RightEdge};
    for (const Qt::Edges edges : all) _grips << new DesktopWindowResizeGrip(edges, host);
}

void DesktopWindowResizeGrips::place() {
    const int w = _host->width();
    const int h = _host->height();
    const int b = border;
    for (DesktopWindowResizeGrip *grip : std::as_const(_grips)) {
        const Qt::Edges e = grip->edges();
        // With a host of 800 by 600 and a border of 6, the right grip lies at (794, 6) with size 6
        // by 588, and the top left corner at (0, 0) with 6 by 6, so grips never overlap.
        const int x = (e & Qt::LeftEdge) ? 0 : (e & Qt::RightEdge) ? w - b : b;
        const int y = (e & Qt::TopEdge) ? 0 : (e & Qt::BottomEdge) ? h - b : b;
        const int width = (e & (Qt::LeftEdge | Qt::RightEdge)) ? b : w - 2 * b;
        const int height = (e & (Qt::TopEdge | Qt::BottomEdge)) ? b : h - 2 * b;
        grip->setGeometry(x, y, width, height);
        grip->raise();
    }
}

void DesktopWindowResizeGrips::setEnabled(bool enabled) {
    for (DesktopWindowResizeGrip *grip : std::as_const(_grips)) grip->setVisible(enabled);
    if (enabled) place();
}

} // namespace inkvale

/*
 * Wraps a horizontal scroll view so that an ordinary mouse wheel and a mouse drag move it
 * sideways. The constructor lets the builder make the view, then watches the view's viewport for
 * wheel events and passes them to handleWheel(). Wheel events that cannot move anything are left
 * unhandled. The free functions prepare transparent scroll views for such strips.
 */
#include "shared/presentation/shared_horizontal_scroll.h"

#include <QAbstractScrollArea>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace inkvale {

void sharedClearScrollBackground(QAbstractScrollArea *area) {
    if (!area) return;
    area->setFrameShape(QFrame::NoFrame);
    area->setAttribute(Qt::WA_TranslucentBackground);
    area->setStyleSheet(QStringLiteral("QAbstractScrollArea, QAbstractScrollArea > QWidget, "
                                       "QAbstractScrollArea > QWidget > QWidget { background: transparent; }"));
    area->viewport()->setAutoFillBackground(false);
}

QScrollArea *sharedStripScrollArea(QWidget *context, QWidget *content, bool widgetResizable) {
    auto *area = new QScrollArea(context);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(widgetResizable);
    sharedClearScrollBackground(area);
    content->setAutoFillBackground(false);
    // The scroll area takes ownership of the content here.
    area->setWidget(content);
    return area;
}

SharedHorizontalScroll::SharedHorizontalScroll(const Builder &builder, QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A missing builder, or one that returns null, leaves an empty widget without a filter or
    // gesture.
    _view = builder ? builder(this) : nullptr;
    if (!_view) return;
    layout->addWidget(_view);
    // Wheel events reach the viewport first, so the filter has to sit there to act before the
    // view's own scrolling.
    _view->viewport()->installEventFilter(this);
    QScroller::grabGesture(_view->viewport(), QScroller::LeftMouseButtonGesture);
}

bool SharedHorizontalScroll::eventFilter(QObject *watched, QEvent *event) {
    if (_view && watched == _view->viewport() && event->type() == QEvent::Wheel) {
        return handleWheel(static_cast<QWheelEvent *>(event));
    }
    return QWidget::eventFilter(watched, event);
}

bool SharedHorizontalScroll::handleWheel(QWheelEvent *event) {
    QScrollBar *bar = _view ? _view->horizontalScrollBar() : nullptr;
    if (!bar || bar->maximum() <= bar->minimum()) return false;
    // Pixel deltas when the device gives them, else 40 pixels per wheel notch. Qt counts a
    // wheel turned towards the user as negative; the offset grows that way.
    const QPointF delta = event->pixelDelta().isNull() ? QPointF(event->angleDelta()) / 3.0 : QPointF(event->pixelDelta());
    // One notch towards the user is an angle of -120, which becomes -40 above and a step of +40
    // here.
    const double dx = -delta.x();
    const double dy = -delta.y();
    const double step = std::abs(dx) > std::abs(dy) ? dx : dy;
    if (step == 0) return false;
    // At either end the value stays put but the event still counts as handled, so the surrounding
    // page does not start to scroll.
    bar->setValue(std::clamp(bar->value() + int(std::lround(step)), bar->minimum(), bar->maximum()));
    event->accept();
    return true;
}

} // namespace inkvale

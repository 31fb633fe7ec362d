/*
 * Two helpers for stacking widgets: a layer that hands its painting to a callback, and an event
 * filter that stretches a parent's child widgets over its whole area.
 */
#include "shared/presentation/shared_painted_layer.h"

#include <QChildEvent>
#include <QPainter>
#include <QResizeEvent>

namespace inkvale {

SharedPaintedLayer::SharedPaintedLayer(Painter painter, QWidget *parent) : QWidget(parent), _painter(std::move(painter)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SharedPaintedLayer::setPainter(Painter painter) {
    _painter = std::move(painter);
    update();
}

void SharedPaintedLayer::paintEvent(QPaintEvent *) {
    if (!_painter) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    _painter(painter, QRectF(rect()));
}

void SharedStackFill::install(QWidget *parent) {
    // Only direct children are searched, so a second call on the same parent does nothing, while a
    // filter on a nested widget does not count.
    if (!parent || parent->findChild<SharedStackFill *>(QString(), Qt::FindDirectChildrenOnly)) return;
    parent->installEventFilter(new SharedStackFill(parent));
}

bool SharedStackFill::eventFilter(QObject *watched, QEvent *event) {
    auto *parent = qobject_cast<QWidget *>(watched);
    if (!parent) return false;
    const auto fill = [parent](QObject *object) {
        // Non-widget children, such as this filter itself, fail the cast, and windows keep their
        // own geometry.
        if (auto *child = qobject_cast<QWidget *>(object); child && !child->isWindow()) {
            child->setGeometry(parent->rect());
        }
    };
    if (event->type() == QEvent::Resize) {
        for (QObject *child : parent->children()) fill(child);
    } else if (event->type() == QEvent::ChildPolished) {
        // By the time a child is polished it is fully constructed, so the cast to QWidget works.
        fill(static_cast<QChildEvent *>(event)->child());
    }
    return false;
}

} // namespace inkvale

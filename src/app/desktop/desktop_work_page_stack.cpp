#include "app/desktop/desktop_work_page_stack.h"

#include "app/navigation/app_route_observer.h"

namespace inkvale {

DesktopWorkPageStack::DesktopWorkPageStack(QWidget *parent) : QStackedWidget(parent) {}

bool DesktopWorkPageStack::isInside(const QWidget *widget) {
    for (const QWidget *ancestor = widget; ancestor; ancestor = ancestor->parentWidget()) {
        if (qobject_cast<const DesktopWorkPageStack *>(ancestor)) return true;
    }
    return false;
}

QList<QWidget *> DesktopWorkPageStack::pages() const {
    QList<QWidget *> result;
    for (const auto &page : _pages) {
        if (page) result << page;
    }
    return result;
}

void DesktopWorkPageStack::setPages(const QList<QWidget *> &next) {
    const QList<QWidget *> previous = pages();
    for (QWidget *page : next) {
        if (indexOf(page) < 0) addWidget(page);
    }
    for (QWidget *page : previous) {
        if (!next.contains(page)) removeWidget(page);
    }
    _pages.clear();
    for (QWidget *page : next) _pages << page;
    if (!next.isEmpty()) setCurrentWidget(next.last());

    qsizetype common = 0;
    while (common < previous.size() && common < next.size() && previous.at(common) == next.at(common)) ++common;
    const bool onlyAdded = common == previous.size();
    const bool onlyRemoved = common == next.size();
    if (onlyAdded) {
        for (qsizetype i = common; i < next.size(); ++i) emit pushed(next.at(i), i > 0 ? next.at(i - 1) : nullptr);
    } else if (onlyRemoved) {
        for (qsizetype i = previous.size() - 1; i >= common; --i) {
            emit popped(previous.at(i), i > 0 ? previous.at(i - 1) : nullptr);
        }
    }
}

RouteObserverForwarder::RouteObserverForwarder(AppRouteObserver *observer, QObject *parent)
    : QObject(parent), _observer(observer) {}

void RouteObserverForwarder::observe(DesktopWorkPageStack *stack) {
    connect(stack, &DesktopWorkPageStack::pushed, this, &RouteObserverForwarder::didPush);
    connect(stack, &DesktopWorkPageStack::popped, this, &RouteObserverForwarder::didPop);
}

void RouteObserverForwarder::didPush(QWidget *page, QWidget *below) {
    if (!_observer) return;
    emit _observer->didPush(page, below);
    if (below) emit _observer->covered(below);
}

void RouteObserverForwarder::didPop(QWidget *page, QWidget *below) {
    if (!_observer) return;
    emit _observer->didPop(page, below);
    if (below) emit _observer->uncovered(below);
}

} // namespace inkvale

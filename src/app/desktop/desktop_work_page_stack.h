#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStackedWidget>

namespace inkvale {

class AppRouteObserver;

// Shows one open work's stack of cached pages, the top one visible. Pages stay children of
// the stack while they are in it; the route cache, not the stack, deletes them.
class DesktopWorkPageStack : public QStackedWidget {
    Q_OBJECT
public:
    explicit DesktopWorkPageStack(QWidget *parent = nullptr);

    // Shows these pages, bottom first. Pages added on top are reported as pushed and pages
    // taken off the top as popped (each with the page below it); a page replaced in place
    // is neither.
    void setPages(const QList<QWidget *> &pages);
    QList<QWidget *> pages() const;

    // True for a widget shown in some open work's tab: the tab brings its own way home, so
    // pages there leave out navigation of their own.
    static bool isInside(const QWidget *widget);

signals:
    void pushed(QWidget *page, QWidget *below);
    void popped(QWidget *page, QWidget *below);

private:
    QList<QPointer<QWidget>> _pages;
};

// Tells the application's route observer of the pushes and pops of a work's page stack,
// as the router does for its own stacks, so route-aware pages inside a work learn when they
// are covered and uncovered. Other changes are not forwarded.
class RouteObserverForwarder : public QObject {
    Q_OBJECT
public:
    explicit RouteObserverForwarder(AppRouteObserver *observer, QObject *parent = nullptr);

    void observe(DesktopWorkPageStack *stack);
    void didPush(QWidget *page, QWidget *below);
    void didPop(QWidget *page, QWidget *below);

private:
    QPointer<AppRouteObserver> _observer;
};

} // namespace inkvale

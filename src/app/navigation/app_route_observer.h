#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace inkvale {

// Tells pages when they are pushed, popped or removed, and when another page covers or
// uncovers them. `previous` is the page below in the same navigator (or none). Pages
// listen and compare against themselves.
class AppRouteObserver : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void didPush(QWidget *page, QWidget *previous);
    void didPop(QWidget *page, QWidget *previous);
    void didRemove(QWidget *page, QWidget *previous);
    void covered(QWidget *page);
    void uncovered(QWidget *page);
};

// The one application-wide route observer, given to the application's router.
AppRouteObserver *appRouteObserver();

} // namespace inkvale

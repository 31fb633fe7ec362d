#pragma once

#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace inkvale {

// Work a view has running that building the view again would cut short: a flow started from
// it, a sheet it opened. Hosts that rebuild their views for a new theme or language wait until
// none is held under a view; an ancestor marked as a watcher hears when the last one ends.
class SharedViewWork {
public:
    explicit SharedViewWork(QWidget *view);
    ~SharedViewWork();
    SharedViewWork(const SharedViewWork &) = delete;
    SharedViewWork &operator=(const SharedViewWork &) = delete;

    static bool isHeldUnder(const QWidget *root);
    // Posted to the watching ancestors of a view when its last piece of work ends.
    static QEvent::Type endedEventType();
    static void watch(QWidget *host);

    // A view that takes a new theme and language in place, so its host never rebuilds it.
    static void markFollowsThemeAndLanguage(QWidget *view);
    static bool followsThemeAndLanguage(const QWidget *view);

private:
    QPointer<QWidget> _view;
    QList<QPointer<QWidget>> _watchers;
};

} // namespace inkvale

/*
 * Keeps a count of running work on a widget in a dynamic property, so a host can ask whether
 * anything beneath it is busy before it rebuilds. Construction raises the count and collects the
 * ancestors marked so far; destruction lowers it and posts an event to those still alive. A host
 * therefore has to be marked before the work starts.
 */
#include "shared/presentation/shared_view_work.h"

#include <QCoreApplication>

#include <algorithm>

namespace inkvale {

namespace {
const char *workCountProperty = "sharedViewWork";
const char *watcherProperty = "sharedViewWorkWatcher";
const char *inPlaceProperty = "sharedFollowsThemeAndLanguage";

int workCount(const QObject *object) { return object->property(workCountProperty).toInt(); }
} // namespace

SharedViewWork::SharedViewWork(QWidget *view) : _view(view) {
    if (!view) return;
    view->setProperty(workCountProperty, workCount(view) + 1);
    // Taken now: the view may be gone when the work ends, and its host still has to hear it.
    for (QWidget *node = view; node; node = node->parentWidget()) {
        if (node->property(watcherProperty).toBool()) _watchers << node;
    }
}

SharedViewWork::~SharedViewWork() {
    // Lowered before the posts below, so a host that handles the event and asks isHeldUnder no
    // longer counts this piece.
    if (_view) _view->setProperty(workCountProperty, std::max(0, workCount(_view) - 1));
    for (const QPointer<QWidget> &watcher : _watchers) {
        if (watcher) QCoreApplication::postEvent(watcher, new QEvent(endedEventType()));
    }
}

// The root is checked apart because findChildren returns descendants alone, at every depth.
bool SharedViewWork::isHeldUnder(const QWidget *root) {
    if (!root) return false;
    if (workCount(root) > 0) return true;
    const QList<QWidget *> children = root->findChildren<QWidget *>();
    return std::any_of(children.begin(), children.end(), [](const QWidget *child) { return workCount(child) > 0; });
}

QEvent::Type SharedViewWork::endedEventType() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void SharedViewWork::watch(QWidget *host) { host->setProperty(watcherProperty, true); }

void SharedViewWork::markFollowsThemeAndLanguage(QWidget *view) { view->setProperty(inPlaceProperty, true); }

bool SharedViewWork::followsThemeAndLanguage(const QWidget *view) {
    return view && view->property(inPlaceProperty).toBool();
}

} // namespace inkvale

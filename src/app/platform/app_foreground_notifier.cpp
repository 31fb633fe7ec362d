/*
 * Turns Qt's application state changes into the resumed signal, keeping the last state so that
 * only a change into the active state counts. Active, inactive, active emits once, at the third.
 */
#include "app/platform/app_foreground_notifier.h"

#include <QGuiApplication>

namespace inkvale {

AppForegroundNotifier::AppForegroundNotifier(QObject *parent) : QObject(parent) {
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!application) return;
    // The first activation at start-up is no return: views load when they are made.
    _last = application->applicationState();
    connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        const bool returning = state == Qt::ApplicationActive && _last != Qt::ApplicationActive;
        _last = state;
        if (returning) emit resumed();
    });
}

AppForegroundNotifier *AppForegroundNotifier::shared() {
    // The first call settles the parent and the connection for the whole process, so the
    // application object must exist before it.
    static AppForegroundNotifier *notifier = new AppForegroundNotifier(QCoreApplication::instance());
    return notifier;
}

} // namespace inkvale

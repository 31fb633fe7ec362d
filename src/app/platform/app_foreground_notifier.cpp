#include "app/platform/app_foreground_notifier.h"

#include <QGuiApplication>

namespace inkvale {

AppForegroundNotifier::AppForegroundNotifier() {
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        setParent(app);
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) emit resumed();
        });
    }
}

AppForegroundNotifier *AppForegroundNotifier::shared() {
    // Owned by the application (or leaked with the process when there is none).
    static AppForegroundNotifier *notifier = new AppForegroundNotifier();
    return notifier;
}

} // namespace inkvale

#pragma once

#include <QObject>

namespace inkvale {

// Tells views when the application comes back to the foreground (it turns active again after
// having been inactive, hidden or suspended). Tests emit `resumed` themselves.
class AppForegroundNotifier : public QObject {
    Q_OBJECT
public:
    // The application's notifier, owned by the application once one exists.
    static AppForegroundNotifier *shared();

    void notifyResumed() { emit resumed(); }

signals:
    void resumed();

private:
    explicit AppForegroundNotifier(QObject *parent = nullptr);

    Qt::ApplicationState _last = Qt::ApplicationInactive;
};

} // namespace inkvale

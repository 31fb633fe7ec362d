#pragma once

#include <QObject>

namespace inkvale {

// Tells screens that the application came back to the foreground, so figures that may have
// changed elsewhere (another device, the server) are fetched again.
class AppForegroundNotifier final : public QObject {
    Q_OBJECT
public:
    // The application's notifier; it follows the application's state once a QGuiApplication
    // exists.
    static AppForegroundNotifier *shared();

    // Announces a return to the foreground, as the application's state turning active does.
    void notifyResumed() { emit resumed(); }

signals:
    void resumed();

private:
    AppForegroundNotifier();
};

} // namespace inkvale

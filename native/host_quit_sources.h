#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>

class QSessionManager;
class QSocketNotifier;

namespace inkvale {

class AppDelegate;

// Every way this platform asks the process to end goes through the delegate's quit
// handshake: a termination signal (kill, Ctrl+C, hang-up), an application quit (a quit item,
// the platform's own quit event) and a session logout. Only the handshake ends the process.
class HostQuitSources : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds sessionSaveLimit{5000};

    explicit HostQuitSources(AppDelegate *delegate, QObject *parent = nullptr);
    ~HostQuitSources() override;

    // SIGTERM, SIGINT and SIGHUP become quit requests (the handler only writes to a socket).
    bool installTerminationSignals();
    // The session manager asks to save before a logout: the open works are saved within the
    // limit, and only when they are not is the logout cancelled, where the manager allows it.
    void installSessionEnd();

    // What the session handler decides: false when the logout is to be cancelled.
    bool saveForSessionEnd(bool interactionAllowed);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<AppDelegate> _delegate;
    QSocketNotifier *_notifier = nullptr;
};

} // namespace inkvale

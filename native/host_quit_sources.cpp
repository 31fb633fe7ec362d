/*
 * Turns termination signals, quit events and session ends into calls on the delegate. Signals
 * cross from the handler to the event loop through a socket pair, while quit events are caught by
 * an application-wide filter; both end in requestTermination. A session end takes another path,
 * saveForSessionEnd, which waits for the answer and may lead to a cancelled logout.
 */
#include "host_quit_sources.h"

#include "app_delegate.h"

#include <QApplication>
#include <QEvent>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace inkvale {

namespace {
int terminationSockets[2] = {-1, -1};

// A signal handler may call only async-signal-safe functions; write is one, while Qt calls in
// general are not.
void onTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(terminationSockets[1], &byte, 1);
}
} // namespace

HostQuitSources::HostQuitSources(AppDelegate *delegate, QObject *parent) : QObject(parent), _delegate(delegate) {
    // A quit event (the platform's, or QCoreApplication::quit) asks the application first.
    qApp->installEventFilter(this);
}

HostQuitSources::~HostQuitSources() {
    if (qApp) qApp->removeEventFilter(this);
}

bool HostQuitSources::eventFilter(QObject *watched, QEvent *event) {
    if (watched == qApp && event->type() == QEvent::Quit) {
        if (_delegate) _delegate->requestTermination();
        // Consumes the event, so Qt does not quit on its own before the answer is in.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool HostQuitSources::installTerminationSignals() {
    if (_notifier) return true;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, terminationSockets) != 0) return false;
    _notifier = new QSocketNotifier(terminationSockets[0], QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[64];
        // Up to 64 waiting bytes are taken at once, so three quick signals can become one request.
        [[maybe_unused]] const auto read = ::read(terminationSockets[0], bytes, sizeof bytes);
        // A signal while a request is pending sends nothing more: its answer decides.
        if (_delegate) _delegate->requestTermination();
    });
    // The handlers go in last, when the sockets they write to exist.
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
    return true;
}

bool HostQuitSources::saveForSessionEnd(bool interactionAllowed) {
    if (!_delegate) return true;
    const bool saved = _delegate->saveBeforeSessionEnd(sessionSaveLimit);
    // Without interaction the failure is returned but no window is raised.
    if (saved || !interactionAllowed) return saved;
    // The author sees the window, where the save's own recovery dialog asks what to do.
    _delegate->applicationShouldHandleReopen();
    return false;
}

void HostQuitSources::installSessionEnd() {
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
        if (!saveForSessionEnd(manager.allowsInteraction()) && manager.allowsInteraction()) manager.cancel();
    });
}

} // namespace inkvale

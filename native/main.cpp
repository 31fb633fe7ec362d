#include "main_loom_window.h"

#include "app/desktop/desktop_quit_requests.h"
#include "app/platform/app_paths.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_deep_link_service.h"
#include "app/startup/app_application.h"
#include "app/startup/app_engine.h"

#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int terminationPipe[2] = {-1, -1};

void onTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(terminationPipe[1], &byte, 1);
}

// A termination request (kill, Ctrl+C, hang-up) quits only once every open work is saved;
// when one cannot be, the process stays and the next request tries again.
void quitAfterSavingOnTermination(QWidget *window) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, terminationPipe) != 0) return;
    auto *notifier = new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window, notifier] {
        char byte;
        [[maybe_unused]] const auto read = ::read(terminationPipe[0], &byte, 1);
        notifier->setEnabled(false);
        const QPointer<QSocketNotifier> watch(notifier);
        inkvale::detachTask([](QWidget *host, QPointer<QSocketNotifier> watch) -> QCoro::Task<> {
            const bool quitting = co_await inkvale::quitDesktopAfterFlush(host);
            if (!quitting && watch) watch->setEnabled(true);
        }(window, watch));
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}
} // namespace

int main(int argc, char **argv) {
    if (!inkvale::AppApplication::hasDisplay()) {
        std::fprintf(stderr, "inkvale: no display found; set DISPLAY (for example run under xvfb-run) or QT_QPA_PLATFORM=offscreen\n");
        return 1;
    }
    inkvale::AppApplication::reportDisplayFailureInOneLine();
    inkvale::AppApplication app(argc, argv);
    inkvale::AppApplication::endDisplayFailureReport();

    // One running Inkvale per data folder, decided before anything opens the database: a
    // later launch hands its link to the running one and leaves.
    const auto link = inkvale::AppLinkSource::linkFromArguments(app.arguments());
    inkvale::SingleInstanceChannel instance;
    switch (instance.claim(link)) {
    case inkvale::SingleInstanceChannel::Claim::forwarded:
        return 0;
    case inkvale::SingleInstanceChannel::Claim::unanswered:
        std::fprintf(stderr, "inkvale: another Inkvale is running on the data folder %s and did not answer; close it "
                             "or wait for it to finish starting\n",
                     qPrintable(inkvale::AppPaths::applicationSupportDirectory()));
        return 2;
    case inkvale::SingleInstanceChannel::Claim::primary:
        break;
    }
    inkvale::AppLinkSource::instance()->setInitialLink(link);

    MainLoomWindow window;
    QObject::connect(&instance, &inkvale::SingleInstanceChannel::activationRequested, &window, [&window] {
        window.showNormal();
        window.raise();
        window.activateWindow();
    });
    // Closing the window saves every open work first; quitting is decided there or below.
    QApplication::setQuitOnLastWindowClosed(false);
    quitAfterSavingOnTermination(&window);
    inkvale::installDesktopSessionQuit(&window);
    window.engine()->run();
    window.show();
    const int code = app.exec();
    // Quitting waits until every service has been disposed (the database closes last).
    inkvale::blockingWait(window.engine()->shutdown());
    return code;
}

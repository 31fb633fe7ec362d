#include "app_delegate.h"
#include "host_home_painted_report.h"
#include "host_quit_sources.h"
#include "host_tray_icon.h"
#include "main_loom_window.h"

#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_host.h"
#include "app/platform/app_paths.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_deep_link_service.h"
#include "app/startup/app_application.h"
#include "app/startup/app_engine.h"
#include "l10n/localization_runtime.h"

#include <QLocale>
#include <QThreadPool>

#include <cstdio>

int main(int argc, char **argv) {
    if (!inkvale::AppApplication::hasDisplay()) {
        std::fprintf(stderr, "inkvale: no display found; set DISPLAY (for example run under xvfb-run) or QT_QPA_PLATFORM=offscreen\n");
        return 1;
    }
    inkvale::AppApplication::reportDisplayFailureInOneLine();
    inkvale::AppApplication app(argc, argv);
    inkvale::AppApplication::endDisplayFailureReport();
    // One running Inkvale per data folder, decided before anything opens the database: a
    // later launch hands its link to the running one and leaves. The lock is taken on a
    // worker while the window is built, since writing it waits for the disk.
    inkvale::SingleInstanceChannel instance;
    instance.startClaiming();
    // The language's table is read and decoded on a worker while the window is being built.
    inkvale::LocalizationRuntime::startLoadingTable(*inkvale::AppPreferences::shared(), inkvale::AppAssetBundle::shared(),
                                                    QLocale::system().name());

    inkvale::AppDelegate delegate;
    MainLoomWindow window(&delegate);
    const auto link = inkvale::AppLinkSource::linkFromArguments(app.arguments());
    // A launch that leaves here lets the workers started above finish first: one still queued
    // when the application object goes would run without it.
    const auto leaveEarly = [](int code) {
        QThreadPool::globalInstance()->waitForDone();
        return code;
    };
    switch (instance.claim(link)) {
    case inkvale::SingleInstanceChannel::Claim::forwarded:
        return leaveEarly(0);
    case inkvale::SingleInstanceChannel::Claim::unanswered:
        std::fprintf(stderr, "inkvale: another Inkvale is running on the data folder %s and did not answer; close it "
                             "or wait for it to finish starting\n",
                     qPrintable(inkvale::AppPaths::applicationSupportDirectory()));
        return leaveEarly(2);
    case inkvale::SingleInstanceChannel::Claim::primary:
        break;
    }
    inkvale::AppLinkSource::instance()->setInitialLink(link);

    QObject::connect(&instance, &inkvale::SingleInstanceChannel::activationRequested, &delegate,
                     [&delegate] { delegate.applicationShouldHandleReopen(); });
    // The process ends only through the delegate's quit handshake, once every open work is
    // saved; closing the last window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    inkvale::HostQuitSources quitSources(&delegate);
    quitSources.installTerminationSignals();
    quitSources.installSessionEnd();
    // With a tray, a closed window hides and the tray brings it back.
    inkvale::HostTrayIcon tray(&delegate);
    inkvale::AppHost::setHasTrayIcon(tray.showWhereAvailable());

    inkvale::HostHomePaintedReport::installFromEnvironment();
    window.engine()->run();
    window.show();
    const int code = app.exec();
    // Quitting waits until every service has been disposed (the database closes last).
    inkvale::blockingWait(window.engine()->shutdown());
    return code;
}

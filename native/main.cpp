#include "main_loom_window.h"

#include "app/platform/app_tasks.h"
#include "app/shell/app_deep_link_service.h"
#include "app/startup/app_application.h"
#include "app/startup/app_engine.h"

#include <cstdio>

int main(int argc, char **argv) {
    if (!inkvale::AppApplication::hasDisplay()) {
        std::fprintf(stderr, "inkvale: no display found; set DISPLAY (for example run under xvfb-run) or QT_QPA_PLATFORM=offscreen\n");
        return 1;
    }
    inkvale::AppApplication app(argc, argv);

    // One running Inkvale per data folder: a second launch hands its link over and leaves.
    const auto link = inkvale::AppLinkSource::linkFromArguments(app.arguments());
    inkvale::SingleInstanceChannel instance;
    if (instance.forwardToRunningInstance(link)) {
        return 0;
    }
    inkvale::AppLinkSource::instance()->setInitialLink(link);

    MainLoomWindow window;
    instance.listen();
    QObject::connect(&instance, &inkvale::SingleInstanceChannel::activationRequested, &window, [&window] {
        window.showNormal();
        window.raise();
        window.activateWindow();
    });
    window.engine()->run();
    window.show();
    const int code = app.exec();
    // Quitting waits until every service has been disposed (the database closes last).
    inkvale::blockingWait(window.engine()->shutdown());
    return code;
}

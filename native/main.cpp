#include "app/platform/app_tasks.h"
#include "main_loom_window.h"

#include "app/startup/app_application.h"
#include "app/startup/app_engine.h"

#include <qcoro/qcorotask.h>

#include <cstdio>

int main(int argc, char **argv) {
    if (!inkvale::AppApplication::hasDisplay()) {
        std::fprintf(stderr, "inkvale: no display found; set DISPLAY (for example run under xvfb-run) or QT_QPA_PLATFORM=offscreen\n");
        return 1;
    }
    inkvale::AppApplication app(argc, argv);
    MainLoomWindow window;
    window.engine()->run();
    window.show();
    const int code = app.exec();
    // Quitting waits until every service has been disposed (the database closes last).
    inkvale::blockingWait(window.engine()->shutdown());
    return code;
}

#include "app/desktop/desktop_platform_bootstrap.h"

#include "app/desktop/app_desktop_window_service.h"
#include "app/platform/platform_profile.h"
#include "app/platform/runtime_environment.h"

#include <QWidget>

namespace inkvale {

bool usesRealDesktopWindow(const PlatformProfile &platform) {
    return platform.isDesktopPlatform() && !RuntimeEnvironment::isTestHarness();
}

QCoro::Task<> prepareDesktopPlatformBootstrap() {
    if (!usesRealDesktopWindow(PlatformProfile::current())) {
        co_return;
    }
    // The host's main window is the window facility and exists before the engine runs, so
    // it is ready by the time we get here.
    co_return;
}

void prepareDesktopWindowBeforeFirstShow(QWidget *window) {
    if (!window || window->isVisible() || !usesRealDesktopWindow(PlatformProfile::current())) return;
    // The desktop module prepares the window with the default configuration.
    window->setWindowFlag(Qt::FramelessWindowHint,
                          AppDesktopWindowConfig{}.titleBarStyle == AppDesktopTitleBarStyle::hidden);
}

} // namespace inkvale

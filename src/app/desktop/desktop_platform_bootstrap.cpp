#include "app/desktop/desktop_platform_bootstrap.h"

#include "app/platform/platform_profile.h"
#include "app/platform/runtime_environment.h"

namespace inkvale {

QCoro::Task<> prepareDesktopPlatformBootstrap() {
    if (!PlatformProfile::current().isDesktopPlatform() || RuntimeEnvironment::isTestHarness()) {
        co_return;
    }
    // The host's main window is the window facility and exists before the engine runs, so
    // it is ready by the time we get here.
    co_return;
}

} // namespace inkvale

#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

namespace inkvale {

struct PlatformProfile;

// Whether the application drives a real desktop window: a desktop platform outside the web and
// outside the test harness (otherwise the window service and hotkeys take their no-op forms).
bool usesRealDesktopWindow(const PlatformProfile &platform);

// Readies the window facility before the root view is mounted; nothing to do off the
// desktop or under the test harness.
QCoro::Task<> prepareDesktopPlatformBootstrap();

// Gives the host's window, before it is first shown, the title-bar style the desktop window
// service prepares it with later in the start: shown framed, it would lose its frame a moment
// later by being hidden and shown again (a visible flash and a second full paint). Nothing
// off the desktop, under the test harness, or for a window already shown.
void prepareDesktopWindowBeforeFirstShow(QWidget *window);

} // namespace inkvale

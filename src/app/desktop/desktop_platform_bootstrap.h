#pragma once

#include <qcoro/qcorotask.h>

namespace inkvale {

// Readies the window facility before the root view is mounted; nothing to do off the
// desktop or under the test harness.
QCoro::Task<> prepareDesktopPlatformBootstrap();

} // namespace inkvale

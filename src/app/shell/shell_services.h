#pragma once

#include "app/platform/platform_profile.h"

#include <qcoro/qcorotask.h>

namespace inkvale {

// The platform services every module may use, created before the first module runs.
struct ShellServices {
    PlatformProfile platformProfile;

    static QCoro::Task<ShellServices> create();
};

} // namespace inkvale

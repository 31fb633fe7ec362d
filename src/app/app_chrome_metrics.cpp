/*
 * Chooses the bar heights: a 44 toolbar on iOS, otherwise 52.
 */
#include "app/app_chrome_metrics.h"

#include "app/platform/platform_profile.h"

namespace inkvale {

AppChromeMetrics AppChromeMetrics::forPlatform(const PlatformProfile &platform) {
    if (platform.isIOS) {
        return {44, 48};
    }
    return {52, 48};
}

} // namespace inkvale

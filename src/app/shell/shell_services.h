#pragma once

#include "app/platform/platform_profile.h"
#include "app/shell/app_clipboard_service.h"
#include "app/shell/app_deep_link_service.h"
#include "app/shell/app_device_info_service.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_package_info.h"
#include "app/shell/app_secure_store.h"
#include "app/shell/app_share_service.h"
#include "app/shell/app_toast_service.h"
#include "app/shell/app_url_launcher.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class AppAssetBundle;
class AppPreferences;
class NetworkImageLoader;
class ThemeService;

// The platform services every module may use, created before the first module runs.
struct ShellServiceBundle {
    std::shared_ptr<AppPackageInfo> packageInfo;
    PlatformProfile platformProfile;
    std::shared_ptr<AppUrlLauncher> urlLauncher;
    std::shared_ptr<AppClipboardService> clipboard;
    std::shared_ptr<AppSecureStore> secureStore;
    std::shared_ptr<AppDeepLinkService> deepLinks;
    std::shared_ptr<AppDeviceInfoService> deviceInfo;
    std::shared_ptr<AppFilePicker> filePicker;
    std::shared_ptr<AppToastService> toast;
    std::shared_ptr<AppShareService> share;
    // The application-wide facilities widgets also reach without a registry (the window's
    // theme, the assets, the image cache, the preferences file); the registry hands services
    // the same objects, so a test can give a runtime its own preferences.
    std::shared_ptr<AppPreferences> preferences;
    std::shared_ptr<AppAssetBundle> assets;
    std::shared_ptr<ThemeService> theme;
    std::shared_ptr<NetworkImageLoader> images;
};

class ShellServices {
public:
    static constexpr QLatin1StringView clipboardChannelName{"inkvale/clipboard"};

    // Under the test harness: no platform call, an in-memory secure store, no link source
    // and the fallback device information.
    static QCoro::Task<ShellServiceBundle> create();

    // Under the test harness the next bundles pick files through this picker, as an author's
    // dialog would answer (none: every pick is cancelled). Whole-program tests set it before
    // the window starts.
    static void setFilePickerInTests(std::shared_ptr<AppFilePicker> picker);
};

} // namespace inkvale

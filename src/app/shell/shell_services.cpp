/*
 * Assembles the bundle of platform services in one coroutine. Members common to both cases are
 * filled first; the test harness then gets in-memory or fallback variants and returns before
 * anything is awaited, while a normal start suspends for the device information. The picker for
 * tests sits in a function-local static that create reads, so it must be set before the call whose
 * bundle should use it.
 */
#include "app/shell/shell_services.h"

#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_host.h"
#include "app/platform/app_preferences.h"
#include "app/platform/method_channel.h"
#include "app/platform/runtime_environment.h"
#include "app/theme_service.h"
#include "shared/data/network_image_loader.h"

namespace inkvale {

namespace {
std::shared_ptr<AppFilePicker> &shellFilePickerInTests() {
    static std::shared_ptr<AppFilePicker> picker;
    return picker;
}

std::shared_ptr<MethodChannel> clipboardChannel() {
    // The messenger is read from AppHost when the channel is made; AppEngine::run sets it before
    // it starts main.
    return std::make_shared<MethodChannel>(ShellServices::clipboardChannelName, AppHost::messenger(),
                                           MethodChannelMessenger::Side::application);
}
} // namespace

QCoro::Task<ShellServiceBundle> ShellServices::create() {
    ShellServiceBundle bundle;
    bundle.platformProfile = PlatformProfile::current();
    bundle.urlLauncher = std::make_shared<DesktopUrlLauncher>();
    bundle.filePicker = std::make_shared<DialogFilePicker>();
    bundle.toast = std::make_shared<AppToastService>();
    bundle.share = std::make_shared<SystemShareService>();
    bundle.clipboard = LoomAppClipboardService::system(clipboardChannel());
    bundle.preferences = AppPreferences::shared();
    bundle.assets = AppAssetBundle::shared();
    // Both belong to the application object and live as long as it does.
    bundle.theme = std::shared_ptr<ThemeService>(ThemeService::instance(), [](ThemeService *) {});
    // The empty deleter makes this a plain handle: dropping the last copy leaves the loader alone,
    // where the default deleter would destroy an object the bundle does not own.
    bundle.images = std::shared_ptr<NetworkImageLoader>(&NetworkImageLoader::shared(), [](NetworkImageLoader *) {});

    if (RuntimeEnvironment::isTestHarness()) {
        // Without a test picker the DialogFilePicker assigned above stays in place.
        if (shellFilePickerInTests()) bundle.filePicker = shellFilePickerInTests();
        bundle.packageInfo = std::make_shared<AppPackageInfo>(AppPackageInfo::testHarness());
        bundle.secureStore = std::make_shared<MemoryAppSecureStore>();
        bundle.deepLinks = std::make_shared<AppDeepLinkService>(nullptr);
        bundle.deviceInfo = AppDeviceInfoService::fallback(bundle.platformProfile);
        co_return bundle;
    }

    bundle.packageInfo = std::make_shared<AppPackageInfo>(AppPackageInfo::load());
    // The keychain backend is handed the preferences, so bundle.preferences has to be filled
    // before this point.
    bundle.secureStore =
        std::make_shared<LoomAppSecureStore>(std::make_shared<QtKeychainBackend>(bundle.preferences));
    bundle.deepLinks = std::make_shared<AppDeepLinkService>(AppLinkSource::instance());
    bundle.deviceInfo = co_await AppDeviceInfoService::load(bundle.platformProfile);
    co_return bundle;
}

void ShellServices::setFilePickerInTests(std::shared_ptr<AppFilePicker> picker) {
    shellFilePickerInTests() = std::move(picker);
}

} // namespace inkvale

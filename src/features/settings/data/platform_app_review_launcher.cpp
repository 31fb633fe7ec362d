/*
 * Picks a way to the application's store page from the platform flags and reports how far it got.
 * openStoreReview sends Android through the installer's channel and tries the injected opener on
 * iOS, macOS and Windows; whatever does not open there ends in a browser launch. Exceptions from
 * the opener and from the scheme launches count as "not opened", so the next route is still tried.
 */
#include "features/settings/data/platform_app_review_launcher.h"

#include "app/shell/app_url_launcher.h"
#include "features/settings/data/app_store_channel.h"
#include "features/settings/data/settings_product_links.h"

namespace inkvale {

PlatformAppReviewLauncher::PlatformAppReviewLauncher(PlatformProfile platform, AppPackageInfo packageInfo,
                                                     std::shared_ptr<AppUrlLauncher> urlLauncher,
                                                     StoreListingOpener storeListing)
    : _platform(platform),
      _packageInfo(std::move(packageInfo)),
      _urlLauncher(std::move(urlLauncher)),
      _storeListing(std::move(storeListing)) {}

QString PlatformAppReviewLauncher::channelId() const {
    // Tested before the systems, so a profile that sets isWeb together with isAndroid or isIOS
    // still reports "web".
    if (_platform.isWeb) return QStringLiteral("web");
    if (_platform.isAndroid) return AppStoreChannel::fromInstallerStore(_packageInfo.installerStore).id;
    if (_platform.isIOS) return QStringLiteral("app_store");
    if (_platform.isMacOS) return QStringLiteral("mac_app_store");
    if (_platform.isWindows) return QStringLiteral("microsoft_store");
    return QStringLiteral("unknown");
}

QString PlatformAppReviewLauncher::webFallbackUrl() const {
    if (!_platform.isWeb) {
        const QString appStore = QStringLiteral("https://") + SettingsProductLinks::appStoreHost + QStringLiteral("/app/id");
        if (_platform.isIOS) return appStore + SettingsProductLinks::iosAppStoreId;
        if (_platform.isMacOS) return appStore + SettingsProductLinks::macAppStoreId;
        if (_platform.isWindows) {
            return QStringLiteral("https://") + SettingsProductLinks::microsoftStoreHost + QStringLiteral("/store/apps/") +
                   SettingsProductLinks::microsoftStoreId;
        }
    }
    // Web builds and any platform without a branch above land here, Android included, though
    // openStoreReview takes Android elsewhere before asking for this URL.
    return SettingsProductLinks::websiteHome();
}

// The coroutine reads members after it resumes, so the launcher must outlive the returned task.
QCoro::Task<AppReviewOpenResult> PlatformAppReviewLauncher::openStoreReview() const {
    if (_platform.isAndroid && !_platform.isWeb) co_return co_await _openAndroidChannel();
    // An empty _storeListing skips this block, and the platform goes straight to its web page.
    if (!_platform.isWeb && (_platform.isIOS || _platform.isMacOS || _platform.isWindows) && _storeListing) {
        const QString storeId = _platform.isIOS     ? SettingsProductLinks::iosAppStoreId
                                : _platform.isMacOS ? SettingsProductLinks::macAppStoreId
                                                    : SettingsProductLinks::microsoftStoreId;
        bool opened = false;
        try {
            opened = co_await _storeListing(storeId);
        } catch (...) {
            // A co_await is not allowed inside a catch handler, so the failure is carried out in
            // the flag and the fallback is awaited after the block.
            opened = false;
        }
        if (opened) co_return AppReviewOpenResult::storeListing;
    }
    co_return co_await _openBrowser(webFallbackUrl());
}

QCoro::Task<AppReviewOpenResult> PlatformAppReviewLauncher::_openAndroidChannel() const {
    const AppStoreChannel channel = AppStoreChannel::fromInstallerStore(_packageInfo.installerStore);
    const QString package = _packageInfo.packageName;
    // Links are tried in the channel's order and the first that opens wins. Without a launcher
    // each one counts as refused, and the loop runs through to the web step.
    for (const QString &link : channel.resolveSchemes(package)) {
        bool opened = false;
        try {
            opened = _urlLauncher && co_await _urlLauncher->launchExternal(link);
        } catch (...) {
            opened = false;
        }
        if (opened) co_return AppReviewOpenResult::storeListing;
    }
    if (const std::optional<QString> web = channel.resolveWebUrl(package)) {
        if (co_await openWebLink(_urlLauncher, *web)) co_return AppReviewOpenResult::browserFallback;
    }
    co_return co_await _openBrowser(SettingsProductLinks::websiteHome());
}

// The URL is taken by value so that the coroutine frame owns it across suspension.
QCoro::Task<AppReviewOpenResult> PlatformAppReviewLauncher::_openBrowser(QString url) const {
    co_return co_await openWebLink(_urlLauncher, std::move(url)) ? AppReviewOpenResult::browserFallback
                                                                  : AppReviewOpenResult::failed;
}

} // namespace inkvale

#pragma once

#include "app/platform/platform_profile.h"
#include "app/shell/app_package_info.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace inkvale {

class AppUrlLauncher;

// How the store page was reached: the store itself, a web page, or nothing.
enum class AppReviewOpenResult { storeListing, browserFallback, failed };

// Opens the application's page in its store so that the author can rate it, and names the
// store channel for feedback tickets.
class PlatformAppReviewLauncher {
public:
    // The platform's store-listing facility, given the store id of the application there;
    // true when it opened the listing. This desktop has none.
    using StoreListingOpener = std::function<QCoro::Task<bool>(QString storeId)>;

    PlatformAppReviewLauncher(PlatformProfile platform, AppPackageInfo packageInfo,
                              std::shared_ptr<AppUrlLauncher> urlLauncher, StoreListingOpener storeListing = {});

    // The installer's channel on Android; else "app_store", "mac_app_store",
    // "microsoft_store", "web", and "unknown" elsewhere (Linux).
    QString channelId() const;
    // Never fails: a refused launch ends in `failed`.
    QCoro::Task<AppReviewOpenResult> openStoreReview() const;

    // The web page the store listing falls back to on this platform.
    QString webFallbackUrl() const;

private:
    QCoro::Task<AppReviewOpenResult> _openAndroidChannel() const;
    QCoro::Task<AppReviewOpenResult> _openBrowser(QString url) const;

    PlatformProfile _platform;
    AppPackageInfo _packageInfo;
    std::shared_ptr<AppUrlLauncher> _urlLauncher;
    StoreListingOpener _storeListing;
};

} // namespace inkvale

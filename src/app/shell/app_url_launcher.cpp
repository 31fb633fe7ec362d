#include "app/shell/app_url_launcher.h"

#include "app/platform/runtime_environment.h"

#include <QDesktopServices>
#include <QUrl>

namespace inkvale {

bool DesktopUrlLauncher::isLaunchable(const QString &url) {
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.isRelative()) {
        return false;
    }
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("mailto")) {
        return !parsed.path().isEmpty();
    }
    return (scheme == QLatin1String("https") || scheme == QLatin1String("http")) && !parsed.host().isEmpty();
}

QCoro::Task<bool> DesktopUrlLauncher::launchExternal(QString url) {
    if (!isLaunchable(url)) {
        co_return false;
    }
    if (RuntimeEnvironment::isTestHarness()) {
        co_return true;
    }
    co_return QDesktopServices::openUrl(QUrl(url.trimmed(), QUrl::StrictMode));
}

QCoro::Task<bool> DesktopUrlLauncher::launchInAppBrowserView(QString) { co_return false; }

} // namespace inkvale

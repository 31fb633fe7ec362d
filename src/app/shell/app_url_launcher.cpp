/*
 * Checks web and mail addresses before handing them to the desktop, and tries an in-app view
 * before the external application.
 */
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
    // A mailto address has no host; its recipient is in the path, so "mailto:" alone is refused.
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
    // Parsed the same way as in isLaunchable, so what is opened is what was checked.
    co_return QDesktopServices::openUrl(QUrl(url.trimmed(), QUrl::StrictMode));
}

QCoro::Task<bool> DesktopUrlLauncher::launchInAppBrowserView(QString) { co_return false; }

namespace {
// The references stay valid because openWebLink awaits this at once and its own frame holds both
// values. Awaiting inside the try is what turns a launcher's exception into false.
QCoro::Task<bool> tryLaunch(const std::shared_ptr<AppUrlLauncher> &launcher, const QString &url, bool inApp) {
    try {
        if (inApp) co_return co_await launcher->launchInAppBrowserView(url);
        co_return co_await launcher->launchExternal(url);
    } catch (...) {
        co_return false;
    }
}
} // namespace

QCoro::Task<bool> openWebLink(std::shared_ptr<AppUrlLauncher> launcher, QString url) {
    if (!launcher) co_return false;
    if (co_await tryLaunch(launcher, url, true)) co_return true;
    co_return co_await tryLaunch(launcher, url, false);
}

} // namespace inkvale

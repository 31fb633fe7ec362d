#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class AppUrlLauncher {
public:
    virtual ~AppUrlLauncher() = default;
    // Opens the address in the application that handles it; false when it does not parse
    // or is refused.
    virtual QCoro::Task<bool> launchExternal(QString url) = 0;
    // Opens the address in an in-app browser view; false where there is none.
    virtual QCoro::Task<bool> launchInAppBrowserView(QString url) = 0;
};

// Opens addresses through the desktop's handlers. Only web and mail addresses are opened:
// addresses reach the launcher from server data too, and another scheme (file:, custom
// handlers) must never be opened from there. There is no in-app browser on this desktop.
class DesktopUrlLauncher final : public AppUrlLauncher {
public:
    QCoro::Task<bool> launchExternal(QString url) override;
    QCoro::Task<bool> launchInAppBrowserView(QString url) override;

    // True for a parsable http, https or mailto address.
    static bool isLaunchable(const QString &url);
};

// Opens a web address in the in-app browser view and, where the view refuses it (this
// desktop has none), in the system browser. False when neither opened it; a launcher that
// throws counts as a refusal.
QCoro::Task<bool> openWebLink(std::shared_ptr<AppUrlLauncher> launcher, QString url);

} // namespace inkvale

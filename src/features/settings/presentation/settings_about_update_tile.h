#pragma once

#include "app/platform/ui_task.h"
#include "app/shell/app_package_info.h"
#include "features/settings/presentation/settings_about_blocks.h"

#include <qcoro/qcorotask.h>

#include <memory>

class QStackedWidget;

namespace inkvale {

class AppToastService;
class AppUpdateNotifier;
class AppUrlLauncher;
class SettingsUpdateService;

// The about-us page's "Check for updates": what the update state knows, a manual check with
// its toast or prompt, and, once shown, the found version marked as seen (the dot ends).
class AboutUpdateTile : public AboutActionTile {
    Q_OBJECT
public:
    struct Services {
        AppPackageInfo packageInfo;
        std::shared_ptr<SettingsUpdateService> updateService;
        std::shared_ptr<AppToastService> toastService;
        std::shared_ptr<AppUrlLauncher> urlLauncher;
        std::shared_ptr<AppUpdateNotifier> notifier;
    };

    explicit AboutUpdateTile(Services services, QWidget *parent = nullptr);

    bool isChecking() const { return _checking; }
    QString subtitleText() const;

    // Taps while a check runs are ignored.
    UiTask<> _handleCheckUpdate();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _refresh();

    Services _services;
    bool _checking = false;
    bool _markedSeen = false;
    QStackedWidget *_trailing = nullptr;
};

} // namespace inkvale

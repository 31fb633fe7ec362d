#pragma once

#include "app/platform/platform_profile.h"
#include "app/platform/ui_task.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>


#include <exception>
#include <memory>

class QWidget;

namespace inkvale {

class AppDatabase;
class AppFilePicker;
class AppServiceRegistry;
class AppSettingsNotifier;
class AppSettingsRepository;
class AppShareService;
class AppToastService;
class DataManagementService;
class LibraryOpenWorkCloser;
class OnboardingStore;
class UserSessionController;
struct DataBackupResult;
struct DataRestorePreview;

// The five data tiles of the settings page's workspace group and the flows behind them:
// backing up all works, restoring them after a preview, clearing caches, wiping local data and
// the sheet that says what is kept where. One flow at a time: the tiles are disabled while one
// runs, and a tap meanwhile does nothing.
class SettingsDataManagementFlows : public QObject {
    Q_OBJECT
public:
    struct Services {
        PlatformProfile platform;
        std::shared_ptr<DataManagementService> data;
        std::shared_ptr<AppFilePicker> filePicker;
        std::shared_ptr<AppShareService> share;
        std::shared_ptr<AppToastService> toast;
        std::shared_ptr<AppSettingsRepository> repository;
        std::shared_ptr<AppSettingsNotifier> settings;
        std::shared_ptr<UserSessionController> session;
        std::shared_ptr<LibraryOpenWorkCloser> closer;
        std::shared_ptr<OnboardingStore> onboarding;
        std::shared_ptr<AppDatabase> database;

        static Services fromRegistry(AppServiceRegistry &registry);
    };

    // The page's flows: made on first use, a child of the page, so a rebuild of the page's
    // tiles leaves a running flow alone.
    static SettingsDataManagementFlows *of(QWidget *page, const Services &services);
    // The tiles in their order; each object is named after its builder.
    static QList<QWidget *> buildTiles(QWidget *page, const Services &services);

    bool isBusy() const { return _busy; }

    UiTask<> backupWorks();
    UiTask<> previewRestoreWorks();
    UiTask<> confirmClearCache();
    UiTask<> confirmClearData();
    UiTask<> showDataBoundarySheet();

    // The fallback, then a line break and the failure's own trimmed text when it has one.
    static QString describeDataActionFailure(const std::exception_ptr &error, const QString &fallback);

signals:
    void busyChanged(bool busy);
    // The files a running restore has written, and their number.
    void restoreProgress(qint64 done, qint64 total);

private:
    SettingsDataManagementFlows(QWidget *page, Services services);

    // Runs one flow unless one runs; the tiles stay disabled until it ends.
    void _start(UiTask<> (SettingsDataManagementFlows::*flow)());
    UiTask<> _run(UiTask<> (SettingsDataManagementFlows::*flow)());
    void _setBusy(bool busy);

    UiTask<> _shareBackupPackage();
    void _showBackupSuccess(const DataBackupResult &result);
    void _showBackupFailure(const std::exception_ptr &failure);
    UiTask<bool> _showRestorePreviewSheet(DataRestorePreview preview);
    UiTask<> _restoreWorks(QString path);
    UiTask<bool> _confirmWipe();
    // Saves and closes every open work; false when one refused (the closer told the author).
    UiTask<bool> _closeOpenWorks();
    void _leaveToOnboarding();

    QPointer<QWidget> _page;
    Services _services;
    bool _busy = false;

    friend class SettingsDataManagementTilesBuilder;
};

} // namespace inkvale

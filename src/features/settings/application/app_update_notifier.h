#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class QWidget;

namespace inkvale {

class AppSecureStore;
class AppUrlLauncher;
class SettingsUpdateService;

enum class AppUpdatePhase { idle, checking, available, none, failed };

struct AppUpdateState {
    AppUpdatePhase phase = AppUpdatePhase::idle;
    QString version;
    QString changelog;
    QString downloadUrl;
    QString dismissedVersion;

    // A newer version is available and has not been pointed out yet.
    bool showsDot() const {
        return phase == AppUpdatePhase::available && !version.isEmpty() && version != dismissedVersion;
    }
};

// The application's update value, registered by the settings module.
class AppUpdateNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual AppUpdateState state() const = 0;
    virtual QCoro::Task<> init(QString currentVersion, std::shared_ptr<SettingsUpdateService> service,
                               std::shared_ptr<AppSecureStore> secureStore) = 0;
    // Checks only on its first call per process.
    virtual QCoro::Task<> checkOnStartup() = 0;
    // Remembers the available version as seen.
    virtual QCoro::Task<> markSeen() = 0;
    // The update dialog for the current state over `context`; completes when it is closed.
    virtual QCoro::Task<> showUpdateDialog(QWidget *context, std::shared_ptr<AppUrlLauncher> launcher) = 0;

signals:
    void changed();
};

} // namespace inkvale

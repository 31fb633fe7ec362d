#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QWidget;

namespace inkvale {

class AppSecureStore;
class AppUrlLauncher;
class SettingsUpdateService;
struct SettingsUpdateInfo;

enum class AppUpdatePhase { idle, checking, available, none, failed };

// The outcome of the last update check and the version the author has already been shown.
struct AppUpdateState {
    AppUpdatePhase phase = AppUpdatePhase::idle;
    QString version;
    QString changelog;
    QString downloadUrl;
    QString dismissedVersion;

    // A value left out keeps the old one.
    AppUpdateState copyWith(std::optional<AppUpdatePhase> phase = std::nullopt,
                            std::optional<QString> version = std::nullopt,
                            std::optional<QString> changelog = std::nullopt,
                            std::optional<QString> downloadUrl = std::nullopt,
                            std::optional<QString> dismissedVersion = std::nullopt) const {
        AppUpdateState next = *this;
        if (phase) next.phase = *phase;
        if (version) next.version = *version;
        if (changelog) next.changelog = *changelog;
        if (downloadUrl) next.downloadUrl = *downloadUrl;
        if (dismissedVersion) next.dismissedVersion = *dismissedVersion;
        return next;
    }

    bool hasUpdate() const { return phase == AppUpdatePhase::available && !version.isEmpty(); }
    // A newer version is available and has not been pointed out yet.
    bool showsDot() const { return hasUpdate() && version != dismissedVersion; }

    bool operator==(const AppUpdateState &) const = default;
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
    // The result of a check the author started: a release, or nothing newer.
    virtual void applyManualResult(const std::optional<SettingsUpdateInfo> &result) = 0;
    // The update dialog for the current state over `context`; completes when it is closed.
    virtual QCoro::Task<> showUpdateDialog(QWidget *context, std::shared_ptr<AppUrlLauncher> launcher) = 0;

    bool hasUpdate() const { return state().hasUpdate(); }
    bool showsDot() const { return state().showsDot(); }

signals:
    void changed();
};

} // namespace inkvale

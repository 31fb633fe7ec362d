#pragma once

#include "features/settings/application/app_update_notifier.h"

#include <functional>

namespace inkvale {

// The update state of the run. The seen version is kept in the secure store under
// "release.dismissed_version"; the start-up check runs at most once per run, and a failed
// one is silent. The prompt is shown by the screens' own presenter, handed in by its maker.
class SettingsAppUpdateNotifier final : public AppUpdateNotifier {
    Q_OBJECT
public:
    static constexpr QLatin1StringView dismissedVersionKey{"release.dismissed_version"};

    using Presenter = std::function<QCoro::Task<>(QWidget *context, SettingsUpdateInfo info,
                                                  std::shared_ptr<AppUrlLauncher> launcher)>;

    explicit SettingsAppUpdateNotifier(Presenter present) : _present(std::move(present)) {}

    AppUpdateState state() const override { return _state; }
    QCoro::Task<> init(QString currentVersion, std::shared_ptr<SettingsUpdateService> service,
                       std::shared_ptr<AppSecureStore> secureStore) override;
    QCoro::Task<> checkOnStartup() override;
    QCoro::Task<> markSeen() override;
    void applyManualResult(const std::optional<SettingsUpdateInfo> &result) override;
    QCoro::Task<> showUpdateDialog(QWidget *context, std::shared_ptr<AppUrlLauncher> launcher) override;

private:
    QCoro::Task<> _runCheck();
    void _set(const AppUpdateState &next);

    Presenter _present;
    AppUpdateState _state;
    std::shared_ptr<SettingsUpdateService> _service;
    std::shared_ptr<AppSecureStore> _secureStore;
    QString _currentVersion;
    bool _startupCheckStarted = false;
};

} // namespace inkvale

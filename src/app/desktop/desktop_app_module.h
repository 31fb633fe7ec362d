#pragma once

#include "app/desktop/app_desktop_window_service.h"
#include "app/modular/app_module.h"

namespace inkvale {

// The desktop window (restored size and place, hidden title bar) and the in-app hotkeys.
class DesktopAppModule final : public AppModule {
public:
    explicit DesktopAppModule(AppDesktopWindowConfig config = {}) : _config(std::move(config)) {}

    AppManifest manifest() const override;
    int shellBranch() const override { return 4; }

    QCoro::Task<> registerServices(AppServiceRegistry &registry) override;
    QList<AppSettingsContribution> buildSettingsContributions(AppServiceRegistry &registry) override;

    static constexpr QLatin1StringView openSettingsHotkeyId{"desktop.open-settings"};

private:
    AppDesktopWindowConfig _config;
};

} // namespace inkvale

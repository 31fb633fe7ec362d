#pragma once

#include "app/modular/app_module.h"

namespace inkvale {

// Native notifications (whose desktop host answers nothing, so the fallbacks apply), the back
// end's push status and, in builds with development pages, the test page.
class NotificationsAppModule final : public AppModule {
public:
    // The default follows the build's development-pages setting.
    explicit NotificationsAppModule(bool developmentPages = includedDevelopmentPages());

    AppManifest manifest() const override;
    int shellBranch() const override { return 4; }
    QList<AppServiceNeed> requiredServices() const override;
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override;
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &registry) override;

    static bool includedDevelopmentPages();

private:
    bool _developmentPages;
};

} // namespace inkvale

#pragma once

#include "app/modular/app_module.h"

class QWidget;

namespace inkvale {

// Growth points and writing levels: the one growth repository over the back-end client, the
// growth page on the Mine tab and the guard that sends guests to sign-in first.
class GrowthAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    // `GrowthRepository` over the registered `InkvaleSocialClient`, which must be there; it
    // becomes the repository in force for the growth screens too.
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override;
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &registry) override;
    QList<std::shared_ptr<AppRouteGuard>> buildRouteGuards() override;
    int shellBranch() const override { return 4; }
    QList<AppServiceNeed> requiredServices() const override;

    // The growth page over the registered repository, installed again first.
    static QWidget *buildHome(AppServiceRegistry &registry);
};

} // namespace inkvale

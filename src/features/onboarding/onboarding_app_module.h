#pragma once

#include "app/modular/app_module.h"

#include <memory>

namespace inkvale {

class OnboardingStore;

class OnboardingAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    int shellBranch() const override { return 2; }

    // An installation without the completed flag whose database holds a work of the author's
    // own (not a sample) predates the introduction: it is marked completed, so the author is
    // not kept from their shelf. A database that cannot be read counts as one without works.
    QCoro::Task<> prepareServices(AppServiceRegistry &registry) override;
    // OnboardingStore: the completed flag the guard reads.
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override;
    // "onboarding": the introduction, as a dialog on the desktop.
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &registry) override;
    // Every location leads to the introduction until it is completed.
    QList<std::shared_ptr<AppRouteGuard>> buildRouteGuards() override;

    static QWidget *buildHome(AppServiceRegistry &registry);

private:
    std::shared_ptr<OnboardingStore> _store;
};

} // namespace inkvale

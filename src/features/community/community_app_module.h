#pragma once

#include "app/modular/app_module.h"
#include "features/community/presentation/community_home_tab.h"

class QWidget;

namespace inkvale {

class CommunityAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    // Creates the one authenticated back-end client the community side and later modules share.
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override;
    // Pages still to come show the stand-in at their final addresses.
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &registry) override;
    int shellBranch() const override { return 1; }
    QList<AppServiceNeed> requiredServices() const override;
};

// The community search in that scope over the registered history store and repositories; the
// reading module's search opens it for works.
QWidget *buildCommunitySearchPage(AppServiceRegistry &registry, CommunityHomeTab tab);

} // namespace inkvale

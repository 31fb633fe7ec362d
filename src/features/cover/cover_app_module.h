#pragma once

#include "app/modular/app_module.h"

namespace inkvale {

class CoverAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    int shellBranch() const override { return 2; }
    // "cover-home" ("/cover/:workId") shows the stand-in page until the cover designer lands.
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &registry) override;
};

} // namespace inkvale

#pragma once

#include "app/modular/app_module.h"

namespace inkvale {

class SettingsAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    int shellBranch() const override { return 4; }

    // Reuses the registered local database; when this module runs before any other that
    // opens it, opens it (seed first) and registers it with a disposer that closes it.
    QCoro::Task<> prepareServices(AppServiceRegistry &registry) override;
};

} // namespace inkvale

#pragma once

#include "app/modular/app_module.h"

namespace inkvale {

class LibraryAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    int shellBranch() const override { return 2; }

    // Opens the local database (installing the seed archive on a first start) unless one
    // is registered, and registers it with a disposer that closes it.
    QCoro::Task<> prepareServices(AppServiceRegistry &registry) override;
};

} // namespace inkvale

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
    // Where chapter files can be kept, builds the one StoryRepository over the database and
    // the chapter document store, and registers the StoryWorkspaceRepository that holds it
    // (with the cover storage) once it has cleared the leftovers of interrupted writes, then
    // starts its pruning of expired trash.
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override;
};

} // namespace inkvale

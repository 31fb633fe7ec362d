#pragma once

#include "app/modular/app_module.h"

#include <functional>
#include <memory>

namespace inkvale {

class ChapterDocumentStore;

class LibraryAppModule final : public AppModule {
public:
    using ChapterDocumentStoreFactory = std::function<std::shared_ptr<ChapterDocumentStore>()>;

    // The factory is this platform's store unless a test gives another.
    explicit LibraryAppModule(ChapterDocumentStoreFactory documentStoreFactory = {});

    AppManifest manifest() const override;
    int shellBranch() const override { return 2; }

    // Registers whether chapter files can be kept. Where they can, opens the local database
    // (installing the seed archive on a first start) unless one is registered, and registers
    // it with a disposer that closes it. Only this runs without the step limit.
    QCoro::Task<> prepareServices(AppServiceRegistry &registry) override;
    // Where chapter files can be kept, builds the one StoryRepository over the database and
    // the chapter document store, registers the StoryWorkspaceRepository that holds it (with
    // the cover storage) once it has cleared the leftovers of interrupted writes, then starts
    // its pruning of expired trash, and makes sure the graph view registry is there.
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override;
    // The library screens (19 routes), or the storage-unsupported page on the 16 of them that
    // exist without chapter files.
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &registry) override;

    static bool _supportsFileWorkspace(AppServiceRegistry &registry);
    static void _ensureGraphRegistry(AppServiceRegistry &registry);

private:
    ChapterDocumentStoreFactory _documentStoreFactory;
    // Made while preparing, handed to the repositories when the services are registered.
    std::shared_ptr<ChapterDocumentStore> _documentStore;
};

} // namespace inkvale

#include "features/library/library_app_module.h"

#include "app/modular/app_service_registry.h"
#include "data/database/database_connection.h"
#include "features/cover/data/cover_storage.h"
#include "features/library/data/chapter_document_store_factory.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"

namespace inkvale {

AppManifest LibraryAppModule::manifest() const {
    return {QStringLiteral("library"), QStringLiteral("Library"), QStringLiteral("/home"),
            QStringLiteral("Local works, chapters and the story model.")};
}

// Only opening the database runs without the step limit: the seed install and the schema
// upgrade take as long as the user's data needs. Everything else is a bounded step, so a hang
// there shows the bootstrap error page.
QCoro::Task<> LibraryAppModule::prepareServices(AppServiceRegistry &registry) {
    co_await obtainRegisteredAppDatabase(registry);
}

QCoro::Task<> LibraryAppModule::registerServices(AppServiceRegistry &registry) {
    std::shared_ptr<AppDatabase> database = co_await obtainRegisteredAppDatabase(registry);
    std::shared_ptr<ChapterDocumentStore> documentStore = createPlatformChapterDocumentStore();
    // Without chapter files there is no workspace to build repositories over.
    if (!documentStore) co_return;
    auto storyRepository = std::make_shared<StoryRepository>(database, documentStore);
    auto workspaceRepository =
        std::make_shared<StoryWorkspaceRepository>(database, storyRepository, createPlatformCoverStorage());
    co_await workspaceRepository->initialize();
    // Disposers run last registered first: the pruning stops before the database closes.
    std::function<QCoro::Task<>(std::shared_ptr<StoryWorkspaceRepository>)> stopPruning =
        [](std::shared_ptr<StoryWorkspaceRepository> repository) { return repository->stopTrashPruning(); };
    registry.registerSingleton<StoryWorkspaceRepository>(workspaceRepository, stopPruning);
    // Trash older than 90 days goes at every start, without holding the start up.
    workspaceRepository->startTrashPruning();
}

} // namespace inkvale

#include "features/library/library_app_module.h"

#include "app/modular/app_service_registry.h"
#include "app/modular/mine_page_builders.h"
#include "data/database/app_database.h"
#include "data/database/database_connection.h"
#include "features/ai/presentation/ai_panel_sheet_launcher.h"
#include "features/cover/data/cover_storage.h"
#include "features/cover/presentation/cover_designer_work_cover_draft_facade.h"
#include "features/cover/application/work_cover_draft_facade.h"
#include "features/story/data/chapter_document_store_factory.h"
#include "features/library/domain/library_workspace_capability.h"
#include "features/library/presentation/library_graph_kind_body.h"
#include "features/cover/presentation/library_work_cover.h"
#include "features/library/presentation/library_mine_page.h"
#include "features/library/presentation/library_work_card.h"
#include "features/model_essay/data/model_essay_import_gate.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/story/presentation/story_graph_view_registry.h"
#include "features/submission/presentation/submit_work_page.h"
#include "shared/presentation/shared_managed_work_tile.h"

#include <utility>

namespace inkvale {

LibraryAppModule::LibraryAppModule(ChapterDocumentStoreFactory documentStoreFactory)
    : _documentStoreFactory(documentStoreFactory ? std::move(documentStoreFactory)
                                                 : ChapterDocumentStoreFactory(&createPlatformChapterDocumentStore)) {}

AppManifest LibraryAppModule::manifest() const {
    return {QStringLiteral("library"), QStringLiteral("Plumet Library"), QStringLiteral("/home"),
            QStringLiteral("Workspace, work list and chapter writing entry.")};
}

// Only opening the database runs without the step limit: the seed install and the schema
// upgrade take as long as the user's data needs. Everything else is a bounded step, so a hang
// there shows the bootstrap error page.
QCoro::Task<> LibraryAppModule::prepareServices(AppServiceRegistry &registry) {
    _documentStore = _documentStoreFactory();
    // Without chapter files there is no workspace: the flag alone says so, and the database
    // is not even opened.
    if (!_documentStore) {
        registry.registerSingleton<LibraryWorkspaceCapability>(
            std::make_shared<LibraryWorkspaceCapability>(LibraryWorkspaceCapability::unsupported()));
        co_return;
    }
    co_await obtainRegisteredAppDatabase(registry);
}

QCoro::Task<> LibraryAppModule::registerServices(AppServiceRegistry &registry) {
    // The management tiles of the store and the review queue show the genre cover.
    SharedManagedWorkTile::setCoverBuilder([](PlumetGenre genre, const std::optional<QString> &coverUrl) -> QWidget * {
        return new LibraryWorkCover(genre, std::nullopt, QString(), coverUrl);
    });
    // The submit page shows the work as the library's card.
    SubmitWorkPage::setWorkCardBuilder([](const PlumetWork &work, std::shared_ptr<StoryWorkspaceRepository> workspace,
                                          QWidget *parent) -> QWidget * {
        return new LibraryWorkCard(work, plumetGenreFromStorage(work.primaryGenre), std::move(workspace), {}, {}, nullptr,
                                   parent);
    });
    // The Mine page needs no workspace, so it is offered before the check below.
    registry.registerSingleton<LibraryMinePageBuilder>(std::make_shared<LibraryMinePageBuilder>(
        LibraryMinePageBuilder{[](AppServiceRegistry &services) -> QWidget * { return LibraryMinePage::buildForRoute(services); }}));
    if (!_documentStore) co_return;
    std::shared_ptr<ChapterDocumentStore> documentStore = std::exchange(_documentStore, nullptr);
    std::shared_ptr<AppDatabase> database = co_await obtainRegisteredAppDatabase(registry);
    auto storyRepository = std::make_shared<StoryRepository>(database, documentStore);
    auto workspaceRepository =
        std::make_shared<StoryWorkspaceRepository>(database, storyRepository, createPlatformCoverStorage());
    // A database that does not answer ends the start with this step's time-out, not with a
    // home loading for ever; the upkeep below runs beside the start.
    try {
        co_await database->select(QStringLiteral("SELECT 1"));
    } catch (const std::exception &) {
        // A failing database is for the pages to report, as before.
    }
    registry.registerSingleton<LibraryWorkspaceCapability>(
        std::make_shared<LibraryWorkspaceCapability>(LibraryWorkspaceCapability::supported()));
    // Disposers run last registered first: the pruning stops before the database closes.
    std::function<QCoro::Task<>(std::shared_ptr<StoryWorkspaceRepository>)> stopPruning =
        [](std::shared_ptr<StoryWorkspaceRepository> repository) { return repository->stopTrashPruning(); };
    registry.registerSingleton<StoryWorkspaceRepository>(workspaceRepository, stopPruning);
    // Every importer of the sample work goes through this one gate, so runs never overlap.
    if (!registry.contains<ModelEssayImportGate>()) {
        registry.registerSingleton<ModelEssayImportGate>(std::make_shared<ModelEssayImportGate>());
    }
    // The leftovers of interrupted writes and trash older than 90 days go at every start,
    // without holding the start up.
    workspaceRepository->startStartupMaintenance();
    // Plain cover designs until the cover designer registers its own.
    if (!registry.contains<WorkCoverDraftFacade>()) {
        registry.registerSingleton<WorkCoverDraftFacade>(std::make_shared<CoverDesignerWorkCoverDraftFacade>());
    }
    _ensureGraphRegistry(registry);
    // The editor's AI actions open the panel sheet. The launcher lives in the registry, so
    // it may read the registry at each opening (the user module registers after this one).
    if (!registry.contains<AiPanelLauncher>()) {
        AppServiceRegistry *services = &registry;
        registry.registerSingleton<AiPanelLauncher>(std::make_shared<AiPanelSheetLauncher>(
            [services] { return AiPanelSheetLauncher::servicesFrom(*services); }));
    }
}

bool LibraryAppModule::_supportsFileWorkspace(AppServiceRegistry &registry) {
    return !registry.contains<LibraryWorkspaceCapability>() || registry.get<LibraryWorkspaceCapability>()->available;
}

void LibraryAppModule::_ensureGraphRegistry(AppServiceRegistry &registry) {
    const auto contributions = libraryGraphViewContributions();
    if (registry.contains<StoryGraphViewRegistry>()) {
        const auto views = registry.get<StoryGraphViewRegistry>();
        for (const auto &contribution : contributions) views->registerContribution(contribution);
        return;
    }
    registry.registerSingleton<StoryGraphViewRegistry>(std::make_shared<StoryGraphViewRegistry>(contributions));
}

} // namespace inkvale

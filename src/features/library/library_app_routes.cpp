/*
 * Turns the library's route tables into route specs, each a name, a path and a function that makes
 * the page. Which set is built depends on one question asked at the start: whether chapter files
 * can be kept. If they can, each table entry is matched by name to a page builder; if not, the
 * entries share one unsupported page and the relationship routes are dropped. The builders hold no
 * services: they look them up in the registry when a page is opened, so the workspace repository
 * and the database must be registered by then, while services guarded by a contains check may be
 * absent.
 */
#include "app/platform/app_asset_bundle.h"
#include "app/modular/app_service_registry.h"
#include "app/platform/app_asset_bundle.h"
#include "app/navigation/app_route_stand_in_page.h"
#include "features/library/library_app_module.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_share_service.h"
#include "app/platform/app_tasks.h"
#include "features/ai/data/ai_billing_settlement_notifier.h"
#include "features/ai/presentation/ai_panel_sheet_launcher.h"
#include "features/ai/presentation/ai_sheet_services.h"
#include "features/ai/presentation/whole_book_analysis_flow.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/story/presentation/story_graph_view_registry.h"
#include "features/community/data/community_category_catalog.h"
#include "features/community/data/community_category_repository.h"
#include "shared/domain/library_open_work_closer.h"
#include "features/cover/application/work_cover_draft_facade.h"
#include "features/library/presentation/foreshadowing_board_page.h"
#include "features/library/presentation/library_archive_page.h"
#include "features/library/presentation/library_genre_page.h"
#include "features/library/presentation/library_bond_edit_pages.h"
#include "features/library/presentation/library_bond_events_page.h"
#include "features/library/presentation/library_character_library_page.h"
#include "features/library/presentation/library_character_pages.h"
#include "features/library/presentation/library_chapter_editor_page.h"
#include "features/library/presentation/library_chapter_route_arguments.h"
#include "features/library/presentation/library_graph_page.h"
#include "features/library/presentation/library_list_page_support.h"
#include "features/library/presentation/library_new_work_page.h"
#include "features/library/presentation/library_search_page.h"
#include "app/platform/app_clock.h"
#include "features/library/presentation/library_home_page.h"
#include "features/library/presentation/library_model_essay_list_page.h"
#include "features/stats/application/stats_providers.h"
#include "features/stats/data/stats_repository.h"
#include "features/stats/stats_app_module.h"
#include "features/library/presentation/library_storage_unsupported_page.h"
#include "features/library/presentation/library_trash_page.h"
#include "features/library/presentation/library_work_page.h"
#include "features/model_essay/data/model_essay_importer.h"
#include "features/story/data/character_avatar_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "app/platform/app_preferences.h"

namespace inkvale {

namespace {

// One table entry. Both strings are literals, so the pointers stay valid for the whole run and the
// tables can be constexpr. The name is also the key by which a page builder is chosen below, so
// renaming an entry here means changing the matching comparison too. A segment with a leading
// colon, such as ":workId", is read back from the path parameters under "workId"; if the two
// spellings differ, the page gets an empty string, not an error.
struct LibraryRoutePath {
    const char *name;
    const char *path;
};

// The routes that exist with or without chapter files, in route order, with the places of
// the three bond-relationship routes that exist only with them.
constexpr LibraryRoutePath libraryLeadingRoutes[] = {
    {"library", "/home"},
    {"library-search", "/search"},
    {"library-genre", "/library/genre/:genre"},
    {"library-work", "/library/work/:workId"},
    {"library-chapter", "/library/work/:workId/chapter/:chapterId"},
    {"library-archive", "/library/archive"},
    {"library-trash", "/library/trash"},
    {"library-model-essays", "/library/model-essays"},
    {"library-new-work", "/new-work/:genre"},
    {"library-edit-work", "/edit-work/:workId"},
    {"library-graph", "/library/work/:workId/graph/:graphId"},
    {"library-foreshadowing", "/library/work/:workId/foreshadowing"},
};
// Kept in a table of their own so that buildRoutes can leave them out as a group when chapter
// files can't be kept. Each path extends the graph's path, so these pages receive the work and
// graph ids as well as the lane id.
constexpr LibraryRoutePath libraryBondRoutes[] = {
    {"library-bond-relationship", "/library/work/:workId/graph/:graphId/relationship/:laneId"},
    {"library-bond-relationship-edit", "/library/work/:workId/graph/:graphId/relationship/:laneId/edit"},
    {"library-bond-event-edit", "/library/work/:workId/graph/:graphId/relationship/:laneId/event/:eventId"},
};
// A separate table because these come after the relationship routes in the full list, yet also
// exist without them. "characters/new" and "characters/:characterId/edit" differ in their number
// of segments, so "new" can't be taken for a character id.
constexpr LibraryRoutePath libraryCharacterRoutes[] = {
    {"library-character-library", "/library/work/:workId/characters"},
    {"library-character-create", "/library/work/:workId/characters/new"},
    {"library-character-edit", "/library/work/:workId/characters/:characterId/edit"},
    {"library-character-batch-create", "/library/work/:workId/characters/batch-new"},
};

// Keeps the name and path of the real route, so a link to it still resolves where chapter files
// can't be kept; only the page differs.
AppRouteSpec libraryUnsupportedRoute(const LibraryRoutePath &route) {
    // The builder ignores the registry and the route state on purpose: in this mode the workspace
    // repository isn't registered, so looking it up here would break the page.
    return {QLatin1String(route.name), QLatin1String(route.path),
            [](QWidget *, AppServiceRegistry &, const AppRouterState &) -> QWidget * {
                return new LibraryStorageUnsupportedPage;
            }};
}

// The page of a route whose screen is still to come.
AppRouteSpec libraryPendingRoute(const LibraryRoutePath &route) {
    return AppRouteStandInPage::route(QLatin1String(route.name), QLatin1String(route.path));
}


// Gathers what the create, edit and batch-create pages have in common. It runs at each page build,
// so each page gets the services registered at that moment and the work id of its own address.
LibraryCharacterPageInputs libraryCharacterInputs(AppServiceRegistry &registry, const AppRouterState &state) {
    LibraryCharacterPageInputs inputs;
    inputs.workspace = registry.get<StoryWorkspaceRepository>();
    inputs.workId = state.pathParameters.value(QStringLiteral("workId"));
    // Avatars are optional: without a registered repository the field keeps its default and the
    // pages must cope with that. The workspace above has no such check and has to be registered.
    if (registry.contains<CharacterAvatarRepository>()) inputs.avatars = registry.get<CharacterAvatarRepository>();
    return inputs;
}

// The character library and its three pages; none for another route.
std::optional<AppRouteSpec> libraryCharacterRoute(const QString &name, const QString &path) {
    using Build = std::function<QWidget *(AppServiceRegistry &, const AppRouterState &)>;
    // Filled by the one branch that matches and wrapped once at the end, so the branches needn't
    // repeat the full signature of a route's page function. It can't be empty there, since the
    // last branch returns first.
    Build build;
    if (name == QLatin1String("library-character-library")) {
        build = [](AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
            return new LibraryCharacterLibraryPage(registry.get<StoryWorkspaceRepository>(),
                                                   state.pathParameters.value(QStringLiteral("workId")), false,
                                                   nullptr, AppPreferences::of(registry));
        };
    } else if (name == QLatin1String("library-character-create")) {
        build = [](AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
            return new LibraryCharacterCreatePage(libraryCharacterInputs(registry, state));
        };
    } else if (name == QLatin1String("library-character-edit")) {
        // The only one of the three input-based pages that needs more than the shared inputs: the
        // character id is in its path alone.
        build = [](AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
            return new LibraryCharacterEditPage(libraryCharacterInputs(registry, state),
                                                state.pathParameters.value(QStringLiteral("characterId")));
        };
    } else if (name == QLatin1String("library-character-batch-create")) {
        build = [](AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
            return new LibraryCharacterBatchCreatePage(libraryCharacterInputs(registry, state));
        };
    } else {
        // No value means "not one of mine", which lets libraryRoute try the next group. It isn't
        // an error.
        return std::nullopt;
    }
    // The builder is captured by copy because the route spec outlives this call. The widget handed
    // in by the router is left unused, so the page is created without a parent here.
    return AppRouteSpec{name, path, [build](QWidget *, AppServiceRegistry &registry, const AppRouterState &state) {
                            return build(registry, state);
                        }};
}

// The relationship pages; none for another route.
std::optional<AppRouteSpec> libraryBondRoute(const QString &name, const QString &path) {
    using Build = std::function<QWidget *(std::shared_ptr<StoryRepository>, const QHash<QString, QString> &)>;
    // Reads one path parameter by its literal name. A missing key gives an empty string, the
    // default of QHash::value, so a misspelt key shows up as an empty id in the page and not as a
    // failure here.
    const auto p = [](const QHash<QString, QString> &parameters, const char *key) {
        return parameters.value(QLatin1String(key));
    };
    // These pages need only the story repository and some ids, so this builder takes those two
    // things instead of the registry and the route state. The wrapper at the end does the
    // translation.
    Build build;
    if (name == QLatin1String("library-bond-relationship")) {
        // The helper is captured by value: the builder runs long after this function has returned,
        // when a reference to the local helper would dangle.
        build = [p](std::shared_ptr<StoryRepository> repository, const QHash<QString, QString> &parameters) -> QWidget * {
            return new LibraryBondEventsPage(std::move(repository), p(parameters, "workId"), p(parameters, "graphId"),
                                             p(parameters, "laneId"));
        };
    } else if (name == QLatin1String("library-bond-relationship-edit")) {
        build = [p](std::shared_ptr<StoryRepository> repository, const QHash<QString, QString> &parameters) -> QWidget * {
            return new LibraryBondRelationshipEditPage(std::move(repository), p(parameters, "workId"),
                                                       p(parameters, "graphId"), p(parameters, "laneId"));
        };
    } else if (name == QLatin1String("library-bond-event-edit")) {
        // The deepest path, with four ids. For
        // "/library/work/w1/graph/g1/relationship/l1/event/e1" the page gets "w1", "g1", "l1" and
        // "e1", in the order of the path.
        build = [p](std::shared_ptr<StoryRepository> repository, const QHash<QString, QString> &parameters) -> QWidget * {
            return new LibraryBondEventEditPage(std::move(repository), p(parameters, "workId"), p(parameters, "graphId"),
                                                p(parameters, "laneId"), p(parameters, "eventId"));
        };
    } else {
        return std::nullopt;
    }
    // The story repository is taken from the workspace repository when the page opens, not when
    // the route is built. These pages thus work on the same repository as the rest of the library,
    // and building the routes needs no service to be ready.
    return AppRouteSpec{name, path, [build](QWidget *, AppServiceRegistry &registry, const AppRouterState &state) {
                            return build(registry.get<StoryWorkspaceRepository>()->sharedStoryRepository(),
                                         state.pathParameters);
                        }};
}

// The sample-work importer of one page build, sharing the registered gate and closer.
std::shared_ptr<ModelEssayImporter> libraryModelEssayImporter(AppServiceRegistry &registry) {
    // Used both for the repository the importer writes through and as an argument of its own, so
    // the two belong to the same workspace.
    const std::shared_ptr<StoryWorkspaceRepository> workspace = registry.get<StoryWorkspaceRepository>();
    ModelEssayImporter::Options options;
    // Each of the three options is set only if its service is registered, and otherwise keeps its
    // default. Sharing the gate matters because each call makes a new importer: state that has to
    // span several importers can only live in a shared object.
    if (registry.contains<ModelEssayImportGate>()) options.gate = registry.get<ModelEssayImportGate>();
    if (registry.contains<LibraryOpenWorkCloser>()) options.closer = registry.get<LibraryOpenWorkCloser>();
    if (registry.contains<AppAssetBundle>()) options.assets = registry.get<AppAssetBundle>();
    // The database is fetched without a check, so it has to be registered before a page that needs
    // the importer opens. Preparing the module's services sees to that where chapter files can be
    // kept.
    return std::make_shared<ModelEssayImporter>(registry.get<AppDatabase>(), workspace->sharedStoryRepository(),
                                                workspace, ModelEssayManifestNormalizer::instance(), options);
}

// Chooses the page by route name, with the character and relationship groups first and the single
// routes after them. The names are compared whole, so "library" doesn't catch "library-search" and
// the order of the branches doesn't affect the result. It takes no registry: all lookups belong
// inside the returned builders.
AppRouteSpec libraryRoute(const LibraryRoutePath &route) {
    const QString name = QLatin1String(route.name);
    if (std::optional<AppRouteSpec> character = libraryCharacterRoute(name, QLatin1String(route.path))) {
        return *character;
    }
    if (std::optional<AppRouteSpec> bond = libraryBondRoute(name, QLatin1String(route.path))) return *bond;
    if (name == QLatin1String("library-search")) {
        return {name, QLatin1String(route.path),
                [](QWidget *, AppServiceRegistry &registry, const AppRouterState &) -> QWidget * {
                    return new LibrarySearchPage(registry.get<StoryWorkspaceRepository>(), AppPreferences::of(registry));
                }};
    }
    if (name == QLatin1String("library")) {
        return {name, QLatin1String(route.path),
                [](QWidget *, AppServiceRegistry &registry, const AppRouterState &) -> QWidget * {
                    LibraryHomePageServices services;
                    services.repository = registry.get<StoryWorkspaceRepository>();
                    // With a registered clock the page gets a new statistics repository that runs
                    // on that clock, so its dates agree with the rest of the app, or with a test's
                    // fixed time. Without one it falls back to the repository of the provider
                    // function.
                    services.stats = registry.contains<AppClock>()
                                         ? std::make_shared<StatsRepository>(nullptr, registry.get<AppClock>())
                                         : statsRepositoryProvider();
                    services.checkin = StatsAppModule::checkinFor(registry);
                    // Left unset when no session controller is registered, so the home page also
                    // opens in a setup without accounts.
                    if (registry.contains<UserSessionController>()) services.session = registry.get<UserSessionController>();
                    // The sample work is installed (or checked) once per build of the page.
                    if (ModelEssayImporter::installsAtStart()) services.importer = libraryModelEssayImporter(registry);
                    return new LibraryWorkspaceHomePage(std::move(services));
                }};
    }
    if (name == QLatin1String("library-model-essays")) {
        return {name, QLatin1String(route.path),
                [](QWidget *, AppServiceRegistry &registry, const AppRouterState &) -> QWidget * {
                    // The list gets an importer on each build, whereas the home page gets one only
                    // when the sample work is to be installed at start.
                    return new LibraryModelEssayListPage(registry.get<StoryWorkspaceRepository>(),
                                                         libraryModelEssayImporter(registry));
                }};
    }
    if (name == QLatin1String("library-genre")) {
        return {name, QLatin1String(route.path),
                [](QWidget *, AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
                    // The path text is converted by the page's own function, which keeps the
                    // spelling of genres in addresses in one place. The list pages for genre,
                    // archive and trash take the same bundle of services.
                    return new LibraryGenrePage(LibraryListPageServices::fromRegistry(registry),
                                                LibraryGenrePage::genreOfPath(state.pathParameters.value(QStringLiteral("genre"))));
                }};
    }
    if (name == QLatin1String("library-archive")) {
        return {name, QLatin1String(route.path),
                [](QWidget *, AppServiceRegistry &registry, const AppRouterState &) -> QWidget * {
                    return new LibraryArchivePage(LibraryListPageServices::fromRegistry(registry));
                }};
    }
    if (name == QLatin1String("library-trash")) {
        return {name, QLatin1String(route.path),
                [](QWidget *, AppServiceRegistry &registry, const AppRouterState &) -> QWidget * {
                    return new LibraryTrashPage(LibraryListPageServices::fromRegistry(registry));
                }};
    }
    if (name == QLatin1String("library-work")) {
        return {name, QLatin1String(route.path),
                [](QWidget *, AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
                    // Optional so that the page can tell "no tab asked for" from a tab that was
                    // given. A "tab" parameter with an empty value still counts as given and
                    // arrives as an empty string.
                    std::optional<QString> tab;
                    if (state.queryParameters.contains(QStringLiteral("tab"))) tab = state.queryParameters.value(QStringLiteral("tab"));
                    return new LibraryWorkPage(LibraryWorkPageServices::fromRegistry(registry),
                                               state.pathParameters.value(QStringLiteral("workId")), tab);
                }};
    }
    if (name == QLatin1String("library-foreshadowing")) {
        return {name, QLatin1String(route.path),
                [](QWidget *, AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
                    return new ForeshadowingBoardPage(registry.get<StoryWorkspaceRepository>()->sharedStoryRepository(),
                                                      state.pathParameters.value(QStringLiteral("workId")), false,
                                                      AppPreferences::of(registry));
                }};
    }
    if (name == QLatin1String("library-chapter")) {
        return {name, QLatin1String(route.path),
                [](QWidget *, AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
                    // All reading of the address and the registry is left to the arguments type,
                    // so a change to the editor's parameters belongs there and not here.
                    return new LibraryChapterEditorPage(LibraryChapterRouteArguments::fromRoute(registry, state));
                }};
    }
    if (name == QLatin1String("library-new-work")) {
        return {name, QLatin1String(route.path),
                [](QWidget *, AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
                    // An empty genre is replaced by "long-novel" before the conversion, so a new
                    // work always starts with a genre. The edit route below has no such default,
                    // as the work brings its own.
                    const QString genre = state.pathParameters.value(QStringLiteral("genre"));
                    return new LibraryNewWorkPage(LibraryNewWorkPage::Services::fromRegistry(registry),
                                                  plumetGenreFromStorage(genre.isEmpty() ? QStringLiteral("long-novel") : genre));
                }};
    }
    if (name == QLatin1String("library-edit-work")) {
        // Without "genre" the work's stored genre is used once it has loaded.
        return {name, QLatin1String(route.path),
                [](QWidget *, AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
                    // Stays without a value unless the address names a genre. Passing a default
                    // instead would hide the work's stored genre from the page.
                    std::optional<PlumetGenre> genre;
                    if (state.queryParameters.contains(QStringLiteral("genre"))) {
                        genre = plumetGenreFromStorage(state.queryParameters.value(QStringLiteral("genre")));
                    }
                    // The same page as for a new work; the third argument, the work id, is what
                    // makes it edit an existing one.
                    return new LibraryNewWorkPage(LibraryNewWorkPage::Services::fromRegistry(registry), genre,
                                                  state.pathParameters.value(QStringLiteral("workId")));
                }};
    }
    if (name == QLatin1String("library-graph")) {
        return {name, QLatin1String(route.path),
                [](QWidget *, AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
                    LibraryGraphPageHooks hooks;
                    // Runs before the other hooks are set, so a hook assigned below replaces
                    // whatever this call put in the same place. Moving it down could undo those
                    // assignments.
                    libraryGraphUseAnalysisPages(hooks);
                    // Read once per page build and copied into the callback, which then doesn't
                    // need the registry when it runs later.
                    const AiAccess access = AiAccess::of(registry);
                    // The callback may run long after the page was built, so it holds the notifier
                    // weakly: a QPointer turns null when its object is destroyed, where a raw
                    // pointer would dangle. It is null from the start if no notifier is
                    // registered.
                    QPointer<AiBillingSettlementNotifier> notifier;
                    if (registry.contains<AiBillingSettlementNotifier>()) notifier = registry.get<AiBillingSettlementNotifier>().get();
                    hooks.showWholeBookAnalysis = [access, notifier](QWidget *context,
                                                                     std::shared_ptr<StoryWorkspaceRepository> repository,
                                                                     QString workId) {
                        // The hook is a plain callback that can't await, so the analysis runs as a
                        // detached task under the "[graph]" label. The repository and the work id
                        // are moved into it, because the callback's own parameters end as soon as
                        // it returns.
                        detachTask(showWholeBookAnalysisFlow(access, context, std::move(repository), std::move(workId),
                                                             notifier),
                                   QStringLiteral("[graph]"));
                    };
                    if (registry.contains<AppShareService>()) hooks.shareService = registry.get<AppShareService>();
                    if (registry.contains<AiBillingSettlementNotifier>()) {
                        hooks.billingNotifier = registry.get<AiBillingSettlementNotifier>().get();
                    }
                    const AiSheetServices aiServices = AiSheetServices::fromRegistry(registry);
                    // Gives out copies of the bundle read when the page was built; calling the
                    // hook doesn't ask the registry again.
                    hooks.aiServices = [aiServices] { return aiServices; };
                    // Without a panel launcher the hook isn't assigned here, so the page has to
                    // check it before use. The opener works on the shared story repository, the
                    // same one the page's workspace holds.
                    if (registry.contains<AiPanelLauncher>()) {
                        hooks.openAnalysisPanel = aiChapterAnalysisPanelOpener(
                            registry.get<AiPanelLauncher>(), registry.get<StoryWorkspaceRepository>()->sharedStoryRepository());
                    }
                    // May reach the page as null if no view registry is registered. Registering
                    // the module's services makes sure there is one, so null concerns setups that
                    // skip that step.
                    std::shared_ptr<StoryGraphViewRegistry> views;
                    if (registry.contains<StoryGraphViewRegistry>()) views = registry.get<StoryGraphViewRegistry>();
                    // The hooks are moved in last, after all the optional ones have been filled;
                    // later changes to the local object wouldn't reach the page.
                    return new LibraryGraphPage(registry.get<StoryWorkspaceRepository>(), std::move(views),
                                                state.pathParameters.value(QStringLiteral("workId")),
                                                state.pathParameters.value(QStringLiteral("graphId")), false,
                                                std::nullopt, {}, std::move(hooks));
                }};
    }
    return libraryPendingRoute(route);
}

} // namespace

// Works through the tables in a fixed order: leading routes, relationship routes, character
// routes. Apart from the question about chapter files nothing is read from the registry here.
QList<AppRouteSpec> LibraryAppModule::buildRoutes(AppServiceRegistry &registry) {
    QList<AppRouteSpec> routes;
    // Asked once, while the list is built. The answer is fixed into the routes, so a later change
    // has no effect until they are built again.
    if (!_supportsFileWorkspace(registry)) {
        // The 12 leading and 4 character routes make the 16 of this mode. The relationship table
        // is skipped, so its three names don't exist here and code that navigates by name mustn't
        // count on them.
        for (const auto &route : libraryLeadingRoutes) routes << libraryUnsupportedRoute(route);
        for (const auto &route : libraryCharacterRoutes) routes << libraryUnsupportedRoute(route);
        return routes;
    }
    // The full list: 12 leading, 3 relationship and 4 character routes, 19 in all.
    for (const auto &route : libraryLeadingRoutes) routes << libraryRoute(route);
    for (const auto &route : libraryBondRoutes) routes << libraryRoute(route);
    for (const auto &route : libraryCharacterRoutes) routes << libraryRoute(route);
    return routes;
}

} // namespace inkvale

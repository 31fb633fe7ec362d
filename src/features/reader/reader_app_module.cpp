/*
 * Plugs the reader into the application: it registers the stored reading state and a message link
 * resolver, then turns route addresses into reader pages. registerServices must run before
 * buildRoutes, which fetches the state repository registered there. Each route handler picks a
 * content source, fills a ReaderPageInputs from the path and query, and ends in buildReaderPage.
 * The handlers hold their repositories through shared pointers, so pages opened from these routes
 * work on the same state repository.
 */
#include "features/reader/reader_app_module.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/modular/app_service_registry.h"
#include "app/platform/app_tasks.h"
#include "data/database/app_database.h"
#include "features/comments/data/remote_social_comment_repository.h"
#include "features/message/domain/message_route_resolver.h"
#include "features/online_store/data/online_store_publication_package_cache.h"
#include "features/online_store/data/online_store_repository.h"
#include "features/reader/application/reader_message_route_resolver.h"
#include "features/reader/data/published_revision_reader_content_source.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/reader/data/remote_store_reader_content_source.h"
#include "features/reader/data/story_reader_content_source.h"
#include "features/reader/presentation/reader_page.h"
#include "features/social_core/data/inkvale_social_client.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/social_core/domain/user_session_controller.h"
#include "l10n/localization_runtime.h"
#include "app/platform/platform_profile.h"
#include "shared/domain/app_exception.h"

namespace inkvale {

namespace {

// Runs detached, so no caller awaits the result: both handlers end in a log line and a failed
// migration never reaches the caller. The repository comes by value because the coroutine can
// outlive the scope that started it.
QCoro::Task<> migrateRemoteStoreKeys(std::shared_ptr<DatabaseReaderLocalStateRepository> repository) {
    try {
        co_await repository->migrateObsoleteRemoteStoreKeys();
    } catch (const AppException &error) {
        AppDiagnostics::debugConsole(QStringLiteral("[Reader] migration failed ") + error.code());
    } catch (...) {
        AppDiagnostics::debugConsole(QStringLiteral("[Reader] migration failed unknown"));
    }
}

// True for the exact value "1" only. `?restoreProgress=1` restores; `?restoreProgress=true` or a
// missing parameter, which reads as an empty string, does not.
bool restoreRequested(const AppRouterState &state) {
    return state.queryParameters.value(QStringLiteral("restoreProgress")) == QStringLiteral("1");
}

} // namespace

AppManifest ReaderAppModule::manifest() const {
    return {QStringLiteral("reader"), QStringLiteral("Reader"), QStringLiteral("/reader"),
            QStringLiteral("Creative and published reading routes.")};
}

// registerServices and buildRoutes both fetch this repository without testing for it first, so it
// has to be declared here.
QList<AppServiceNeed> ReaderAppModule::requiredServices() const {
    return {AppServiceNeed::of<StoryWorkspaceRepository>()};
}

QCoro::Task<> ReaderAppModule::registerServices(AppServiceRegistry &registry) {
    // Contributed ahead of the early return below, so the resolver is added even when a state
    // repository is already registered.
    registry.registerContribution<MessageRouteResolver>(std::make_shared<ReaderMessageRouteResolver>());
    // A state repository that is already registered stays in place, and the migration is skipped
    // with it.
    if (registry.contains<ReaderLocalStateRepository>()) co_return;
    const std::shared_ptr<StoryWorkspaceRepository> works = registry.get<StoryWorkspaceRepository>();
    // The reading state shares the database of the works library instead of opening its own.
    auto repository = std::make_shared<DatabaseReaderLocalStateRepository>(works->storyRepository().sharedDatabase());
    registry.registerSingleton<ReaderLocalStateRepository>(repository);
    // Registration does not wait for the migration. The repository is already in the registry at
    // this point, so a page may use it while old keys are still being moved.
    detachTask(migrateRemoteStoreKeys(repository), QStringLiteral("Reader"));
}

// The page is made without a parent, so whoever receives it has to take ownership. The inputs are
// moved into it and are spent after the call.
QWidget *ReaderAppModule::buildReaderPage(AppServiceRegistry &registry, ReaderPageInputs inputs) {
    return new ReaderPage(std::move(inputs), ReaderPageServices::fromRegistry(registry));
}

QList<AppRouteSpec> ReaderAppModule::buildRoutes(AppServiceRegistry &registry) {
    const std::shared_ptr<StoryWorkspaceRepository> works = registry.get<StoryWorkspaceRepository>();
    const std::shared_ptr<StoryRepository> story = works->sharedStoryRepository();
    const std::shared_ptr<ReaderLocalStateRepository> state = registry.get<ReaderLocalStateRepository>();
    QList<AppRouteSpec> routes;
    // The handler runs later than this method, each time the route is opened, so it captures
    // shared pointers by value and not references to locals.
    routes << AppRouteSpec{
        QStringLiteral("reader-chapter"), QStringLiteral("/reader/work/:workId/chapter/:chapterId"),
        [works, state](QWidget *, AppServiceRegistry &registry, const AppRouterState &route) -> QWidget * {
            ReaderPageInputs inputs;
            // The language is read when the page is built, so a chapter opened after a language
            // change gets the new code.
            inputs.contentSource = std::make_shared<StoryReaderContentSource>(works, AppLanguage::currentLanguageCode());
            inputs.stateRepository = state;
            inputs.workId = route.pathParameters.value(QStringLiteral("workId"));
            inputs.chapterId = route.pathParameters.value(QStringLiteral("chapterId"));
            inputs.restoreProgress = restoreRequested(route);
            return buildReaderPage(registry, std::move(inputs));
        }};
    // Here the revision goes to the content source and the work id to the page:
    // `/reader/published/w1/revision/r3` reads r3 under work w1. No chapter or restore flag is
    // taken from the address, so those inputs keep their defaults.
    routes << AppRouteSpec{
        QStringLiteral("reader-published-revision"), QStringLiteral("/reader/published/:workId/revision/:revisionId"),
        [story, state](QWidget *, AppServiceRegistry &registry, const AppRouterState &route) -> QWidget * {
            ReaderPageInputs inputs;
            inputs.contentSource = std::make_shared<PublishedRevisionReaderContentSource>(
                story, route.pathParameters.value(QStringLiteral("revisionId")));
            inputs.stateRepository = state;
            inputs.workId = route.pathParameters.value(QStringLiteral("workId"));
            return buildReaderPage(registry, std::move(inputs));
        }};
    // Tested once, while the routes are built. A store registered afterwards does not add this
    // route.
    if (registry.contains<OnlineStoreRepository>() && registry.contains<OnlineStorePublicationPackageCacheFactory>()) {
        const std::shared_ptr<OnlineStorePublicationPackageCacheFactory> caches =
            registry.get<OnlineStorePublicationPackageCacheFactory>();
        // A store book's comments are the server's; without a client the reader offers none.
        const std::shared_ptr<InkvaleSocialClient> client =
            registry.contains<InkvaleSocialClient>() ? registry.get<InkvaleSocialClient>() : nullptr;
        // The store and comment repositories are made when a store book is first opened, not with the route.
        const auto comments = std::make_shared<std::shared_ptr<CommentRepository>>();
        routes << AppRouteSpec{
            QStringLiteral("reader-online-revision"), QStringLiteral("/reader/online/:storeItemId/revision/:revisionId"),
            [caches, state, client, comments](QWidget *, AppServiceRegistry &registry, const AppRouterState &route) -> QWidget * {
                const std::shared_ptr<OnlineStoreRepository> store = registry.get<OnlineStoreRepository>();
                // The outer shared pointer is a slot that copies of this handler have in common,
                // so the repository made at the first opening is reused by later ones. Without a
                // client the slot stays null, and null is what the page receives.
                if (client && !*comments) *comments = std::make_shared<RemoteSocialCommentRepository>(client);
                const QString storeItemId = route.pathParameters.value(QStringLiteral("storeItemId"));
                // Looked up at each opening, so the id belongs to whoever is signed in then. It
                // stays empty without a session controller or without an identity.
                std::optional<QString> account;
                if (registry.contains<UserSessionController>()) {
                    if (const auto identity = registry.get<UserSessionController>()->state().identity) account = identity->id;
                }
                ReaderPageInputs inputs;
                inputs.contentSource = std::make_shared<RemoteStoreReaderContentSource>(store, *caches, storeItemId);
                inputs.stateRepository = state;
                inputs.onlineStoreRepository = store;
                inputs.commentRepository = *comments;
                // The state id is built from account and store item together, unlike the local
                // routes, which use the path's work id as it stands.
                inputs.workId = remoteStoreReaderStateWorkId(account, storeItemId);
                inputs.chapterId = route.queryParameters.value(QStringLiteral("chapterId"));
                inputs.restoreProgress = restoreRequested(route);
                // `?chapterId=c5` sets this to true, so a chapter named in the address is marked
                // to win even if restoreProgress=1 is also given. Without the parameter the id is
                // empty and the flag is false.
                inputs.requestedChapterWins = !inputs.chapterId.isEmpty();
                return buildReaderPage(registry, std::move(inputs));
            }};
    }
    return routes;
}

} // namespace inkvale

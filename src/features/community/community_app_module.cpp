/*
 * Connects the community side to the application. registerServices() fills the registry with one
 * shared client, the repositories built on it and a few builders for other screens; buildRoutes()
 * pairs addresses with functions that take those services from the registry when a page is built.
 * The page builders therefore rely on registerServices() having run. They fetch what a page
 * requires with get(), and use communityOptionalService() for what may be absent, which reaches
 * the page as null. Many pages are wrapped in SafeDetailPopScope with the community home address.
 */
#include "features/community/community_app_module.h"
#include "features/community/community_governance_routes.h"
#include "features/community/community_store_routes.h"

#include "app/platform/app_clock.h"

#include "app/modular/app_service_registry.h"
#include "app/modular/mine_page_builders.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "features/community/application/community_message_action_provider.h"
#include "features/community/application/community_message_route_resolver.h"
#include "features/community/data/community_category_catalog.h"
#include "features/community/data/inkvale_academy_master_repository.h"
#include "features/community/data/inkvale_community_cooperation_repository.h"
#include "features/community/data/inkvale_moderation_repository.h"
#include "features/community/data/search_history_store.h"
#include "features/community/data/inkvale_community_category_repository.h"
#include "features/community/data/inkvale_community_notice_repository.h"
#include "features/community/data/inkvale_community_repository.h"
#include "app/shell/app_clipboard_service.h"
#include "features/community/presentation/academy_master_page.h"
#include "features/community/presentation/community_add_edit_page.h"
#include "features/community/presentation/community_cooperation_console_page.h"
#include "features/community/presentation/community_public_cooperation_page.h"
#include "features/community/presentation/community_detail_page.h"
#include "features/community/presentation/community_home_page.h"
#include "features/community/presentation/community_mine_page.h"
#include "features/community/presentation/community_people_page.h"
#include "features/community/presentation/community_works_page.h"
#include "features/community/presentation/community_search_page.h"
#include "features/comments/data/remote_social_comment_repository.h"
#include "features/comments/presentation/comment_panel.h"
#include "features/forum/data/inkvale_forum_repository.h"
#include "features/forum/presentation/forum_article_detail_page.h"
#include "features/forum/presentation/forum_article_editor_sheet.h"
#include "features/message/application/message_unread_notifier.h"
#include "features/online_store/data/community_read_history_store.h"
#include "features/online_store/data/inkvale_online_store_repository.h"
#include "features/online_store/data/io_online_store_publication_package_cache.h"
#include "features/storage_remote/domain/remote_storage_repository.h"
#include "features/submission/data/inkvale_submission_repository.h"
#include "features/submission/presentation/submission_routes.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/upload/application/upload_orchestrator.h"
#include "shared/presentation/safe_detail_pop_scope.h"
#include "features/social_core/data/inkvale_social_client.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/social_core/data/user_token_store.h"
#include "features/social_core/domain/user_auth_feature_config.h"

namespace inkvale {

namespace {
// Takes the repository by value so that the coroutine itself keeps it alive while the load is
// suspended. A reference could dangle, because the caller detaches the task and does not wait for
// it.
QCoro::Task<> communityLoadCategories(std::shared_ptr<CommunityCategoryRepository> repository) {
    co_await CommunityCategoryCatalog::instance().ensureLoaded(std::move(repository));
}

// A new orchestrator for each page that uploads pictures; none without the file storage.
std::shared_ptr<UploadOrchestrator> _buildUploadOrchestrator(AppServiceRegistry &registry) {
    if (!registry.contains<RemoteStorageRepository>()) return nullptr;
    return std::make_shared<UploadOrchestrator>(registry.get<RemoteStorageRepository>());
}

// Asks contains() first, so an unregistered type gives null instead of reaching get(). Use it only
// for inputs that the page accepts as null.
template <typename T>
std::shared_ptr<T> communityOptionalService(AppServiceRegistry &registry) {
    return registry.contains<T>() ? registry.get<T>() : nullptr;
}

// Not wrapped in SafeDetailPopScope, unlike most pages below: this is the page at the
// "/community-home" address which they hand to that scope.
QWidget *communityBuildHomePage(QWidget *, AppServiceRegistry &registry, const AppRouterState &) {
    CommunityHomePageInputs inputs;
    inputs.communityRepository = registry.get<CommunityRepository>();
    inputs.noticeRepository = registry.get<CommunityNoticeRepository>();
    inputs.forumRepository = registry.get<ForumRepository>();
    inputs.commentRepository = registry.get<CommentRepository>();
    inputs.clipboard = communityOptionalService<AppClipboardService>(registry);
    inputs.session = registry.get<UserSessionController>();
    // The page receives the editor as a function and supplies only the widget and the draft. The
    // draft is moved on into the sheet, so it must not be read here afterwards.
    inputs.articleEditor = [](QWidget *context, ForumArticleDraft draft) {
        return showForumArticleEditorSheet(context, std::move(draft), false);
    };
    return new CommunityHomePage(std::move(inputs));
}

QWidget *communityBuildMinePage(QWidget *, AppServiceRegistry &registry, const AppRouterState &) {
    return new SafeDetailPopScope(QStringLiteral("/community-home"), new CommunityMinePage(registry.get<CommunityRepository>()));
}

// Only the exact word "list" opens the list layout.
bool communityGridFromQuery(const AppRouterState &state) {
    // An address without "view" gives an empty string here and so the grid. "view=List" gives the
    // grid too, because the comparison is case-sensitive.
    return state.queryParameters.value(QStringLiteral("view")) != QLatin1String("list");
}

// The academy comes from the query, not the path: "cid" is its identifier and "cname" an optional
// name. The name is assigned only when the key is present, so without it the input keeps its
// default.
QWidget *communityBuildPeoplePage(QWidget *, AppServiceRegistry &registry, const AppRouterState &state) {
    CommunityPeoplePageInputs inputs;
    inputs.communityId = state.queryParameters.value(QStringLiteral("cid"));
    if (state.queryParameters.contains(QStringLiteral("cname"))) {
        inputs.communityName = state.queryParameters.value(QStringLiteral("cname"));
    }
    inputs.initialGridView = communityGridFromQuery(state);
    inputs.repository = registry.get<CommunityRepository>();
    inputs.session = registry.get<UserSessionController>();
    inputs.clock = communityOptionalService<AppClock>(registry);
    return new SafeDetailPopScope(QStringLiteral("/community-home"), new CommunityPeoplePage(std::move(inputs)));
}

// Reads the same "cid" and "view" keys as the people page, so links to both pages are built alike.
// Without "cid" the identifier is an empty string.
QWidget *communityBuildWorksPage(QWidget *, AppServiceRegistry &registry, const AppRouterState &state) {
    CommunityWorksPageInputs inputs;
    inputs.communityId = state.queryParameters.value(QStringLiteral("cid"));
    inputs.initialGridView = communityGridFromQuery(state);
    inputs.repository = registry.get<OnlineStoreRepository>();
    return new SafeDetailPopScope(QStringLiteral("/community-home"), new CommunityWorksPage(std::move(inputs)));
}

// The academy's id is part of the path, while the tab and the two invite codes come from the
// query. A target from CommunityMessageRouteResolver carries at most the tab, so a page opened
// from a message gets no code.
QWidget *communityBuildDetailPage(QWidget *, AppServiceRegistry &registry, const AppRouterState &state) {
    CommunityDetailPageInputs inputs;
    inputs.communityId = state.pathParameters.value(QStringLiteral("id"));
    inputs.initialTab = communityDetailTabFromQuery(state.queryParameters.value(QStringLiteral("tab")));
    // The two codes are separate inputs under similar keys: "inviteCode" fills inviteCode, and
    // "invite" fills inviterCode. Each is assigned only when its key is present, so an absent code
    // leaves the default in place.
    if (state.queryParameters.contains(QStringLiteral("inviteCode"))) {
        inputs.inviteCode = state.queryParameters.value(QStringLiteral("inviteCode"));
    }
    if (state.queryParameters.contains(QStringLiteral("invite"))) {
        inputs.inviterCode = state.queryParameters.value(QStringLiteral("invite"));
    }
    inputs.communityRepository = registry.get<CommunityRepository>();
    // Looked up by the implementation type, which registerServices() registers in its own right
    // beside the interface.
    inputs.storeRepository = registry.get<InkvaleOnlineStoreRepository>();
    inputs.session = registry.get<UserSessionController>();
    inputs.clipboard = communityOptionalService<AppClipboardService>(registry);
    inputs.workspaceRepository = communityOptionalService<StoryWorkspaceRepository>(registry);
    inputs.unread = communityOptionalService<MessageUnreadNotifier>(registry);
    // Null when no file storage is registered, so the page has to cope without an uploader.
    // Otherwise the object belongs to this page alone and is not shared through the registry.
    inputs.uploader = _buildUploadOrchestrator(registry);
    inputs.forumRepository = communityOptionalService<ForumRepository>(registry);
    inputs.clock = communityOptionalService<AppClock>(registry);
    return new SafeDetailPopScope(QStringLiteral("/community-home"), new CommunityDetailPage(std::move(inputs)));
}
// Only the article's id is certain to be in the address. A route resolved from a message has
// neither "communityId" nor "forumId", so both inputs are then empty strings and the page has to
// manage with articleId.
QWidget *communityBuildForumArticlePage(QWidget *, AppServiceRegistry &registry, const AppRouterState &state) {
    ForumArticleDetailPageInputs inputs;
    inputs.articleId = state.pathParameters.value(QStringLiteral("articleId"));
    inputs.communityId = state.queryParameters.value(QStringLiteral("communityId"));
    inputs.forumId = state.queryParameters.value(QStringLiteral("forumId"));
    inputs.communityRepository = registry.get<CommunityRepository>();
    inputs.forumRepository = registry.get<ForumRepository>();
    inputs.commentRepository = registry.get<CommentRepository>();
    return new SafeDetailPopScope(QStringLiteral("/community-home"), new ForumArticleDetailPage(std::move(inputs)));
}

// The id is assigned only when the query has one, so "/community-add-edit" leaves the input at its
// default while "/community-add-edit?id=7" sets it to "7".
QWidget *communityBuildAddEditPage(QWidget *, AppServiceRegistry &registry, const AppRouterState &state) {
    CommunityAddEditPageInputs inputs;
    if (state.queryParameters.contains(QStringLiteral("id"))) inputs.id = state.queryParameters.value(QStringLiteral("id"));
    inputs.repository = registry.get<CommunityRepository>();
    inputs.categoryRepository = registry.get<CommunityCategoryRepository>();
    inputs.session = registry.get<UserSessionController>();
    inputs.preferences = AppPreferences::of(registry);
    inputs.clock = communityOptionalService<AppClock>(registry);
    return new CommunityAddEditPage(std::move(inputs));
}

// Takes the academy from the ":id" part of the path and needs both the community and the
// cooperation repository. The cooperation repository is registered lazily, so opening this page
// may be what creates it.
QWidget *communityBuildCooperationConsolePage(QWidget *, AppServiceRegistry &registry, const AppRouterState &state) {
    CommunityCooperationConsolePageInputs inputs;
    inputs.communityId = state.pathParameters.value(QStringLiteral("id"));
    inputs.communityRepository = registry.get<CommunityRepository>();
    inputs.cooperationRepository = registry.get<CommunityCooperationRepository>();
    inputs.clipboard = communityOptionalService<AppClipboardService>(registry);
    return new SafeDetailPopScope(QStringLiteral("/community-home"), new CommunityCooperationConsolePage(std::move(inputs)));
}

QWidget *communityBuildAcademyMasterPage(QWidget *, AppServiceRegistry &registry, const AppRouterState &) {
    return new SafeDetailPopScope(QStringLiteral("/community-home"), new AcademyMasterPage(registry.get<AcademyMasterRepository>()));
}

// Works from the invite code in the path alone. No academy id or user session is handed to the
// page, only the cooperation repository and, if registered, the clipboard.
QWidget *communityBuildPublicCooperationPage(QWidget *, AppServiceRegistry &registry, const AppRouterState &state) {
    return new SafeDetailPopScope(QStringLiteral("/community-home"),
                                  new CommunityPublicCooperationPage(state.pathParameters.value(QStringLiteral("inviteCode")),
                                                                     registry.get<CommunityCooperationRepository>(),
                                                                     communityOptionalService<AppClipboardService>(registry)));
}

// Takes just the tab from the address and leaves the rest to buildCommunitySearchPage(), so the
// route and callers from other modules get a page assembled in the same way.
QWidget *communityBuildSearchPage(QWidget *, AppServiceRegistry &registry, const AppRouterState &state) {
    return buildCommunitySearchPage(registry,
                                    communityHomeTabFromQuery(state.queryParameters.value(QStringLiteral("tab"))));
}
} // namespace

// All three services are fetched with get(), so a caller in another module may use this only after
// registerServices() has registered them.
QWidget *buildCommunitySearchPage(AppServiceRegistry &registry, CommunityHomeTab tab) {
    CommunitySearchPageInputs inputs;
    inputs.tab = tab;
    inputs.historyStore = registry.get<SearchHistoryStore>();
    inputs.storeRepository = registry.get<OnlineStoreRepository>();
    inputs.communityRepository = registry.get<CommunityRepository>();
    return new CommunitySearchPage(std::move(inputs));
}

// The address given here is also the path of the community-home route in buildRoutes(); change the
// two together.
AppManifest CommunityAppModule::manifest() const {
    return {QStringLiteral("community"), QStringLiteral("Community"), QStringLiteral("/community-home"),
            QStringLiteral("Community shell and social core entry for plumet migration.")};
}

// These are the three services the client is built from, and registerServices() fetches them
// immediately, so they must be registered before it runs. AppClock is left out because a system
// clock replaces it when it is absent.
QList<AppServiceNeed> CommunityAppModule::requiredServices() const {
    return {AppServiceNeed::of<UserAuthFeatureConfig>(),
            AppServiceNeed::of<UserSessionController>(),
            AppServiceNeed::of<UserTokenStore>()};
}

// The order matters: the client comes first because the repositories are built on it, and the
// clock, caches and read history must exist before the factories that capture them. The function
// can suspend while the read history is created, so services registered after that point are there
// only once the whole task has finished. The registry must outlive the task, which holds it by
// reference.
QCoro::Task<> CommunityAppModule::registerServices(AppServiceRegistry &registry) {
    registry.registerContribution<MessageRouteResolver>(std::make_shared<CommunityMessageRouteResolver>());
    registry.registerContribution<MessageActionProvider>(std::make_shared<CommunityMessageActionProvider>());

    // Looked up one by one, so a missing one is named in this order.
    const auto config = registry.get<UserAuthFeatureConfig>();
    const auto session = registry.get<UserSessionController>();
    const auto tokens = registry.get<UserTokenStore>();
    auto client = std::make_shared<InkvaleSocialClient>(config, session, tokens);
    // Registers a cleanup function together with the client. Closing has to be explicit: the
    // repositories and factories below hold the same shared pointer, so letting go of the
    // registry's copy would not end the client.
    registry.registerSingleton<InkvaleSocialClient>(
        client, std::function<QCoro::Task<>(std::shared_ptr<InkvaleSocialClient>)>(
                    [](std::shared_ptr<InkvaleSocialClient> social) -> QCoro::Task<> {
                        social->close();
                        co_return;
                    }));
    // Preferences and clock are both copied into factories that run later. The clock is settled
    // once, with the system clock as fallback, so those factories need no null check; the page
    // builders above pass on a null clock instead.
    const std::shared_ptr<AppPreferences> preferences = AppPreferences::of(registry);
    // Each reader of a store work makes its own cache object; all share one folder and entries.
    const std::shared_ptr<AppClock> clock = registry.contains<AppClock>() ? registry.get<AppClock>() : AppClock::system();
    // Captures by value because the factory is called after this coroutine's local variables are
    // gone. Each call makes another cache object from the same preferences and clock.
    const OnlineStorePublicationPackageCacheFactory caches = [preferences, clock] {
        return createPlatformOnlineStorePublicationPackageCache(preferences, clock);
    };
    // Registered for other readers of store works, while the online store repository below
    // captures its own copy of the same factory.
    registry.registerSingleton<OnlineStorePublicationPackageCacheFactory>(
        std::make_shared<OnlineStorePublicationPackageCacheFactory>(caches));
    // Awaited here so that the lazy store repository below can capture a finished history store.
    // Its factory is an ordinary function and could not wait for one.
    const std::shared_ptr<CommunityReadHistoryStore> readHistory =
        co_await SharedPreferencesCommunityReadHistoryStore::create(preferences);
    registry.registerSingleton<CommunityReadHistoryStore>(readHistory);
    registry.registerSingleton<SearchHistoryStore>(SharedPreferencesSearchHistoryStore::forCommunity(preferences));

    // Once the client is closed the message actions offer nothing.
    registry.registerSingleton<CommunityRepository>(InkvaleCommunityRepository::create(client));
    // The repositories of pages the start does not show are made when a page first asks.
    registry.registerLazySingleton<CommunityCooperationRepository>(
        [client](AppServiceRegistry &) { return std::make_shared<InkvaleCommunityCooperationRepository>(client); });
    registry.registerLazySingleton<AcademyMasterRepository>(
        [client](AppServiceRegistry &) { return std::make_shared<InkvaleAcademyMasterRepository>(client); });

    // Kept in a variable because one object serves twice: it is registered for the pages and also
    // handed to the background load of the titles.
    const auto categories = std::make_shared<InkvaleCommunityCategoryRepository>(client);
    registry.registerSingleton<CommunityCategoryRepository>(categories);
    // The titles load in the background; until then every screen shows the built-in labels.
    // Without a server there is nothing to ask: a page that wants them asks again.
    if (config->isBackendConfigured()) detachTask(communityLoadCategories(categories), QStringLiteral("community"));

    // The client is captured by value, so the factory still works when it is first called long
    // after this function has ended.
    registry.registerLazySingleton<CommunityNoticeRepository>(
        [client](AppServiceRegistry &) { return std::make_shared<InkvaleCommunityNoticeRepository>(client); });
    registry.registerLazySingleton<ForumRepository>(
        [client](AppServiceRegistry &) { return std::make_shared<InkvaleForumRepository>(client); });
    // Needs preferences and clock besides the client. The captured clock is the one with the
    // fallback, so it does not depend on AppClock being registered.
    registry.registerLazySingleton<SubmissionRepository>([client, preferences, clock](AppServiceRegistry &) {
        return std::make_shared<InkvaleSubmissionRepository>(client, preferences, clock);
    });
    // Every submission of the author, without filters, for the Mine tab.
    registry.registerSingleton<MineSubmissionsPageBuilder>(std::make_shared<MineSubmissionsPageBuilder>(
        MineSubmissionsPageBuilder{[](AppServiceRegistry &services) -> QWidget * {
            // Checked when the builder is called, against the registry passed to it. A null result
            // means there is no submissions page to show, and the caller has to handle that.
            if (!services.contains<SubmissionRepository>()) return nullptr;
            return buildMySubmissionsPage(services, std::nullopt, std::nullopt);
        }}));
    // One repository under both types: the academy pages ask for the implementation.
    registry.registerLazySingleton<InkvaleOnlineStoreRepository>([client, readHistory, caches](AppServiceRegistry &) {
        return std::make_shared<InkvaleOnlineStoreRepository>(client, readHistory, caches);
    });
    // Forwards to the registration above instead of making a repository. Whichever type is asked
    // for first, the one object is created there; a second make_shared here would split the pages
    // between two repositories.
    registry.registerLazySingleton<OnlineStoreRepository>([](AppServiceRegistry &services) -> std::shared_ptr<OnlineStoreRepository> {
        return services.get<InkvaleOnlineStoreRepository>();
    });
    registerReadingHomeStoreViews(registry);
    registry.registerLazySingleton<ModerationRepository>(
        [client](AppServiceRegistry &) { return std::make_shared<InkvaleModerationRepository>(client); });
    registry.registerLazySingleton<CommentRepository>(
        [client](AppServiceRegistry &) { return std::make_shared<RemoteSocialCommentRepository>(client); });
    // Registered as a finished object, though the comment repository above is still lazy:
    // commentReaderPanels() is called without the registry or that repository.
    registry.registerSingleton<ReaderCommentPanels>(std::make_shared<ReaderCommentPanels>(commentReaderPanels()));
    co_return;
}

// The registry is not used here, since each builder receives it when its page is built. Route
// names and placeholder names form a contract: CommunityMessageRouteResolver refers to routes by
// name and fills path parameters by key, so a rename here has to be made there as well.
QList<AppRouteSpec> CommunityAppModule::buildRoutes(AppServiceRegistry &) {
    QList<AppRouteSpec> routes;
    routes << AppRouteSpec{QStringLiteral("community-home"), QStringLiteral("/community-home"), &communityBuildHomePage};
    routes << AppRouteSpec{QStringLiteral("community-mine"), QStringLiteral("/community-mine"), &communityBuildMinePage};
    routes << AppRouteSpec{QStringLiteral("community-people"), QStringLiteral("/community-people"), &communityBuildPeoplePage};
    routes << AppRouteSpec{QStringLiteral("community-works"), QStringLiteral("/community-works"), &communityBuildWorksPage};
    routes << communityFollowRoute();
    routes << AppRouteSpec{QStringLiteral("community-search"), QStringLiteral("/community-search"), &communityBuildSearchPage};
    routes << communityHistoryRoute();
    routes << communityAuthorFollowRoute();
    routes << communityAuthorProfileRoute();
    routes << onlineWorkDetailRoute();
    // The placeholder is the key the builder reads: "/alliance/ab12" reaches
    // communityBuildPublicCooperationPage() with inviteCode "ab12".
    routes << AppRouteSpec{QStringLiteral("community-public-cooperation"), QStringLiteral("/alliance/:inviteCode"),
                           &communityBuildPublicCooperationPage};
    // For "/community/7?tab=x" the builder finds "7" under the path key "id" and "x" under the
    // query key "tab". The message resolver sets the same two keys.
    routes << AppRouteSpec{QStringLiteral("community-detail"), QStringLiteral("/community/:id"), &communityBuildDetailPage};
    routes << AppRouteSpec{QStringLiteral("academy-master"), QStringLiteral("/academy/master"), &communityBuildAcademyMasterPage};
    routes << communityConsoleRoute();
    routes << AppRouteSpec{QStringLiteral("community-cooperation-console"), QStringLiteral("/community/:id/cooperation"),
                           &communityBuildCooperationConsolePage};
    // The resolver sets "articleId" for this route too, so placeholder, builder and resolver must
    // agree on that key.
    routes << AppRouteSpec{QStringLiteral("community-forum-article"), QStringLiteral("/community-forum-article/:articleId"),
                           &communityBuildForumArticlePage};
    // The id is left to the query so that one address can serve with and without it.
    routes << AppRouteSpec{QStringLiteral("community-add-edit"), QStringLiteral("/community-add-edit"), &communityBuildAddEditPage};
    routes << communityVerificationRoute();
    routes << communityVerificationReviewRoute();
    // Passes the function itself and does not call it, so no uploader is made while the table is
    // built. The submission route thereby follows the same rule as the detail page: null without
    // file storage.
    routes << submissionSubmitWorkRoute(&_buildUploadOrchestrator);
    routes << submissionReviewCommunityRoute();
    routes << submissionMySubmissionsRoute();
    // Appends a whole list, so pages added to it in the governance routes need no change here.
    routes << communityConsolePushedRoutes();
    routes << submissionPreviewRoute();
    return routes;
}

} // namespace inkvale

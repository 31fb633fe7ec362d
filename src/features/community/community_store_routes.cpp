/*
 * Builds the store pages behind five addresses, and hands the reading home a set of factories for
 * similar views. A route's builder reads its parameters from the router state, takes
 * OnlineStoreRepository straight from the registry and other services only when registered, then
 * returns the page inside a SafeDetailPopScope with a fallback address. The reading home's
 * factories work differently: they capture their services once, at registration, get the
 * repository from their caller and return the view without that scope.
 */
#include "features/community/community_store_routes.h"

#include "app/modular/app_service_registry.h"
#include "app/platform/app_clock.h"
#include "app/platform/app_preferences.h"
#include "features/comments/data/comment_repository.h"
#include "features/community/presentation/community_follow_page.h"
#include "features/community/presentation/community_history_page.h"
#include "features/online_store/data/online_store_repository.h"
#include "app/shell/app_clipboard_service.h"
#include "features/growth/data/growth_repository.h"
#include "features/online_store/presentation/author_profile_page.h"
#include "features/online_store/presentation/community_author_follow_page.h"
#include "features/storage_remote/domain/remote_storage_repository.h"
#include "features/user/application/user_session_notifier.h"
#include "features/online_store/presentation/community_entry_page.h"
#include "features/online_store/presentation/online_work_detail_page.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/reading/reading_home_store_views.h"
#include "features/social_core/domain/user_session_controller.h"
#include "shared/presentation/safe_detail_pop_scope.h"

namespace inkvale {

namespace {

// The contains check comes first, so a type that was not registered gives a null pointer instead
// of a get call. Pages built with it must accept null for that input.
template <typename T>
std::shared_ptr<T> storeRoutesOptional(AppServiceRegistry &registry) {
    return registry.contains<T>() ? registry.get<T>() : nullptr;
}

// The flag is false for this standalone page and true for the history view that
// registerReadingHomeStoreViews supplies.
QWidget *storeBuildHistoryPage(QWidget *, AppServiceRegistry &registry, const AppRouterState &) {
    return new SafeDetailPopScope(QStringLiteral("/community-home"),
                                  new CommunityHistoryPage(registry.get<OnlineStoreRepository>(), false));
}

QWidget *storeBuildWorkDetailPage(QWidget *, AppServiceRegistry &registry, const AppRouterState &state) {
    OnlineWorkDetailPageInputs inputs;
    inputs.storeItemId = state.pathParameters.value(QStringLiteral("storeItemId"));
    inputs.repository = registry.get<OnlineStoreRepository>();
    // The identity of the moment: the page does not follow later sign-ins.
    if (const auto session = storeRoutesOptional<UserSessionController>(registry)) {
        // Without a session controller, or with one that holds no identity, viewerId keeps its
        // default and the page is still built.
        if (const auto identity = session->state().identity) inputs.viewerId = identity->id;
    }
    inputs.readerState = storeRoutesOptional<ReaderLocalStateRepository>(registry);
    inputs.comments = storeRoutesOptional<CommentRepository>(registry);
    return new SafeDetailPopScope(QStringLiteral("/community-home"), new OnlineWorkDetailPage(std::move(inputs)));
}

QWidget *storeBuildAuthorFollowPage(QWidget *, AppServiceRegistry &registry, const AppRouterState &state) {
    CommunityAuthorFollowPageInputs inputs;
    inputs.authorId = state.queryParameters.value(QStringLiteral("authorId"));
    // Followers are the default: only the exact text "following" turns the mode off, so a missing
    // tab, "followers" and "Following" all open the followers.
    inputs.followersMode = state.queryParameters.value(QStringLiteral("tab")) != QLatin1String("following");
    inputs.repository = registry.get<OnlineStoreRepository>();
    inputs.session = storeRoutesOptional<UserSessionController>(registry);
    return new SafeDetailPopScope(QStringLiteral("/community-home"), new CommunityAuthorFollowPage(std::move(inputs)));
}

QWidget *storeBuildAuthorProfilePage(QWidget *, AppServiceRegistry &registry, const AppRouterState &state) {
    CommunityAuthorProfilePageInputs inputs;
    inputs.authorId = state.pathParameters.value(QStringLiteral("authorId"));
    // The contains check separates an absent parameter from an empty one:
    // "/community-author/7?returnTo=" passes on an empty value, while "/community-author/7" leaves
    // the field at its default.
    if (state.queryParameters.contains(QStringLiteral("returnTo"))) inputs.returnTo = state.queryParameters.value(QStringLiteral("returnTo"));
    inputs.repository = registry.get<OnlineStoreRepository>();
    inputs.growth = storeRoutesOptional<GrowthRepository>(registry);
    inputs.storage = storeRoutesOptional<RemoteStorageRepository>(registry);
    inputs.session = storeRoutesOptional<UserSessionController>(registry);
    inputs.account = storeRoutesOptional<UserSessionNotifier>(registry);
    inputs.clipboard = storeRoutesOptional<AppClipboardService>(registry);
    // Worked out before the next line moves inputs away, since returnTo cannot be relied on after
    // that.
    const QString fallback = CommunityAuthorProfilePage::fallbackLocation(inputs.returnTo);
    return new SafeDetailPopScope(fallback, new CommunityAuthorProfilePage(std::move(inputs)));
}

QWidget *storeBuildFollowPage(QWidget *, AppServiceRegistry &registry, const AppRouterState &) {
    return new SafeDetailPopScope(QStringLiteral("/community-home"),
                                  new CommunityFollowPage(registry.get<OnlineStoreRepository>(),
                                                          storeRoutesOptional<UserSessionController>(registry)));
}

} // namespace

// Making a spec touches no service: the builder gets the registry as an argument when it is
// called, so lookups happen then.
AppRouteSpec communityFollowRoute() {
    return AppRouteSpec{QStringLiteral("community-follow"), QStringLiteral("/community-follow"), &storeBuildFollowPage};
}

// The author travels in the query here, not in the path:
// "/community-author-follow?authorId=7&tab=following" opens the authors that author 7 follows.
AppRouteSpec communityAuthorFollowRoute() {
    return AppRouteSpec{QStringLiteral("community-author-follow"), QStringLiteral("/community-author-follow"),
                        &storeBuildAuthorFollowPage};
}

// The name after the colon has to match the key storeBuildAuthorProfilePage reads from
// pathParameters; with a different name there the page would get an empty id.
AppRouteSpec communityAuthorProfileRoute() {
    return AppRouteSpec{QStringLiteral("community-author-profile"), QStringLiteral("/community-author/:authorId"),
                        &storeBuildAuthorProfilePage};
}

AppRouteSpec communityHistoryRoute() {
    return AppRouteSpec{QStringLiteral("community-history"), QStringLiteral("/community-history"), &storeBuildHistoryPage};
}

// As with the author's page, "storeItemId" is spelled both here and in storeBuildWorkDetailPage,
// and the two must stay equal.
AppRouteSpec onlineWorkDetailRoute() {
    return AppRouteSpec{QStringLiteral("online-work-detail"), QStringLiteral("/work/:storeItemId"), &storeBuildWorkDetailPage};
}

// Call this after the session controller and the clock are registered: both are looked up once,
// here, and a session controller added later would stay null in the views.
void registerReadingHomeStoreViews(AppServiceRegistry &registry) {
    const std::shared_ptr<UserSessionController> session = storeRoutesOptional<UserSessionController>(registry);
    const std::shared_ptr<AppPreferences> preferences = AppPreferences::of(registry);
    const std::shared_ptr<AppClock> clock = registry.contains<AppClock>() ? registry.get<AppClock>() : AppClock::system();
    auto views = std::make_shared<ReadingHomeStoreViews>();
    // The captures are shared pointers held by value, so the services live as long as the stored
    // function, well past the end of this call.
    views->entry = [session, preferences, clock](std::shared_ptr<OnlineStoreRepository> repository, OnlineStoreGenre genre,
                                                 std::function<void(OnlineStoreGenre)> onGenreChanged) -> QWidget * {
        CommunityEntryPageInputs inputs;
        inputs.repository = std::move(repository);
        inputs.genre = genre;
        inputs.onGenreChanged = std::move(onGenreChanged);
        inputs.session = session;
        inputs.preferences = preferences;
        inputs.clock = clock;
        return new CommunityEntryPage(std::move(inputs));
    };
    // The cast gives null for a null pointer or another kind of widget, and the call then does
    // nothing.
    views->setEntryGenre = [](QWidget *entryView, OnlineStoreGenre genre) {
        if (auto *entry = qobject_cast<CommunityEntryPage *>(entryView)) entry->_selectGenre(genre);
    };
    views->follow = [session](std::shared_ptr<OnlineStoreRepository> repository) -> QWidget * {
        return new CommunityFollowPage(std::move(repository), session);
    };
    views->history = [](std::shared_ptr<OnlineStoreRepository> repository) -> QWidget * {
        return new CommunityHistoryPage(std::move(repository), true);
    };
    // Registered once all four functions are set, so whoever gets the object from the registry
    // finds none of them empty.
    registry.registerSingleton<ReadingHomeStoreViews>(views);
}

} // namespace inkvale

#include "app/modular/app_service_registry.h"
#include "app/modular/mine_page_builders.h"
#include "app/navigation/app_router.h"
#include "features/invite/data/invite_repository.h"
#include "features/story/data/character_avatar_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "features/user/domain/user_auth_repository.h"
#include "features/user/presentation/user_backend_debug_page.h"
#include "features/user/presentation/user_route_arguments.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_clipboard_service.h"
#include "app/shell/app_file_picker.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/user/application/user_session_notifier.h"
#include "features/user/presentation/legacy_user_card_page.h"
#include "features/user/presentation/user_account_security_page.h"
#include "features/user/presentation/user_password_pages.h"
#include "features/user/presentation/user_profile_page.h"
#include "features/user/presentation/user_register_page.h"
#include "features/user/presentation/user_sign_in_page.h"
#include "features/user/user_app_module.h"
#include "features/social_core/presentation/user_sign_in_routing.h"


namespace inkvale {

namespace {

using UserArgumentsReader = std::function<void(UserRouteArguments &, AppServiceRegistry &, const AppRouterState &)>;

// Keeps a missing parameter apart from an empty one: "?invite=" gives an empty string, an address
// without "invite" gives nullopt.
std::optional<QString> userQuery(const AppRouterState &state, const QString &key) {
    if (!state.queryParameters.contains(key)) return std::nullopt;
    return state.queryParameters.value(key);
}

// Shared by both sign-in routes. The return address comes from the query, which anyone can write
// into a link, so it goes through inAppReturnPath before a page sees it.
void readSignInArguments(UserRouteArguments &arguments, AppServiceRegistry &registry, const AppRouterState &state) {
    arguments.config = registry.get<UserAuthFeatureConfig>();
    arguments.from = UserRouteArguments::inAppReturnPath(userQuery(state, QStringLiteral("from")));
}

using UserPageBuilder = std::function<QWidget *(UserRouteArguments arguments, AppServiceRegistry &registry)>;

// The name and path are read as Latin-1. The flag guarded does not itself redirect anyone: the
// redirect on navigation depends on UserAppModule::securityPaths, so a protected route needs both.
AppRouteSpec userRoute(const char *name, const char *path, UserArgumentsReader read, bool guarded = false,
                       UserPageBuilder build = {}) {
    // The reader and builder are moved into the callback, which owns them as long as the route
    // exists and may run many times. The widget passed as first parameter is not used, so the page
    // goes back to the caller without a parent set here.
    return {QLatin1String(name), QLatin1String(path),
            [read = std::move(read), guarded, build = std::move(build)](QWidget *, AppServiceRegistry &registry,
                                                                        const AppRouterState &state) -> QWidget * {
                // A new bundle for each opening, so an invite or return address from an earlier
                // visit cannot carry over.
                UserRouteArguments arguments;
                if (read) read(arguments, registry, state);
                QWidget *page = build ? build(std::move(arguments), registry)
                                      : new UserRouteStandInPage(std::move(arguments));
                // Covers the gap the guard leaves open: it lets a page through while the session
                // is still being restored, so the open page has to react if that restore ends
                // signed out.
                if (guarded) {
                    UserSignInRouting::leaveWhenRestoreEndsSignedOut(page, registry, UserAppModule::securityPaths());
                }
                return page;
            }};
}

// May return null when no session notifier is registered; the pages below receive that null as it
// is.
std::shared_ptr<UserSessionNotifier> userSession(AppServiceRegistry &registry) {
    return registry.contains<UserSessionNotifier>() ? registry.get<UserSessionNotifier>() : nullptr;
}

// A profile in the registry takes precedence over the detected one, so registering one changes the
// layout choices of these pages together.
PlatformProfile userPlatform(AppServiceRegistry &registry) {
    return registry.contains<PlatformProfile>() ? *registry.get<PlatformProfile>() : PlatformProfile::current();
}

QWidget *buildSignInPage(UserRouteArguments arguments, AppServiceRegistry &registry) {
    UserSignInPage::Options options;
    // Only the platform is replaced. The clock and the login platform keep the defaults of
    // Options, so a profile from the registry does not alter which login platform the sign-in
    // methods are filtered for.
    options.platform = userPlatform(registry);
    return new UserSignInPage(arguments.config, userSession(registry), arguments.from, options);
}

// The Builder type itself is the lookup key, so a feature supplies its page by registering an
// object of that type. The lookup happens when the page is opened, so the feature may register
// after the routes are built.
template <typename Builder>
AppRouteSpec minePageRoute(const char *name, const char *path) {
    return userRoute(name, path, {}, false, [](UserRouteArguments arguments, AppServiceRegistry &registry) -> QWidget * {
        QWidget *page = nullptr;
        if (registry.contains<Builder>()) {
            const std::shared_ptr<Builder> builder = registry.get<Builder>();
            if (builder->build) page = builder->build(registry);
        }
        return page ? page : new UserRouteStandInPage(std::move(arguments));
    });
}

} // namespace

// The registry parameter stays unnamed because nothing is resolved yet; each callback receives the
// registry again when its page is opened.
QList<AppRouteSpec> UserAppModule::buildRoutes(AppServiceRegistry &) {
    QList<AppRouteSpec> routes;
    // The Mine pages come from their own features, each through the builder it registers; a
    // feature not in the application leaves its route standing in.
    routes << minePageRoute<LibraryMinePageBuilder>("library-mine", "/mine");
    routes << minePageRoute<MineSubmissionsPageBuilder>("mine-submissions", "/mine/submissions");
    routes << minePageRoute<MineReadingPageBuilder>("mine-reading", "/mine/reading");
    routes << minePageRoute<MineCallsPageBuilder>("mine-calls", "/mine/calls");
    // Two addresses lead to the same sign-in page with the same reader; their names differ, so
    // links by either name keep working.
    routes << userRoute("login", "/login", readSignInArguments, false, buildSignInPage);
    routes << userRoute("user-login", "/user/login", readSignInArguments, false, buildSignInPage);
    routes << userRoute("user-register", "/user/register",
                        [](UserRouteArguments &a, AppServiceRegistry &r, const AppRouterState &state) {
                            // Only the return address is checked as a path. The invite and
                            // community values are passed on as they stand in the address, with
                            // nullopt for those not given.
                            a.from = UserRouteArguments::inAppReturnPath(userQuery(state, QStringLiteral("from")));
                            a.invite = userQuery(state, QStringLiteral("invite"));
                            a.communityCode = userQuery(state, QStringLiteral("communityCode"));
                            a.communityName = userQuery(state, QStringLiteral("communityName"));
                            // Optional: without the invite feature the pointer keeps its initial
                            // value and the page is still built.
                            if (r.contains<InviteRepository>()) a.inviteRepository = r.get<InviteRepository>();
                        },
                        false, [](UserRouteArguments arguments, AppServiceRegistry &registry) -> QWidget * {
                            UserRegisterPage::Inputs inputs;
                            inputs.from = arguments.from;
                            inputs.invite = arguments.invite;
                            inputs.communityCode = arguments.communityCode;
                            inputs.communityName = arguments.communityName;
                            inputs.inviteRepository = arguments.inviteRepository;
                            inputs.platform = userPlatform(registry);
                            if (registry.contains<AppSettingsNotifier>()) {
                                // The pen name is copied once while the page is built; a later
                                // change in the settings does not reach these inputs.
                                inputs.penName = registry.get<AppSettingsNotifier>()->value().penName;
                            }
                            return new UserRegisterPage(userSession(registry), std::move(inputs));
                        });
    if (const std::optional<AppRouteSpec> debug = UserBackendDebugPage::routeSpec()) routes << *debug;
    routes << userRoute("user-forgot-password", "/user/forgot-password", {}, false,
                        [](UserRouteArguments, AppServiceRegistry &registry) -> QWidget * {
                            return new UserForgotPasswordPage(userSession(registry),
                                                              userPlatform(registry).isDesktopPlatform());
                        });
    routes << userRoute("user-profile", "/user/profile",
                        [](UserRouteArguments &a, AppServiceRegistry &r, const AppRouterState &) {
                            // Both repositories are fetched without a contains check, unlike the
                            // optional services in the builder below. registerServices sees to the
                            // avatars; the workspace has to be registered by another module before
                            // this page opens.
                            a.avatars = r.get<CharacterAvatarRepository>();
                            a.workspace = r.get<StoryWorkspaceRepository>();
                        },
                        false, [](UserRouteArguments arguments, AppServiceRegistry &registry) -> QWidget * {
                            UserProfilePage::Services services;
                            services.session = userSession(registry);
                            // The settings, clipboard and file picker are each tested first, so
                            // the profile page is also built in an application without them and
                            // has to cope with their absence.
                            if (registry.contains<AppSettingsNotifier>()) services.settings = registry.get<AppSettingsNotifier>();
                            services.avatars = arguments.avatars;
                            services.workspace = arguments.workspace;
                            if (registry.contains<AppClipboardService>()) services.clipboard = registry.get<AppClipboardService>();
                            if (registry.contains<AppFilePicker>()) services.filePicker = registry.get<AppFilePicker>();
                            services.desktopSurface = userPlatform(registry).isDesktopPlatform();
                            return new UserProfilePage(std::move(services));
                        });
    // Not guarded, so it opens signed out as well; the page gets the session notifier and must
    // deal with that state itself.
    routes << userRoute("user-legacy-card", "/user/legacy-card",
                        [](UserRouteArguments &a, AppServiceRegistry &r, const AppRouterState &) {
                            a.avatars = r.get<CharacterAvatarRepository>();
                            a.auth = r.get<UserAuthRepository>();
                        },
                        false, [](UserRouteArguments arguments, AppServiceRegistry &registry) -> QWidget * {
                            LegacyUserCardPage::Services services;
                            services.session = userSession(registry);
                            services.auth = arguments.auth;
                            services.avatars = arguments.avatars;
                            if (registry.contains<AppFilePicker>()) services.filePicker = registry.get<AppFilePicker>();
                            services.desktopSurface = userPlatform(registry).isDesktopPlatform();
                            return new LegacyUserCardPage(std::move(services));
                        });
    // Guarded, and its path is in securityPaths. The two belong together: the flag alone would
    // watch the restore but would not turn away a visitor who is already signed out.
    routes << userRoute("user-change-password", "/user/change-password", {}, true,
                        [](UserRouteArguments, AppServiceRegistry &registry) -> QWidget * {
                            return new UserChangePasswordPage(userSession(registry),
                                                              userPlatform(registry).isDesktopPlatform());
                        });
    routes << userRoute("user-security", "/user/security",
                        [](UserRouteArguments &a, AppServiceRegistry &r, const AppRouterState &) {
                            // The items are collected on each opening, so entries other features
                            // have registered by then are included, while an open page keeps the
                            // list it was given.
                            a.securityItems = r.get<AccountSecurityContributionRegistry>()->orderedItems();
                        },
                        true, [](UserRouteArguments arguments, AppServiceRegistry &registry) -> QWidget * {
                            // The list is moved out of the bundle, which this builder owns by
                            // value and does not use again.
                            return new UserAccountSecurityPage(userSession(registry), std::move(arguments.securityItems),
                                                               userPlatform(registry).isDesktopPlatform());
                        });
    return routes;
}

} // namespace inkvale

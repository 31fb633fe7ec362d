/*
 * Plugs the calls feature into the app by registering its repositories, page routes and an account
 * security entry. Registration runs first: it takes the shared client from the registry and stores
 * factories under the repository interfaces. The route builders then look those interfaces up when
 * a page is opened, passing optional services as null or a default when they are absent. The
 * organization route and the security entry both depend on the organization repository being
 * registered when their lists are built, and they are tied together by the route name.
 */
#include "features/call_for_works/call_for_works_app_module.h"

#include "app/modular/app_service_registry.h"
#include "app/modular/mine_page_builders.h"
#include "app/navigation/app_route_stand_in_page.h"
#include "app/navigation/app_router_state.h"
#include "app/platform/app_clock.h"
#include "app/shell/app_url_launcher.h"
#include "features/call_for_works/data/inkvale_call_admin_repository.h"
#include "features/call_for_works/data/inkvale_call_repository.h"
#include "features/call_for_works/presentation/call_admin_console_page.h"
#include "features/call_for_works/presentation/call_detail_page.h"
#include "features/call_for_works/presentation/call_home_page.h"
#include "features/call_for_works/presentation/call_list_page.h"
#include "features/call_for_works/presentation/call_mine_page.h"
#include "features/call_for_works/presentation/call_publish_page.h"
#include "features/call_for_works/presentation/publisher_organization_page.h"
#include "features/storage_remote/domain/remote_storage_repository.h"
#include "features/story/data/character_avatar_repository.h"
#include "features/social_core/domain/user_session_controller.h"
#include "app/shell/app_file_picker.h"
#include "features/social_core/data/inkvale_social_client.h"
#include "features/social_core/domain/user_session_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"

namespace inkvale {

// The path given here is the one under which buildRoutes registers the calls home.
AppManifest CallForWorksAppModule::manifest() const {
    return {QStringLiteral("call_for_works"), QStringLiteral("Call for Works"), QStringLiteral("/calls"),
            QStringLiteral("Call-for-works browsing (AU-CALL-001) + user publishing (AU-CALL-002).")};
}

// Names the client because registerServices fetches it without a contains check. The other
// services used by the pages are not declared here and are looked up when a page opens.
QList<AppServiceNeed> CallForWorksAppModule::requiredServices() const {
    return {AppServiceNeed::of<InkvaleSocialClient>()};
}

QCoro::Task<> CallForWorksAppModule::registerServices(AppServiceRegistry &registry) {
    // The client is asked for now, so a missing one fails the start here; the repositories are
    // made when a call page first asks, one answering both of its interfaces.
    const std::shared_ptr<InkvaleSocialClient> client = registry.get<InkvaleSocialClient>();
    // The lambda is copied into two registrations, so the repository pointer sits behind a second
    // shared pointer that all copies have in common. Whichever interface is asked for first
    // creates the object, and the other factory then finds it and returns the same one. A plain
    // captured pointer would give each registration its own repository.
    const auto calls = [client, made = std::make_shared<std::shared_ptr<InkvaleCallRepository>>()](AppServiceRegistry &) {
        if (!*made) *made = std::make_shared<InkvaleCallRepository>(client);
        return *made;
    };
    // The factory returns a pointer to the concrete class, which converts to either interface
    // while sharing ownership of one object.
    registry.registerLazySingleton<CallRepository>(calls);
    registry.registerLazySingleton<PublisherOrganizationRepository>(calls);
    // This factory needs no shared slot because it is registered under a single interface.
    registry.registerLazySingleton<CallAdminRepository>(
        [client](AppServiceRegistry &) { return std::make_shared<InkvaleCallAdminRepository>(client); });
    // The calls home of the Mine tab.
    registry.registerSingleton<MineCallsPageBuilder>(
        std::make_shared<MineCallsPageBuilder>(MineCallsPageBuilder{[](AppServiceRegistry &services) -> QWidget * {
            // The check happens when the builder runs, not at registration, and a null result
            // tells the caller there is no page to show.
            if (!services.contains<CallRepository>()) return nullptr;
            return new CallHomePage(services.get<CallRepository>());
        }}));
    // With nothing to await, this statement is what makes the function a coroutine and completes
    // its task.
    co_return;
}

QList<AppRouteSpec> CallForWorksAppModule::buildRoutes(AppServiceRegistry &registry) {
    // Makes a page builder for a list fixed to one source, so the two list routes differ in their
    // argument alone.
    const auto list = [](const char *source) {
        // The source is turned into an owned string inside the closure, which outlives this call.
        return [source = QString::fromLatin1(source)](QWidget *, AppServiceRegistry &registry, const AppRouterState &) -> QWidget * {
            // A registered clock takes precedence over the system one, so time can be replaced
            // through the registry.
            std::shared_ptr<AppClock> clock = registry.contains<AppClock>() ? registry.get<AppClock>() : AppClock::system();
            return new CallListPage(registry.get<CallRepository>(), source, std::move(clock));
        };
    };
    QList<AppRouteSpec> routes;
    // This builder and the ones below capture no registry. They use the one passed in when the
    // page opens, whose parameter hides the outer name, so services are resolved at that moment.
    routes << AppRouteSpec{QStringLiteral("call-list"), QStringLiteral("/calls"),
                           [](QWidget *, AppServiceRegistry &registry, const AppRouterState &) -> QWidget * {
                               return new CallHomePage(registry.get<CallRepository>());
                           }};
    routes << AppRouteSpec{QStringLiteral("call-list-aggregated"), QStringLiteral("/calls/aggregated"), list("aggregated")};
    // The path says "community" but the source value handed to the list page is "platform"; the
    // two strings are not interchangeable.
    routes << AppRouteSpec{QStringLiteral("call-list-community"), QStringLiteral("/calls/community"), list("platform")};
    routes << AppRouteSpec{QStringLiteral("call-publish"), QStringLiteral("/calls/publish"),
                           [](QWidget *, AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
                               // An absent callId stays nullopt, while "?callId=" with no value
                               // yields an engaged, empty string. The page can therefore tell the
                               // two apart.
                               std::optional<QString> callId;
                               if (state.queryParameters.contains(QStringLiteral("callId"))) {
                                   callId = state.queryParameters.value(QStringLiteral("callId"));
                               }
                               // A missing organization repository does not stop publishing from
                               // opening; the page receives null instead.
                               std::shared_ptr<PublisherOrganizationRepository> organizations =
                                   registry.contains<PublisherOrganizationRepository>() ? registry.get<PublisherOrganizationRepository>()
                                                                                         : nullptr;
                               std::shared_ptr<AppClock> clock = registry.contains<AppClock>() ? registry.get<AppClock>() : AppClock::system();
                               return new CallPublishPage(registry.get<CallRepository>(), std::move(organizations), std::move(callId),
                                                          std::move(clock));
                           }};
    routes << AppRouteSpec{QStringLiteral("call-mine"), QStringLiteral("/calls/mine"),
                           [](QWidget *, AppServiceRegistry &registry, const AppRouterState &) -> QWidget * {
                               return new CallMinePage(registry.get<CallRepository>());
                           }};
    routes << AppRouteSpec{QStringLiteral("call-admin-console"), QStringLiteral("/calls/admin"),
                           [](QWidget *, AppServiceRegistry &registry, const AppRouterState &) -> QWidget * {
                               // The session lets the console drop what it shows when the account changes.
                               std::shared_ptr<UserSessionController> session =
                                   registry.contains<UserSessionController>() ? registry.get<UserSessionController>() : nullptr;
                               return new CallAdminConsolePage(registry.get<CallAdminRepository>(), std::move(session));
                           }};
    // Checked once while the list is built, so registerServices has to run before buildRoutes for
    // this route to exist.
    if (registry.contains<PublisherOrganizationRepository>()) {
        routes << AppRouteSpec{QStringLiteral("call-publisher-organization"), QStringLiteral("/calls/publisher-organization"),
                               [](QWidget *, AppServiceRegistry &registry, const AppRouterState &) -> QWidget * {
                                   std::shared_ptr<AppFilePicker> picker =
                                       registry.contains<AppFilePicker>() ? registry.get<AppFilePicker>() : nullptr;
                                   // The picker may be null, but the other four services are
                                   // fetched without a check and are needed as soon as this page
                                   // opens.
                                   return new PublisherOrganizationPage(
                                       registry.get<PublisherOrganizationRepository>(), registry.get<UserSessionController>(),
                                       registry.get<CharacterAvatarRepository>(), registry.get<RemoteStorageRepository>(),
                                       std::move(picker));
                               }};
    }
    // "/calls/mine" also fits this pattern, with "mine" as the callId, so matching in list order
    // needs the fixed paths ahead of it. A new fixed path belongs above this entry.
    routes << AppRouteSpec{QStringLiteral("call-detail"), QStringLiteral("/calls/:callId"),
                           [](QWidget *, AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
                               // The launcher is optional and may reach the page as null, unlike
                               // the repository and the client.
                               std::shared_ptr<AppUrlLauncher> launcher =
                                   registry.contains<AppUrlLauncher>() ? registry.get<AppUrlLauncher>() : nullptr;
                               return new CallDetailPage(state.pathParameters.value(QStringLiteral("callId")),
                                                         registry.get<CallRepository>(), std::move(launcher),
                                                         registry.get<InkvaleSocialClient>());
                           }};
    return routes;
}

QList<AccountSecurityContributionItem> CallForWorksAppModule::buildAccountSecurityContributions(AppServiceRegistry &registry) {
    // The same condition guards the organization route in buildRoutes, so the entry does not point
    // at a route that was left out.
    if (!registry.contains<PublisherOrganizationRepository>()) return {};
    AccountSecurityContributionItem item;
    item.id = QStringLiteral("call.publisher-organization");
    // Title and subtitle are builders rather than strings, so the text is looked up when they are
    // called and not when the item is made.
    item.titleBuilder = [](const AppLocalizations &) { return appText(MessageKeys::publisherOrganizationTitle); };
    item.subtitleBuilder = [](const AppLocalizations &) { return appText(MessageKeys::publisherOrganizationSecurityDescription); };
    // Must equal the route name used in buildRoutes; renaming one without the other breaks the
    // link.
    item.routeName = QStringLiteral("call-publisher-organization");
    item.icon = QStringLiteral("apartment");
    item.order = 0;
    return {item};
}

} // namespace inkvale

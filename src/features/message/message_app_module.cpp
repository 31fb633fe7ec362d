/*
 * Wires the message feature into the application. registerServices puts the repository, the two
 * composites and the unread services into the registry; buildRoutes and the settings contribution
 * describe how the feature is reached. The pages are made later by the route builders, which
 * collect their services through messageScreenServicesOf, so registration has to be done before a
 * route is opened. The session is followed through weak pointers, read anew whenever an id is
 * needed.
 */
#include "features/message/message_app_module.h"

#include "app/modular/app_service_registry.h"
#include "features/message/application/inkvale_message_unread_notifier.h"
#include "features/message/application/message_unread_controller.h"
#include "features/message/data/inkvale_message_repository.h"
#include "features/message/domain/composite_message_route_resolver.h"
#include "features/message/presentation/message_center_page.h"
#include "features/message/presentation/message_private_conversation_page.h"
#include "l10n/app_localizations.h"
#include "features/social_core/data/inkvale_social_client.h"
#include "app/shell/app_clipboard_service.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/user/application/user_session_notifier.h"

namespace inkvale {

MessageScreenServices messageScreenServicesOf(AppServiceRegistry &registry) {
    MessageScreenServices services;
    services.repository = registry.get<MessageRepository>();
    services.routeResolver = registry.get<CompositeMessageRouteResolver>();
    services.actionProvider = registry.get<CompositeMessageActionProvider>();
    services.unread = registry.get<MessageUnreadNotifier>();
    // The clipboard is optional, so it is tested for first; the services above are fetched without
    // a test because registerServices provides them.
    if (registry.contains<AppClipboardService>()) services.clipboard = registry.get<AppClipboardService>();
    return services;
}

AppManifest MessageAppModule::manifest() const {
    return {QStringLiteral("message"), QStringLiteral("消息中心"), QStringLiteral("/messages"),
            QStringLiteral("消息通知与私信中心。")};
}

// Names the one service that registerServices fetches without testing for it.
QList<AppServiceNeed> MessageAppModule::requiredServices() const { return {AppServiceNeed::of<InkvaleSocialClient>()}; }

QCoro::Task<> MessageAppModule::registerServices(AppServiceRegistry &registry) {
    // Without the community's back-end client this step fails with the registry's error.
    const std::shared_ptr<InkvaleSocialClient> client = registry.get<InkvaleSocialClient>();

    // The session is optional. Without it the weak pointer below is empty, and both id functions
    // answer that there is no user.
    std::shared_ptr<UserSessionController> session;
    if (registry.contains<UserSessionController>()) session = registry.get<UserSessionController>();
    // The functions below are stored in long-lived services; holding the session weakly keeps
    // those services from prolonging its life.
    const std::weak_ptr<UserSessionController> weakSession = session;
    // Answers with the identity's id whenever there is an identity, whether or not the session
    // counts as authenticated; signedInId below also asks for that.
    const auto identityId = [weakSession]() -> std::optional<QString> {
        const auto current = weakSession.lock();
        if (!current) return std::nullopt;
        // The state is read on each call, so the repository follows a change of account without
        // being registered again.
        const UserSessionState state = current->state();
        if (!state.identity) return std::nullopt;
        return state.identity->id;
    };
    registry.registerSingleton<MessageRepository>(std::make_shared<InkvaleMessageRepository>(client, identityId));

    // The registry outlives both composites, which it owns.
    AppServiceRegistry *services = &registry;
    // Stricter than identityId: an identity whose session is not authenticated gives the empty
    // text, which the route resolver takes as no user to compare with.
    const auto signedInId = [weakSession]() -> QString {
        const auto current = weakSession.lock();
        if (!current) return {};
        const UserSessionState state = current->state();
        return state.isAuthenticated() && state.identity ? state.identity->id : QString();
    };
    // The contributed resolvers are passed as a function over the registry, not as a list taken
    // now, so this step does not depend on other features having registered theirs. The feature's
    // own resolver is handed over separately and is not among the contributions.
    registry.registerSingleton<CompositeMessageRouteResolver>(std::make_shared<CompositeMessageRouteResolver>(
        [services] { return services->getAll<MessageRouteResolver>(); },
        std::make_shared<PrivateMessageRouteResolver>(signedInId)));
    registry.registerSingleton<CompositeMessageActionProvider>(
        std::make_shared<CompositeMessageActionProvider>([services] { return services->getAll<MessageActionProvider>(); }));

    // Registered under the interface, with a function for the registry to run when it lets go of
    // the service.
    registry.registerSingleton<MessageUnreadNotifier>(
        std::make_shared<InkvaleMessageUnreadNotifier>(),
        std::function<QCoro::Task<>(std::shared_ptr<MessageUnreadNotifier>)>(
            [](std::shared_ptr<MessageUnreadNotifier> notifier) -> QCoro::Task<> {
                // The cast holds because the object made above is an InkvaleMessageUnreadNotifier;
                // registering another implementation means changing this line too.
                static_cast<InkvaleMessageUnreadNotifier &>(*notifier).dispose();
                co_return;
            }));

    // Its release function has no work to do and returns at once.
    registry.registerSingleton<MessageUnreadController>(
        std::make_shared<MessageUnreadController>(),
        std::function<QCoro::Task<>(std::shared_ptr<MessageUnreadController>)>(
            [](std::shared_ptr<MessageUnreadController>) -> QCoro::Task<> { co_return; }));
    // Nothing above waits, so this statement is what makes the function a coroutine and gives the
    // caller a task.
    co_return;
}

QList<AppRouteSpec> MessageAppModule::buildRoutes(AppServiceRegistry &) {
    QList<AppRouteSpec> routes;
    // The builder ignores the parent it is offered and returns a widget without one, so the caller
    // has to take ownership. Services are read from the registry when the page is built, not when
    // the route is listed.
    routes << AppRouteSpec{MessageCenterPage::routeName, QStringLiteral("/messages"),
                           [](QWidget *, AppServiceRegistry &registry, const AppRouterState &) -> QWidget * {
                               return new MessageCenterPage(messageScreenServicesOf(registry),
                                                            registry.get<UserSessionNotifier>());
                           }};
    // The name is the one PrivateMessageRouteResolver puts into its targets, and ":peerId" is the
    // key under which it stores the peer; changing either on one side breaks the link from a
    // message to this page.
    routes << AppRouteSpec{PrivateMessageRouteResolver::routeName, QStringLiteral("/messages/private/:peerId"),
                           [](QWidget *, AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
                               // The name and picture are display hints from whoever built the link.
                               const auto query = [&state](const QString &key) -> std::optional<QString> {
                                   // Keeps a missing hint apart from an empty one: "?peerName="
                                   // passes an empty text, no item at all passes none.
                                   if (!state.queryParameters.contains(key)) return std::nullopt;
                                   return state.queryParameters.value(key);
                               };
                               return new MessagePrivateConversationPage(
                                   messageScreenServicesOf(registry), registry.get<UserSessionNotifier>(),
                                   state.pathParameters.value(QStringLiteral("peerId")), query(QStringLiteral("peerName")),
                                   query(QStringLiteral("peerAvatarUrl")));
                           }};
    return routes;
}

QList<AppSettingsContribution> MessageAppModule::buildSettingsContributions(AppServiceRegistry &) {
    // The settings page skips the id "message"; any other list of contributions shows these texts.
    AppSettingsContributionItem center;
    center.id = QStringLiteral("message-center");
    // Titles are functions of the localizations, so the text is chosen when it is shown and not
    // when the module is set up.
    center.titleBuilder = [](const AppLocalizations &t) { return t.messageCenterTitle(); };
    center.subtitleBuilder = [](const AppLocalizations &t) { return t.messageSettingsDescription(); };
    center.icon = QStringLiteral("notifications_outlined");
    // Written out here while buildRoutes uses the page's constant, so renaming the route means
    // changing this text as well.
    center.routeName = QStringLiteral("message-center");

    AppSettingsContribution section;
    section.id = QStringLiteral("message");
    section.titleBuilder = [](const AppLocalizations &t) { return t.messageSettingsSection(); };
    section.items = {center};
    section.group = AppSettingsGroup::modules;
    section.order = 300;
    return {section};
}

} // namespace inkvale

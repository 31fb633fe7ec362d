/*
 * Plugs the invite feature into the application: services, routes, a settings entry and a route
 * guard. Two small adapters turn the account session and account configuration into the interfaces
 * the invite code works with, and registerServices builds the repository and the pending-invite
 * binder on top of them. Route builders look services up in the registry when a page is built, so
 * registration has to come first. Values from the address reach the pages through inviteQuery.
 */
#include "features/invite/invite_app_module.h"

#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_host.h"
#include "app/shell/app_clipboard_service.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_share_service.h"
#include "features/invite/application/invite_first_launch.h"
#include "features/invite/application/pending_personal_invite_binder.h"
#include "features/invite/data/inkvale_invite_repository.h"
#include "features/invite/domain/invite_attribution_rules.h"
#include "features/invite/domain/invite_session.h"
#include "features/invite/invite_route_guard.h"
#include "features/invite/presentation/default_invite_first_launch_factory.h"
#include "features/invite/presentation/invite_attribution_sheet.h"
#include "features/invite/presentation/invite_center_page.h"
#include "features/invite/presentation/invite_entry_page.h"
#include "features/invite/presentation/invite_relations_page.h"
#include "features/invite/presentation/invite_share_page.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "l10n/app_localizations.h"

#include <QPointer>

namespace inkvale {

namespace {

// The account session as the invite screens see it, read afresh at every call.
class UserInviteSession final : public InviteSession {
public:
    // Shares ownership of the controller, so it lives at least as long as this adapter and the
    // calls below can use it without a null test, provided a non-null one was passed in.
    explicit UserInviteSession(std::shared_ptr<UserSessionController> controller)
        : _controller(std::move(controller)) {}

    bool isAuthenticated() const override { return _controller->state().isAuthenticated(); }
    // Kept apart from isAuthenticated so that a caller can tell a session still being restored
    // from a guest.
    bool isRestoring() const override { return _controller->state().status == UserSessionStatus::bootstrapping; }
    std::optional<QString> displayName() const override {
        // The state is copied once, so the test for an identity and the read of its name work on
        // the same snapshot. Without an identity there is no name to give.
        const UserSessionState state = _controller->state();
        if (!state.identity) return std::nullopt;
        return state.identity->displayName;
    }
    std::optional<QString> posterAvatarUrl() const override {
        const UserSessionState state = _controller->state();
        if (!state.identity) return std::nullopt;
        return state.identity->avatarUrl;
    }
    std::optional<QString> accessToken() const override { return _controller->state().jwt; }

    QMetaObject::Connection addListener(QObject *context, std::function<void()> listener) override {
        // Passing the context to connect ties the listener to it: Qt drops the connection when the
        // context is destroyed, so a listener that captures the context is not called after that.
        return QObject::connect(_controller.get(), &UserSessionController::stateChanged, context, std::move(listener));
    }
    // Disconnecting by handle removes just this one listener and leaves others on the same
    // controller alone. A handle whose connection is already gone does no harm; disconnect then
    // merely returns false.
    void removeListener(const QMetaObject::Connection &connection) override { QObject::disconnect(connection); }

private:
    std::shared_ptr<UserSessionController> _controller;
};

// The account configuration's API base URL, read at every call: a switch of environment
// takes effect at once.
class UserInviteAuthConfig final : public InviteAuthConfig {
public:
    explicit UserInviteAuthConfig(std::shared_ptr<UserAuthFeatureConfig> config) : _config(std::move(config)) {}

    std::optional<QString> apiBaseUrl() const override {
        const QString url = apiBaseUrlOf(*_config);
        // Trimming serves only the blank test; the URL itself is passed on unchanged. The form
        // InviteAuthConfig promises, without a trailing slash, therefore has to come from
        // apiBaseUrlOf.
        if (url.trimmed().isEmpty()) return std::nullopt;
        return url;
    }

private:
    std::shared_ptr<UserAuthFeatureConfig> _config;
};

// Asks on the main window before a pending code binds its inviter; without a window the
// code waits for the next sign-in.
QCoro::Task<InviteBindConfirmation> confirmPendingInviteOnMainWindow(QString code) {
    // The window is looked up when the question is due, not when the binder is built, so the
    // confirmation can be handed over before a main window exists.
    QPointer<QWidget> window = AppHost::window();
    if (!window) co_return InviteBindConfirmation::unavailable;
    const InviteAttributionCandidate candidate{code, InviteAttributionSource::fingerprint};
    const std::optional<bool> answer = co_await showInviteAttributionSheet(candidate, window.data());
    // A sheet closed without an answer counts as declined, the same as an explicit no.
    // "unavailable" is kept for the case where nobody could be asked.
    co_return answer.value_or(false) ? InviteBindConfirmation::confirmed : InviteBindConfirmation::declined;
}

std::optional<QString> inviteQuery(const AppRouterState &state, const QString &key) {
    // Tells a missing key from an empty value: "?communityId=" gives an empty string, while an
    // address without the key gives nothing.
    if (!state.queryParameters.contains(key)) return std::nullopt;
    return state.queryParameters.value(key);
}

// The share pages' services and the route's values.
InviteSharePageInputs shareInputs(AppServiceRegistry &registry, const AppRouterState &state) {
    InviteSharePageInputs inputs;
    inputs.repository = registry.get<InviteRepository>();
    inputs.session = registry.get<InviteSession>();
    inputs.clipboard = registry.get<AppClipboardService>();
    inputs.shareService = registry.get<AppShareService>();
    // The file picker is optional: it is fetched only when registered, and otherwise the field
    // keeps its default. The other services here are fetched without such a test and must be
    // registered before a share page opens.
    if (registry.contains<AppFilePicker>()) inputs.filePicker = registry.get<AppFilePicker>();
    inputs.communityId = inviteQuery(state, QStringLiteral("communityId"));
    inputs.communityName = inviteQuery(state, QStringLiteral("communityName"));
    return inputs;
}

} // namespace

AppManifest InviteAppModule::manifest() const {
    // The path given here is also that of the "invite-center" route in buildRoutes; keep the two
    // equal.
    return {QStringLiteral("invite"), QStringLiteral("Invite"), QStringLiteral("/invite"),
            QStringLiteral("Invite center, invite relations and invite-share entry.")};
}

QList<AppServiceNeed> InviteAppModule::requiredServices() const {
    // These are the two services registerServices fetches at once. The clipboard, share service
    // and file picker are looked up only when a share page is built, so they are not listed.
    return {AppServiceNeed::of<UserAuthFeatureConfig>(),
            AppServiceNeed::of<UserSessionController>()};
}

QCoro::Task<> InviteAppModule::registerServices(AppServiceRegistry &registry) {
    auto config = std::make_shared<UserInviteAuthConfig>(registry.get<UserAuthFeatureConfig>());
    auto repository = std::make_shared<InkvaleInviteRepository>(config);
    // Registered under the interface type, because the route builders ask for InviteRepository and
    // not for the concrete class. The session below follows the same rule.
    registry.registerSingleton<InviteRepository>(repository);

    auto session = std::make_shared<UserInviteSession>(registry.get<UserSessionController>());
    registry.registerSingleton<InviteSession>(session);

    const PendingPersonalInviteBinder::Confirmation confirm = &confirmPendingInviteOnMainWindow;
    // The binder gets the same repository and session objects that were just registered, so it and
    // the pages work on one shared pair.
    auto binder = std::make_shared<PendingPersonalInviteBinder>(repository, session, confirm);
    registry.registerSingleton<PendingPersonalInviteBinder>(binder);
    // Started last, once its repository, session and confirmation are in place and it can be found
    // in the registry.
    binder->start();

    // The root view runs the first-launch attribution through this factory.
    if (!registry.contains<InviteFirstLaunchFactory>()) {
        // A factory registered earlier is kept; this default fills the gap only when there is
        // none.
        registry.registerSingleton<InviteFirstLaunchFactory>(std::make_shared<DefaultInviteFirstLaunchFactory>());
    }
    // Nothing is awaited in this body, so the co_return is what makes it a coroutine and yields
    // the Task. An await added above would mean the registry reference must outlive the
    // suspension.
    co_return;
}

QList<AppRouteSpec> InviteAppModule::buildRoutes(AppServiceRegistry &) {
    QList<AppRouteSpec> routes;
    routes << AppRouteSpec{QStringLiteral("invite-center"), QStringLiteral("/invite"),
                           [](QWidget *, AppServiceRegistry &registry, const AppRouterState &) -> QWidget * {
                               // The binder is passed as null when none is registered, so the page
                               // has to cope without it.
                               return new InviteCenterPage(registry.get<InviteRepository>(), registry.get<InviteSession>(),
                                                           registry.contains<PendingPersonalInviteBinder>() ? registry.get<PendingPersonalInviteBinder>() : nullptr);
                           }};
    routes << AppRouteSpec{QStringLiteral("invite-relations"), QStringLiteral("/invite/relations"),
                           [](QWidget *, AppServiceRegistry &registry, const AppRouterState &) -> QWidget * {
                               return new InviteRelationsPage(registry.get<InviteRepository>(), registry.get<InviteSession>());
                           }};
    routes << AppRouteSpec{QStringLiteral("invite-share"), QStringLiteral("/invite/share"),
                           [](QWidget *, AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
                               InviteSharePageInputs inputs = shareInputs(registry, state);
                               // Set for this route alone; the entity page shares the other inputs
                               // but leaves this field at its default.
                               inputs.communityInviteCode = inviteQuery(state, QStringLiteral("communityInviteCode"));
                               return new InviteSharePage(std::move(inputs));
                           }};
    // This path lies outside "/invite", so InviteRouteGuard lets guests through to it.
    routes << AppRouteSpec{QStringLiteral("entity-share"), QStringLiteral("/share/entity"),
                           [](QWidget *, AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
                               // A missing title or path becomes an empty string, while a missing
                               // subtitle stays absent.
                               return new EntitySharePage(inviteQuery(state, QStringLiteral("title")).value_or(QString()),
                                                          inviteQuery(state, QStringLiteral("path")).value_or(QString()),
                                                          inviteQuery(state, QStringLiteral("subtitle")),
                                                          shareInputs(registry, state));
                           }};
    routes << AppRouteSpec{QStringLiteral("invite-entry"), QStringLiteral("/invite/entry"),
                           [](QWidget *, AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
                               // The path and the "invite" key match what buildInviteShareLink
                               // writes: a link ending in "/invite/entry?invite=AB12" opens this
                               // page with AB12. Change both sides together.
                               return new InviteEntryPage(registry.get<InviteRepository>(),
                                                          registry.get<InviteSession>(),
                                                          inviteQuery(state, QStringLiteral("invite")).value_or(QString()));
                           }};
    return routes;
}

QList<AppSettingsContribution> InviteAppModule::buildSettingsContributions(AppServiceRegistry &) {
    AppSettingsContribution section;
    section.id = QStringLiteral("invite.section");
    // The texts are built from the localizations passed in at call time, so no translated string
    // is stored here.
    section.titleBuilder = [](const AppLocalizations &l10n) { return l10n.inviteSettingsSection(); };
    section.group = AppSettingsGroup::modules;
    section.order = 90;

    AppSettingsContributionItem center;
    center.id = QStringLiteral("invite.center");
    center.icon = QStringLiteral("person_add_alt_1_outlined");
    // Must equal the name of a route from buildRoutes, here the first one.
    center.routeName = QStringLiteral("invite-center");
    center.titleBuilder = [](const AppLocalizations &l10n) { return l10n.inviteCenterTitle(); };
    center.subtitleBuilder = [](const AppLocalizations &l10n) { return l10n.inviteSettingsDescription(); };
    // The item is copied into the list, so its fields have to be set before this line.
    section.items = {center};
    return {section};
}

QList<std::shared_ptr<AppRouteGuard>> InviteAppModule::buildRouteGuards() {
    return {std::make_shared<InviteRouteGuard>()};
}

} // namespace inkvale

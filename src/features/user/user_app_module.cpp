/*
 * Wires the account side into the application. Registration builds a chain in which each link
 * needs the one before: configuration, back-end environment, token store, auth repository, session
 * controller, and then the notifier, AI access, upload and avatar services that work on that
 * session. The same configuration object runs through the chain. Some services are registered only
 * when the registry has none yet, so an earlier registration wins. The module also contributes the
 * account section of the settings and a route guard, which reads the session controller from the
 * registry at each navigation and sends signed-out visitors of the security pages to sign-in.
 */
#include "features/user/user_app_module.h"
#include "features/social_core/presentation/user_sign_in_routing.h"

#include "app/modular/app_service_registry.h"
#include "app/shell/app_secure_store.h"
#include "app/shell/app_toast_service.h"
#include "app/shell/app_url_launcher.h"
#include "app/platform/app_preferences.h"
#include "data/database/app_database.h"
#include "features/ai/data/ai_access.h"
#include "features/ai/data/ai_billing_settlement_notifier.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/storage_remote/data/inkvale_upload_repository.h"
#include "features/story/data/character_avatar_repository.h"
#include "features/user/application/inkvale_user_session_controller.h"
#include "features/user/application/sign_in_persistence_notice.h"
#include "features/user/application/user_session_notifier.h"
#include "features/user/data/explicit_sign_out_marker.h"
#include "features/user/data/inkvale_user_auth_repository.h"
#include "features/user/data/user_backend_environment_store.h"
#include "features/user/data/user_backend_settings.h"
#include "features/user/data/user_checkin_repository.h"
#include "features/user/data/user_identity_snapshot_store.h"
#include "features/social_core/data/user_token_store.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "shared/data/network_image_loader.h"

#include <QDebug>

#include <QHostAddress>
#include <QUrl>

namespace inkvale {

namespace {

// Holds no session of its own: each check asks the registry afresh, so a sign-in or sign-out
// counts from the next navigation on.
class UserSecurityRouteGuard final : public AppRouteGuard {
public:
    explicit UserSecurityRouteGuard(QStringList protectedPaths) : _protectedPaths(std::move(protectedPaths)) {}

    std::optional<QString> redirect(AppServiceRegistry &registry, const QString &location,
                                    const AppRouterState &state) override {
        // Paths are compared as whole strings, not as prefixes: "/user/security" is guarded, while
        // an address below it would pass until it is listed too.
        if (!_protectedPaths.contains(location)) return std::nullopt;
        // Without a session controller nobody can be signed in, so this counts as signed out. The
        // requested address goes along so that sign-in can know where the visitor was heading.
        if (!registry.contains<UserSessionController>()) return UserSignInRouting::signInRedirect(state.uri);
        const UserSessionState session = registry.get<UserSessionController>()->state();
        // A restore still running gets the benefit of the doubt; the page leaves for sign-in
        // if it ends signed out (see the route of these pages).
        if (session.status == UserSessionStatus::bootstrapping) return std::nullopt;
        if (!session.isAuthenticated()) return UserSignInRouting::signInRedirect(state.uri);
        return std::nullopt;
    }

private:
    QStringList _protectedPaths;
};

// Gives the session controller its starting identity. A stored snapshot that cannot be read is
// logged and treated like a missing one, so damaged preferences lead to a start without an
// identity instead of stopping the module's registration.
std::optional<UserIdentity> userStoredIdentity(const SharedPreferencesUserIdentitySnapshotStore &snapshots) {
    try {
        const std::optional<UserIdentitySnapshot> snapshot = snapshots.read();
        if (snapshot) return snapshot->toIdentity();
    } catch (const std::exception &error) {
        qWarning().noquote() << "user: the stored identity could not be read:" << error.what();
    }
    return std::nullopt;
}

} // namespace

// A null configuration is replaced by the default one here, so the other methods use _config
// without checking it.
UserAppModule::UserAppModule(std::shared_ptr<UserAuthFeatureConfig> config)
    : _config(config ? std::move(config) : buildDefaultUserAuthFeatureConfig()) {}

AppManifest UserAppModule::manifest() const {
    // The third value is the path that buildRoutes gives to the "user-profile" route; change both
    // together.
    return {QStringLiteral("user"), QStringLiteral("User"), QStringLiteral("/user/profile"),
            QStringLiteral("Anonymous guest mode, account login and security entry.")};
}

// These are services registerServices fetches without asking first whether they exist. The
// optional ones, such as the toast service, are tested with contains there and stay off this list.
QList<AppServiceNeed> UserAppModule::requiredServices() const {
    return {AppServiceNeed::of<AppDatabase>(),
            AppServiceNeed::of<AppSecureStore>(),
            AppServiceNeed::of<AppUrlLauncher>()};
}

// The registry is held by reference across the co_await, so it must outlive the returned task. The
// order of the steps matters: later ones take objects built by earlier ones, and an exception on
// the way leaves the remaining services unregistered.
QCoro::Task<> UserAppModule::registerServices(AppServiceRegistry &registry) {
    const std::shared_ptr<UserAuthFeatureConfig> config = _config;
    registry.registerSingleton<UserAuthFeatureConfig>(config);
    // Sign in with Apple (macOS only) and Huawei's services (Android only) are never offered here.
    const std::weak_ptr<UserAuthFeatureConfig> weakConfig = config;
    // The resolver is installed outside the registry and may outlive this module. The weak pointer
    // keeps it from holding the configuration alive; once that is gone it answers with an empty
    // address.
    AiPromptConfigStore::installBackendUrlResolver([weakConfig]() -> QString {
        const auto current = weakConfig.lock();
        return current ? apiBaseUrlOf(*current) : QString();
    });

    // The environment comes from the build alone, but the module still needs the library's
    // database in place: without it the start fails here, at this module's step.
    registry.get<AppDatabase>();
    auto environment = std::make_shared<UserBackendEnvironmentStore>(config);
    // The token store, the auth repository and the session are built only after this has finished,
    // and the base address further down is read after it as well.
    co_await environment->restore();
    registry.registerSingleton<UserBackendEnvironmentStore>(environment);

    auto tokens = std::make_shared<SecureUserTokenStore>(registry.get<AppSecureStore>());
    auto auth = std::make_shared<InkvaleUserAuthRepository>(config, tokens, registry.get<AppUrlLauncher>());

    const std::shared_ptr<AppPreferences> preferences = AppPreferences::of(registry);
    auto snapshots = std::make_shared<SharedPreferencesUserIdentitySnapshotStore>(preferences);
    // Read before the controller exists because the identity is a constructor argument. The
    // controller also receives the same snapshot store.
    std::optional<UserIdentity> identity = userStoredIdentity(*snapshots);
    auto controller = std::make_shared<InkvaleUserSessionController>(std::move(identity), config, snapshots, auth,
                                                                     std::make_shared<ExplicitSignOutMarker>(preferences));

    // Without a keyring the author learns once that this sign-in ends with the program.
    const std::shared_ptr<AppToastService> toast =
        registry.contains<AppToastService>() ? registry.get<AppToastService>() : nullptr;
    // The toast service was looked up once, just above, and is captured by the callback. If it was
    // absent then, the text is dropped silently, even if a toast service is registered later.
    new SignInPersistenceNotice(controller.get(), registry.get<AppSecureStore>(), [toast](const QString &text) {
        if (toast) toast->showInfo(text);
    });

    // Registered under the interface types, so other code asks for UserTokenStore, not for the
    // class behind it. They are the very objects the controller works with, not second instances.
    registry.registerSingleton<UserTokenStore>(tokens);
    registry.registerSingleton<UserAuthRepository>(auth);
    registry.registerSingleton<UserSessionController>(controller);
    // The latest AI billing echo, beside the session whose token the AI calls carry.
    if (!registry.contains<AiBillingSettlementNotifier>()) {
        registry.registerSingleton<AiBillingSettlementNotifier>(std::make_shared<AiBillingSettlementNotifier>());
    }
    // The one way into the AI: the session's token reader and its renewal.
    registry.registerSingleton<AiAccess>(std::make_shared<AiAccess>(AiAccess::forSession(controller)));
    // The session value screens watch; it follows the controller from the start.
    auto notifier = std::make_shared<UserSessionNotifier>();
    // Tied to the controller before it is registered, so whoever fetches the notifier gets one
    // already connected to the session.
    notifier->init(controller);
    registry.registerSingleton<UserSessionNotifier>(notifier);

    if (!registry.contains<CheckinRepository>()) {
        registry.registerSingleton<CheckinRepository>(std::make_shared<InkvaleCheckinRepository>(config));
    }
    if (!registry.contains<RemoteStorageRepository>()) {
        auto uploads = std::make_shared<InkvaleUploadRepository>(config, controller);
        // The registry hands the closer the interface type, so the lambda captures the concrete
        // repository to reach its close() and ignores the parameter.
        const std::function<QCoro::Task<>(std::shared_ptr<RemoteStorageRepository>)> close =
            [uploads](std::shared_ptr<RemoteStorageRepository>) -> QCoro::Task<> {
            uploads->close();
            co_return;
        };
        registry.registerSingleton<RemoteStorageRepository>(uploads, close);
    }
    // A back end on this machine (a developer's stand-in) serves its catalogue pictures over
    // plain http; then, and only then, loopback http is fetched too.
    const std::optional<QString> base = config->apiBaseUrl();
    const QUrl baseUrl(base.value_or(QString()));
    const bool loopbackBackEnd = baseUrl.scheme() == QLatin1String("http") &&
                                 QHostAddress(baseUrl.host()).isLoopback();
    if (loopbackBackEnd) {
        // The loader is shared by the whole process, so its current policy is read, one field
        // changed and the whole set back, which keeps the other settings.
        NetworkImagePolicy policy = NetworkImageLoader::shared().policy();
        policy.allowLoopbackHttp = true;
        NetworkImageLoader::shared().setPolicy(policy);
    }
    if (!registry.contains<CharacterAvatarRepository>()) {
        CharacterAvatarRepositoryOptions options;
        options.allowLoopbackHttp = loopbackBackEnd;
        // Must come after the upload step above, which ensures that a RemoteStorageRepository is
        // registered, be it this module's or an earlier one.
        registry.registerSingleton<CharacterAvatarRepository>(
            std::make_shared<CharacterAvatarRepository>(auth, registry.get<RemoteStorageRepository>(), options));
    }
}

QList<AppSettingsContribution> UserAppModule::buildSettingsContributions(AppServiceRegistry &) {
    AppSettingsContribution section;
    section.id = QStringLiteral("user.account");
    // Titles and subtitles are callbacks, so the text is produced from the localizations passed at
    // the call and not fixed when the section is built.
    section.titleBuilder = [](const AppLocalizations &l10n) { return l10n.userSettingsSection(); };
    section.group = AppSettingsGroup::account;
    section.order = 80;

    AppSettingsContributionItem profile;
    profile.id = QStringLiteral("user.profile");
    profile.icon = QStringLiteral("person_outline");
    // Route names here and in the items below must match the names given in buildRoutes, since an
    // item refers to its page by name alone.
    profile.routeName = QStringLiteral("user-profile");
    profile.titleBuilder = [](const AppLocalizations &l10n) { return l10n.userProfileTitle(); };
    profile.subtitleBuilder = [](const AppLocalizations &l10n) { return l10n.userProfileDescription(); };

    AppSettingsContributionItem legacyCard;
    legacyCard.id = QStringLiteral("user.legacy-card");
    legacyCard.icon = QStringLiteral("badge_outlined");
    legacyCard.routeName = QStringLiteral("user-legacy-card");
    legacyCard.titleBuilder = [](const AppLocalizations &) { return appText(QStringLiteral("legacyUserCardTitle")); };
    legacyCard.subtitleBuilder = [](const AppLocalizations &) {
        return appText(QStringLiteral("legacyUserCardSettingsDescription"));
    };

    AppSettingsContributionItem changePassword;
    changePassword.id = QStringLiteral("user.change-password");
    changePassword.icon = QStringLiteral("lock_outline");
    changePassword.routeName = QStringLiteral("user-change-password");
    changePassword.titleBuilder = [](const AppLocalizations &l10n) { return l10n.userChangePasswordTitle(); };
    changePassword.subtitleBuilder = [](const AppLocalizations &l10n) { return l10n.userSecurityDescription(); };

    AppSettingsContributionItem security;
    security.id = QStringLiteral("user.security");
    security.icon = QStringLiteral("verified_user_outlined");
    security.routeName = QStringLiteral("user-security");
    security.titleBuilder = [](const AppLocalizations &l10n) { return l10n.userSecurityTitle(); };
    security.subtitleBuilder = [](const AppLocalizations &l10n) { return l10n.userSecurityDescription(); };

    section.items = {profile, legacyCard, changePassword, security};
    return {section};
}

// One list serves two users: the guard that redirects on navigation and the hook in buildRoutes
// that watches a page already open. A new protected page needs its path here and the guarded flag
// on its route. The static is built on the first call, so the returned reference stays valid.
const QStringList &UserAppModule::securityPaths() {
    static const QStringList paths = {QStringLiteral("/user/security"), QStringLiteral("/user/change-password")};
    return paths;
}

QList<std::shared_ptr<AppRouteGuard>> UserAppModule::buildRouteGuards() {
    return {std::make_shared<UserSecurityRouteGuard>(securityPaths())};
}

} // namespace inkvale

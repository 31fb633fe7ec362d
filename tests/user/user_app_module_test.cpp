/*
 * Exercises UserAppModule from three sides: service registration into a hand-built registry, the
 * route guard and settings section called directly, and the account routes inside a bootstrapped
 * runtime that also holds the library module. The registration tests fill the registry first, run
 * registerServices, then look the results up again. The guard test swaps in a session whose state
 * it sets itself, while the route tests navigate the real router and inspect the page it builds.
 * The back end resolver of AiPromptConfigStore is static state shared by the whole process, so the
 * registration tests clear it when they end.
 */
#include "app/modular/app_registry.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_preferences.h"
#include "app/shell/app_secure_store.h"
#include "data/database/app_database.h"
#include "data/database/database_connection.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/library/library_app_module.h"
#include "features/storage_remote/data/inkvale_upload_repository.h"
#include "features/story/data/character_avatar_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/user/data/user_backend_environment_store.h"
#include "features/user/data/user_identity_snapshot_store.h"
#include "features/social_core/data/user_token_store.h"
#include "features/user/domain/checkin_repository.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "features/user/domain/user_auth_repository.h"
#include "features/user/presentation/user_route_arguments.h"
#include "features/user/user_app_module.h"
#include "l10n/app_localizations.h"
#include "shared_kit_test_support.h"
#include "user_auth_fixture.h"

#include <QVBoxLayout>

#include "features/library/presentation/library_mine_page.h"
#include "features/user/presentation/legacy_user_card_page.h"
#include "features/user/presentation/user_account_security_page.h"
#include "features/user/presentation/user_password_pages.h"
#include "features/user/presentation/user_profile_page.h"
#include "features/user/presentation/user_register_page.h"
#include "features/user/presentation/user_sign_in_page.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The two addresses differ so that a switch of environment shows up in the URL that is read back.
// The configuration starts on remoteProd, which selects the /v1 address of api.example.org.
std::shared_ptr<UserAuthFeatureConfig> userModuleConfig() {
    UserBackendAddresses addresses;
    addresses.apiBaseUrl = QStringLiteral("https://api.example.org/v1");
    addresses.devApiBaseUrl = QStringLiteral("https://dev.example.org/v1");
    return std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, addresses, QLocale(QLocale::English));
}

// The results are empty because the registration test compares only the pointer, to see whether
// the module kept a repository that was already there.
class PresetRemoteStorage final : public RemoteStorageRepository {
public:
    QCoro::Task<UploadTicket> createUploadTicket(QString, UploadScene) override { co_return UploadTicket{}; }
    QCoro::Task<RemoteObjectDescriptor> uploadFile(QByteArray, QString, UploadTicket) override { co_return {}; }
};

class PresetCheckins final : public CheckinRepository {
public:
    QCoro::Task<std::optional<CheckinStatus>> fetchStatus(QString) override { co_return std::nullopt; }
    QCoro::Task<CheckinClaimResult> claimToday(QString) override { co_return {}; }
};

// The registrations of one run of the module over a fresh registry.
TEST(UserAppModuleTest, RegistersTheAccountServicesInOrderFromWhatIsStored) {
    const UserIdentitySnapshot stored{QStringLiteral("u-7"), QStringLiteral("Ann"), std::nullopt, std::nullopt, std::nullopt};
    const struct {
        const char *label;
        std::optional<QString> snapshot;
        bool presetRepositories;
        // Id expected in the session state straight after registration; nullopt means the state
        // must carry no identity at all, which is also the outcome for the snapshot with cut-off
        // JSON.
        std::optional<QString> identityId;
    } cases[] = {
        {"nothing stored", std::nullopt, false, std::nullopt},
        {"a stored identity", stored.toJsonString(), false, QStringLiteral("u-7")},
        {"a corrupt snapshot", QStringLiteral("{\"id\": 5"), false, std::nullopt},
        {"repositories registered earlier", std::nullopt, true, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Declared inside the loop, so each case gets its own data root, and before the registry,
        // so it is destroyed after it.
        test::TempDataRoot root;
        // The module reads the store its registry holds, not the process-wide one.
        const auto preferences = std::make_shared<MemoryAppPreferences>();
        // The snapshot has to be in place before registerServices runs, because the session state
        // is checked right after it with no restore in between.
        if (c.snapshot) preferences->setValue(SharedPreferencesUserIdentitySnapshotStore::preferenceKey, *c.snapshot);
        AppServiceRegistry registry;
        registry.registerSingleton<AppPreferences>(preferences);
        // The database must be registered before the module; the next test shows registration
        // failing without it.
        blockingWait(obtainRegisteredAppDatabase(registry));
        registry.registerSingleton<AppSecureStore>(std::make_shared<MemoryAppSecureStore>());
        registry.registerSingleton<AppUrlLauncher>(std::make_shared<test::FakeBrowser>());
        // Both presets are created in every case, even when they are not registered. The pointer
        // comparisons further down then give false for the cases where the module supplied its own
        // repositories.
        const auto presetStorage = std::make_shared<PresetRemoteStorage>();
        const auto presetCheckins = std::make_shared<PresetCheckins>();
        if (c.presetRepositories) {
            registry.registerSingleton<RemoteStorageRepository>(presetStorage);
            registry.registerSingleton<CheckinRepository>(presetCheckins);
        }
        const auto config = userModuleConfig();
        UserAppModule module(config);
        blockingWait(module.registerServices(registry));

        // Compares the shared pointer, not the contents: the registry must hold the very object
        // the test keeps, or the change of environment made below would not reach the services.
        EXPECT_EQ(registry.get<UserAuthFeatureConfig>(), config);
        EXPECT_EQ(registry.get<UserBackendEnvironmentStore>()->config, config);
        EXPECT_TRUE(registry.contains<UserTokenStore>());
        EXPECT_TRUE(registry.contains<UserAuthRepository>());
        EXPECT_TRUE(registry.contains<CharacterAvatarRepository>());
        const UserSessionState state = registry.get<UserSessionController>()->state();
        // A stored identity is available at once but does not count as a finished restore: the
        // status stays bootstrapping in all four cases, including the one where u-7 is already
        // known.
        EXPECT_EQ(state.status, UserSessionStatus::bootstrapping);
        EXPECT_EQ(state.identity ? std::optional<QString>(state.identity->id) : std::nullopt, c.identityId);
        EXPECT_EQ(registry.get<RemoteStorageRepository>() == presetStorage, c.presetRepositories);
        EXPECT_EQ(registry.get<CheckinRepository>() == presetCheckins, c.presetRepositories);

        // The AI settings read the back end of the configuration in effect at each call.
        AiPromptConfigStore aiConfig(registry.get<AppDatabase>());
        EXPECT_EQ(blockingWait(aiConfig.loadBackendUrl()), QStringLiteral("https://api.example.org/v1"));
        // Nothing is registered again and the same store is asked a second time. The answer moves
        // from the api to the dev address only if the resolver reads the shared configuration on
        // each call instead of keeping a copy.
        config->environment = UserBackendEnvironment::remoteDev;
        EXPECT_EQ(blockingWait(aiConfig.loadBackendUrl()), QStringLiteral("https://dev.example.org/v1"));

        // Taken before the registry is disposed, so that the repository is still alive and can be
        // asked afterwards whether it was closed.
        const std::shared_ptr<RemoteStorageRepository> storage = registry.get<RemoteStorageRepository>();
        blockingWait(registry.dispose());
        // The one disposer of the module closed its upload client.
        const auto uploads = std::dynamic_pointer_cast<InkvaleUploadRepository>(storage);
        EXPECT_EQ(uploads != nullptr, !c.presetRepositories);
        if (uploads) {
            EXPECT_TRUE(uploads->isClosed());
        }
    }
    // The resolver is static and would outlive the registries and configurations of this test, so
    // an empty one replaces it.
    AiPromptConfigStore::installBackendUrlResolver({});
}

TEST(UserAppModuleTest, WithoutTheDatabaseTheModuleFails) {
    test::TempDataRoot root;
    AppServiceRegistry registry;
    registry.registerSingleton<AppSecureStore>(std::make_shared<MemoryAppSecureStore>());
    UserAppModule module(userModuleConfig());
    // A try block is used instead of EXPECT_THROW because the message is checked too: it must name
    // the missing service. Preferences and the URL launcher are absent from this registry as well,
    // yet the database is the one reported.
    try {
        blockingWait(module.registerServices(registry));
        ADD_FAILURE() << "registered without a database";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Service not registered: AppDatabase"));
    }
    // Cleared whether or not the failed registration got as far as installing a resolver.
    AiPromptConfigStore::installBackendUrlResolver({});
}

// Returns whatever state the test puts in value; the other overrides do nothing, so no restore or
// expiry can change the state behind the guard's back.
class SettableSession final : public UserSessionController {
public:
    UserSessionState state() const override { return value; }
    bool startBackgroundRestore() override { return false; }
    void applyTokenRefresh(const QString &, const Json &) override {}
    QCoro::Task<> expireSession() override { co_return; }
    UserSessionState value;
};

// Turns a label of the guard table into a state. "restoring" relies on a default-constructed state
// meaning an unfinished restore, "signed in" fills in identity and token, and other labels, such
// as "guest", come out anonymous. "none" is handled by the caller and does not reach this
// function.
UserSessionState sessionIn(const QString &kind) {
    UserSessionState state;
    if (kind == QLatin1String("restoring")) return state;
    state.status = UserSessionStatus::anonymous;
    if (kind == QLatin1String("signed in")) {
        state.status = UserSessionStatus::authenticated;
        state.identity = UserIdentity{UserIdentityKind::authenticated, QStringLiteral("u-1"), QStringLiteral("Ann")};
        state.jwt = QStringLiteral("jwt");
    }
    return state;
}

TEST(UserAppModuleTest, TheSecurityGuardSendsOnlySignedOutSessionsToSignIn) {
    // The whole requested address travels as one query value, so its own separators are escaped:
    // /user/security?tab=2 becomes %2Fuser%2Fsecurity%3Ftab%3D2.
    const QString toSignIn = QStringLiteral("/login?from=%2Fuser%2Fsecurity%3Ftab%3D2");
    // A missing controller counts as signed out, while an unfinished restore lets the page open,
    // since the outcome is not known yet. The profile and legacy card stay open to guests, and
    // /user/security/x shows that the guard matches the exact path, not a prefix.
    const struct {
        QString path;
        QString session; // "none" for no controller
        // nullopt means the guard lets the navigation go ahead.
        std::optional<QString> redirect;
    } cases[] = {
        {"/user/security", "none", toSignIn},
        {"/user/security", "restoring", std::nullopt},
        {"/user/security", "guest", toSignIn},
        {"/user/security", "signed in", std::nullopt},
        {"/user/change-password", "guest", QStringLiteral("/login?from=%2Fuser%2Fchange-password%3Ftab%3D2")},
        {"/user/change-password", "restoring", std::nullopt},
        {"/user/profile", "guest", std::nullopt},
        {"/user/legacy-card", "none", std::nullopt},
        {"/user/security/x", "guest", std::nullopt},
    };
    UserAppModule module(userModuleConfig());
    // The guards are built once, before any registry exists, so each decision has to come from the
    // registry passed to redirect.
    const QList<std::shared_ptr<AppRouteGuard>> guards = module.buildRouteGuards();
    ASSERT_EQ(guards.size(), 1);
    for (const auto &c : cases) {
        AppServiceRegistry registry;
        if (c.session != QLatin1String("none")) {
            auto session = std::make_shared<SettableSession>();
            session->value = sessionIn(c.session);
            registry.registerSingleton<UserSessionController>(session);
        }
        AppRouterState state;
        state.path = c.path;
        // Only uri carries the query. The expected redirects contain tab=2, so the guard must
        // build the return address from uri and not from path.
        state.uri = c.path + QStringLiteral("?tab=2");
        EXPECT_EQ(guards.first()->redirect(registry, c.path, state), c.redirect)
            << c.path.toStdString() << " / " << c.session.toStdString();
    }
}

TEST(UserAppModuleTest, TheAccountSectionListsFourItemsInTheAccountGroup) {
    test::LocaleScope locale{QStringLiteral("en")};
    AppServiceRegistry registry;
    // The module is a temporary that is destroyed at the end of this statement, so the title and
    // subtitle builders called below must work without it. The empty registry shows that building
    // the section needs no service.
    const QList<AppSettingsContribution> sections = UserAppModule(userModuleConfig()).buildSettingsContributions(registry);
    ASSERT_EQ(sections.size(), 1);
    const AppSettingsContribution &section = sections.first();
    EXPECT_EQ(section.id, QStringLiteral("user.account"));
    EXPECT_EQ(section.group, AppSettingsGroup::account);
    EXPECT_EQ(section.order, 80);
    const AppLocalizations l10n = *AppLocalizations::of();
    EXPECT_EQ(section.titleBuilder(l10n), l10n.userSettingsSection());
    QStringList rows;
    for (const AppSettingsContributionItem &item : section.items) {
        // Each item is flattened to one string, so the single list comparison below checks count,
        // order, icon, route and subtitle together. An item without a route name would leave two
        // spaces in a row and fail to match.
        rows << item.id + " " + item.icon + " " + item.routeName.value_or(QString()) + " " + item.subtitleBuilder(l10n);
        EXPECT_FALSE(item.titleBuilder(l10n).isEmpty());
    }
    EXPECT_EQ(rows, (QStringList{
                        "user.profile person_outline user-profile " + l10n.userProfileDescription(),
                        "user.legacy-card badge_outlined user-legacy-card " + appText("legacyUserCardSettingsDescription"),
                        "user.change-password lock_outline user-change-password " + l10n.userSecurityDescription(),
                        "user.security verified_user_outlined user-security " + l10n.userSecurityDescription(),
                    }));
}

// The account routes over the library's real database, as the application builds them.
class UserRoutesTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppRegistry modules({std::make_shared<LibraryAppModule>(), std::make_shared<UserAppModule>()},
                            QStringLiteral("library"));
        // Only two modules take part here, so shell branches may end up without pages; the flag
        // has to be set before bootstrap.
        modules.allowEmptyShellBranches = true;
        // The runtime is kept in the fixture while the local module registry ends with SetUp.
        runtime = blockingWait(modules.bootstrap());
        window.resize(900, 700);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(runtime->router()->view());
        window.show();
    }
    // Disposal is awaited here, while the window and the temporary data root still exist.
    void TearDown() override {
        window.close();
        blockingWait(runtime->dispose());
    }

    AppRouter &router() { return *runtime->router(); }
    // Navigates and returns the current page if it is a Page itself, otherwise the first Page
    // found among its descendants. The result is null when there is no current page or it contains
    // none of that type.
    template <typename Page = UserRouteStandInPage> Page *open(const QString &location) {
        router().go(location);
        QCoreApplication::processEvents();
        QWidget *page = router().currentPage();
        if (!page) return nullptr;
        if (auto *exact = qobject_cast<Page *>(page)) return exact;
        return page->findChild<Page *>();
    }

    // Members are destroyed in reverse order: the window goes first, then the runtime, and the
    // data root last, so the files outlive the database that uses them.
    test::TempDataRoot root;
    test::LocaleScope locale{QStringLiteral("en")};
    std::shared_ptr<AppRuntime> runtime;
    QWidget window;
};

TEST_F(UserRoutesTest, EachAddressBuildsItsPageWithTheArgumentsOfItsQuery) {
    const struct {
        QString location;
        QString name;
        std::optional<QString> from;
        std::optional<QString> invite;
        std::optional<QString> communityName;
    } cases[] = {
        {"/mine", "library-mine"},
        {"/mine/submissions", "mine-submissions"},
        {"/mine/reading", "mine-reading"},
        {"/mine/calls", "mine-calls"},
        {"/login?from=%2Fa", "login", "/a"},
        {"/user/login?from=%2Fa", "user-login", "/a"},
        {"/login?from=%2F%2Fx", "login"},
        {"/login?from=https%3A%2F%2Fx", "login"},
        {"/login?from=%2F%5Cevil.example", "login"},
        {"/user/register?from=%2Fa%3Fb%3D1&invite=ABCDEF&communityName=%E5%86%99", "user-register", "/a?b=1", "ABCDEF",
         QStringLiteral("写")},
        {"/user/register?from=https%3A%2F%2Fx", "user-register"},
        {"/user/forgot-password", "user-forgot-password"},
        {"/user/profile", "user-profile"},
        {"/user/legacy-card", "user-legacy-card"},
        {"/user/change-password", "user-change-password"},
        {"/user/security", "user-security"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location.toStdString());
        if (c.name == QLatin1String("library-mine")) {
            EXPECT_TRUE(open<LibraryMinePage>(c.location));
            continue;
        }
        // Matches both login and user-login, two addresses that build the same page; the route
        // name tells them apart.
        if (c.name.contains(QLatin1String("login"))) {
            UserSignInPage *signIn = open<UserSignInPage>(c.location);
            // ASSERT ends the whole test here, because the next lines dereference the page.
            ASSERT_TRUE(signIn);
            EXPECT_EQ(router().currentState().name, c.name);
            EXPECT_EQ(signIn->from(), c.from);
            EXPECT_EQ(signIn->config(), runtime->services().get<UserAuthFeatureConfig>());
            continue;
        }
        if (c.name == QLatin1String("user-register")) {
            UserRegisterPage *registration = open<UserRegisterPage>(c.location);
            ASSERT_TRUE(registration);
            EXPECT_EQ(registration->inputs().from, c.from);
            EXPECT_EQ(registration->inputs().invite, c.invite);
            EXPECT_EQ(registration->inputs().communityName, c.communityName);
            continue;
        }
        if (c.name == QLatin1String("user-forgot-password")) {
            EXPECT_TRUE(open<UserForgotPasswordPage>(c.location));
            continue;
        }
        if (c.name == QLatin1String("user-change-password")) {
            EXPECT_TRUE(open<UserChangePasswordPage>(c.location));
            continue;
        }
        if (c.name == QLatin1String("user-legacy-card")) {
            EXPECT_TRUE(open<LegacyUserCardPage>(c.location));
            continue;
        }
        if (c.name == QLatin1String("user-profile")) {
            EXPECT_TRUE(open<UserProfilePage>(c.location));
            continue;
        }
        if (c.name == QLatin1String("user-security")) {
            EXPECT_TRUE(open<UserAccountSecurityPage>(c.location));
            continue;
        }
        UserRouteStandInPage *page = open(c.location);
        ASSERT_TRUE(page);
        EXPECT_EQ(router().currentState().name, c.name);
        EXPECT_EQ(page->text(), QStringLiteral("Page unavailable"));
        const UserRouteArguments &arguments = page->arguments();
        EXPECT_EQ(arguments.from, c.from);
        EXPECT_EQ(arguments.invite, c.invite);
        EXPECT_EQ(arguments.communityName, c.communityName);
    }
    // Development pages are left out of this build.
    router().go(QStringLiteral("/user/dev-auth-entry"));
    // An address that matches no route leaves the state without a name.
    EXPECT_EQ(router().currentState().name, QString());
}

// The session is still being restored when the security page opens; once the restore ends
// signed out, the page gives way to sign-in.
TEST_F(UserRoutesTest, ASecurityPageOpenedDuringTheRestoreLeavesWhenItEndsSignedOut) {
    const auto controller = runtime->services().get<UserSessionController>();
    // Bootstrapping the runtime must not start the restore by itself; otherwise the page could not
    // be opened in the undecided state this test needs.
    ASSERT_EQ(controller->state().status, UserSessionStatus::bootstrapping);
    ASSERT_TRUE(open<UserAccountSecurityPage>(QStringLiteral("/user/security?tab=1")));
    // The path excludes the query, whereas currentLocation, checked further down, includes it.
    EXPECT_EQ(router().currentState().path, QStringLiteral("/user/security"));

    controller->startBackgroundRestore();
    ASSERT_TRUE(test::waitUntil([&] { return controller->state().status != UserSessionStatus::bootstrapping; }));
    // Lets the router act on the changed session before the location is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller->state().isAuthenticated());
    // The query of the abandoned page is kept, so signing in can return to tab=1.
    EXPECT_EQ(router().currentLocation(), QStringLiteral("/login?from=%2Fuser%2Fsecurity%3Ftab%3D1"));

    // With the restore over, the guard redirects during go itself; no events are processed before
    // the check. This address has no query, so from holds just the path.
    router().go(QStringLiteral("/user/change-password"));
    EXPECT_EQ(router().currentLocation(), QStringLiteral("/login?from=%2Fuser%2Fchange-password"));
}

} // namespace

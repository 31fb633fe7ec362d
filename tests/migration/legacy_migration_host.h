#pragma once

#include "app/modular/app_registry.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_route_page.h"
#include "app/navigation/app_router.h"
#include "app/shell/desktop_mobile_utility_navigator.h"
#include "app/shell/shell_services.h"
#include "features/migration/application/legacy_migration_platform_factories.h"
#include "features/migration/legacy_migration_app_module.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "features/social_core/domain/user_session_controller.h"

#include "fake_back_end.h"
#include "legacy_phone_test_support.h"
#include "legacy_writer_test_support.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include "../e2e/e2e_scripted_picker.h"
#include "../settings/settings_test_support.h"

#include <QLabel>

#include <memory>

namespace inkvale::test {

// A session the test sets; each account change is a new generation, as the real one's is.
class MigrationTestSession final : public UserSessionController {
public:
    UserSessionState state() const override { return current; }
    quint64 sessionGeneration() const override { return generation; }
    bool startBackgroundRestore() override { return false; }
    // A refresh changes neither the state nor the generation, so the session stays just as the
    // test last set it.
    void applyTokenRefresh(const QString &, const Json &) override {}
    QCoro::Task<> expireSession() override { co_return; }
    // State and generation are both updated before the signal, so a listener that reads them back
    // sees the new pair. Starting from 1, a sign-in gives generation 2 and a sign-out after it 3.
    // Setting an equal state still counts as a change.
    void set(UserSessionState state) {
        current = std::move(state);
        ++generation;
        emit stateChanged();
    }
    void signIn(const QString &id, const QString &token) {
        UserIdentity identity;
        identity.kind = UserIdentityKind::authenticated;
        identity.id = id;
        set({UserSessionStatus::authenticated, identity, token, std::nullopt});
    }
    void signOut() { set({UserSessionStatus::anonymous, std::nullopt, std::nullopt, std::nullopt}); }

    UserSessionState current{UserSessionStatus::anonymous, std::nullopt, std::nullopt, std::nullopt};
    quint64 generation = 1;
};

// The account side as far as the migration needs it: the back end's address, the session,
// and the sign-in and account-security pages as labels.
class MigrationAccountStandIn final : public AppModule {
public:
    MigrationAccountStandIn(std::shared_ptr<UserAuthFeatureConfig> config, std::shared_ptr<UserSessionController> session)
        : _config(std::move(config)), _session(std::move(session)) {}
    AppManifest manifest() const override { return {QStringLiteral("user"), QStringLiteral("User"), QStringLiteral("/mine"), {}}; }
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override {
        // Registers the very objects the host holds, so a sign-in made on the host's session after
        // open() is seen by the services.
        registry.registerSingleton<UserAuthFeatureConfig>(_config);
        registry.registerSingleton<UserSessionController>(_session);
        co_return;
    }
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &) override {
        const auto label = [](QWidget *, AppServiceRegistry &, const AppRouterState &state) -> QWidget * {
            auto *text = new QLabel(state.uri);
            text->setObjectName(QStringLiteral("stand-in-page"));
            return new AppRoutePage(state, text);
        };
        return {{QStringLiteral("mine"), QStringLiteral("/mine"), label},
                {QStringLiteral("user-login"), QStringLiteral("/login"), label},
                {QStringLiteral("user-security"), QStringLiteral("/mine/security"), label}};
    }
    int shellBranch() const override { return 4; }

private:
    std::shared_ptr<UserAuthFeatureConfig> _config;
    std::shared_ptr<UserSessionController> _session;
};

// The library side: the real database of the fixture and a home page.
class MigrationLibraryStandIn final : public AppModule {
public:
    explicit MigrationLibraryStandIn(std::shared_ptr<AppDatabase> database) : _database(std::move(database)) {}
    AppManifest manifest() const override { return {QStringLiteral("library"), QStringLiteral("Library"), QStringLiteral("/home"), {}}; }
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override {
        // The same database the fixture writes to, so a test can check imported rows there
        // directly.
        registry.registerSingleton<AppDatabase>(_database);
        co_return;
    }
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &) override {
        return {{QStringLiteral("library"), QStringLiteral("/home"),
                 [](QWidget *, AppServiceRegistry &, const AppRouterState &state) -> QWidget * { return new AppRoutePage(state, new QLabel); }}};
    }
    int shellBranch() const override { return 2; }

private:
    std::shared_ptr<AppDatabase> _database;
};

// The platform's factories over the fixture's workspace and clock, with the phone's old app in
// `phone`.
inline LegacyMigrationServiceFactories migrationTestFactories(LegacyWriterFixture &fx, std::shared_ptr<ScriptedPhoneGateway> phone) {
    LegacyMigrationServiceFactories made = LegacyMigrationServiceFactories::platform();
    // The database and platform come from the caller at the time of the call; only the files and
    // the clock are taken from the fixture.
    made.cloudFile = [&fx](std::shared_ptr<AppDatabase> database, const PlatformProfile &platform) {
        return createPlatformLegacyIkvxCloudFileMigrationCoordinator(std::move(database), platform, fx.files, fx.clock);
    };
    made.archiveFile = [&fx](std::shared_ptr<AppDatabase> database, const PlatformProfile &platform) {
        return createPlatformLegacyArchiveFileMigrationCoordinator(std::move(database), platform, fx.files, fx.clock);
    };
    // The profile is ignored, so the scripted phone is handed out on whichever platform a test
    // opens, "linux" included.
    made.localGateway = [phone](const PlatformProfile &) -> std::shared_ptr<LegacyMigrationGateway> { return phone; };
    made.local = [&fx](std::shared_ptr<AppDatabase> database, const PlatformProfile &platform,
                       std::shared_ptr<LegacyMigrationGateway> gateway) {
        return createPlatformLegacyMigrationCoordinator(std::move(database), platform, std::move(gateway), fx.files, fx.clock);
    };
    return made;
}

// Both addresses point at the fake back end, so the choice between the normal and the development
// address cannot send a request elsewhere.
inline std::shared_ptr<UserAuthFeatureConfig> migrationConfig(const FakeBackEnd &backEnd) {
    UserBackendAddresses addresses;
    addresses.apiBaseUrl = backEnd.baseUrl();
    addresses.devApiBaseUrl = backEnd.baseUrl();
    return std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, addresses, QLocale(QLocale::English));
}

// The migration module with its real services over the fixture's database and workspace,
// inside the desktop's utility navigator, against the fake back end.
class LegacyMigrationHost {
public:
    // Seeding comes first because the writer is looked up among the demo accounts. The members are
    // already built when this body runs.
    LegacyMigrationHost() {
        backEnd.accounts().seedDemo();
        backEnd.legacyMigration().seedDemo();
        writer = backEnd.accounts().userByEmail(QStringLiteral("writer@example.org"));
    }
    // The navigator was given the runtime's services, so its pages are destroyed before those
    // services are disposed. Disposal is waited for here, while the back end and fixture are still
    // alive, since members go only after this body. The runtime is null if open() was never
    // called.
    ~LegacyMigrationHost() {
        navigator.reset();
        if (runtime) blockingWait(runtime->services().dispose());
    }

    // Sets or clears the old account's id (42) before signing in, because the sign-in emits
    // stateChanged and listeners may ask the back end about the link at once. Calling it again
    // with the other value switches the link and starts a new session generation.
    void signInWriter(bool linked) {
        writer->legacyUserId = linked ? std::optional<qint64>(42) : std::nullopt;
        session->signIn(writer->id, backEnd.accounts().issueTokens(writer->id).jwt);
    }

    LegacyMigrationServiceFactories factories() { return migrationTestFactories(fx, phoneGateway); }

    // Boots the app at `location` and returns its router, which is valid as long as the navigator
    // is. Session, phone and picker can be scripted before the call or after it, as they are
    // shared with the services.
    AppRouter &open(const QString &location, const QString &platformName = QStringLiteral("linux")) {
        AppRegistry registry({std::make_shared<MigrationLibraryStandIn>(fx.story.database),
                              std::make_shared<MigrationAccountStandIn>(migrationConfig(backEnd), session),
                              std::make_shared<LegacyMigrationAppModule>(factories())},
                             QStringLiteral("library"));
        registry.allowEmptyShellBranches = true;
        // The name and picker are captured by value, but a coroutine lambda reads its captures
        // from the closure and not from its own frame. The closure must therefore outlive the
        // suspension, which holds because `registry` stays in scope while bootstrap is waited for
        // below.
        registry.shellServicesFactory = [platformName, picker = picker]() -> QCoro::Task<ShellServiceBundle> {
            ShellServiceBundle bundle = co_await ShellServices::create();
            // Overrides the created bundle's profile and picker before it is handed on, so the
            // services see the platform the test named and file choices come from the script.
            bundle.platformProfile = settingsPlatform(platformName);
            bundle.filePicker = picker;
            co_return bundle;
        };
        // Must finish before the navigator is built, which takes the runtime's services.
        runtime = blockingWait(registry.bootstrap());
        navigator = std::make_unique<DesktopMobileUtilityNavigator>(registry, runtime->servicesPointer(), location);
        navigator->resize(900, 1000);
        navigator->show();
        return *navigator->router();
    }

    // The page the router shows now, when it is of that type.
    template <typename Page>
    Page *page() const {
        // Null before open() and when the router has no current page, so a test can use the result
        // as a check. The page itself is tried first because findChild() searches descendants and
        // never the object it is called on; a screen wrapped in a route page is found by the
        // second step.
        QWidget *current = navigator ? navigator->router()->currentPage() : nullptr;
        if (!current) return nullptr;
        if (auto *direct = qobject_cast<Page *>(current)) return direct;
        return current->findChild<Page *>();
    }

    // The screens read the real tables, English unless a test scopes another language.
    LocaleScope english{QStringLiteral("en")};
    FakeBackEnd backEnd;
    // Not owned here. It is set in the constructor, and signInWriter() writes through it without a
    // null check.
    FakeUser *writer = nullptr;
    // Declared above the runtime and navigator so that it is destroyed after them; the factories
    // inside keep a reference to it.
    LegacyWriterFixture fx;
    std::shared_ptr<MigrationTestSession> session = std::make_shared<MigrationTestSession>();
    std::shared_ptr<e2e::ScriptedFilePicker> picker = std::make_shared<e2e::ScriptedFilePicker>();
    // One phone for the whole host: each call of factories() passes this same gateway on.
    std::shared_ptr<ScriptedPhoneGateway> phoneGateway = std::make_shared<ScriptedPhoneGateway>();
    std::shared_ptr<AppRuntime> runtime;
    std::unique_ptr<DesktopMobileUtilityNavigator> navigator;
};

} // namespace inkvale::test

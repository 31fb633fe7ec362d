#pragma once

#include "app/modular/app_registry.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_route_page.h"
#include "app/navigation/app_router.h"
#include "app/shell/app_secure_store.h"
#include "app/shell/desktop_mobile_utility_navigator.h"
#include "app/shell/shell_services.h"
#include "features/community/community_app_module.h"
#include "features/growth/data/growth_repository.h"
#include "features/growth/growth_app_module.h"
#include "features/library/presentation/library_mine_page.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/user/application/user_session_notifier.h"
#include "features/social_core/data/user_token_store.h"
#include "features/social_core/domain/user_auth_feature_config.h"

#include "fake_back_end.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace inkvale::test {

// A session the test drives by hand. set() announces the change, while writing to current directly
// is silent and suits only the time before anything listens. Token refreshes and expiry requests
// do nothing here, so the state changes only when the test changes it.
class SettableSession final : public UserSessionController {
public:
    UserSessionState state() const override { return current; }
    bool startBackgroundRestore() override { return false; }
    void applyTokenRefresh(const QString &, const Json &) override {}
    QCoro::Task<> expireSession() override { co_return; }
    void set(UserSessionState state) {
        // Stored before the signal, so a listener that calls state() sees the new session.
        current = std::move(state);
        emit stateChanged();
    }
    UserSessionState current{UserSessionStatus::anonymous, std::nullopt, std::nullopt, std::nullopt};
};

inline UserSessionState signedInAs(const QString &id, const QString &token) {
    UserIdentity identity;
    identity.kind = UserIdentityKind::authenticated;
    identity.id = id;
    identity.displayName = QStringLiteral("林夕");
    return {UserSessionStatus::authenticated, identity, token, std::nullopt};
}

// The account side as far as growth needs it: the back end's address, the session and its
// token store, the Mine page (the real one, given the registered growth repository) and sign-in.
class GrowthAccountStandIn final : public AppModule {
public:
    GrowthAccountStandIn(std::shared_ptr<UserAuthFeatureConfig> config, std::shared_ptr<UserSessionController> session,
                         std::shared_ptr<UserSessionNotifier> notifier)
        : _config(std::move(config)), _session(std::move(session)), _notifier(std::move(notifier)) {}
    AppManifest manifest() const override { return {QStringLiteral("user"), QStringLiteral("User"), QStringLiteral("/mine"), {}}; }
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override {
        registry.registerSingleton<UserAuthFeatureConfig>(_config);
        registry.registerSingleton<UserSessionController>(_session);
        // The token store is new on each registration and starts without tokens, even when the
        // session already carries one.
        registry.registerSingleton<UserTokenStore>(std::make_shared<SecureUserTokenStore>(std::make_shared<MemoryAppSecureStore>()));
        co_return;
    }
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &) override {
        // Shows the opened address as its text, so a test can read where a navigation ended.
        const auto label = [](QWidget *, AppServiceRegistry &, const AppRouterState &state) -> QWidget * {
            return new AppRoutePage(state, new QLabel(state.uri));
        };
        // Copied so that the page builder holds the notifier itself and does not depend on this
        // module staying alive.
        const std::shared_ptr<UserSessionNotifier> notifier = _notifier;
        const auto mine = [notifier](QWidget *, AppServiceRegistry &registry, const AppRouterState &) -> QWidget * {
            LibraryMinePageServices services;
            services.session = notifier;
            // Looked up when the page is built, not when the routes are, so the growth module may
            // register after this one. Without it the page simply gets no growth repository.
            if (registry.contains<GrowthRepository>()) services.growth = registry.get<GrowthRepository>();
            return new LibraryMinePage(std::move(services));
        };
        return {{QStringLiteral("library-mine"), QStringLiteral("/mine"), mine},
                {QStringLiteral("user-login"), QStringLiteral("/login"), label},
                {QStringLiteral("settings-group"), QStringLiteral("/settings/:groupId"), label}};
    }
    int shellBranch() const override { return 4; }

private:
    std::shared_ptr<UserAuthFeatureConfig> _config;
    std::shared_ptr<UserSessionController> _session;
    std::shared_ptr<UserSessionNotifier> _notifier;
};

// Supplies the id "library" that the registries in these tests are given as their second argument,
// with a bare "/home" page and no services.
class GrowthHomeStandIn final : public AppModule {
public:
    AppManifest manifest() const override { return {QStringLiteral("library"), QStringLiteral("Library"), QStringLiteral("/home"), {}}; }
    QCoro::Task<> registerServices(AppServiceRegistry &) override { co_return; }
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &) override {
        return {{QStringLiteral("library"), QStringLiteral("/home"),
                 [](QWidget *, AppServiceRegistry &, const AppRouterState &state) -> QWidget * { return new AppRoutePage(state, new QLabel); }}};
    }
    int shellBranch() const override { return 2; }
};

// The growth module over the community module's back-end client and the fake back end, in
// the desktop's utility navigator, with the demo writer and reader seeded.
class GrowthAppFixture : public ::testing::Test {
protected:
    // The order is fixed: the growth seed and the lookup need the accounts, the token needs the
    // writer, and the session needs both. Nothing listens yet, so current is set without a signal.
    void SetUp() override {
        backEnd.accounts().seedDemo();
        backEnd.growth().seedDemo(backEnd.accounts());
        writer = backEnd.accounts().userByEmail(QStringLiteral("writer@example.org"));
        token = backEnd.accounts().issueTokens(writer->id).jwt;
        session->current = signedInAs(writer->id, token);
    }
    // Pages use the services, so the navigator goes first. A test that never called open() has no
    // runtime to dispose of.
    void TearDown() override {
        navigator.reset();
        if (runtime) blockingWait(runtime->services().dispose());
    }
    // Both addresses lead to the fake server, so whichever one the configuration selects, requests
    // stay local.
    std::shared_ptr<UserAuthFeatureConfig> config() {
        UserBackendAddresses addresses;
        addresses.apiBaseUrl = backEnd.baseUrl();
        addresses.devApiBaseUrl = backEnd.baseUrl();
        return std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, addresses, QLocale(QLocale::English));
    }
    AppRegistry application(std::shared_ptr<UserSessionController> controller, std::shared_ptr<UserSessionNotifier> notifier = nullptr) {
        AppRegistry registry({std::make_shared<GrowthHomeStandIn>(),
                              std::make_shared<GrowthAccountStandIn>(config(), std::move(controller), std::move(notifier)),
                              std::make_shared<CommunityAppModule>(), std::make_shared<GrowthAppModule>()},
                             QStringLiteral("library"));
        // The few modules here need not fill every shell branch.
        registry.allowEmptyShellBranches = true;
        return registry;
    }
    // Uses the fixture's own session unless a controller is passed. The notifier may stay null, in
    // which case the Mine page gets no session. The returned router belongs to the navigator and
    // must not be used after TearDown().
    AppRouter &open(const QString &location, std::shared_ptr<UserSessionController> controller = nullptr,
                    std::shared_ptr<UserSessionNotifier> notifier = nullptr) {
        AppRegistry registry = application(controller ? controller : session, std::move(notifier));
        runtime = blockingWait(registry.bootstrap());
        navigator = std::make_unique<DesktopMobileUtilityNavigator>(registry, runtime->servicesPointer(), location);
        navigator->resize(900, 1100);
        navigator->show();
        return *navigator->router();
    }
    // Needs an earlier open(); gives null when no child has that name and type.
    template <typename T = QWidget> T *find(const QString &name) const { return navigator->findChild<T *>(name); }
    qsizetype count(const char *path) const { return backEnd.requests(QStringLiteral("GET"), QLatin1String(path)).size(); }
    FakeGrowthAccount &writerGrowth() { return backEnd.growth().account(writer->id); }

    // Declared first and so destroyed last: the server outlives the runtime and the navigator that
    // talk to it.
    FakeBackEnd backEnd;
    std::shared_ptr<SettableSession> session = std::make_shared<SettableSession>();
    std::shared_ptr<AppRuntime> runtime;
    std::unique_ptr<DesktopMobileUtilityNavigator> navigator;
    FakeUser *writer = nullptr;
    QString token;
    // Takes effect with the fixture's construction, before SetUp(), so texts that tests compare do
    // not depend on the machine's language.
    const LocaleScope english{QStringLiteral("en")};
};

} // namespace inkvale::test

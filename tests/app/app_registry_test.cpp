/*
 * Exercises the bootstrap of AppRegistry, first with fake modules and then with the default set,
 * and ends with tests of detachTask and withTimeout. Fake modules write what they see to a shared
 * log and then register, hang or throw, so the log shows how far a start got. The default set is
 * started against a temporary data root to check that registration makes neither pages nor lazy
 * services. That check works on the counts of made and pending services, so the order in which
 * services are asked for matters there.
 */
#include "app/diagnostics/app_diagnostics.h"
#include "app/modular/app_registry.h"
#include "features/call_for_works/data/call_repository.h"
#include "features/call_for_works/data/publisher_organization_repository.h"
#include "features/comments/data/comment_repository.h"
#include "features/community/data/academy_master_repository.h"
#include "features/community/data/community_cooperation_repository.h"
#include "features/community/data/moderation_repository.h"
#include "features/forum/data/forum_repository.h"
#include "features/online_store/data/inkvale_online_store_repository.h"
#include "features/submission/data/submission_repository.h"
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/theme_service.h"
#include "shared/data/network_image_loader.h"
#include "app/platform/app_tasks.h"
#include "test_support.h"

#include <qcoro/qcorotimer.h>

#include <QApplication>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace std::chrono_literals;

namespace {

enum class Behaviour { registers, hangs, throwsState, throwsOther };

// FakeModules register this under the same type one after another, so the name read back is that
// of the latest one to register.
struct Marker {
    QString by;
};

struct NamedGuard : AppRouteGuard {
    explicit NamedGuard(QString name) : name(std::move(name)) {}
    std::optional<QString> redirect(AppServiceRegistry &, const QString &, const AppRouterState &) override {
        return std::nullopt;
    }
    QString name;
};

// The log is borrowed, not owned: it has to outlive the module, which writes to it when
// registration starts.
class FakeModule : public AppModule {
public:
    FakeModule(QString id, Behaviour behaviour, QStringList *log) : _id(std::move(id)), _behaviour(behaviour), _log(log) {}

    AppManifest manifest() const override { return {_id, _id, QLatin1Char('/') + _id, {}}; }
    int shellBranch() const override { return 2; }

    // Logging comes before the chosen behaviour, so a module that hangs or throws still leaves its
    // line. With two registering modules the first finds no Marker and logs m1:-, and the second
    // finds the first one's and logs m2:m1. The Marker is registered last, so a module that throws
    // leaves none behind.
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override {
        // What this module sees of the ones before it.
        *_log << _id + QLatin1Char(':') + (registry.contains<Marker>() ? registry.get<Marker>()->by : QStringLiteral("-"));
        switch (_behaviour) {
        case Behaviour::hangs:
            // Far longer than the 100 ms step limit set in the test, so the limit is what ends the
            // step.
            co_await QCoro::sleepFor(10s);
            break;
        case Behaviour::throwsState:
            throw StateError(QStringLiteral("Service not registered: Thing"));
        case Behaviour::throwsOther:
            throw std::runtime_error("disk full");
        case Behaviour::registers:
            break;
        }
        registry.registerSingleton<Marker>(std::make_shared<Marker>(Marker{_id}));
    }

    QList<AppSettingsContribution> buildSettingsContributions(AppServiceRegistry &) override {
        AppSettingsContribution contribution;
        contribution.id = _id + QStringLiteral(".settings");
        return {contribution};
    }
    QList<std::shared_ptr<AppRouteGuard>> buildRouteGuards() override { return {std::make_shared<NamedGuard>(_id)}; }

private:
    QString _id;
    Behaviour _behaviour;
    QStringList *_log;
};

class SilentModule : public AppModule {
public:
    AppManifest manifest() const override { return {QStringLiteral("silent"), {}, QStringLiteral("/silent"), {}}; }
    int shellBranch() const override { return 0; }
};

struct BootstrapCase {
    const char *name;
    std::vector<Behaviour> behaviours;
    QString expectedError; // empty: succeeds
    QStringList expectedRun;
};

class BootstrapTest : public ::testing::TestWithParam<BootstrapCase> {};

TEST_P(BootstrapTest, Outcome) {
    const auto c = GetParam();
    QStringList log;
    QList<std::shared_ptr<AppModule>> modules;
    int index = 0;
    for (Behaviour behaviour : c.behaviours) {
        modules << std::make_shared<FakeModule>(QStringLiteral("m%1").arg(++index), behaviour, &log);
    }
    AppRegistry registry(modules, QStringLiteral("m1"));
    registry.stepLimit = 100ms;
    registry.allowEmptyShellBranches = true; // these modules have no routes

    std::shared_ptr<AppRuntime> runtime;
    QString error;
    try {
        runtime = inkvale::blockingWait(registry.bootstrap());
    } catch (const StateError &failure) {
        error = failure.message();
    }
    EXPECT_EQ(error, c.expectedError);
    // The log is compared for failed starts too: a module after the failing one must not have
    // begun, so m3 is absent in the hanging case.
    EXPECT_EQ(log, c.expectedRun);
    if (c.expectedError.isEmpty()) {
        ASSERT_TRUE(runtime);
        auto &services = runtime->services();
        EXPECT_TRUE(services.contains<PlatformProfile>());
        QStringList settings;
        for (const auto &s : services.get<AppSettingsContributionRegistry>()->contributions) settings << s.id;
        // The two names are fixed here, so a case that succeeds must list exactly two registering
        // modules.
        EXPECT_EQ(settings, (QStringList{QStringLiteral("m1.settings"), QStringLiteral("m2.settings")}));
        QStringList guards;
        // The cast is unchecked and relies on the guards all coming from FakeModule.
        for (const auto &g : services.get<AppRouteGuardRegistry>()->guards) guards << static_cast<NamedGuard &>(*g).name;
        EXPECT_EQ(guards, (QStringList{QStringLiteral("m1"), QStringLiteral("m2")}));
        EXPECT_TRUE(services.get<AccountSecurityContributionRegistry>()->items.isEmpty());
        EXPECT_EQ(services.get<Marker>()->by, QStringLiteral("m2"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modules, BootstrapTest,
    ::testing::Values(
        BootstrapCase{"AllRegisterInOrder", {Behaviour::registers, Behaviour::registers}, {},
                      {QStringLiteral("m1:-"), QStringLiteral("m2:m1")}},
        BootstrapCase{"HangingModuleTimesOut",
                      {Behaviour::registers, Behaviour::hangs, Behaviour::registers},
                      QStringLiteral("Bootstrap timeout at module:m2: timed out after 100 ms"),
                      {QStringLiteral("m1:-"), QStringLiteral("m2:m1")}},
        BootstrapCase{"StateErrorIsWrapped",
                      {Behaviour::throwsState, Behaviour::registers},
                      QStringLiteral("Bootstrap failed at module:m1: Service not registered: Thing"),
                      {QStringLiteral("m1:-")}},
        BootstrapCase{"OtherErrorIsWrapped",
                      {Behaviour::registers, Behaviour::throwsOther},
                      QStringLiteral("Bootstrap failed at module:m2: disk full"),
                      {QStringLiteral("m1:-"), QStringLiteral("m2:m1")}}),
    [](const auto &info) { return std::string(info.param.name); });

// The module list is empty and so has no library module, yet the error is the one from the shell
// step: that step fails before a missing home module is reported.
TEST(AppRegistryTest, ShellServicesFailureNamesItsStep) {
    AppRegistry registry({}, QStringLiteral("library"));
    registry.shellServicesFactory = []() -> QCoro::Task<ShellServiceBundle> {
        throw StateError(QStringLiteral("no clipboard"));
        co_return ShellServiceBundle{};
    };
    try {
        inkvale::blockingWait(registry.bootstrap());
        FAIL();
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Bootstrap failed at shell-services: no clipboard"));
    }
}

// Services and widgets must share one theme, one preferences file and one image cache.
TEST(AppRegistryTest, ApplicationFacilitiesAreRegisteredOnce) {
    AppRegistry registry({std::make_shared<SilentModule>()}, QStringLiteral("silent"));
    registry.allowEmptyShellBranches = true;
    const auto runtime = inkvale::blockingWait(registry.bootstrap());
    const auto &services = runtime->services();
    EXPECT_EQ(services.get<ThemeService>().get(), ThemeService::instance());
    EXPECT_EQ(services.get<AppPreferences>(), AppPreferences::shared());
    EXPECT_EQ(services.get<AppAssetBundle>(), AppAssetBundle::shared());
    EXPECT_EQ(services.get<NetworkImageLoader>().get(), &NetworkImageLoader::shared());
    EXPECT_EQ(AppPreferences::of(services), AppPreferences::shared());
    // A separate registry with its own preferences shows that the lookup uses the registry it is
    // given and not the shared object.
    AppServiceRegistry own;
    const auto memory = std::make_shared<MemoryAppPreferences>();
    own.registerSingleton<AppPreferences>(memory);
    EXPECT_EQ(AppPreferences::of(own), memory);
}

// SilentModule overrides neither contribution method, so the empty lists come from the AppModule
// defaults; the contribution registries themselves still exist.
TEST(AppRegistryTest, SilentModuleContributesNothing) {
    AppRegistry registry({std::make_shared<SilentModule>()}, QStringLiteral("silent"));
    registry.allowEmptyShellBranches = true;
    const auto runtime = inkvale::blockingWait(registry.bootstrap());
    EXPECT_TRUE(runtime->services().get<AppSettingsContributionRegistry>()->contributions.isEmpty());
    EXPECT_TRUE(runtime->services().get<AppRouteGuardRegistry>()->guards.isEmpty());
    EXPECT_EQ(registry.homeModule()->manifest().id, QStringLiteral("silent"));
}

TEST(AppRegistryTest, DefaultRegistryHoldsTheEighteenModulesInOrder) {
    // No bootstrap is needed, since ids and branches are read straight from the modules. The two
    // expected lists are parallel, so adding or moving a module means changing both at the same
    // position: community is the eleventh id, and the eleventh branch is 1.
    const AppRegistry registry = buildDefaultAppRegistry();
    QStringList ids;
    QList<int> branches;
    for (const auto &module : registry.modules()) {
        ids << module->manifest().id;
        branches << module->shellBranch();
    }
    EXPECT_EQ(ids, QStringList({"onboarding", "library", "cover", "reader", "user", "cloud-backup", "legacy-migration",
                                "notifications", "wallet", "settings", "community", "growth", "reading", "message",
                                "invite", "call_for_works", "desktop", "stats"}));
    EXPECT_EQ(branches, QList<int>({2, 2, 2, 2, 4, 4, 4, 4, 4, 4, 1, 4, 0, 4, 4, 3, 4, 2}));
    EXPECT_EQ(registry.homeModule()->manifest().homeRoute, QStringLiteral("/home"));

    // A registry with an unknown home id can be constructed; the error comes only when the home
    // module is asked for.
    AppRegistry missing({}, QStringLiteral("library"));
    try {
        missing.homeModule();
        FAIL();
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Home module not found: library"));
    }
}

// Registering every feature makes factories only: no page widget, and none of the services a
// module registers for later is made until something asks for it.
TEST(AppRegistryTest, RegisteringEveryModuleMakesNoPageAndNoLazyService) {
    test::TempDataRoot root;
    AppRegistry registry = buildDefaultAppRegistry();
    // Widgets from elsewhere in the process may already be alive, so only those absent from this
    // snapshot count as made by the bootstrap.
    const QList<QWidget *> widgetsBefore = QApplication::allWidgets();
    const auto runtime = inkvale::blockingWait(registry.bootstrap());
    // The router's empty frame is the only widget: it builds the shell and pages when shown.
    QStringList made;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (!widgetsBefore.contains(widget)) made << QString::fromLatin1(widget->metaObject()->className());
    }
    EXPECT_EQ(made, QStringList{QStringLiteral("inkvale::AppNavigatorView")});
    AppServiceRegistry &services = runtime->services();
    EXPECT_EQ(services.lazyMadeCount(), 0);
    // The exact total is left open apart from a lower bound, and the later check is relative to
    // it, so one more lazy service does not break the test.
    const int pending = services.lazyPendingCount();
    EXPECT_GE(pending, 9);
    // Asked for, one is made once; the two faces of the call repository are one object.
    EXPECT_EQ(services.get<CallRepository>().get(), services.get<CallRepository>().get());
    // Casting to a void pointer with dynamic_cast yields the address of the whole object. Pointers
    // to two interfaces of one object may differ, so the plain pointers would not show that it is
    // the same one.
    EXPECT_EQ(dynamic_cast<void *>(services.get<CallRepository>().get()),
              dynamic_cast<void *>(services.get<PublisherOrganizationRepository>().get()));
    // The count goes by registration, not by object: two entries now count as made although both
    // lead to one repository.
    EXPECT_EQ(services.lazyMadeCount(), 2);
    EXPECT_EQ(services.lazyPendingCount(), pending - 2);

    // The server repositories of pages the first screen does not show: each is made by the
    // first ask (the count grows then), never at registration.
    struct Lazy {
        const char *name;
        std::function<const void *()> ask;
        int made;
    };
    // The type_identity argument carries the type, so T is deduced and the call needs no explicit
    // template argument. The returned function asks for nothing until it is called, which lets the
    // loop read the count first.
    const auto ask = [&services]<typename T>(std::type_identity<T>) {
        return std::function<const void *()>([&services] { return dynamic_cast<const void *>(services.get<T>().get()); });
    };
    const QList<Lazy> lazy = {
        {"forum", ask(std::type_identity<ForumRepository>{}), 1},
        {"comments", ask(std::type_identity<CommentRepository>{}), 1},
        {"submissions", ask(std::type_identity<SubmissionRepository>{}), 1},
        {"moderation", ask(std::type_identity<ModerationRepository>{}), 1},
        {"cooperation", ask(std::type_identity<CommunityCooperationRepository>{}), 1},
        {"academy master", ask(std::type_identity<AcademyMasterRepository>{}), 1},
        // Its interface is answered by the one implementation, made for it.
        {"store", ask(std::type_identity<OnlineStoreRepository>{}), 2},
    };
    for (const Lazy &service : lazy) {
        SCOPED_TRACE(service.name);
        const int before = services.lazyMadeCount();
        const void *first = service.ask();
        EXPECT_NE(first, nullptr);
        EXPECT_EQ(services.lazyMadeCount(), before + service.made);
        EXPECT_EQ(service.ask(), first);
    }
    EXPECT_EQ(dynamic_cast<void *>(services.get<InkvaleOnlineStoreRepository>().get()),
              dynamic_cast<void *>(services.get<OnlineStoreRepository>().get()));
    inkvale::blockingWait(runtime->dispose());
}

// The pause puts the throw after the caller has received the task, so the failure has to be picked
// up later and cannot escape from the call itself.
QCoro::Task<> failLater() {
    co_await QCoro::sleepFor(1ms);
    throw StateError(QStringLiteral("late failure"));
}

TEST(AppTasksTest, DetachedFailureIsLoggedWithPlatformSource) {
    test::TempDataRoot root;
    test::ConsoleCapture console;
    // The diagnostics are reached through static functions, so they are reset before and after to
    // keep this test apart from others in the process.
    AppDiagnostics::resetForTesting();
    inkvale::blockingWait(AppDiagnostics::install());
    detachTask(failLater());
    ASSERT_TRUE(test::waitUntil([&] { return !console.lines().filter(QStringLiteral("late failure")).isEmpty(); }));
    const QString log = QString::fromUtf8(test::readFile(root.file(QStringLiteral("logs/app.log"))));
    // The call to detachTask named no source, so the platform tag in this line is supplied on the
    // failure path.
    EXPECT_TRUE(log.contains(QStringLiteral("[E] [platform] late failure type=StateError")));
    AppDiagnostics::resetForTesting();
}

TEST(AppTasksTest, TimedOutTaskRunsOnAndItsResultIsDropped) {
    bool finished = false;
    auto slow = [&]() -> QCoro::Task<int> {
        co_await QCoro::sleepFor(50ms);
        finished = true;
        co_return 7;
    };
    EXPECT_THROW(inkvale::blockingWait(withTimeout(slow(), 5ms)), TimeoutException);
    // The timeout does not cancel the coroutine, which still writes to finished through a
    // reference. Waiting here keeps that variable and the lambda alive until the write is done.
    EXPECT_TRUE(test::waitUntil([&] { return finished; }));
    // The 50 ms of work fits into the limit of 1 s, so the value comes through.
    EXPECT_EQ(inkvale::blockingWait(withTimeout(slow(), 1s)), 7);
}

} // namespace

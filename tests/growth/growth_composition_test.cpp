/*
 * Checks that growth, wallet and cloud backup fit together once an application is assembled from
 * modules, rather than testing each alone. One test bootstraps the default registry on a temporary
 * data folder, walks the route guards through a session restore and reads the disposal order from
 * the log. The other leaves out the library database and poses as iOS, to see which services,
 * routes and settings disappear and which remain. Small helpers turn the registry, router and log
 * into lists and answers that can be compared.
 */
#include "app/diagnostics/app_diagnostics.h"
#include "app/modular/app_registry.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "app/platform/platform_profile.h"
#include "app/shell/shell_services.h"
#include "features/cloud_backup/application/cloud_backup_coordinator.h"
#include "features/cloud_backup/cloud_backup_app_module.h"
#include "features/community/community_app_module.h"
#include "features/growth/application/growth_providers.h"
#include "features/growth/data/growth_repository.h"
#include "features/growth/growth_app_module.h"
#include "features/growth/presentation/growth_landing_page.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/user/user_app_module.h"
#include "features/wallet/data/cash_repository.h"
#include "features/wallet/data/wallet_repository.h"
#include "features/wallet/wallet_app_module.h"

#include "data/database/app_database.h"
#include "shared/domain/open_editor_registry.h"

#include "growth_app_fixture.h"
#include "test_support.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Keeps the lines that carry the cloud backup tag and end in " disposed", and cuts off whatever
// the logger wrote before the tag, so they can be compared exactly.
QStringList cloudBackupLines(const test::TempDataRoot &root) {
    QStringList lines;
    for (const QString &line : QString::fromUtf8(test::readFile(root.file(QStringLiteral("logs/app.log")))).split(QLatin1Char('\n'))) {
        const qsizetype at = line.indexOf(QStringLiteral("[cloud_backup] "));
        if (at >= 0 && line.endsWith(QStringLiteral(" disposed"))) lines << line.mid(at);
    }
    return lines;
}

QStringList sectionIds(const AppRegistry &registry, AppServiceRegistry &services) {
    QStringList ids;
    for (const auto &module : registry.modules()) {
        for (const AppSettingsContribution &section : module->buildSettingsContributions(services)) ids << section.id;
    }
    return ids;
}

// Gathers the items of every section with the id "wallet", whichever module contributes it. They
// stay in module order, so comparing the list also checks the order.
QStringList walletItems(const AppRegistry &registry, AppServiceRegistry &services) {
    QStringList ids;
    for (const auto &module : registry.modules()) {
        for (const AppSettingsContribution &section : module->buildSettingsContributions(services)) {
            if (section.id != QStringLiteral("wallet")) continue;
            for (const AppSettingsContributionItem &item : section.items) ids << item.id;
        }
    }
    return ids;
}

// The router throws for a name it cannot resolve, and this turns the exception into an answer. Any
// std::exception counts as no route.
bool hasRoute(AppRouter &router, const char *name) {
    try {
        router.namedLocation(QLatin1String(name));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// The whole application's modules on a real database in a temporary data folder.
TEST(GrowthCompositionTest, TheWholeApplicationComposesGuardsAndDisposesInOrder) {
    // Created before the diagnostics are installed, because the log read at the end is expected
    // inside this folder.
    test::TempDataRoot root;
    AppDiagnostics::resetForTesting();
    blockingWait(AppDiagnostics::install());
    // Declared outside the block so that it outlives the window, the registry and the local
    // session pointer. It is disposed of only after those are gone.
    std::shared_ptr<AppRuntime> runtime;
    {
        AppRegistry registry = buildDefaultAppRegistry();
        runtime = blockingWait(registry.bootstrap());
        AppServiceRegistry &services = runtime->services();
        // Each of the three modules' services, registered once.
        EXPECT_TRUE(services.contains<WalletRepository>());
        EXPECT_TRUE(services.contains<CashRepository>());
        ASSERT_TRUE(services.contains<GrowthRepository>());
        // The provider function and the service registry must lead to the same object, not to two
        // repositories.
        EXPECT_EQ(growthRepositoryProvider(), services.get<GrowthRepository>());
        EXPECT_TRUE(services.contains<CloudBackupCoordinator>());
        EXPECT_EQ(walletItems(registry, services), QStringList({"wallet.home", "cash-wallet.home"}));
        EXPECT_TRUE(sectionIds(registry, services).contains(QStringLiteral("cloud_backup")));

        AppRouter &router = *runtime->router();
        EXPECT_TRUE(hasRoute(router, "cloud-space"));
        EXPECT_TRUE(hasRoute(router, "growth-home"));
        auto window = std::make_unique<QWidget>();
        window->resize(1280, 820);
        // The router's view is placed in a plain window, so the pages are really shown without the
        // application's own shell window.
        router.view()->setParent(window.get());
        window->show();
        const std::shared_ptr<UserSessionController> session = services.get<UserSessionController>();
        // Nobody signed in yet, and the session still being restored.
        ASSERT_EQ(session->state().status, UserSessionStatus::bootstrapping);
        // The wallet guard does not wait for the restore: while it is pending, the push already
        // leads to sign-in. The wanted address travels along percent-encoded, "/" becoming "%2F".
        router.push(QStringLiteral("/wallet/ledger"));
        EXPECT_EQ(router.currentLocation(), QStringLiteral("/login?from=%2Fwallet%2Fledger"));
        router.go(QStringLiteral("/mine"));
        // Growth acts differently from the wallet here: during the restore its page may open, and
        // the decision comes when the session is known.
        router.push(QStringLiteral("/growth"));
        EXPECT_EQ(router.currentLocation(), QStringLiteral("/growth"));
        EXPECT_TRUE(window->findChild<GrowthLandingPage *>());
        // The restore ends signed out: the growth page makes way for sign-in.
        session->startBackgroundRestore();
        // The restore finishes in the event loop, so the test waits for the state first and then
        // for the redirect that follows from it. The fresh data folder holds no saved sign-in.
        ASSERT_TRUE(test::waitUntil([&] { return session->state().status != UserSessionStatus::bootstrapping; }));
        ASSERT_TRUE(test::waitUntil([&] { return router.currentLocation() == QStringLiteral("/login?from=%2Fgrowth"); }));
        // The growth guard looks at "/growth" alone.
        router.go(QStringLiteral("/mine"));
        // Still signed out at this point, so a guard that matched by prefix would send this
        // address to sign-in as well.
        router.push(QStringLiteral("/growth/x"));
        EXPECT_FALSE(router.currentLocation().startsWith(QStringLiteral("/login")));
        // A QWidget deletes its children. The view is detached first, or resetting the window
        // would destroy it while the router still uses it.
        router.view()->setParent(nullptr);
        window.reset();
    }
    // Waits until disposal has finished, because the log lines compared next are written on the
    // way.
    blockingWait(runtime->dispose());
    // The runtime first, the editor registry last; the database goes after them all.
    EXPECT_EQ(cloudBackupLines(root).join(QLatin1Char('\n')).toStdString(),
              "[cloud_backup] CloudBackupRuntime disposed\n"
              "[cloud_backup] CloudBackupCoordinator disposed\n"
              "[cloud_backup] InkvaleCloudBackupRepository disposed\n"
              "[cloud_backup] WritingHandoffRepository disposed\n"
              "[cloud_backup] OpenEditorRegistry disposed");
    // Done while the temporary folder still exists, since root is destroyed only at the end of the
    // test.
    AppDiagnostics::resetForTesting();
}

// Without the library's database: no cloud backup at all, and wallet and growth still work.
// On iOS the wallet section offers the credit wallet only.
TEST(GrowthCompositionTest, WithoutADatabaseAndOnIOS) {
    test::TempDataRoot root;
    // Declared before the registry and the runtime, so the server is still there while they are
    // torn down.
    test::FakeBackEnd backEnd;
    UserBackendAddresses addresses;
    addresses.apiBaseUrl = backEnd.baseUrl();
    addresses.devApiBaseUrl = backEnd.baseUrl();
    const auto config = std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, addresses, QLocale(QLocale::English));
    // The cloud backup module is present although no module here supplies a database. It has to
    // notice this itself and register nothing, rather than fail the bootstrap.
    AppRegistry registry({std::make_shared<test::GrowthHomeStandIn>(),
                          std::make_shared<test::GrowthAccountStandIn>(config, std::make_shared<test::SettableSession>(), nullptr),
                          std::make_shared<CloudBackupAppModule>(), std::make_shared<WalletAppModule>(),
                          std::make_shared<CommunityAppModule>(), std::make_shared<GrowthAppModule>()},
                         QStringLiteral("library"));
    registry.allowEmptyShellBranches = true;
    // Starts from the real shell services and changes two flags only. Linux is switched off so
    // that the profile does not claim two platforms at once. The factory must be set before
    // bootstrap() to have an effect.
    registry.shellServicesFactory = []() -> QCoro::Task<ShellServiceBundle> {
        ShellServiceBundle bundle = co_await ShellServices::create();
        bundle.platformProfile.isIOS = true;
        bundle.platformProfile.isLinux = false;
        co_return bundle;
    };
    const std::shared_ptr<AppRuntime> runtime = blockingWait(registry.bootstrap());
    AppServiceRegistry &services = runtime->services();
    // Confirms the premise first: without it, the missing cloud backup services would prove
    // nothing about the database.
    EXPECT_FALSE(services.contains<AppDatabase>());
    EXPECT_FALSE(services.contains<CloudBackupCoordinator>());
    EXPECT_FALSE(services.contains<OpenEditorRegistry>());
    EXPECT_FALSE(hasRoute(*runtime->router(), "cloud-space"));
    EXPECT_FALSE(hasRoute(*runtime->router(), "writing-handoff-wait"));
    EXPECT_FALSE(sectionIds(registry, services).contains(QStringLiteral("cloud_backup")));
    EXPECT_TRUE(services.contains<GrowthRepository>());
    EXPECT_TRUE(hasRoute(*runtime->router(), "growth-home"));
    EXPECT_TRUE(hasRoute(*runtime->router(), "wallet-ledger"));
    // The default application above lists "cash-wallet.home" as well; here only the first item is
    // left.
    EXPECT_EQ(walletItems(registry, services), QStringList({"wallet.home"}));
    blockingWait(runtime->dispose());
}

} // namespace

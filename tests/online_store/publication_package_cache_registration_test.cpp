/*
 * Boots the app modules over the fake back end and checks that the services and pages of the store
 * are wired together. A helper builds the registry and returns the running runtime, and the tests
 * take services from it or build routes with it. Each test declares the data folder and back end
 * before the runtime and disposes the runtime at its end, so both outlive what uses them.
 */
#include "publication_package_fixture.h"

#include "app/modular/app_registry.h"
#include "app/modular/app_service_registry.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "fake_back_end.h"
#include "features/community/community_app_module.h"
#include "features/library/library_app_module.h"
#include "features/online_store/data/community_read_history_store.h"
#include "features/online_store/data/inkvale_online_store_repository.h"
#include "features/reader/presentation/reader_page.h"
#include "features/reader/reader_app_module.h"
#include "features/reading/reading_app_module.h"
#include "features/reading/reading_home_page.h"
#include "features/online_store/data/online_store_publication_package_cache.h"
#include "features/online_store/data/publication_package_cache_store.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "features/user/user_app_module.h"
#include "test_support.h"

#include <QFileInfo>

#include <memory>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The modules booted over the fake back end's addresses, in English.
std::shared_ptr<AppRuntime> bootstrapOver(test::FakeBackEnd &backEnd, QList<std::shared_ptr<AppModule>> extra = {}) {
    UserBackendAddresses addresses;
    // Both addresses lead to the fake back end, so requests stay there whichever one the config
    // picks.
    addresses.apiBaseUrl = backEnd.baseUrl();
    addresses.devApiBaseUrl = backEnd.baseUrl();
    const auto config =
        std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, addresses, QLocale(QLocale::English));
    QList<std::shared_ptr<AppModule>> modules{std::make_shared<LibraryAppModule>(), std::make_shared<UserAppModule>(config),
                                              std::make_shared<CommunityAppModule>()};
    modules += extra;
    AppRegistry registry(modules, QStringLiteral("library"));
    // Only some of the app's modules are loaded, so shell branches may have no content. This has
    // to be set before bootstrap runs.
    registry.allowEmptyShellBranches = true;
    // Waits for the bootstrap to finish. The registry ends with this function, and the runtime is
    // what callers keep.
    return blockingWait(registry.bootstrap());
}

} // namespace

TEST(PublicationPackageCacheRegistrationTest, TheCommunityModuleRegistersCachesOverTheAppFolderAndPreferences) {
    test::TempDataRoot root;
    test::FakeBackEnd backEnd;
    const std::shared_ptr<AppRuntime> runtime = bootstrapOver(backEnd);
    AppServiceRegistry &services = runtime->services();
    // Fatal, because the factory is dereferenced below.
    ASSERT_TRUE(services.contains<OnlineStorePublicationPackageCacheFactory>());

    const auto factory = services.get<OnlineStorePublicationPackageCacheFactory>();
    const std::shared_ptr<OnlineStorePublicationPackageCache> cache = (*factory)();
    const test::ServedPackage served = test::servedPackage(QStringLiteral("item-1"));
    // Stores the copy under the account and descriptor that the load below names again.
    blockingWait(cache->promote(QStringLiteral("anonymous"), served.bytes, served.descriptor));
    // A second cache object finds the same copy: caches share the folder and the entries.
    EXPECT_EQ(blockingWait((*factory)()->load(QStringLiteral("anonymous"), served.descriptor)), test::documentOf());
    // One stored package leaves one metadata key in the app's preferences.
    EXPECT_EQ(AppPreferences::of(services)->keys().filter(onlineStorePublicationCacheMetaPrefix).size(), 1);
    EXPECT_TRUE(QFileInfo(IoPublicationPackageCacheStore::folderPath()).isDir());
    // The result is the number of copies removed, here the one promoted above.
    EXPECT_EQ(blockingWait(cache->clear()), 1);
    blockingWait(runtime->dispose());
}

TEST(OnlineStoreRegistrationTest, TheStoreAndItsHistoryTurnOnTheReadersStoreRouteAndTheReadingHome) {
    test::TempDataRoot root;
    test::FakeBackEnd backEnd;
    // Kept in a variable because its routes are built further down from the same module that was
    // booted.
    const auto reader = std::make_shared<ReaderAppModule>();
    // The reading module offers the Mine tab's reading home.
    const std::shared_ptr<AppRuntime> runtime = bootstrapOver(backEnd, {reader, std::make_shared<ReadingAppModule>()});
    // A separate module, not the booted one. It only supplies its route list, and the services
    // come from the runtime.
    UserAppModule user;
    AppServiceRegistry &services = runtime->services();
    ASSERT_TRUE(services.contains<CommunityReadHistoryStore>());
    ASSERT_TRUE(services.contains<OnlineStoreRepository>());
    // One repository, whichever type a page asks for.
    EXPECT_EQ(static_cast<OnlineStoreRepository *>(services.get<InkvaleOnlineStoreRepository>().get()),
              services.get<OnlineStoreRepository>().get());

    // Finds a route by name and builds its page without a parent, so the caller owns the widget.
    // An unknown name records a failure and gives null, which the callers' checks then meet as
    // well.
    const auto build = [&services](AppModule &module, const QString &name, AppRouterState state) -> QWidget * {
        for (const AppRouteSpec &spec : module.buildRoutes(services)) {
            if (spec.name == name) return spec.builder(nullptr, services, state);
        }
        ADD_FAILURE() << name.toStdString();
        return nullptr;
    };
    AppRouterState online;
    online.pathParameters.insert(QStringLiteral("storeItemId"), QStringLiteral("s-010"));
    online.pathParameters.insert(QStringLiteral("revisionId"), QStringLiteral("rev-s-010-1"));
    std::unique_ptr<QWidget> readerPage(build(*reader, QStringLiteral("reader-online-revision"), online));
    ASSERT_TRUE(readerPage);
    // The route may return the reader page itself or a widget that contains it.
    EXPECT_TRUE(readerPage->findChild<ReaderPage *>() || qobject_cast<ReaderPage *>(readerPage.get()));
    std::unique_ptr<QWidget> home(build(user, QStringLiteral("mine-reading"), AppRouterState{}));
    EXPECT_TRUE(qobject_cast<ReadingHomePage *>(home.get()));
    // The pages were built over the runtime's services, so they are destroyed before it is
    // disposed.
    readerPage.reset();
    home.reset();
    blockingWait(runtime->dispose());
}

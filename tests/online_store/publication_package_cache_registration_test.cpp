#include "publication_package_fixture.h"

#include "app/modular/app_registry.h"
#include "app/modular/app_service_registry.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "fake_back_end.h"
#include "features/community/community_app_module.h"
#include "features/library/library_app_module.h"
#include "features/online_store/data/online_store_publication_package_cache.h"
#include "features/online_store/data/publication_package_cache_store.h"
#include "features/user/domain/user_auth_feature_config.h"
#include "features/user/user_app_module.h"
#include "test_support.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace inkvale;

TEST(PublicationPackageCacheRegistrationTest, TheCommunityModuleRegistersCachesOverTheAppFolderAndPreferences) {
    test::TempDataRoot root;
    test::FakeBackEnd backEnd;
    UserBackendAddresses addresses;
    addresses.apiBaseUrl = backEnd.baseUrl();
    addresses.devApiBaseUrl = backEnd.baseUrl();
    const auto config =
        std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, addresses, QLocale(QLocale::English));
    AppRegistry registry({std::make_shared<LibraryAppModule>(), std::make_shared<UserAppModule>(config),
                          std::make_shared<CommunityAppModule>()},
                         QStringLiteral("library"));
    registry.allowEmptyShellBranches = true;
    const std::shared_ptr<AppRuntime> runtime = blockingWait(registry.bootstrap());
    AppServiceRegistry &services = runtime->services();
    ASSERT_TRUE(services.contains<OnlineStorePublicationPackageCacheFactory>());

    const auto factory = services.get<OnlineStorePublicationPackageCacheFactory>();
    const std::shared_ptr<OnlineStorePublicationPackageCache> cache = (*factory)();
    const test::ServedPackage served = test::servedPackage(QStringLiteral("item-1"));
    blockingWait(cache->promote(QStringLiteral("anonymous"), served.bytes, served.descriptor));
    // A second cache object finds the same copy: caches share the folder and the entries.
    EXPECT_EQ(blockingWait((*factory)()->load(QStringLiteral("anonymous"), served.descriptor)), test::documentOf());
    EXPECT_EQ(AppPreferences::of(services)->keys().filter(onlineStorePublicationCacheMetaPrefix).size(), 1);
    EXPECT_TRUE(QFileInfo(IoPublicationPackageCacheStore::folderPath()).isDir());
    EXPECT_EQ(blockingWait(cache->clear()), 1);
    blockingWait(runtime->dispose());
}

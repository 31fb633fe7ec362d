/*
 * Empties the cache, entries first and files second, so a stop in between leaves files without
 * entries rather than entries naming missing files.
 */
#include "features/online_store/data/online_store_publication_package_cache.h"

#include "app/platform/app_preferences.h"
#include "features/online_store/data/publication_package_cache_store.h"

namespace inkvale {

QCoro::Task<int> clearOnlineStorePublicationPackageCache(std::shared_ptr<AppPreferences> preferences,
                                                         std::shared_ptr<PublicationPackageCacheStore> store) {
    if (preferences) {
        for (const QString &key : preferences->keys()) {
            if (key.startsWith(onlineStorePublicationCacheMetaPrefix)) preferences->remove(key);
        }
    }
    // Without a store the entries are gone all the same, and the count is 0.
    if (!store) co_return 0;
    co_return co_await store->clear();
}

} // namespace inkvale

#pragma once

#include "features/online_store/domain/online_store_publication_records.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

// Verified publication packages kept on the device, one per account and store item. Every
// copy is verified again whenever it is read, so nothing unverified is handed out. Cache
// objects hold no state of their own: all of them share the same files and entries.
class OnlineStorePublicationPackageCache {
public:
    virtual ~OnlineStorePublicationPackageCache() = default;

    // The cached copy of exactly the package the descriptor describes; none on any failure.
    virtual QCoro::Task<std::optional<OnlineStorePublicationDocument>>
    load(QString accountId, OnlineStorePublicationPackageDescriptor descriptor) = 0;
    // Verifies freshly downloaded bytes, stores them and answers their document; fails with
    // the verification's error and stores nothing when they do not verify.
    virtual QCoro::Task<OnlineStorePublicationDocument> promote(QString accountId, QByteArray bytes,
                                                                OnlineStorePublicationPackageDescriptor descriptor) = 0;
    // The last cached copy of the store item, whatever the server offers now; none on any failure.
    virtual QCoro::Task<std::optional<OnlineStorePublicationDocument>> loadLast(QString accountId,
                                                                                QString storeItemId) = 0;
    virtual QCoro::Task<std::optional<OnlineStorePublicationPackageDescriptor>>
    loadLastDescriptor(QString accountId, QString storeItemId) = 0;
    // Removes every cached package and entry; the number of files removed.
    virtual QCoro::Task<int> clear() = 0;
};

class AppPreferences;
class PublicationPackageCacheStore;

// The preferences of the cache's entries start so.
inline constexpr QLatin1StringView onlineStorePublicationCacheMetaPrefix{"online_publication_cache.meta."};

// What `clear` does, for any cache object: every entry preference goes, then the byte store's
// folder with everything in it; the number of files that were there.
QCoro::Task<int> clearOnlineStorePublicationPackageCache(std::shared_ptr<AppPreferences> preferences,
                                                         std::shared_ptr<PublicationPackageCacheStore> store);

// Makes a fresh cache object; readers of store works make one per read.
using OnlineStorePublicationPackageCacheFactory = std::function<std::shared_ptr<OnlineStorePublicationPackageCache>()>;

} // namespace inkvale

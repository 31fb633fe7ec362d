#pragma once

#include "app/platform/app_clock.h"
#include "features/online_store/data/online_store_publication_package_cache.h"

#include <QList>

#include <memory>

namespace inkvale {

class AppPreferences;
class PublicationPackageCacheStore;

// The cache over a byte store and the preferences: one file and one entry per account and
// store item, at most `capacity` entries after a promotion.
class IoOnlineStorePublicationPackageCache final : public OnlineStorePublicationPackageCache {
public:
    static constexpr int capacity = 20;
    // A file no entry names (a promotion stopped between its file and its entry) goes once it
    // is this old; a younger one may belong to a promotion still under way.
    static constexpr qint64 orphanAgeMs = 60 * 60 * 1000;

    IoOnlineStorePublicationPackageCache(std::shared_ptr<PublicationPackageCacheStore> store,
                                         std::shared_ptr<AppPreferences> preferences, std::shared_ptr<AppClock> clock);

    QCoro::Task<std::optional<OnlineStorePublicationDocument>>
    load(QString accountId, OnlineStorePublicationPackageDescriptor descriptor) override;
    QCoro::Task<OnlineStorePublicationDocument> promote(QString accountId, QByteArray bytes,
                                                        OnlineStorePublicationPackageDescriptor descriptor) override;
    QCoro::Task<std::optional<OnlineStorePublicationDocument>> loadLast(QString accountId,
                                                                        QString storeItemId) override;
    QCoro::Task<std::optional<OnlineStorePublicationPackageDescriptor>>
    loadLastDescriptor(QString accountId, QString storeItemId) override;
    QCoro::Task<int> clear() override;

    // SHA-256 of "<trimmed account>:<store item id>": copies under one account are never
    // found under another.
    static QString _key(const QString &accountId, const QString &storeItemId);
    static QString storageKey(const QString &cacheKey, const QString &sha256);

private:
    struct Entry;
    // The entry stored under a cache key, when it parses as an object.
    std::optional<Json> _entry(const QString &cacheKey) const;
    // The entry's file, only in the form a promotion writes for that cache key.
    static std::optional<QString> _storageKeyOf(const Json &entry, const QString &cacheKey);
    // Every entry that names its file in that form; others are skipped and left in place.
    QList<Entry> _entries() const;
    // The entry's file verified against the descriptor.
    QCoro::Task<std::optional<OnlineStorePublicationDocument>>
    _readVerified(QString cacheKey, Json entry, OnlineStorePublicationPackageDescriptor descriptor);
    QCoro::Task<> _prune();

    std::shared_ptr<PublicationPackageCacheStore> _store;
    std::shared_ptr<AppPreferences> _preferences;
    std::shared_ptr<AppClock> _clock;
};

// A cache over the application's package folder and these preferences (the process-wide
// ones when none are given) and clock (the system's when none is given).
std::shared_ptr<OnlineStorePublicationPackageCache>
createPlatformOnlineStorePublicationPackageCache(std::shared_ptr<AppPreferences> preferences = {},
                                                 std::shared_ptr<AppClock> clock = {});

} // namespace inkvale

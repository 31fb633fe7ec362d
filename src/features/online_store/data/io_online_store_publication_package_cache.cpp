/*
 * Keeps each verified package as a file in the byte store plus a JSON entry in the preferences,
 * where the entry names the file and carries the descriptor it was checked against. A promotion
 * verifies the bytes, writes the file, then switches the entry over, removes the file it replaced
 * and prunes. Loads go the other way, from entry to file name to bytes to verification, and turn
 * every failure into no result. A process-wide set of records, shared by all cache objects, lets
 * repeated reads of a file take the shorter check.
 */
#include "features/online_store/data/io_online_store_publication_package_cache.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_preferences.h"
#include "features/online_store/data/publication_package_cache_store.h"
#include "features/online_store/domain/publication_package_verification.h"
#include "features/submission/domain/publication_package.h"
#include "shared/domain/text_rules.h"

#include <QMutex>
#include <QSet>

#include <algorithm>

namespace inkvale {

namespace {

// A missing field or one of another type counts as a mismatch. The type test has to come before
// get_ref, which throws on a value that is not a string.
bool cacheEntryTextIs(const Json &entry, const char *key, const QString &expected) {
    const auto it = entry.find(key);
    return it != entry.end() && it->is_string() && QString::fromStdString(it->get_ref<const std::string &>()) == expected;
}

// An entry without a numeric time gets 0, so it sorts as the oldest and is the first to go when
// the cache is over capacity.
qint64 cacheEntryTime(const Json &entry) {
    const auto it = entry.find("updatedAt");
    if (it == entry.end() || !it->is_number()) return 0;
    return json::strictTruncatedInt(entry, "updatedAt", 0);
}

void logPruneFailure(std::exception_ptr error) {
    AppDiagnostics::log(QStringLiteral("[publication-cache] prune: ") + describeException(error));
}

// The kept files this process verified in full, each with the descriptor it verified against.
// Reading one again checks its size and digest (so the bytes are those) and skips the content
// checks that held for them; a file changed on disk no longer has that digest. Kept in memory
// only: nothing on disk can vouch for a file.
class VerifiedPackageRecord {
public:
    // The descriptor's digest, size, revision and content hash are part of the record, so the same
    // file asked for under a descriptor that differs in one of them goes through the full
    // verification again.
    static QString of(const QString &fileKey, const OnlineStorePublicationPackageDescriptor &descriptor) {
        return fileKey + QLatin1Char('|') + descriptor.sha256 + QLatin1Char('|') + QString::number(descriptor.sizeBytes) +
               QLatin1Char('|') + descriptor.revisionId + QLatin1Char('|') + descriptor.contentHash;
    }
    static bool contains(const QString &record) {
        Store &store = _store();
        const QMutexLocker lock(&store.mutex);
        return store.records.contains(record);
    }
    static void add(const QString &record) {
        Store &store = _store();
        const QMutexLocker lock(&store.mutex);
        // At the limit the whole set is dropped rather than one record. That costs only time: the
        // next read of each file is verified in full and records it again.
        if (store.records.size() >= maxRecords) store.records.clear();
        store.records.insert(record);
    }
    static void remove(const QString &record) {
        Store &store = _store();
        const QMutexLocker lock(&store.mutex);
        store.records.remove(record);
    }
    static void clear() {
        Store &store = _store();
        const QMutexLocker lock(&store.mutex);
        store.records.clear();
    }

private:
    static constexpr qsizetype maxRecords = 256;
    struct Store {
        QMutex mutex;
        QSet<QString> records;
    };
    // Made on first use, not when the library loads.
    static Store &_store() {
        // One set serves every cache object in the process, so each access to it takes the mutex,
        // and no lock is held across a co_await.
        static Store store;
        return store;
    }
};

} // namespace

// One entry as pruning sees it.
struct IoOnlineStorePublicationPackageCache::Entry {
    // The full preference name, prefix included; the cache key is what follows the prefix.
    QString preferenceKey;
    QString storageKey;
    qint64 updatedAt = 0;
};

IoOnlineStorePublicationPackageCache::IoOnlineStorePublicationPackageCache(
    std::shared_ptr<PublicationPackageCacheStore> store, std::shared_ptr<AppPreferences> preferences,
    std::shared_ptr<AppClock> clock)
    : _store(std::move(store)), _preferences(std::move(preferences)), _clock(std::move(clock)) {}

// Only the account is trimmed, the item id is taken as it stands: " a1 " and "a1" with item "w7"
// both hash "a1:w7" and share one copy.
QString IoOnlineStorePublicationPackageCache::_key(const QString &accountId, const QString &storeItemId) {
    return publicationSha256(TextRules::encodeUtf8(TextRules::trim(accountId) + QLatin1Char(':') + storeItemId));
}

// With the digest in the name, a new revision lands in a file of its own, and the old copy stays
// readable until the entry is switched over.
QString IoOnlineStorePublicationPackageCache::storageKey(const QString &cacheKey, const QString &sha256) {
    return cacheKey + QLatin1Char('_') + sha256;
}

// An absent, unparsable or non-object entry all give none, so callers treat damage as a plain
// miss.
std::optional<Json> IoOnlineStorePublicationPackageCache::_entry(const QString &cacheKey) const {
    const std::optional<QString> text = _preferences->getString(onlineStorePublicationCacheMetaPrefix + cacheKey);
    if (!text) return std::nullopt;
    std::optional<Json> entry = json::tryParse(*text);
    if (!entry || !entry->is_object()) return std::nullopt;
    return entry;
}

// The prefix test ties an entry to its own cache key, so a damaged one cannot make this class read
// or remove the file of another item.
std::optional<QString> IoOnlineStorePublicationPackageCache::_storageKeyOf(const Json &entry, const QString &cacheKey) {
    const auto it = entry.find("storageKey");
    if (it == entry.end() || !it->is_string()) return std::nullopt;
    const QString key = QString::fromStdString(it->get_ref<const std::string &>());
    // The key names a file: anything but "<this cache key>_<digest>" is a damaged entry.
    if (!PublicationPackageCacheStore::isValidKey(key) || !key.startsWith(cacheKey + QLatin1Char('_'))) {
        return std::nullopt;
    }
    return key;
}

// Failures of the store or the verification leave here as exceptions, which load and loadLast turn
// into none. The parameters are taken by value because they must outlive the suspensions.
QCoro::Task<std::optional<OnlineStorePublicationDocument>>
IoOnlineStorePublicationPackageCache::_readVerified(QString cacheKey, Json entry,
                                                    OnlineStorePublicationPackageDescriptor descriptor) {
    const std::optional<QString> fileKey = _storageKeyOf(entry, cacheKey);
    if (!fileKey) co_return std::nullopt;
    std::optional<QByteArray> bytes = co_await _store->read(*fileKey);
    if (!bytes) co_return std::nullopt;
    // Built before the descriptor is moved away below, since the record needs its fields.
    const QString record = VerifiedPackageRecord::of(*fileKey, descriptor);
    if (VerifiedPackageRecord::contains(record)) {
        try {
            // Awaited inside the try so that a failure of the shorter check reaches the handler
            // below.
            co_return co_await readVerifiedPublicationPackage(std::move(*bytes), std::move(descriptor));
        } catch (...) {
            // The file no longer passes, so its record goes and the next read does the full
            // verification.
            VerifiedPackageRecord::remove(record);
            throw;
        }
    }
    OnlineStorePublicationDocument document = co_await verifyPublicationPackage(std::move(*bytes), descriptor);
    // Reached only when the verification did not throw, which is what a record stands for.
    VerifiedPackageRecord::add(record);
    co_return document;
}

QCoro::Task<std::optional<OnlineStorePublicationDocument>>
IoOnlineStorePublicationPackageCache::load(QString accountId, OnlineStorePublicationPackageDescriptor descriptor) {
    try {
        const QString cacheKey = _key(accountId, descriptor.storeItemId);
        std::optional<Json> entry = _entry(cacheKey);
        // All three must match before the file is touched. With "r1" stored and "r2" asked for,
        // the answer is none, but the entry stays and loadLast can still serve it.
        if (!entry || !cacheEntryTextIs(*entry, "revisionId", descriptor.revisionId) ||
            !cacheEntryTextIs(*entry, "sha256", descriptor.sha256) ||
            !cacheEntryTextIs(*entry, "contentHash", descriptor.contentHash)) {
            co_return std::nullopt;
        }
        co_return co_await _readVerified(cacheKey, std::move(*entry), std::move(descriptor));
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<OnlineStorePublicationDocument>>
IoOnlineStorePublicationPackageCache::loadLast(QString accountId, QString storeItemId) {
    try {
        const QString cacheKey = _key(accountId, storeItemId);
        std::optional<Json> entry = _entry(cacheKey);
        if (!entry) co_return std::nullopt;
        // The entry doubles as the descriptor, so the file is checked against what its promotion
        // stored, not against anything the caller knows.
        OnlineStorePublicationPackageDescriptor descriptor = OnlineStorePublicationPackageDescriptor::fromJson(*entry);
        co_return co_await _readVerified(cacheKey, std::move(*entry), std::move(descriptor));
    } catch (...) {
        co_return std::nullopt;
    }
}

// Reads the preferences only. A descriptor from here does not prove that the file still exists or
// verifies.
QCoro::Task<std::optional<OnlineStorePublicationPackageDescriptor>>
IoOnlineStorePublicationPackageCache::loadLastDescriptor(QString accountId, QString storeItemId) {
    try {
        const std::optional<Json> entry = _entry(_key(accountId, storeItemId));
        if (!entry) co_return std::nullopt;
        co_return OnlineStorePublicationPackageDescriptor::fromJson(*entry);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<OnlineStorePublicationDocument>
IoOnlineStorePublicationPackageCache::promote(QString accountId, QByteArray bytes,
                                              OnlineStorePublicationPackageDescriptor descriptor) {
    // A failed verification leaves through this line, before anything is written. The bytes are
    // not moved here because the write below still needs them.
    OnlineStorePublicationDocument document = co_await verifyPublicationPackage(bytes, descriptor);
    const QString cacheKey = _key(accountId, descriptor.storeItemId);
    const QString fileKey = storageKey(cacheKey, descriptor.sha256);
    // The file goes before the entry: if the write fails, the previous entry and its file are
    // still in place.
    co_await _store->write(fileKey, std::move(bytes));
    VerifiedPackageRecord::add(VerifiedPackageRecord::of(fileKey, descriptor));

    Json entry = Json::object();
    entry["storeItemId"] = json::string(descriptor.storeItemId);
    entry["storageKey"] = json::string(fileKey);
    entry["revisionId"] = json::string(descriptor.revisionId);
    entry["format"] = json::string(descriptor.format);
    entry["sha256"] = json::string(descriptor.sha256);
    entry["contentHash"] = json::string(descriptor.contentHash);
    entry["sizeBytes"] = descriptor.sizeBytes;
    entry["downloadPath"] = json::string(descriptor.downloadPath);
    // Pruning orders by this time. Loads do not refresh it, so the items promoted longest ago go
    // first, however recently they were read.
    entry["updatedAt"] = _clock->nowMs();
    if (descriptor.readMeta) entry["readMeta"] = descriptor.readMeta->toJson();
    // The entry replaced is the one stored at this moment, not before the write: a promotion
    // of the same item that finished meanwhile gets its file removed too.
    const std::optional<Json> previous = _entry(cacheKey);
    // No co_await stands between reading the previous entry and replacing it, so no other
    // coroutine on this thread can change it in between. Both happen before the old file is
    // removed, so the entry never names a file this promotion has deleted.
    _preferences->setValue(onlineStorePublicationCacheMetaPrefix + cacheKey, json::dump(entry));
    _preferences->sync();

    if (previous) {
        // Promoting the same digest again gives the same file name, and removing it would delete
        // the copy just written.
        if (const std::optional<QString> old = _storageKeyOf(*previous, cacheKey); old && *old != fileKey) {
            try {
                co_await _store->remove(*old);
            } catch (...) {
                // A stale file is pruned later as an orphan.
            }
        }
    }
    // The package is verified and stored: a failure to tidy up is no failure of the promotion.
    try {
        co_await _prune();
    } catch (...) {
        logPruneFailure(std::current_exception());
    }
    co_return document;
}

// Entries skipped here do not count towards the capacity, and a file they name looks unreferenced
// to pruning.
QList<IoOnlineStorePublicationPackageCache::Entry> IoOnlineStorePublicationPackageCache::_entries() const {
    QList<Entry> entries;
    for (const QString &key : _preferences->keys()) {
        if (!key.startsWith(onlineStorePublicationCacheMetaPrefix)) continue;
        const QString cacheKey = key.mid(onlineStorePublicationCacheMetaPrefix.size());
        const std::optional<Json> entry = _entry(cacheKey);
        if (!entry) continue;
        const std::optional<QString> fileKey = _storageKeyOf(*entry, cacheKey);
        if (!fileKey) continue;
        entries.append({key, *fileKey, cacheEntryTime(*entry)});
    }
    return entries;
}

// Works in two passes: first the oldest entries beyond the capacity go with their files, then the
// old files that no entry names.
QCoro::Task<> IoOnlineStorePublicationPackageCache::_prune() {
    QList<Entry> entries = _entries();
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.updatedAt < b.updatedAt; });
    // With 23 entries and a capacity of 20 the indexes 0, 1 and 2 go. With 20 or fewer the signed
    // bound is zero or negative and nothing is removed.
    for (qsizetype i = 0; i < entries.size() - capacity; ++i) {
        const Entry &oldest = entries.at(i);
        try {
            co_await _store->remove(oldest.storageKey);
        } catch (...) {
            // The entry stays, so the next promotion tries again.
            logPruneFailure(std::current_exception());
            continue;
        }
        // Unless a promotion stored a new copy of the item meanwhile.
        const std::optional<Json> current = _entry(oldest.preferenceKey.mid(onlineStorePublicationCacheMetaPrefix.size()));
        if (current && cacheEntryTextIs(*current, "storageKey", oldest.storageKey)) {
            _preferences->remove(oldest.preferenceKey);
        }
    }

    const QList<PublicationPackageCacheFile> files = co_await _store->files();
    QSet<QString> referenced;
    // The entries are read again after the listing has finished, so a file whose promotion
    // completed during the wait counts as referenced.
    for (const Entry &entry : _entries()) referenced.insert(entry.storageKey);
    const qint64 now = _clock->nowMs();
    for (const PublicationPackageCacheFile &file : files) {
        // An unreferenced file changed 59 minutes ago stays, one changed 60 minutes ago goes. A
        // modification time in the future gives a negative age and also keeps the file.
        if (referenced.contains(file.key) || now - file.modifiedAtMs < orphanAgeMs) continue;
        try {
            co_await _store->remove(file.key);
        } catch (...) {
            // One file that cannot be removed does not stop the rest from being tried.
            logPruneFailure(std::current_exception());
        }
    }
}

QCoro::Task<int> IoOnlineStorePublicationPackageCache::clear() {
    VerifiedPackageRecord::clear();
    co_return co_await clearOnlineStorePublicationPackageCache(_preferences, _store);
}

// Each call makes a new object with its own store handle, and a null argument is replaced before
// construction, so the cache's methods can use both without checking.
std::shared_ptr<OnlineStorePublicationPackageCache>
createPlatformOnlineStorePublicationPackageCache(std::shared_ptr<AppPreferences> preferences,
                                                 std::shared_ptr<AppClock> clock) {
    return std::make_shared<IoOnlineStorePublicationPackageCache>(
        createPlatformPublicationPackageCacheStore(), preferences ? std::move(preferences) : AppPreferences::shared(),
        clock ? std::move(clock) : AppClock::system());
}

} // namespace inkvale

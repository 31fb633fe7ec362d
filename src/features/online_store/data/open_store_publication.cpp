/*
 * Opens a store item from the best source available and turns a package into the surface readers
 * use. It asks the server for the descriptor, tries the cached copy, and otherwise downloads and
 * promotes the package. An item without a package is read from its legacy surface, and a failure
 * is sorted into legacy, error or the last cached copy.
 */
#include "features/online_store/data/open_store_publication.h"

#include "features/online_store/data/online_store_publication_package_cache.h"
#include "features/online_store/data/online_store_repository.h"
#include "features/social_core/domain/social_api_exception.h"

namespace inkvale {

namespace {

enum class StoreFailure { legacy, passOn, fallBack };

// Rethrows the stored exception to sort it by type. A 404 with code "store_item_not_found" is
// passed on, a 404 with another code means legacy, and a 500, a missing status or any other
// exception type falls back to the cache.
StoreFailure classifyStoreFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SocialApiException &error) {
        const std::optional<int> status = error.statusCode();
        if (status == 404 && error.code() != QStringLiteral("store_item_not_found")) return StoreFailure::legacy;
        if (status == 401 || status == 403 || status == 404) return StoreFailure::passOn;
        return StoreFailure::fallBack;
    } catch (...) {
        return StoreFailure::fallBack;
    }
}

} // namespace

QCoro::Task<StorePublication> openStorePublication(OnlineStoreRepository &repository,
                                                   std::shared_ptr<OnlineStorePublicationPackageCache> cache,
                                                   QString storeItemId) {
    const QString accountId = repository.publicationCacheAccountId();
    StorePublication result;
    std::exception_ptr failure;
    // Only noted inside the try, so that a failure of the legacy request goes straight to the
    // caller instead of being classified below.
    bool noPackage = false;
    try {
        OnlineStorePublicationPackageDescriptor descriptor = co_await repository.getPublicationDescriptor(storeItemId);
        if (!descriptor.readMeta) {
            noPackage = true;
        } else {
            std::optional<OnlineStorePublicationDocument> document = co_await cache->load(accountId, descriptor);
            if (!document) {
                QByteArray bytes = co_await repository.downloadPublicationPackage(descriptor);
                // Failures of the download or the promotion land in the handler below too, so a
                // package that cannot be verified or stored can still end in the last cached copy.
                document = co_await cache->promote(accountId, std::move(bytes), descriptor);
            }
            result.document = std::move(document);
            result.descriptor = std::move(descriptor);
            co_return result;
        }
    } catch (...) {
        // Kept for later because a catch block cannot contain a co_await, and the recovery needs
        // several.
        failure = std::current_exception();
    }
    if (noPackage) {
        result.legacy = co_await repository.getLegacyReadSurface(storeItemId);
        co_return result;
    }
    switch (classifyStoreFailure(failure)) {
    case StoreFailure::legacy:
        result.legacy = co_await repository.getLegacyReadSurface(storeItemId);
        co_return result;
    case StoreFailure::passOn: std::rethrow_exception(failure);
    case StoreFailure::fallBack: break;
    }
    std::optional<OnlineStorePublicationDocument> last = co_await cache->loadLast(accountId, storeItemId);
    // With nothing cached the caller gets the original failure, not a report of an empty cache.
    if (!last) std::rethrow_exception(failure);
    result.document = std::move(last);
    // A separate lookup from the one above, which can come back empty if the entry was removed in
    // the meantime.
    result.descriptor = co_await cache->loadLastDescriptor(accountId, storeItemId);
    result.offline = true;
    result.failure = failure;
    co_return result;
}

// Text, title and ids come from the package document. Owner, community, cover, counts and the
// reader's flags come from the read metadata.
OnlineStoreReadSurface onlineStoreReadSurfaceFromPackage(const OnlineStorePublicationDocument &document,
                                                         const OnlineStorePublicationReadMeta &meta) {
    OnlineStoreReadSurface surface;
    surface.work.id = document.workId;
    surface.work.appId = meta.appId;
    surface.work.kind = meta.kind;
    surface.work.ownerId = meta.ownerId;
    surface.work.ownerName = meta.ownerName;
    surface.work.ownerAvatar = meta.ownerAvatar;
    surface.work.coverUrl = meta.coverUrl;
    surface.work.communityId = meta.communityId;
    surface.work.communityName = meta.communityName;
    surface.work.favoriteCount = meta.favoriteCount;
    surface.work.isCollected = meta.isCollected;
    surface.work.isAuthorFollowed = meta.isAuthorFollowed;
    surface.work.title = document.title;
    surface.work.summary = document.summary;
    // The same for every package, as it is taken from neither argument.
    surface.work.serialStatus = QStringLiteral("ongoing");
    surface.revision.id = document.revisionId;
    surface.revision.revisionNo = meta.revisionNo;
    // Units keep the document's sequence; nothing is sorted by their order field here.
    for (const OnlineStorePublicationUnit &unit : document.units) {
        OnlineStoreReadSurfaceUnit entry;
        entry.id = unit.id;
        entry.order = unit.order;
        entry.title = unit.title;
        entry.content.body = unit.body;
        entry.content.wordCount = unit.wordCount;
        surface.revision.units << entry;
    }
    surface.fromPackage = true;
    return surface;
}

} // namespace inkvale

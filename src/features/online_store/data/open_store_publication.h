#pragma once

#include "features/online_store/domain/online_store_publication_records.h"
#include "features/online_store/domain/online_store_read_surface.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

namespace inkvale {

class OnlineStorePublicationPackageCache;
class OnlineStoreRepository;

// What opening a store work gave: a verified document (fresh, cached, or the last copy kept
// while the store could not be reached), or the legacy surface of an item without a package.
struct StorePublication {
    std::optional<OnlineStorePublicationDocument> document;
    // The descriptor the document was read under; for an offline copy the stored one, if any.
    std::optional<OnlineStorePublicationPackageDescriptor> descriptor;
    // The last copy, shown because the store failed with `failure`.
    bool offline = false;
    std::exception_ptr failure;
    std::optional<OnlineStoreReadSurface> legacy;
};

// The one decision of how a store work is read: the descriptor, then the cached or freshly
// verified package; no package (or a 404 that is not "store_item_not_found") gives the legacy
// surface, whose own failures pass on; 401, 403 and other 404s pass on; anything else falls
// back to the last verified copy, and without one the first failure passes on.
QCoro::Task<StorePublication> openStorePublication(OnlineStoreRepository &repository,
                                                   std::shared_ptr<OnlineStorePublicationPackageCache> cache,
                                                   QString storeItemId);

// The surface of a verified document, with what the read metadata says of the work.
OnlineStoreReadSurface onlineStoreReadSurfaceFromPackage(const OnlineStorePublicationDocument &document,
                                                         const OnlineStorePublicationReadMeta &meta);

} // namespace inkvale

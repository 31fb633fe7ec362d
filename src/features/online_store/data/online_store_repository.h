#pragma once

#include "features/online_store/domain/online_store_publication_records.h"
#include "features/online_store/domain/online_store_read_surface.h"
#include "features/online_store/domain/online_store_work_item.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

namespace inkvale {

// The online store as every screen reaches it; registered by the community module when the
// store is available. Failures of server calls are SocialApiExceptions.
class OnlineStoreRepository {
public:
    virtual ~OnlineStoreRepository() = default;

    // The signed-in identity's id, else "anonymous": cached packages are kept per account.
    virtual QString publicationCacheAccountId() const = 0;
    // The store item's package descriptor; without read metadata the item has no package.
    virtual QCoro::Task<OnlineStorePublicationPackageDescriptor> getPublicationDescriptor(QString storeItemId) = 0;
    // The gzip package the descriptor names, as downloaded (not verified).
    virtual QCoro::Task<QByteArray> downloadPublicationPackage(OnlineStorePublicationPackageDescriptor descriptor) = 0;
    // Work, revision and units of a store item.
    virtual QCoro::Task<OnlineStoreReadSurface> getReadSurface(QString storeItemId) = 0;
    // Favourites or drops the item for the signed-in reader (raises when signed out); the
    // answer carries the server's favourite count and flag.
    virtual QCoro::Task<OnlineStoreWorkItem> setFavorite(OnlineStoreWorkItem item, bool favorite) = 0;
    // Follows or unfollows the item's author (raises when signed out).
    virtual QCoro::Task<OnlineStoreWorkItem> setAuthorFollow(OnlineStoreWorkItem item, bool follow) = 0;
};

} // namespace inkvale

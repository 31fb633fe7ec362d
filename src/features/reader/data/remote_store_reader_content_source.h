#pragma once

#include "features/online_store/data/online_store_publication_package_cache.h"
#include "features/online_store/domain/online_store_read_surface.h"
#include "features/reader/data/reader_content_source.h"

#include <memory>

namespace inkvale {

class OnlineStoreRepository;

// A work of the online store: its verified publication package (downloaded, or the cached
// copy), its legacy read surface when it has no package, or the last cached copy marked
// offline when the store cannot be reached.
class RemoteStoreReaderContentSource final : public ReaderContentSource {
public:
    // The factory makes a fresh package cache for every load.
    RemoteStoreReaderContentSource(std::shared_ptr<OnlineStoreRepository> store,
                                   OnlineStorePublicationPackageCacheFactory cacheFactory, QString storeItemId);

    QCoro::Task<ReaderBookSnapshot> loadBook(QString chapterId, QString workId) override;

    static QCoro::Task<ReaderBookSnapshot> _buildPackageBook(OnlineStorePublicationDocument document,
                                                             std::optional<OnlineStorePublicationReadMeta> meta,
                                                             qint64 revisionNumber, bool offline, QString chapterId,
                                                             QString workId, QString storeItemId);
    static QCoro::Task<ReaderBookSnapshot> _legacyBook(OnlineStoreReadSurface surface, QString chapterId,
                                                       QString workId, QString storeItemId);

private:
    std::shared_ptr<OnlineStoreRepository> _store;
    OnlineStorePublicationPackageCacheFactory _cacheFactory;
    QString _storeItemId;
};

} // namespace inkvale

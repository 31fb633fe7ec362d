#pragma once

#include "features/cover/data/cover_storage.h"

#include <functional>

namespace inkvale {

// The cover storage over the file system, below a root folder:
//   covers/<workId>/<coverId>.json        the design document (UTF-8)
//   covers/<workId>/<coverId>.png         the rendered cover
//   covers/<workId>/<coverId>_thumb.png   the thumbnail
//   covers/<workId>/<coverId>_bg.png      the background image, when there is one
// Blocking file work runs on the file task threads. File-system failures reach the caller
// as FileSystemException; a failed replace leaves the previous file in place.
class CoverFileStorage final : public CoverStorage {
public:
    // Yields the root folder; asked on every call, and the folder is created each time.
    using RootDirectoryProvider = std::function<QString()>;

    explicit CoverFileStorage(RootDirectoryProvider rootDirectoryProvider);

    QCoro::Task<CoverAssetRef> resolveRef(QString workId, QString coverId, CoverAssetKind kind) override;
    // Strict UTF-8: a design document that is not valid UTF-8 fails rather than being repaired.
    QCoro::Task<std::optional<QString>> readDesignJson(QString workId, QString coverId) override;
    QCoro::Task<std::optional<QByteArray>> readBinaryAsset(QString workId, QString coverId,
                                                           CoverAssetKind kind) override;
    QCoro::Task<CoverStorageBundle> saveCoverBundle(QString workId, QString coverId, QString designJson,
                                                    QByteArray imagePng, QByteArray thumbnailPng) override;
    QCoro::Task<CoverAssetRef> saveBinaryAsset(QString workId, QString coverId, QByteArray bytes,
                                               CoverAssetKind kind) override;
    QCoro::Task<> deleteCover(QString workId, QString coverId) override;
    QCoro::Task<> deleteCoverAssets(QString workId, QString coverId, QList<CoverAssetKind> kinds) override;

    const RootDirectoryProvider &rootDirectoryProvider() const { return _rootDirectoryProvider; }

private:
    QString _root() const;
    static CoverAssetRef _ref(const QString &root, const QString &workId, const QString &coverId,
                              CoverAssetKind kind);

    RootDirectoryProvider _rootDirectoryProvider;
};

} // namespace inkvale

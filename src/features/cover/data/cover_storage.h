#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <array>
#include <memory>
#include <optional>

namespace inkvale {

// The files of one cover. Only the suffix takes part in paths.
enum class CoverAssetKind { designJson, imagePng, thumbnailPng, backgroundImage };

inline constexpr std::array<CoverAssetKind, 4> allCoverAssetKinds{
    CoverAssetKind::designJson, CoverAssetKind::imagePng, CoverAssetKind::thumbnailPng,
    CoverAssetKind::backgroundImage};

// "design", "image", "thumbnail", "background".
QString keyOf(CoverAssetKind kind);
// ".json", ".png", "_thumb.png", "_bg.png".
QString suffixOf(CoverAssetKind kind);
// "application/json" or "image/png".
QString mimeTypeOf(CoverAssetKind kind);

// One stored cover file.
struct CoverAssetRef {
    QString absolutePath;
    // Below the storage root: "covers/<workId>/<coverId><suffix>", what the works library
    // records in its cover table.
    QString relativePath;

    bool operator==(const CoverAssetRef &) const = default;
};

// The three files a saved cover consists of.
struct CoverStorageBundle {
    CoverAssetRef designJson;
    CoverAssetRef imagePng;
    CoverAssetRef thumbnailPng;

    bool operator==(const CoverStorageBundle &) const = default;
};

// Where cover files live: the design document (JSON text), the rendered image, its
// thumbnail and an optional imported background image, addressed by work id, cover id
// (chosen by the caller) and kind. Every write replaces its file atomically. Both ids must
// be single path segments; others are refused before any path is built.
//
// Two writes of the same file must not overlap: callers finish one before starting the next.
class CoverStorage {
public:
    virtual ~CoverStorage() = default;

    // Creates the root folder; does not look at the file itself.
    virtual QCoro::Task<CoverAssetRef> resolveRef(QString workId, QString coverId, CoverAssetKind kind) = 0;
    // The design document as text, or none when there is no such file.
    virtual QCoro::Task<std::optional<QString>> readDesignJson(QString workId, QString coverId) = 0;
    virtual QCoro::Task<std::optional<QByteArray>> readBinaryAsset(QString workId, QString coverId,
                                                                   CoverAssetKind kind) = 0;
    // Writes the design, the image and the thumbnail, one after the other. They form no
    // transaction: when a later write fails, the earlier files stay written.
    virtual QCoro::Task<CoverStorageBundle> saveCoverBundle(QString workId, QString coverId, QString designJson,
                                                            QByteArray imagePng, QByteArray thumbnailPng) = 0;
    // Writes one file (callers store background images this way).
    virtual QCoro::Task<CoverAssetRef> saveBinaryAsset(QString workId, QString coverId, QByteArray bytes,
                                                       CoverAssetKind kind) = 0;
    // Deletes each of the cover's four files that exists; the work's folder stays.
    virtual QCoro::Task<> deleteCover(QString workId, QString coverId) = 0;
    // Deletes those of the given kinds that exist.
    virtual QCoro::Task<> deleteCoverAssets(QString workId, QString coverId, QList<CoverAssetKind> kinds) = 0;
};

// The cover storage of this platform: the file storage over the workspace folder
// "plumet_workspace" in the application-support folder. None where there is no file system.
std::shared_ptr<CoverStorage> createPlatformCoverStorage();

} // namespace inkvale

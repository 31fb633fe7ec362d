/*
 * Maps each kind of cover file to its key, path suffix and MIME type, and builds the platform's
 * storage over the chapter workspace. A new kind needs a case in both switches and a place in the
 * header's list of kinds.
 */
#include "features/cover/data/cover_storage.h"

#include "features/cover/data/cover_file_storage.h"
#include "features/story/data/chapter_document_store_factory.h"

namespace inkvale {

QString keyOf(CoverAssetKind kind) {
    switch (kind) {
    case CoverAssetKind::designJson:
        return QStringLiteral("design");
    case CoverAssetKind::imagePng:
        return QStringLiteral("image");
    case CoverAssetKind::thumbnailPng:
        return QStringLiteral("thumbnail");
    case CoverAssetKind::backgroundImage:
        return QStringLiteral("background");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

// The suffixes must stay distinct, because a cover's files share one folder and one stem: "c1.png"
// beside "c1_thumb.png".
QString suffixOf(CoverAssetKind kind) {
    switch (kind) {
    case CoverAssetKind::designJson:
        return QStringLiteral(".json");
    case CoverAssetKind::imagePng:
        return QStringLiteral(".png");
    case CoverAssetKind::thumbnailPng:
        return QStringLiteral("_thumb.png");
    case CoverAssetKind::backgroundImage:
        return QStringLiteral("_bg.png");
    }
    return {};
}

QString mimeTypeOf(CoverAssetKind kind) {
    return kind == CoverAssetKind::designJson ? QStringLiteral("application/json") : QStringLiteral("image/png");
}

std::shared_ptr<CoverStorage> createPlatformCoverStorage() {
    // The same workspace folder the chapter files live in.
    return std::make_shared<CoverFileStorage>([] { return chapterWorkspaceRoot(); });
}

} // namespace inkvale

#pragma once

#include "shared/data/json_support.h"

#include <QString>

#include <optional>

namespace inkvale {

// What was uploaded for an asset, kept with the asset so the same bytes are not uploaded
// again.
struct CachedAssetUploadRecord {
    // The FNV-1a content hash (CachedAssetUploadResolver::hashBytes).
    QString assetHash;
    QString url;
    std::optional<QString> objectKey;
    // Local time, ISO-8601.
    std::optional<QString> uploadedAt;
    // The byte count: the 32-bit hash alone can collide. Records written before it existed have
    // none.
    std::optional<qint64> assetSize;

    // {"assetHash", "url"} and the others only when present.
    Json toJson() const;
    // Nothing unless it is an object with non-blank "assetHash" and "url".
    static std::optional<CachedAssetUploadRecord> fromJson(const Json &value);

    bool operator==(const CachedAssetUploadRecord &) const = default;
};

} // namespace inkvale

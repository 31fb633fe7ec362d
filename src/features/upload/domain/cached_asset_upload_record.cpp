/*
 * Converts an upload record to and from JSON, leaving optional fields out rather than writing
 * null.
 */
#include "features/upload/domain/cached_asset_upload_record.h"

#include "features/social_core/domain/social_json_readers.h"

namespace inkvale {

Json CachedAssetUploadRecord::toJson() const {
    Json json = {{"assetHash", json::toStd(assetHash)}, {"url", json::toStd(url)}};
    if (objectKey) json["objectKey"] = json::toStd(*objectKey);
    if (uploadedAt) json["uploadedAt"] = json::toStd(*uploadedAt);
    if (assetSize) json["assetSize"] = *assetSize;
    return json;
}

std::optional<CachedAssetUploadRecord> CachedAssetUploadRecord::fromJson(const Json &value) {
    if (!value.is_object()) return std::nullopt;
    const std::optional<QString> hash = socialjson::readText(value, "assetHash");
    const std::optional<QString> url = socialjson::readText(value, "url");
    // Without both texts a record can neither be matched nor reused, so it is dropped whole.
    if (!hash || !url) return std::nullopt;
    CachedAssetUploadRecord record;
    record.assetHash = *hash;
    record.url = *url;
    record.objectKey = socialjson::readText(value, "objectKey");
    record.uploadedAt = socialjson::readText(value, "uploadedAt");
    // A size that is missing or not an integer, such as "120" in quotes, leaves the field empty,
    // and the record is still accepted.
    if (const auto size = value.find("assetSize"); size != value.end() && size->is_number_integer()) {
        record.assetSize = size->get<qint64>();
    }
    return record;
}

} // namespace inkvale

#pragma once

#include "app/platform/app_clock.h"
#include "features/storage_remote/domain/remote_storage_records.h"
#include "features/upload/domain/cached_asset_upload_record.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class UploadOrchestrator;

// Uploads cover bytes only when the asset's record does not already describe them.
class CachedAssetUploadResolver {
public:
    using OnUploaded = std::function<QCoro::Task<>(CachedAssetUploadRecord record)>;

    // The record's URL when it is http(s) and its hash (and size, when it has one) match;
    // otherwise an upload as a cover, whose new record `onUploaded` receives before returning.
    static QCoro::Task<UploadedAsset> resolve(QByteArray bytes, std::optional<CachedAssetUploadRecord> previous,
                                              QString fileName, OnUploaded onUploaded, UploadOrchestrator &orchestrator,
                                              std::shared_ptr<AppClock> clock = AppClock::system());

    // 32-bit FNV-1a as eight lower-case hexadecimal digits.
    static QString hashBytes(const QByteArray &bytes);
};

} // namespace inkvale

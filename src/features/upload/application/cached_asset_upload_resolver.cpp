/*
 * Spares an upload when the previous record already describes the same bytes: a match returns the
 * stored URL without touching the orchestrator. Otherwise the bytes go up, and the caller's
 * callback gets the new record before the result is returned.
 */
#include "features/upload/application/cached_asset_upload_resolver.h"

#include "features/upload/application/upload_orchestrator.h"
#include "shared/domain/text_rules.h"

#include <QDateTime>

namespace inkvale {

// The XOR comes before the multiplication and the product wraps at 32 bits; changing either would
// stop every stored record from matching. The cast matters where char is signed: byte 0x80 would
// otherwise be sign-extended and flip the upper bits too.
QString CachedAssetUploadResolver::hashBytes(const QByteArray &bytes) {
    quint32 hash = 2166136261u;
    for (const char byte : bytes) {
        hash ^= static_cast<quint8>(byte);
        hash *= 16777619u;
    }
    return QStringLiteral("%1").arg(hash, 8, 16, QLatin1Char('0'));
}

QCoro::Task<UploadedAsset> CachedAssetUploadResolver::resolve(QByteArray bytes,
                                                              std::optional<CachedAssetUploadRecord> previous,
                                                              QString fileName, OnUploaded onUploaded,
                                                              UploadOrchestrator &orchestrator,
                                                              std::shared_ptr<AppClock> clock) {
    const QString hash = hashBytes(bytes);
    if (previous) {
        const QString url = TextRules::trim(previous->url);
        const bool remote = url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://"));
        // Records from before the size was kept match on the hash alone.
        const bool sameSize = !previous->assetSize || *previous->assetSize == bytes.size();
        if (remote && previous->assetHash == hash && sameSize) co_return UploadedAsset{url, previous->objectKey};
    }
    // Read before the bytes are moved into the upload.
    const qint64 size = bytes.size();
    const UploadedAsset uploaded = co_await orchestrator.uploadBytes(std::move(bytes), fileName, UploadScene::cover);
    CachedAssetUploadRecord record;
    record.assetHash = hash;
    record.url = uploaded.url;
    record.objectKey = uploaded.objectKey;
    record.uploadedAt = QDateTime::fromMSecsSinceEpoch(clock->nowMs()).toLocalTime().toString(Qt::ISODateWithMs);
    record.assetSize = size;
    // Awaited, so an exception while keeping the record reaches the caller although the upload
    // itself succeeded.
    co_await onUploaded(record);
    co_return uploaded;
}

} // namespace inkvale

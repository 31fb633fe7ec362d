/*
 * Puts a stored cover's background picture into the session cache and returns its path, or first
 * creates that background file from the cover picture. Both functions check the bytes before
 * caching or writing them, cache under the same path they return, and answer a failure with none
 * so that the caller can go on without a picture.
 */
#include "features/cover/presentation/cover_stored_background.h"

#include "shared/data/cover_session_image_cache.h"
#include "features/cover/data/cover_storage.h"
#include "features/cover/presentation/cover_page_painter.h"
#include "features/story/data/story_workspace_repository.h"
#include "shared/domain/app_exception.h"

#include <QBuffer>
#include <QImageReader>

namespace inkvale {

namespace {

// 20 MiB, or 20,971,520 bytes; a file of exactly that size still passes.
constexpr qint64 storedBackgroundMaxBytes = 20LL * 1024 * 1024;

// Decodable and within the size a picture may have; what fails is not warmed.
bool storedBackgroundWarmable(const QByteArray &bytes) {
    if (bytes.isEmpty() || bytes.size() > storedBackgroundMaxBytes) return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Checks that a reader recognises the format and can report a size; the pixels are not
    // decoded, so this stays cheap for large pictures.
    return reader.canRead() && reader.size().isValid();
}

void logStoredBackgroundSkipped(const QString &caller, std::exception_ptr error) {
    qCDebug(lcCover).noquote() << caller + QStringLiteral(": 忽略失效背景图缓存预热 ") << describeException(std::move(error));
}

} // namespace

QCoro::Task<std::optional<QString>> coverWarmStoredBackground(std::shared_ptr<StoryWorkspaceRepository> repository,
                                                               QString workId, QString coverId, QString caller) {
    // The storage is a plain pointer from the repository, which the by-value shared pointer keeps
    // alive while the coroutine is suspended.
    CoverStorage *storage = repository ? repository->coverStorage() : nullptr;
    if (!storage) co_return std::nullopt;
    try {
        const CoverAssetRef ref = co_await storage->resolveRef(workId, coverId, CoverAssetKind::backgroundImage);
        const std::optional<QByteArray> bytes =
            co_await storage->readBinaryAsset(workId, coverId, CoverAssetKind::backgroundImage);
        if (!bytes || !storedBackgroundWarmable(*bytes)) co_return std::nullopt;
        // The key is the returned path, so a draft that names this path as its background finds
        // the bytes.
        CoverSessionImageCache::put(ref.absolutePath, *bytes);
        co_return ref.absolutePath;
    } catch (...) {
        logStoredBackgroundSkipped(caller, std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> coverFlatCoverBackground(std::shared_ptr<StoryWorkspaceRepository> repository,
                                                              QString workId, QString coverId, QString caller) {
    CoverStorage *storage = repository ? repository->coverStorage() : nullptr;
    if (!storage) co_return std::nullopt;
    try {
        const std::optional<QByteArray> image = co_await repository->readWorkCoverImageBytes(workId);
        // Checked before the write, so an empty, oversized or unreadable cover picture does not
        // become a background file.
        if (!image || !storedBackgroundWarmable(*image)) co_return std::nullopt;
        const CoverAssetRef ref = co_await storage->saveBinaryAsset(workId, coverId, *image, CoverAssetKind::backgroundImage);
        CoverSessionImageCache::put(ref.absolutePath, *image);
        co_return ref.absolutePath;
    } catch (...) {
        logStoredBackgroundSkipped(caller, std::current_exception());
    }
    co_return std::nullopt;
}

} // namespace inkvale

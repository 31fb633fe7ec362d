/*
 * Keeps image bytes in memory under their path, and separately reads a picture from disk on a
 * worker thread. The two parts do not call each other, so a read is remembered only if the caller
 * puts it in the cache. The table is shared by the whole process and has no lock: calls to it must
 * not overlap across threads.
 */
#include "features/cover/data/cover_session_image_cache.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace inkvale {

namespace {
QHash<QString, QByteArray> &coverSessionImages() {
    static QHash<QString, QByteArray> images;
    return images;
}

// Larger files are not pictures a cover or a page background would use.
constexpr qint64 coverBinaryAssetMaxBytes = 64LL * 1024 * 1024;
} // namespace

void CoverSessionImageCache::put(const QString &path, const QByteArray &bytes) { coverSessionImages().insert(path, bytes); }

// An entry with empty bytes is still a hit, distinct from none.
std::optional<QByteArray> CoverSessionImageCache::get(const QString &path) {
    const auto &images = coverSessionImages();
    const auto it = images.constFind(path);
    if (it == images.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

void CoverSessionImageCache::clear() { coverSessionImages().clear(); }

QCoro::Task<std::optional<QByteArray>> readPlatformCoverBinaryAsset(QString path) {
    if (path.isEmpty() || path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"))) {
        co_return std::nullopt;
    }
    auto future = QtConcurrent::run([path]() -> std::optional<QByteArray> {
        const QFileInfo info(path);
        if (!info.isFile() || info.size() > coverBinaryAssetMaxBytes) {
            return std::nullopt;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        // An empty file gives empty bytes rather than none.
        return file.readAll();
    });
    co_return co_await future;
}

} // namespace inkvale

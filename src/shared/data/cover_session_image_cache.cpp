#include "shared/data/cover_session_image_cache.h"

#include "app/platform/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace inkvale {

Q_DECLARE_LOGGING_CATEGORY(lcCover)

namespace {
QHash<QString, QByteArray> &coverSessionImages() {
    static QHash<QString, QByteArray> images;
    return images;
}

// Larger files are not pictures a cover or a page background would use.
constexpr qint64 coverBinaryAssetMaxBytes = 64LL * 1024 * 1024;
} // namespace

void CoverSessionImageCache::put(const QString &path, const QByteArray &bytes) { coverSessionImages().insert(path, bytes); }

std::optional<QByteArray> CoverSessionImageCache::get(const QString &path) {
    const auto &images = coverSessionImages();
    const auto it = images.constFind(path);
    if (it == images.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

void CoverSessionImageCache::clear() { coverSessionImages().clear(); }

bool isCoverLocalReadAllowed(const QString &path) {
    if (path.isEmpty()) return false;
    // Links and ".." resolved: the file itself must lie inside the folder.
    const QString file = QFileInfo(path).canonicalFilePath();
    const QString root = QFileInfo(AppPaths::applicationSupportDirectory()).canonicalFilePath();
    if (file.isEmpty() || root.isEmpty()) return false;
    return file.startsWith(root + QLatin1Char('/'));
}

namespace {
// Each refused path is logged once per run, however often a page asks for it.
void logCoverReadRefused(const QString &path) {
    static QSet<QString> logged;
    if (logged.contains(path)) return;
    logged.insert(path);
    qCWarning(lcCover).noquote() << "readPlatformCoverBinaryAsset: refused a picture outside the application folder:"
                                 << path;
}

struct CoverLocalRead {
    bool refused = false;
    std::optional<QByteArray> bytes;
};
} // namespace

QCoro::Task<std::optional<QByteArray>> readPlatformCoverBinaryAsset(QString path) {
    if (path.isEmpty() || path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"))) {
        co_return std::nullopt;
    }
    auto future = QtConcurrent::run([path]() -> CoverLocalRead {
        const QFileInfo info(path);
        if (!info.isFile()) return {};
        // A design from a backup, a migration or another device may name any file; only the
        // application's own pictures are drawn.
        if (!isCoverLocalReadAllowed(path)) return {true, std::nullopt};
        if (info.size() > coverBinaryAssetMaxBytes) return {};
        QFile file(QFileInfo(path).canonicalFilePath());
        if (!file.open(QIODevice::ReadOnly)) return {};
        // The file may have grown since its size was read: never more than the cap.
        QByteArray bytes = file.read(coverBinaryAssetMaxBytes + 1);
        if (bytes.size() > coverBinaryAssetMaxBytes) return {};
        return {false, std::move(bytes)};
    });
    const CoverLocalRead read = co_await future;
    if (read.refused) logCoverReadRefused(path);
    co_return read.bytes;
}

} // namespace inkvale

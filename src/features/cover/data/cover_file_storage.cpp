/*
 * Stores the files of a cover in one folder per work, with one file per asset kind. Apart from
 * deleteCover(), which hands over to deleteCoverAssets(), the public methods share one path: read
 * the root, build the refs with their id checks, then run the disk work as a file task that
 * creates the root first. The task lambdas hold copies of paths and data, not the storage object,
 * so they do not depend on its lifetime.
 */
#include "features/cover/data/cover_file_storage.h"

#include "shared/data/atomic_file.h"
#include "shared/data/file_system_exception.h"
#include "shared/data/file_task.h"
#include "shared/data/path_segment.h"
#include "shared/domain/text_rules.h"

#include <QDir>
#include <QFile>

namespace inkvale {

namespace {

void coverStorageMakeRoot(const QString &root) {
    // mkpath() also succeeds when the folder is already there, so every operation can call this
    // first.
    if (!QDir().mkpath(root)) {
        throw FileSystemException(QStringLiteral("create folder"), root, QStringLiteral("cannot create"));
    }
}

// The bytes of the file (or of the ".bak" an interrupted replace left), or none.
std::optional<QByteArray> coverStorageReadBytes(const QString &path) {
    const std::optional<QString> readable = AtomicFile::readablePath(path);
    // None means only that there is no file to read; a file that exists but cannot be opened or
    // read throws instead.
    if (!readable) return std::nullopt;
    QFile file(*readable);
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileSystemException(QStringLiteral("open"), *readable, file.errorString());
    }
    QByteArray bytes = file.readAll();
    // readAll() returns what it got even after an error, so without this check a partly read file
    // would pass as complete.
    if (file.error() != QFileDevice::NoError) {
        throw FileSystemException(QStringLiteral("read"), *readable, file.errorString());
    }
    return bytes;
}

} // namespace

CoverFileStorage::CoverFileStorage(RootDirectoryProvider rootDirectoryProvider)
    : _rootDirectoryProvider(std::move(rootDirectoryProvider)) {}

// The provider is asked anew by each operation. A method reads the root once and passes it on, so
// its refs and the folder it creates belong together.
QString CoverFileStorage::_root() const { return QDir::cleanPath(_rootDirectoryProvider()); }

CoverAssetRef CoverFileStorage::_ref(const QString &root, const QString &workId, const QString &coverId,
                                     CoverAssetKind kind) {
    validatePathSegment(workId, QStringLiteral("work id"));
    // The suffix is appended, so the id alone must already be one segment.
    validatePathSegment(coverId, QStringLiteral("cover id"));
    // With root "/data", work "w1" and cover "c1", the relative path is "covers/w1/c1" plus the
    // kind's suffix, and the absolute one puts "/data/" in front.
    const QString relative = QStringLiteral("covers/") + workId + QLatin1Char('/') + coverId + suffixOf(kind);
    return CoverAssetRef{root + QLatin1Char('/') + relative, relative};
}

QCoro::Task<CoverAssetRef> CoverFileStorage::resolveRef(QString workId, QString coverId, CoverAssetKind kind) {
    const QString root = _root();
    const CoverAssetRef ref = _ref(root, workId, coverId, kind);
    // Only the root is created; the ref comes back whether or not its file exists.
    const std::function<void()> work = [root] { coverStorageMakeRoot(root); };
    co_await runFileTask(work);
    co_return ref;
}

QCoro::Task<std::optional<QString>> CoverFileStorage::readDesignJson(QString workId, QString coverId) {
    const QString root = _root();
    const CoverAssetRef ref = _ref(root, workId, coverId, CoverAssetKind::designJson);
    // The lambda needs its written return type, because its two returns, none and a text, would
    // not deduce to one type.
    const std::function<std::optional<QString>()> work = [root, path = ref.absolutePath]() -> std::optional<QString> {
        coverStorageMakeRoot(root);
        const std::optional<QByteArray> bytes = coverStorageReadBytes(path);
        if (!bytes) return std::nullopt;
        return TextRules::decodeUtf8Strict(*bytes);
    };
    co_return co_await runFileTask(work);
}

QCoro::Task<std::optional<QByteArray>> CoverFileStorage::readBinaryAsset(QString workId, QString coverId,
                                                                         CoverAssetKind kind) {
    const QString root = _root();
    const CoverAssetRef ref = _ref(root, workId, coverId, kind);
    const std::function<std::optional<QByteArray>()> work = [root, path = ref.absolutePath] {
        coverStorageMakeRoot(root);
        return coverStorageReadBytes(path);
    };
    co_return co_await runFileTask(work);
}

QCoro::Task<CoverStorageBundle> CoverFileStorage::saveCoverBundle(QString workId, QString coverId, QString designJson,
                                                                  QByteArray imagePng, QByteArray thumbnailPng) {
    const QString root = _root();
    // All three refs are built before any data is moved or written, so both ids have passed their
    // check by then.
    const CoverStorageBundle bundle{_ref(root, workId, coverId, CoverAssetKind::designJson),
                                    _ref(root, workId, coverId, CoverAssetKind::imagePng),
                                    _ref(root, workId, coverId, CoverAssetKind::thumbnailPng)};
    const std::function<void()> work = [root, bundle, designJson = std::move(designJson),
                                        imagePng = std::move(imagePng), thumbnailPng = std::move(thumbnailPng)] {
        coverStorageMakeRoot(root);
        // The files are replaced one after another, the design first; an exception skips the ones
        // that follow and leaves those already written.
        AtomicFile::replaceText(bundle.designJson.absolutePath, designJson);
        AtomicFile::replace(bundle.imagePng.absolutePath, imagePng);
        AtomicFile::replace(bundle.thumbnailPng.absolutePath, thumbnailPng);
    };
    co_await runFileTask(work);
    co_return bundle;
}

QCoro::Task<CoverAssetRef> CoverFileStorage::saveBinaryAsset(QString workId, QString coverId, QByteArray bytes,
                                                             CoverAssetKind kind) {
    const QString root = _root();
    const CoverAssetRef ref = _ref(root, workId, coverId, kind);
    const std::function<void()> work = [root, path = ref.absolutePath, bytes = std::move(bytes)] {
        coverStorageMakeRoot(root);
        AtomicFile::replace(path, bytes);
    };
    co_await runFileTask(work);
    co_return ref;
}

QCoro::Task<> CoverFileStorage::deleteCover(QString workId, QString coverId) {
    // The list comes from allCoverAssetKinds, so a kind added there is deleted with the cover too.
    co_await deleteCoverAssets(std::move(workId), std::move(coverId),
                               QList<CoverAssetKind>(allCoverAssetKinds.begin(), allCoverAssetKinds.end()));
}

QCoro::Task<> CoverFileStorage::deleteCoverAssets(QString workId, QString coverId, QList<CoverAssetKind> kinds) {
    const QString root = _root();
    QStringList paths;
    // The paths are complete before the task starts, so an id that fails its check removes
    // nothing. An empty list of kinds also removes nothing, though the root is still created.
    for (const CoverAssetKind kind : kinds) paths << _ref(root, workId, coverId, kind).absolutePath;
    const std::function<void()> work = [root, paths] {
        coverStorageMakeRoot(root);
        // Missing files are skipped; a ".bak" goes too, or a read would bring the file back.
        for (const QString &path : paths) AtomicFile::remove(path);
    };
    co_await runFileTask(work);
}

} // namespace inkvale

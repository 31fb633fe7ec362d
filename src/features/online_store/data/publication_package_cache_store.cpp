/*
 * Stores publication packages as plain files in one cache folder, running the disk work through
 * runFileTask while a coroutine waits. An operation on a single entry checks the key first, then
 * builds the path from it, then hands over a lambda holding its own copies of what it needs. An
 * entry that is missing or over the size cap reads as none, while a file that exists but cannot be
 * opened or read raises FileSystemException. Listing and clearing take the whole folder and need
 * no key. No state is kept between calls, so the folder's contents are the only thing instances
 * share.
 */
#include "features/online_store/data/publication_package_cache_store.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_paths.h"
#include "shared/data/atomic_file.h"
#include "shared/data/file_system_exception.h"
#include "shared/data/file_task.h"
#include "shared/domain/app_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <filesystem>
#include <system_error>

namespace inkvale {

namespace {

// Part of each key comes from the server's descriptor, so it is checked before it names a file.
void requireValidKey(const QString &key) {
    if (PublicationPackageCacheStore::isValidKey(key)) return;
    throw AppException(QStringLiteral("publication_cache_key_invalid"),
                       QStringLiteral("publication_cache_key_invalid"));
}

// Keeps "too large" apart from "no such entry": both leave `bytes` empty, but read() logs the
// first.
struct CacheFileRead {
    std::optional<QByteArray> bytes;
    bool tooLarge = false;
};

// Runs inside the file task. The path it opens is the one readablePath picks, which may be the
// backup of an interrupted replace, so errors name that path and not the one asked for.
CacheFileRead readCacheFile(const QString &path) {
    const std::optional<QString> readable = AtomicFile::readablePath(path);
    if (!readable) return {};
    QFile file(*readable);
    if (!file.open(QIODevice::ReadOnly)) {
        // The entry can vanish between the lookup and the open, for example through a clear()
        // running meanwhile; that is an ordinary miss, and only a file still present counts as a
        // failure.
        if (!file.exists()) return {};
        throw FileSystemException(QStringLiteral("open"), *readable, file.errorString());
    }
    // Read one byte past the cap, so a file that grew after a size check is still caught.
    QByteArray bytes = file.read(IoPublicationPackageCacheStore::maxFileBytes + 1);
    // With a cap of 67108864 bytes the read asks for 67108865: a file of exactly the cap passes,
    // and one byte more is enough to refuse it without loading the rest.
    if (bytes.size() > IoPublicationPackageCacheStore::maxFileBytes) return {std::nullopt, true};
    if (file.error() != QFileDevice::NoError) {
        throw FileSystemException(QStringLiteral("read"), *readable, file.errorString());
    }
    return {std::move(bytes), false};
}

// Links are removed, never followed: neither their targets nor folders they point into are
// counted or deleted.
int clearCacheFolder(const QString &folder) {
    namespace fs = std::filesystem;
    const fs::path root(folder.toStdString());
    std::error_code error;
    // Looks at the root itself, not at what it may link to. A root that is a link is therefore not
    // a directory here: the walk is skipped, remove_all takes away just the link, and the count is
    // 0.
    const fs::file_status rootStatus = fs::symlink_status(root, error);
    // Nothing to clear is a normal result, so clearing twice in a row gives 0 the second time.
    if (error || !fs::exists(rootStatus)) return 0;
    int count = 0;
    if (fs::is_directory(rootStatus)) {
        // The count has to be taken before remove_all, whose own result would also include folders
        // and links. Without the follow option the iterator does not descend into linked
        // directories.
        fs::recursive_directory_iterator it(root, fs::directory_options::none, error);
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            const fs::file_status status = it->symlink_status(error);
            if (error) break;
            if (fs::is_regular_file(status)) ++count;
        }
        // A failed step also ends the loop, so only this check tells a broken listing from a
        // finished one. It throws before anything has been deleted.
        if (error) throw FileSystemException(QStringLiteral("list"), folder, error.value());
    }
    fs::remove_all(root, error);
    if (error) throw FileSystemException(QStringLiteral("remove"), folder, error.value());
    return count;
}

} // namespace

// Exactly 129 characters: 64 hex digits, an underscore, 64 more. Upper-case digits fail, and since
// no dot or slash can pass, a valid key cannot name a path outside the folder. `\z` also refuses a
// trailing newline, which `$` would let through.
bool PublicationPackageCacheStore::isValidKey(const QString &key) {
    static const QRegularExpression pattern(QStringLiteral("\\A[a-f0-9]{64}_[a-f0-9]{64}\\z"));
    return pattern.match(key).hasMatch();
}

QString IoPublicationPackageCacheStore::folderPath() {
    return AppPaths::cacheDirectory() + QStringLiteral("/online_publications");
}

// Does not check the key itself; the entry operations call requireValidKey before coming here.
QString IoPublicationPackageCacheStore::filePath(const QString &key) {
    return folderPath() + QLatin1Char('/') + key + QStringLiteral(".json.gz");
}

QCoro::Task<std::optional<QByteArray>> IoPublicationPackageCacheStore::read(QString key) {
    requireValidKey(key);
    const QString path = filePath(key);
    const auto work = [path] { return readCacheFile(path); };
    CacheFileRead result = co_await runFileTask(work);
    if (result.tooLarge) {
        AppDiagnostics::debugConsole(QStringLiteral("[Reader] publication cache file too large: ") + path);
    }
    // An oversized file ends up here as none and stays on disk until it is replaced or removed.
    co_return std::move(result.bytes);
}

QCoro::Task<> IoPublicationPackageCacheStore::write(QString key, QByteArray bytes) {
    requireValidKey(key);
    const QString path = filePath(key);
    const auto work = [path, bytes = std::move(bytes)] { AtomicFile::replace(path, bytes); };
    co_await runFileTask(work);
}

QCoro::Task<bool> IoPublicationPackageCacheStore::remove(QString key) {
    requireValidKey(key);
    const QString path = filePath(key);
    // Both steps run in one task, and the lookup comes first because after the removal nothing
    // would show whether there had been an entry.
    const auto work = [path] {
        // A ".bak" left by an interrupted replace reads as the entry, so it counts as one.
        const bool existed = AtomicFile::readablePath(path).has_value();
        AtomicFile::remove(path);
        return existed;
    };
    co_return co_await runFileTask(work);
}

QCoro::Task<int> IoPublicationPackageCacheStore::clear() {
    const QString folder = folderPath();
    const auto work = [folder] { return clearCacheFolder(folder); };
    co_return co_await runFileTask(work);
}

QCoro::Task<QList<PublicationPackageCacheFile>> IoPublicationPackageCacheStore::files() {
    const QString folder = folderPath();
    const auto work = [folder] {
        QList<PublicationPackageCacheFile> found;
        // Must stay the same as the ending filePath() appends, or stored entries would drop out of
        // the listing.
        const QString suffix = QStringLiteral(".json.gz");
        // Links are never entries: a listing must not lead a removal out of the folder.
        const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        for (const QFileInfo &entry : entries) {
            const QString name = entry.fileName();
            if (!name.endsWith(suffix)) continue;
            const QString key = name.chopped(suffix.size());
            // A foreign "notes.json.gz" leaves "notes" and is skipped, so each key listed is one
            // that read() and remove() accept.
            if (!isValidKey(key)) continue;
            found.append({key, entry.lastModified().toMSecsSinceEpoch()});
        }
        return found;
    };
    co_return co_await runFileTask(work);
}

std::shared_ptr<PublicationPackageCacheStore> createPlatformPublicationPackageCacheStore() {
    return std::make_shared<IoPublicationPackageCacheStore>();
}

} // namespace inkvale

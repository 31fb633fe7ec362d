/*
 * Unpacks a bundled zip archive into a staging folder and moves its contents into the
 * application-support folder, provided that folder looks unused. The coroutines run the folder
 * test and the installation on pool threads, since both block on the disk. Helpers report trouble
 * by throwing through seedFail; installArchive catches this, clears the staging folder and returns
 * false. The moves into place start after the whole archive has been unpacked and its database
 * file found.
 */
#include "data/database/bundled_seed_installer.h"

#include "app/platform/app_asset_bundle.h"
#include "shared/domain/app_exception.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace inkvale {

namespace {

[[noreturn]] void seedFail(const QString &what) { throw AppException(QStringLiteral("seed_install_failed"), what); }

// An existing database file settles the matter at once. Hidden and system entries count as
// content, so a workspace holding just one hidden file is not a first start.
bool seedFirstStart(const QString &supportFolder) {
    const QDir folder(supportFolder);
    if (QFileInfo::exists(folder.filePath(QString::fromLatin1(BundledSeedInstaller::databaseFileName)))) {
        return false;
    }
    const QString workspace = folder.filePath(QString::fromLatin1(BundledSeedInstaller::workspaceFolderName));
    if (!QFileInfo(workspace).exists()) {
        return true;
    }
    return QDir(workspace).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
}

// Best effort: a path that cannot be opened or synced is passed over without an error.
void seedSyncPath(const QString &path, bool directory) {
    const int fd = ::open(QFile::encodeName(path).constData(), directory ? (O_RDONLY | O_DIRECTORY) : O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void seedRemoveTree(const QString &path) {
    const QFileInfo info(path);
    // Links are tested first so that the link itself is removed, not the tree it points to. This
    // also catches a dangling link, for which exists() is false.
    if (info.isSymLink() || info.isFile()) {
        QFile::remove(path);
    } else if (info.exists()) {
        QDir(path).removeRecursively();
    }
}

// The entry's path under the staging folder, or nothing when the entry must be skipped.
std::optional<QString> seedEntryTarget(const QString &staging, const QuaZipFileInfo64 &info) {
    QString name = info.name;
    // Comes before the checks below, so that a name like "..\x" is split into parts and refused as
    // "../x" would be.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.endsWith(QLatin1Char('/'))) {
        return std::nullopt; // a directory entry
    }
    if (info.isSymbolicLink()) {
        return std::nullopt;
    }
    if (name.startsWith(QLatin1Char('/')) || name.contains(QChar(0))) {
        return std::nullopt;
    }
    // Compares whole path parts: "a..b" passes, while "a/../b" is skipped even though it would
    // stay inside the folder.
    if (name.split(QLatin1Char('/')).contains(QStringLiteral(".."))) {
        return std::nullopt;
    }
    const QString target = QDir::cleanPath(staging + QLatin1Char('/') + name);
    // The trailing slash matters: without it a sibling folder whose name merely begins like the
    // staging folder would pass. `staging` must already be a clean path, as installArchive makes
    // it.
    if (!target.startsWith(staging + QLatin1Char('/'))) {
        return std::nullopt;
    }
    return target;
}

// `unpacked` is the running total over all entries, passed by reference, so the limit holds for
// the archive as a whole.
void seedWriteEntry(QuaZip &zip, const QString &target, qint64 &unpacked, qint64 limit) {
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        seedFail(QStringLiteral("cannot create the folder of ") + target);
    }
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly)) {
        seedFail(QStringLiteral("cannot read the archive entry for ") + target);
    }
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        seedFail(QStringLiteral("cannot write ") + target);
    }
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    while (true) {
        const qint64 read = entry.read(chunk.data(), chunk.size());
        if (read < 0) {
            seedFail(QStringLiteral("cannot decompress the entry for ") + target);
        }
        if (read == 0) {
            break;
        }
        unpacked += read;
        // Counts bytes really decompressed, before they are written. With a limit of 100000 and
        // full chunks of 65536, the second chunk brings the total to 131072 and is refused; a
        // total equal to the limit is allowed.
        if (unpacked > limit) {
            seedFail(QStringLiteral("the seed archive unpacks to more than %1 bytes").arg(limit));
        }
        if (out.write(chunk.constData(), read) != read) {
            seedFail(QStringLiteral("cannot write ") + target);
        }
    }
    entry.close();
    // The checksum of an entry is verified when it is closed, so this test has to follow close().
    if (entry.getZipError() != UNZ_OK) {
        seedFail(QStringLiteral("damaged archive entry for ") + target);
    }
    // flush passes Qt's buffer to the system first; fsync alone would miss bytes still held there.
    if (!out.flush() || ::fsync(out.handle()) != 0) {
        seedFail(QStringLiteral("cannot flush ") + target);
    }
    out.close();
}

void seedUnpack(const QByteArray &archive, const QString &staging, qint64 limit) {
    QByteArray bytes = archive;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip)) {
        seedFail(QStringLiteral("the seed archive cannot be read"));
    }
    qint64 unpacked = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info)) {
            seedFail(QStringLiteral("the seed archive has a damaged entry"));
        }
        if (const auto target = seedEntryTarget(staging, info)) {
            seedWriteEntry(zip, *target, unpacked, limit);
        }
    }
    // The loop also ends when stepping to the next entry fails. The error code tells that apart
    // from the normal end of the list.
    if (zip.getZipError() != UNZ_OK) {
        seedFail(QStringLiteral("the seed archive is damaged"));
    }
    zip.close();
}

void seedRename(const QString &from, const QString &to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        seedFail(QStringLiteral("cannot move ") + from + QStringLiteral(": ") +
                 QString::fromLocal8Bit(std::strerror(errno)));
    }
}

} // namespace

BundledSeedInstaller::BundledSeedInstaller(std::shared_ptr<AppAssetBundle> assets, qint64 unpackedLimit)
    : _assets(std::move(assets)), _unpackedLimit(unpackedLimit) {}

// The folder is taken by value because a coroutine can outlive a caller's reference while it is
// suspended.
QCoro::Task<bool> BundledSeedInstaller::shouldInstallBundledSeed(QString supportFolder) const {
    QFuture<bool> test = QtConcurrent::run(&seedFirstStart, supportFolder);
    co_return co_await test;
}

QCoro::Task<bool> BundledSeedInstaller::installBundledSeedIfNeeded(QString supportFolder) const {
    // Copies: this task may outlive the installer object.
    const std::shared_ptr<AppAssetBundle> assets = _assets;
    const qint64 limit = _unpackedLimit;
    QFuture<bool> test = QtConcurrent::run(&seedFirstStart, supportFolder);
    if (!co_await test) {
        co_return false;
    }
    QByteArray archive;
    try {
        archive = assets->load(QString::fromLatin1(assetPath));
    } catch (const std::exception &) {
        // An archive that cannot be loaded is no error for the start: the application goes on
        // without a seed.
        co_return false;
    }
    if (archive.isEmpty()) {
        co_return false;
    }
    QFuture<bool> install = QtConcurrent::run(&BundledSeedInstaller::installArchive, archive, supportFolder, limit);
    co_return co_await install;
}

bool BundledSeedInstaller::installArchive(const QByteArray &archive, const QString &supportFolder,
                                          qint64 unpackedLimit) {
    const QDir folder(supportFolder);
    const QString staging = QDir::cleanPath(folder.absoluteFilePath(QString::fromLatin1(stagingFolderName)));
    try {
        seedRemoveTree(staging);
        // If the folder still exists, its removal failed, and leftovers would mix with the new
        // files.
        if (QFileInfo::exists(staging) || !QDir().mkpath(staging)) {
            seedFail(QStringLiteral("cannot prepare the staging folder"));
        }
        seedUnpack(archive, staging, unpackedLimit);

        const QString stagedDatabase = staging + QLatin1Char('/') + QString::fromLatin1(databaseFileName);
        const QFileInfo databaseInfo(stagedDatabase);
        // Checked before anything is moved, so an archive without a database leaves the support
        // folder's contents as they were.
        if (!databaseInfo.isFile() || databaseInfo.isSymLink()) {
            seedRemoveTree(staging);
            return false;
        }
        const QString stagedWorkspace = staging + QLatin1Char('/') + QString::fromLatin1(workspaceFolderName);
        const QFileInfo workspaceInfo(stagedWorkspace);
        if (workspaceInfo.isDir() && !workspaceInfo.isSymLink()) {
            const QString workspace = folder.absoluteFilePath(QString::fromLatin1(workspaceFolderName));
            // rename cannot replace a directory that has entries, so the old folder is cleared
            // away first.
            seedRemoveTree(workspace);
            seedRename(stagedWorkspace, workspace);
        }
        seedRename(stagedDatabase, folder.absoluteFilePath(QString::fromLatin1(databaseFileName)));
        // Follows both renames, since syncing the folder is what makes its changed entries last
        // through a power cut.
        seedSyncPath(folder.absolutePath(), true);
        seedRemoveTree(staging);
        return true;
    } catch (const std::exception &) {
        seedRemoveTree(staging);
        return false;
    }
}

// The installer lives in this coroutine's frame, which stays until the awaited task is done.
QCoro::Task<bool> shouldInstallBundledSeed(QString supportFolder) {
    const BundledSeedInstaller installer(AppAssetBundle::shared());
    co_return co_await installer.shouldInstallBundledSeed(supportFolder);
}

QCoro::Task<bool> installBundledSeedIfNeeded(QString supportFolder) {
    const BundledSeedInstaller installer(AppAssetBundle::shared());
    co_return co_await installer.installBundledSeedIfNeeded(supportFolder);
}

} // namespace inkvale

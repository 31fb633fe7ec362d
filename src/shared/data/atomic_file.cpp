/*
 * Writes files through a temporary sibling and a rename, so a target changes in one step. The
 * three replace calls differ only in the content they feed to atomicFileReplace, which runs the
 * steps in the order of the Step enum. createTexts() has its own batch loop and makes no backups,
 * because its targets must be new. Both report their steps to one process-wide hook, and both undo
 * their work and rethrow on failure, except for SimulatedCrash, which leaves the files as they
 * stand.
 */
#include "shared/data/atomic_file.h"

#include "shared/data/file_system_exception.h"
#include "shared/domain/text_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <cerrno>
#include <chrono>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace inkvale {

namespace {

// A function-local static is constructed on first use, so the mutex is ready even if it is needed
// during static initialization.
QMutex &atomicFileHookMutex() {
    static QMutex mutex;
    return mutex;
}

AtomicFile::StepHook &atomicFileHook() {
    static AtomicFile::StepHook hook;
    return hook;
}

// The hook is copied under the lock but called after it is released. QMutex is not recursive, so a
// hook that installs another hook would otherwise deadlock.
void atomicFileStep(AtomicFile::Step step, const QString &target) {
    AtomicFile::StepHook hook;
    {
        QMutexLocker lock(&atomicFileHookMutex());
        hook = atomicFileHook();
    }
    if (hook) hook(step, target);
}

QByteArray atomicFileNative(const QString &path) { return QFile::encodeName(path); }

// lstat does not follow symbolic links, so a link whose destination is missing still counts as
// existing.
bool atomicFileExists(const QByteArray &path) {
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0;
}

// A file that is already gone counts as success, so callers need not check for it first.
void atomicFileUnlinkIfPresent(const QByteArray &path, const QString &displayPath) {
    if (::unlink(path.constData()) != 0 && errno != ENOENT) {
        throw FileSystemException(QStringLiteral("delete"), displayPath, errno);
    }
}

// write() may accept fewer bytes than asked, so the loop continues from where it stopped: with 10
// bytes and a first result of 4, the next call offers the remaining 6. An interrupted call is
// repeated with nothing advanced.
void atomicFileWriteAll(int fd, const char *data, qsizetype size, const QString &displayPath) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR) continue;
            throw FileSystemException(QStringLiteral("write"), displayPath, errno);
        }
        data += written;
        size -= written;
    }
}

// Owns a descriptor so every path out of a step closes it.
class AtomicFileDescriptor {
public:
    // -1 stands for no descriptor.
    explicit AtomicFileDescriptor(int fd = -1) : _fd(fd) {}
    ~AtomicFileDescriptor() { reset(); }
    AtomicFileDescriptor(const AtomicFileDescriptor &) = delete;
    AtomicFileDescriptor &operator=(const AtomicFileDescriptor &) = delete;
    int get() const { return _fd; }
    // Closes the held descriptor before taking the new one and ignores the result of close(). The
    // paths that must know whether the data arrived use closeChecked() instead.
    void reset(int fd = -1) {
        if (_fd >= 0) ::close(_fd);
        _fd = fd;
    }
    // close() reports delayed write errors on some file systems.
    void closeChecked(const QString &displayPath) {
        const int fd = _fd;
        // Given up before close() runs, so that the destructor cannot close the same number again
        // after the system has handed it to another open file.
        _fd = -1;
        // An interrupted close() is not retried: on Linux the descriptor is released even then.
        if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) {
            throw FileSystemException(QStringLiteral("close"), displayPath, errno);
        }
    }

private:
    int _fd;
};

// Flushing a file covers its data but not necessarily its name. Creations and renames are entries
// of the folder, so the folder needs its own flush to make them last.
void atomicFileSyncFolder(const QString &folder) {
    const int fd = ::open(atomicFileNative(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw FileSystemException(QStringLiteral("open folder"), folder, errno);
    AtomicFileDescriptor guard(fd);
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EOPNOTSUPP) {
        // Some file systems cannot flush a folder (EINVAL); there is nothing more to do there.
        throw FileSystemException(QStringLiteral("sync folder"), folder, errno);
    }
}

// Keeps a second name for the old content while the new one moves in. File systems
// without hard links get a copy instead.
void atomicFileLinkBackup(const QByteArray &target, const QByteArray &backup, const QString &displayBackup) {
    // link() fails with EEXIST when the new name is taken, so an old backup has to go first.
    atomicFileUnlinkIfPresent(backup, displayBackup);
    if (::link(target.constData(), backup.constData()) == 0) return;
    // Saved at once, because the calls that follow may overwrite errno.
    const int linkError = errno;
    // These errors mean that no hard link can be made here, either because it is unsupported or
    // because the file has reached its link limit (EMLINK). Only then is a copy tried; other
    // errors are thrown.
    if (linkError != EPERM && linkError != ENOTSUP && linkError != EOPNOTSUPP && linkError != EMLINK) {
        throw FileSystemException(QStringLiteral("link"), displayBackup, linkError);
    }
    if (!QFile::copy(QFile::decodeName(target), QFile::decodeName(backup))) {
        throw FileSystemException(QStringLiteral("copy"), displayBackup, linkError);
    }
}

using AtomicFileContentWriter = std::function<void(int fd, const QString &temporaryPath)>;

// The rename divides this routine. Before it the target is untouched and a failure only has to
// remove the extra files; after it a failure has to bring the old content back. writeContent gets
// the open descriptor to write to, and the temporary path for its error messages.
void atomicFileReplace(const QString &targetPath, const AtomicFileContentWriter &writeContent) {
    const QString target = QDir::cleanPath(targetPath);
    const QString backup = AtomicFile::backupPath(target);
    const QByteArray nativeTarget = atomicFileNative(target);
    const QByteArray nativeBackup = atomicFileNative(backup);
    const QString folder = QFileInfo(target).absolutePath();

    // This step stays outside the try blocks because no temporary file exists yet that would need
    // removing.
    atomicFileStep(AtomicFile::Step::createFolder, target);
    if (!QDir().mkpath(folder)) {
        throw FileSystemException(QStringLiteral("create folder"), folder, QStringLiteral("cannot create"));
    }

    // A replaced file keeps its permissions.
    struct stat targetInfo {};
    // The rename brings in the temporary file with its own mode, so the old mode is read here and
    // applied to the temporary file below.
    const bool targetExisted = ::stat(nativeTarget.constData(), &targetInfo) == 0;

    // The microsecond stamp names the temporary file; O_EXCL keeps two writers in the same
    // microsecond apart.
    qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    QString temporary;
    QByteArray nativeTemporary;
    AtomicFileDescriptor fd;
    // A taken name moves on to the next number: if ".tmp-1000" exists, ".tmp-1001" is tried. Any
    // error other than EEXIST throws at once, and the 66th collision in a row (attempt 65) gives
    // up.
    for (int attempt = 0; fd.get() < 0; ++attempt, ++micros) {
        temporary = target + QStringLiteral(".tmp-") + QString::number(micros);
        nativeTemporary = atomicFileNative(temporary);
        const int opened = ::open(nativeTemporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (opened >= 0) {
            fd.reset(opened);
        } else if (errno != EEXIST || attempt > 64) {
            throw FileSystemException(QStringLiteral("create"), temporary, errno);
        }
    }

    // Set only once the backup holds the old content; the clean-up below uses it to choose between
    // restoring the old file and deleting the new one.
    bool backupLinked = false;
    try {
        atomicFileStep(AtomicFile::Step::writeTemporary, target);
        // The mask keeps the permission, set-id and sticky bits and drops the file type: 0100640
        // becomes 0640. fchmod ignores the umask, while a new target keeps the 0666 less umask
        // from open().
        if (targetExisted) ::fchmod(fd.get(), targetInfo.st_mode & 07777);
        writeContent(fd.get(), temporary);
        atomicFileStep(AtomicFile::Step::syncTemporary, target);
        // The data must be on the device before the rename; otherwise a power loss could leave the
        // target name on incomplete content.
        if (::fsync(fd.get()) != 0) throw FileSystemException(QStringLiteral("sync"), temporary, errno);
        fd.closeChecked(temporary);
        // Asked again instead of using targetExisted, since the target may have appeared or
        // vanished while the content was written.
        if (atomicFileExists(nativeTarget)) {
            atomicFileStep(AtomicFile::Step::linkBackup, target);
            atomicFileLinkBackup(nativeTarget, nativeBackup, backup);
            backupLinked = true;
        }
        atomicFileStep(AtomicFile::Step::replaceTarget, target);
        if (::rename(nativeTemporary.constData(), nativeTarget.constData()) != 0) {
            throw FileSystemException(QStringLiteral("rename"), target, errno);
        }
    } catch (const AtomicFile::SimulatedCrash &) {
        // This handler has to precede the catch-all, which would clean up. The descriptor is still
        // closed by its destructor.
        throw;
    } catch (...) {
        fd.reset();
        ::unlink(nativeTemporary.constData());
        // The target still holds the old content here, so dropping the backup loses nothing.
        if (backupLinked) ::unlink(nativeBackup.constData());
        throw;
    }

    // The target name already points to the new content, so this part needs an undo of its own.
    try {
        atomicFileStep(AtomicFile::Step::syncFolder, target);
        atomicFileSyncFolder(folder);
    } catch (const AtomicFile::SimulatedCrash &) {
        throw;
    } catch (...) {
        // The new name may not survive a power loss; put the previous state back so the
        // caller's "failed" means "nothing changed".
        if (backupLinked) {
            ::rename(nativeBackup.constData(), nativeTarget.constData());
        } else {
            ::unlink(nativeTarget.constData());
        }
        throw;
    }

    try {
        atomicFileStep(AtomicFile::Step::removeBackup, target);
        // Also drops a ".bak" an interrupted replace left beside a missing target: the new
        // content supersedes it.
        atomicFileUnlinkIfPresent(nativeBackup, backup);
    } catch (const AtomicFile::SimulatedCrash &) {
        throw;
    } catch (...) {
        // The new content is in place and durable; a leftover ".bak" is never read while
        // the target exists and goes with the next replace or delete.
    }
}

} // namespace

// Empty bytes produce an empty file: the write loop has nothing to do, but every other step still
// runs.
void AtomicFile::replace(const QString &targetPath, const QByteArray &bytes) {
    atomicFileReplace(targetPath, [&bytes](int fd, const QString &temporary) {
        atomicFileWriteAll(fd, bytes.constData(), bytes.size(), temporary);
    });
}

void AtomicFile::replaceText(const QString &targetPath, const QString &text) {
    replace(targetPath, TextRules::encodeUtf8(text));
}

void AtomicFile::replaceWithCopyOf(const QString &targetPath, const QString &sourcePath) {
    // Opened before the replace starts, so a missing source fails without creating a folder or a
    // temporary file.
    const int source = ::open(atomicFileNative(sourcePath).constData(), O_RDONLY | O_CLOEXEC);
    if (source < 0) throw FileSystemException(QStringLiteral("open"), sourcePath, errno);
    AtomicFileDescriptor sourceGuard(source);
    // The captured descriptor and reference stay valid because atomicFileReplace calls the writer
    // before it returns.
    atomicFileReplace(targetPath, [source, &sourcePath](int fd, const QString &temporary) {
        // Copies in pieces of 256 KiB, so memory use does not grow with the file. With full reads,
        // 600 KiB arrive as 256, 256 and 88, and then a read of 0 ends the loop. The buffer can
        // start uninitialized because only the bytes just read are written.
        QByteArray buffer(256 * 1024, Qt::Uninitialized);
        for (;;) {
            const ssize_t got = ::read(source, buffer.data(), static_cast<size_t>(buffer.size()));
            if (got < 0) {
                if (errno == EINTR) continue;
                throw FileSystemException(QStringLiteral("read"), sourcePath, errno);
            }
            if (got == 0) break;
            atomicFileWriteAll(fd, buffer.constData(), got, temporary);
        }
    });
}

// Each phase covers the whole batch before the next begins: write the temporary files, flush them,
// rename them, flush the folders. An empty list passes through without touching the disk.
void AtomicFile::createTexts(const QList<std::pair<QString, QString>> &files) {
    struct Pending {
        QString target;
        QString temporary;
        QByteArray nativeTarget;
        QByteArray nativeTemporary;
        // Tells the clean-up which of the two names the file now has.
        bool renamed = false;
    };
    std::vector<Pending> pending;
    pending.reserve(files.size());
    QStringList folders;
    // One stamp serves the batch. The loop below raises it after a successful open too, so the
    // next file starts from a new number.
    qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    try {
        for (const auto &[path, text] : files) {
            Pending file;
            file.target = QDir::cleanPath(path);
            file.nativeTarget = atomicFileNative(file.target);
            const QString folder = QFileInfo(file.target).absolutePath();
            if (!folders.contains(folder)) {
                atomicFileStep(Step::createFolder, file.target);
                if (!QDir().mkpath(folder)) {
                    throw FileSystemException(QStringLiteral("create folder"), folder, QStringLiteral("cannot create"));
                }
                folders.append(folder);
            }
            // A leftover ".bak" also blocks creation, because readablePath() would present it as
            // the content of this target. A refusal partway through removes the temporary files of
            // the earlier entries.
            if (atomicFileExists(file.nativeTarget) || atomicFileExists(atomicFileNative(backupPath(file.target)))) {
                throw FileSystemException(QStringLiteral("create"), file.target, EEXIST);
            }
            AtomicFileDescriptor fd;
            for (int attempt = 0; fd.get() < 0; ++attempt, ++micros) {
                file.temporary = file.target + QStringLiteral(".tmp-") + QString::number(micros);
                file.nativeTemporary = atomicFileNative(file.temporary);
                const int opened = ::open(file.nativeTemporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                if (opened >= 0) {
                    fd.reset(opened);
                } else if (errno != EEXIST || attempt > 64) {
                    throw FileSystemException(QStringLiteral("create"), file.temporary, errno);
                }
            }
            // Recorded once its temporary file exists and before any byte is written, so a failed
            // write is cleaned up as well.
            pending.push_back(file);
            atomicFileStep(Step::writeTemporary, file.target);
            const QByteArray bytes = TextRules::encodeUtf8(text);
            atomicFileWriteAll(fd.get(), bytes.constData(), bytes.size(), file.temporary);
#ifndef __linux__
            // syncfs is specific to Linux, so elsewhere each file is flushed on its own.
            atomicFileStep(Step::syncTemporary, file.target);
            if (::fsync(fd.get()) != 0) throw FileSystemException(QStringLiteral("sync"), file.temporary, errno);
#endif
            fd.closeChecked(file.temporary);
        }
#ifdef __linux__
        // One flush of each file system holding the batch writes every temporary file out.
        for (const QString &folder : folders) {
            if (!pending.empty()) atomicFileStep(Step::syncTemporary, pending.front().target);
            const int fd = ::open(atomicFileNative(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) throw FileSystemException(QStringLiteral("open folder"), folder, errno);
            AtomicFileDescriptor guard(fd);
            // syncfs writes out the whole file system that holds the folder, so the temporary
            // files need no fsync of their own.
            if (::syncfs(fd) != 0) throw FileSystemException(QStringLiteral("sync"), folder, errno);
        }
#endif
        // Renaming starts only after all contents are flushed, so no target name can appear with
        // data that is not yet on the device.
        for (Pending &file : pending) {
            atomicFileStep(Step::replaceTarget, file.target);
            if (::rename(file.nativeTemporary.constData(), file.nativeTarget.constData()) != 0) {
                throw FileSystemException(QStringLiteral("rename"), file.target, errno);
            }
            file.renamed = true;
        }
        for (const QString &folder : folders) {
            if (!pending.empty()) atomicFileStep(Step::syncFolder, pending.front().target);
            atomicFileSyncFolder(folder);
        }
    } catch (const SimulatedCrash &) {
        throw;
    } catch (...) {
        // Deleting renamed targets is right here because none of them existed before the batch.
        // Errors of unlink are ignored so that every file gets its turn and the first failure is
        // the one reported. Folders created for the batch remain.
        for (const Pending &file : pending) ::unlink((file.renamed ? file.nativeTarget : file.nativeTemporary).constData());
        throw;
    }
}

void AtomicFile::syncFolder(const QString &folder) { atomicFileSyncFolder(folder); }

QString AtomicFile::backupPath(const QString &targetPath) { return targetPath + QStringLiteral(".bak"); }

// The target comes first because a ".bak" beside it may hold older content, left when its removal
// failed.
std::optional<QString> AtomicFile::readablePath(const QString &targetPath) {
    if (atomicFileExists(atomicFileNative(targetPath))) return targetPath;
    const QString backup = backupPath(targetPath);
    if (atomicFileExists(atomicFileNative(backup))) return backup;
    return std::nullopt;
}

// If the target cannot be deleted, this throws before the backup is touched. The folder is not
// flushed here; syncFolder() is the separate call for that.
void AtomicFile::remove(const QString &targetPath) {
    atomicFileUnlinkIfPresent(atomicFileNative(targetPath), targetPath);
    const QString backup = backupPath(targetPath);
    atomicFileUnlinkIfPresent(atomicFileNative(backup), backup);
}

// An empty hook turns the reporting off.
void AtomicFile::setStepHookForTesting(StepHook hook) {
    QMutexLocker lock(&atomicFileHookMutex());
    atomicFileHook() = std::move(hook);
}

QString AtomicFile::stepName(Step step) {
    switch (step) {
    case Step::createFolder: return QStringLiteral("createFolder");
    case Step::writeTemporary: return QStringLiteral("writeTemporary");
    case Step::syncTemporary: return QStringLiteral("syncTemporary");
    case Step::linkBackup: return QStringLiteral("linkBackup");
    case Step::replaceTarget: return QStringLiteral("replaceTarget");
    case Step::syncFolder: return QStringLiteral("syncFolder");
    case Step::removeBackup: return QStringLiteral("removeBackup");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new step lacks a name.
    return {};
}

} // namespace inkvale

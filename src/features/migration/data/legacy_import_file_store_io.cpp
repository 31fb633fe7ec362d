/*
 * Moves imported chapter files into the workspace in steps that can be undone, using a work folder
 * per plan fingerprint under ".migration/legacy-import". stage writes and verifies copies, publish
 * moves them into place, and rollbackPublished takes back what publish created. For a replace,
 * holdCompletedCanonicalFiles first writes a note and sets the old files aside; afterwards they
 * are restored, discarded, or recovered by revertInterruptedReplace. The state shared between
 * these calls is on disk: the stage, the held files and the note. Digests decide whether a file
 * may be adopted or deleted, and the disk work runs inside runFileTask.
 */
#include "features/migration/data/legacy_import_file_store_io.h"

#include "shared/data/atomic_file.h"
#include "shared/data/file_system_exception.h"
#include "shared/data/file_task.h"
#include "shared/data/json_support.h"
#include "shared/domain/sha256_digest.h"
#include "shared/domain/text_rules.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <optional>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace inkvale {

namespace {

// The note of a replace lists the files it planned to publish; it is tiny next to the
// receipt, so this cap only stops a damaged file from being read whole.
constexpr qint64 importFileNoteLimit = 256LL * 1024 * 1024;

[[noreturn]] void failFile(const char *code) { throw LegacyImportFileException(QString::fromLatin1(code)); }

// The folder of one import. It holds "staged" for new files, "replaced" for old files set aside
// and "replace.json" for the note, so the three can be removed separately.
QString importFolderOf(const QString &root, const QString &fingerprint) {
    return QDir(root).filePath(QStringLiteral(".migration/legacy-import/") + fingerprint);
}
QString stagingFolderOf(const QString &root, const QString &fingerprint) {
    return importFolderOf(root, fingerprint) + QStringLiteral("/staged");
}
QString heldFolderOf(const QString &root, const QString &fingerprint) {
    return importFolderOf(root, fingerprint) + QStringLiteral("/replaced");
}
QString replaceNoteOf(const QString &root, const QString &fingerprint) {
    return importFolderOf(root, fingerprint) + QStringLiteral("/replace.json");
}

QString impSha256Hex(const QByteArray &bytes) { return QString::fromLatin1(Sha256Digest::hashHex(bytes)); }

// The file's digest, or none when nothing is there.
std::optional<QString> impFileDigest(const QString &path) {
    // Plain descriptors: an import reads every chapter file back, some twice.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // errno is copied at once, because later calls may change it. ENOTDIR means a parent in
        // the path is a file, so nothing can exist there either and the answer is none, as for
        // ENOENT.
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) return std::nullopt;
        throw FileSystemException(QStringLiteral("open"), path, error);
    }
    // Closes the descriptor on every way out, including the throws below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // The type is checked on the open descriptor, so it describes the very file that gets read.
    // O_NONBLOCK above keeps the open of a named pipe from waiting for a writer before this check
    // can refuse it.
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw FileSystemException(QStringLiteral("open"), path, errno);
    // A folder or any other entry in a chapter's place is a failure, as for any file that cannot be read.
    if (!S_ISREG(info.st_mode)) throw FileSystemException(QStringLiteral("open"), path, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    // Hashing in 64 KiB pieces keeps memory use the same for a file of any size.
    Sha256Digest hash;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const ssize_t read = ::read(fd, buffer.data(), std::size_t(buffer.size()));
        if (read < 0) {
            if (errno == EINTR) continue;
            throw FileSystemException(QStringLiteral("read"), path, errno);
        }
        // A read of 0 is the end of the file. An empty file therefore has a digest, that of no
        // bytes, and is not confused with a missing one.
        if (read == 0) break;
        hash.addData(QByteArrayView(buffer.constData(), read));
    }
    return QString::fromLatin1(hash.result().toHex());
}

// A missing file is simply no match; one that exists but cannot be read throws, so callers never
// take an I/O failure for changed content.
bool impHasDigest(const QString &path, const QString &digest) {
    const std::optional<QString> found = impFileDigest(path);
    return found && *found == digest;
}

// Both identifiers become parts of file paths, so this runs before a path is built from them.
void impValidateIds(const QString &workId, const QString &chapterId) {
    if (!isValidLegacyImportIdentifier(workId) || !isValidLegacyImportIdentifier(chapterId)) {
        failFile("invalid_target_identifier");
    }
}

// Many files share a folder: `made` lets a loop ask the file system once per folder.
void impMakeFolder(const QString &folder, QSet<QString> *made = nullptr) {
    // The set remembers folders made earlier in the same loop, so it must not outlive a step that
    // could delete them.
    if (made && made->contains(folder)) return;
    if (!QDir().mkpath(folder)) {
        throw FileSystemException(QStringLiteral("create folder"), folder, QStringLiteral("cannot create"));
    }
    if (made) made->insert(folder);
}

// A file that is already gone counts as removed, which lets a cleanup that was cut short run again
// from the start.
void impRemoveFile(const QString &path) {
    QFile file(path);
    if (file.exists() && !file.remove()) throw FileSystemException(QStringLiteral("delete"), path, file.errorString());
}

void impRemoveTree(const QString &folder) {
    QDir dir(folder);
    if (dir.exists() && !dir.removeRecursively()) {
        throw FileSystemException(QStringLiteral("delete folder"), folder, QStringLiteral("cannot delete"));
    }
}

// A move that never replaces an existing file, so a file that appears between a check and
// the move is never overwritten: one renameat2 with RENAME_NOREPLACE on Linux (QFile::rename
// does the same after a few checks of its own, which an import of thousands of chapters
// feels), QFile::rename where the file system cannot.
bool impMoveWithoutReplacing(const QString &from, const QString &to) {
#ifdef __linux__
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) return true;
    // Only "not supported here" goes on to the slower way. Other errors, such as EEXIST for an
    // occupied target, return false, and the caller looks at the target to decide what happened.
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    return QFile::rename(from, to);
}

#ifdef __linux__
// One flush of the file system holding the folder: its files and folder entries alike.
void impSyncFileSystem(const QString &folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw FileSystemException(QStringLiteral("open folder"), folder, errno);
    const int synced = ::syncfs(fd);
    // close may overwrite errno, so the result of syncfs is saved first.
    const int error = errno;
    ::close(fd);
    if (synced != 0) throw FileSystemException(QStringLiteral("sync"), folder, error);
}
#endif

// Staged files belong to this import alone, a stage left by an interrupted run is never
// trusted, and every digest is read back before anything is published: so each file is
// written in place (no temporary and rename) and the file system is flushed once for all.
void impWriteStagedFiles(const QString &staging, const QList<std::pair<QString, QByteArray>> &files) {
    QSet<QString> folders;
    for (const auto &[path, bytes] : files) {
        impMakeFolder(QFileInfo(path).absolutePath(), &folders);
        // O_EXCL makes an existing file an error instead of writing into it; stage removes
        // leftovers at these paths beforehand for that reason.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) throw FileSystemException(QStringLiteral("create"), path, errno);
        struct Closer {
            int fd;
            ~Closer() {
                if (fd >= 0) ::close(fd);
            }
        } closer{fd};
        // write may accept fewer bytes than asked: if 4 of 10 go through, the next call starts at
        // offset 4 with 6 left. An empty chapter skips the loop and leaves an empty file.
        for (qsizetype written = 0; written < bytes.size();) {
            const ssize_t step = ::write(fd, bytes.constData() + written, std::size_t(bytes.size() - written));
            if (step < 0) {
                if (errno == EINTR) continue;
                throw FileSystemException(QStringLiteral("write"), path, errno);
            }
            written += step;
        }
#ifndef __linux__
        if (::fsync(fd) != 0) throw FileSystemException(QStringLiteral("sync"), path, errno);
#endif
        // The guard is disarmed before the explicit close, so the descriptor is not closed twice.
        // The close is checked because some file systems report a failed write only then.
        closer.fd = -1;
        if (::close(fd) != 0) throw FileSystemException(QStringLiteral("write"), path, errno);
    }
#ifdef __linux__
    // With no files the staging folder was never created, and opening it for the flush would fail.
    if (!files.isEmpty()) impSyncFileSystem(staging);
#else
    // The fsync above covers a file's content; the entry naming it lives in the folder and needs
    // its own flush.
    for (const QString &folder : folders) AtomicFile::syncFolder(folder);
#endif
}

// Flushes the folders that gained or lost entries, innermost first, so the moves survive a
// power cut before the database commit that names them.
void impSyncFolders(const QString &root, const QStringList &relativePaths) {
    if (relativePaths.isEmpty()) return;
#ifdef __linux__
    // One flush of the file system writes every folder entry out, where an import of many
    // works would otherwise flush each of its folders in turn.
    impSyncFileSystem(root);
#else
    QStringList folders;
    QSet<QString> seen;
    for (const QString &relative : relativePaths) {
        // Walks from the file's folder up to the root: "works/w1/chapters/c1.md" adds
        // "works/w1/chapters", "works/w1", "works" and the root. A folder seen before ends the
        // walk, since its parents are already listed.
        QString folder = QFileInfo(QDir(root).filePath(relative)).absolutePath();
        const QString top = QDir::cleanPath(root);
        while (folder.size() >= top.size() && !seen.contains(folder)) {
            seen.insert(folder);
            folders.append(folder);
            if (folder == top) break;
            folder = QFileInfo(folder).absolutePath();
        }
    }
    for (const QString &folder : folders) {
        if (QFileInfo(folder).isDir()) AtomicFile::syncFolder(folder);
    }
#endif
}

// Checks the whole list without changing anything, so its callers can fail here with the files
// still in place. A missing file and an edited one give the same code.
void impVerifyCompleted(const QString &root, const std::vector<LegacyPublishedChapterFile> &files) {
    for (auto file = files.rbegin(); file != files.rend(); ++file) {
        impValidateIds(file->workId, file->chapterId);
        // The recorded path must equal the one derived from the identifiers, so a record cannot
        // lead a later delete or move to some other file.
        if (file->relativePath != legacyCanonicalChapterPath(file->workId, file->chapterId)) {
            failFile("invalid_completed_file_path");
        }
        if (!impHasDigest(QDir(root).filePath(file->relativePath), file->contentSha256)) {
            failFile("completed_file_missing_or_changed");
        }
    }
}

// Overwrites an earlier note of the same import. An empty list is valid: restoreHeldFiles writes
// one to keep the key while dropping the planned files.
void impWriteReplaceNote(const QString &root, const QString &fingerprint, const QString &receiptKey,
                      const std::vector<LegacyPreparedChapterFile> &planned) {
    Json files = Json::array();
    for (const LegacyPreparedChapterFile &file : planned) {
        files.push_back(Json{{"relativePath", json::toStd(file.relativePath)},
                             {"contentSha256", json::toStd(file.contentSha256)}});
    }
    const Json note{{"receiptKey", json::toStd(receiptKey)}, {"files", std::move(files)}};
    const QString path = replaceNoteOf(root, fingerprint);
    impMakeFolder(QFileInfo(path).absolutePath());
    AtomicFile::replace(path, TextRules::encodeUtf8(json::dump(note)));
}

// Missing, too large, unreadable and malformed notes all give none, so recovery treats a damaged
// note like an absent one. The size is tested before any content is loaded.
std::optional<Json> impReadReplaceNoteJson(const QString &path) {
    QFile file(path);
    if (!file.exists() || file.size() > importFileNoteLimit || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    std::optional<Json> note = json::tryParseBytes(file.readAll());
    if (!note || !note->is_object()) return std::nullopt;
    return note;
}

// An empty string stands for no usable key.
QString impReplaceNoteKey(const QString &path) {
    const std::optional<Json> note = impReadReplaceNoteJson(path);
    if (!note) return {};
    const auto key = note->find("receiptKey");
    return key != note->end() && key->is_string() ? json::toQString(key->get<std::string>()) : QString();
}

// The files the note says the replace meant to publish; none when the note is gone or damaged.
std::vector<std::pair<QString, QString>> impReadReplaceNote(const QString &path) {
    std::vector<std::pair<QString, QString>> planned;
    const std::optional<Json> note = impReadReplaceNoteJson(path);
    if (!note) return planned;
    const auto files = note->find("files");
    if (files == note->end() || !files->is_array()) return planned;
    for (const Json &entry : *files) {
        if (!entry.is_object()) continue;
        const auto relative = entry.find("relativePath");
        const auto digest = entry.find("contentSha256");
        // A malformed entry is skipped alone; the sound ones around it still count.
        if (relative == entry.end() || digest == entry.end() || !relative->is_string() || !digest->is_string()) continue;
        planned.emplace_back(json::toQString(relative->get<std::string>()), json::toQString(digest->get<std::string>()));
    }
    return planned;
}

// Whether a held file's path is one of the chapter store's, so it can only go back there.
bool impIsCanonicalShape(const QString &relative) {
    // "works/w1/chapters/c1.md" gives four parts; chopping the 3 characters of ".md" leaves "c1",
    // which is checked like "w1".
    const QStringList parts = relative.split(QLatin1Char('/'));
    if (parts.size() != 4 || parts[0] != QLatin1String("works") || parts[2] != QLatin1String("chapters")) return false;
    if (!parts[3].endsWith(QLatin1String(".md"))) return false;
    const QString chapterId = parts[3].chopped(3);
    return isValidLegacyImportIdentifier(parts[1]) && isValidLegacyImportIdentifier(chapterId);
}

// Moves held files back to their places in the workspace. Without a held folder there is nothing
// to do, so a second call after a success is harmless.
void impRestoreHeld(const QString &root, const QString &fingerprint) {
    const QString held = heldFolderOf(root, fingerprint);
    if (!QFileInfo(held).isDir()) return;
    // A file that cannot go back is remembered instead of ending the loop, so the files after it
    // still get their turn.
    bool failed = false;
    QStringList restored;
    QSet<QString> folders;
    QDirIterator files(held, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString heldPath = files.next();
        const QString relative = QDir(held).relativeFilePath(heldPath);
        if (!impIsCanonicalShape(relative)) {
            failed = true;
            continue;
        }
        const QString canonical = QDir(root).filePath(relative);
        impMakeFolder(QFileInfo(canonical).absolutePath(), &folders);
        if (impMoveWithoutReplacing(heldPath, canonical)) {
            restored.append(relative);
            continue;
        }
        // Only an identical copy in its place lets the held one go.
        const std::optional<QString> heldDigest = impFileDigest(heldPath);
        if (heldDigest && impHasDigest(canonical, *heldDigest)) {
            impRemoveFile(heldPath);
        } else {
            failed = true;
        }
    }
    // The moves that worked are flushed even when others failed. The throw then comes before the
    // folder is removed, because that folder still holds the only copy of what was not restored.
    impSyncFolders(root, restored);
    if (failed) failFile("held_file_restore_failed");
    impRemoveTree(held);
}

void impRemoveImportFolderIfEmpty(const QString &root, const QString &fingerprint) {
    // A note's half-written copy, left by a crash while it was written, is no note.
    const QDir folder(importFolderOf(root, fingerprint));
    for (const QString &name : folder.entryList({QStringLiteral("replace.json.tmp-*")}, QDir::Files | QDir::Hidden)) {
        QFile::remove(folder.filePath(name));
    }
    // rmdir removes only an empty folder, so remaining staged files, held files or a note keep it
    // alive; the result is ignored on purpose.
    QDir().rmdir(folder.path());
}

} // namespace

LegacyImportFileStoreIo::LegacyImportFileStoreIo(RootProvider workspaceRoot) : _workspaceRoot(std::move(workspaceRoot)) {}

// Writes the drafts under the import's staging folder and returns their digests and relative
// paths. Nothing in the chapter store is touched, and the returned value is what publish,
// discardStage and the hold step expect.
QCoro::Task<LegacyPreparedImportFiles> LegacyImportFileStoreIo::stage(QString planFingerprint,
                                                                      std::vector<LegacyImportChapterFileDraft> drafts) {
    if (!isValidLegacyImportFingerprint(planFingerprint)) failFile("invalid_plan_fingerprint");
    const QString root = co_await _workspaceRoot();
    // Sorting by work and then chapter gives the same file order however the drafts arrive;
    // publish works through the files in this order.
    std::sort(drafts.begin(), drafts.end(), [](const auto &left, const auto &right) {
        if (left.workId != right.workId) return left.workId < right.workId;
        return left.chapterId < right.chapterId;
    });
    // The lambda owns its data by value, as it is handed on to runFileTask to do the blocking
    // work.
    auto work = [root, planFingerprint, drafts = std::move(drafts)]() {
        const QString staging = stagingFolderOf(root, planFingerprint);
        LegacyPreparedImportFiles prepared{planFingerprint, {}, staging};
        try {
            // Asked once up front, so a fresh stage saves one removal attempt per chapter.
            const bool leftover = QFileInfo::exists(staging);
            QSet<QString> seen;
            QList<std::pair<QString, QByteArray>> writes;
            writes.reserve(qsizetype(drafts.size()));
            prepared.files.reserve(drafts.size());
            for (const LegacyImportChapterFileDraft &draft : drafts) {
                impValidateIds(draft.workId, draft.chapterId);
                const QString target = draft.workId + QLatin1Char('/') + draft.chapterId;
                // Two drafts for one chapter would claim the same path, so the second fails here,
                // before anything is written.
                if (seen.contains(target)) failFile("duplicate_chapter_target");
                seen.insert(target);
                const QString relative = legacyCanonicalChapterPath(draft.workId, draft.chapterId);
                const QString path = QDir(staging).filePath(relative);
                // A stage left by an interrupted run is overwritten, not trusted.
                if (leftover) impRemoveFile(path);
                // The digest is taken from the same bytes that get written, so the read-back below
                // compares the disk with what was meant.
                const QByteArray bytes = TextRules::encodeUtf8(draft.markdown);
                prepared.files.push_back({draft.workId, draft.chapterId, impSha256Hex(bytes), relative});
                writes.append({path, bytes});
            }
            // One batch: every staged file is flushed to the device before any is published.
            impWriteStagedFiles(staging, writes);
            for (const LegacyPreparedChapterFile &file : prepared.files) {
                if (!impHasDigest(QDir(staging).filePath(file.relativePath), file.contentSha256)) {
                    failFile("staged_file_hash_mismatch");
                }
            }
        } catch (...) {
            // A failed stage leaves no folder behind, and the first error is passed on; the result
            // of this removal is not looked at.
            QDir(staging).removeRecursively();
            throw;
        }
        return prepared;
    };
    co_return co_await runFileTask(std::move(work));
}

// Moves the staged files into the chapter store without overwriting anything. A place that already
// holds identical content is adopted, different content is a collision, and a failure takes back
// the files this call created before it is rethrown.
QCoro::Task<LegacyPublishedImportFiles> LegacyImportFileStoreIo::publish(LegacyPreparedImportFiles prepared) {
    if (!isValidLegacyImportFingerprint(prepared.planFingerprint)) failFile("invalid_plan_fingerprint");
    const QString root = co_await _workspaceRoot();
    // The staging path must be the one derived from this workspace and fingerprint, so a stage
    // prepared for another root or plan is refused.
    if (QDir::cleanPath(prepared.stagingPath) != QDir::cleanPath(stagingFolderOf(root, prepared.planFingerprint))) {
        failFile("invalid_staging_token");
    }
    auto work = [root, prepared = std::move(prepared)]() {
        LegacyPublishedImportFiles published;
        published.files.reserve(prepared.files.size());
        QStringList moved;
        QSet<QString> folders;
        try {
            for (const LegacyPreparedChapterFile &file : prepared.files) {
                impValidateIds(file.workId, file.chapterId);
                const QString relative = legacyCanonicalChapterPath(file.workId, file.chapterId);
                const QString canonical = QDir(root).filePath(relative);
                const QString staged = QDir(prepared.stagingPath).filePath(relative);
                LegacyPublishedChapterFile record{file.workId, file.chapterId, file.contentSha256, relative, false};
                // An adopted file is recorded with createdByPublish false, so no rollback deletes
                // it. Its staged copy stays where it is, and revertInterruptedReplace relies on
                // that to tell adopted files from moved ones.
                if (const std::optional<QString> existing = impFileDigest(canonical)) {
                    if (*existing != file.contentSha256) failFile("canonical_file_content_collision");
                    published.files.push_back(record);
                    continue;
                }
                // The staged file is hashed again because it may have changed since stage
                // returned.
                if (!impHasDigest(staged, file.contentSha256)) failFile("staged_file_missing_or_changed");
                impMakeFolder(QFileInfo(canonical).absolutePath(), &folders);
                if (impMoveWithoutReplacing(staged, canonical)) {
                    record.createdByPublish = true;
                    moved.append(relative);
                } else if (const std::optional<QString> appeared = impFileDigest(canonical)) {
                    // Someone wrote the same place meanwhile: adopt it only when it is ours.
                    if (*appeared != file.contentSha256) failFile("canonical_file_content_collision");
                } else {
                    throw FileSystemException(QStringLiteral("rename"), canonical, QStringLiteral("cannot move"));
                }
                published.files.push_back(record);
            }
            // The folder entries are flushed before the caller learns of success, and a failed
            // flush still reaches the undo below.
            impSyncFolders(root, moved);
        } catch (...) {
            // Undo goes from the newest file to the oldest and deletes only what this call created
            // and nobody has changed since. Errors here are swallowed, so the remaining files are
            // still tried and the caller gets the original failure.
            for (auto file = published.files.rbegin(); file != published.files.rend(); ++file) {
                if (!file->createdByPublish) continue;
                const QString canonical = QDir(root).filePath(file->relativePath);
                try {
                    if (impHasDigest(canonical, file->contentSha256)) QFile::remove(canonical);
                } catch (...) {
                }
            }
            throw;
        }
        return published;
    };
    co_return co_await runFileTask(std::move(work));
}

// Takes back a publish that succeeded but is not to be kept. Adopted files and files edited since
// stay; unlike the undo inside publish, an error here reaches the caller.
QCoro::Task<> LegacyImportFileStoreIo::rollbackPublished(LegacyPublishedImportFiles published) {
    const QString root = co_await _workspaceRoot();
    auto work = [root, published = std::move(published)]() {
        for (auto file = published.files.rbegin(); file != published.files.rend(); ++file) {
            if (!file->createdByPublish) continue;
            const QString canonical = QDir(root).filePath(file->relativePath);
            if (impHasDigest(canonical, file->contentSha256)) impRemoveFile(canonical);
        }
    };
    co_await runFileTask(std::move(work));
}

QCoro::Task<> LegacyImportFileStoreIo::discardStage(LegacyPreparedImportFiles prepared) {
    const QString root = co_await _workspaceRoot();
    // The path is compared before anything is deleted, and the deletion uses the derived path
    // rather than the one passed in.
    if (!isValidLegacyImportFingerprint(prepared.planFingerprint) ||
        QDir::cleanPath(prepared.stagingPath) != QDir::cleanPath(stagingFolderOf(root, prepared.planFingerprint))) {
        failFile("invalid_staging_token");
    }
    auto work = [staging = stagingFolderOf(root, prepared.planFingerprint)]() { impRemoveTree(staging); };
    co_await runFileTask(std::move(work));
}

// Answers whether the listed files are still exactly as published. A missing or changed file gives
// false, an invalid identifier or an unreadable file throws, and an empty list is true.
QCoro::Task<bool> LegacyImportFileStoreIo::canonicalFilesMatch(LegacyPublishedImportFiles files) {
    const QString root = co_await _workspaceRoot();
    auto work = [root, files = std::move(files)]() {
        for (const LegacyPublishedChapterFile &file : files.files) {
            impValidateIds(file.workId, file.chapterId);
            if (file.relativePath != legacyCanonicalChapterPath(file.workId, file.chapterId)) return false;
            if (!impHasDigest(QDir(root).filePath(file.relativePath), file.contentSha256)) return false;
        }
        return true;
    };
    co_return co_await runFileTask(std::move(work));
}

QCoro::Task<> LegacyImportFileStoreIo::removeCompletedCanonicalFiles(LegacyPublishedImportFiles files) {
    const QString root = co_await _workspaceRoot();
    auto work = [root, files = std::move(files)]() {
        // The full check comes before the first deletion, so one edited chapter keeps the whole
        // set in place.
        impVerifyCompleted(root, files.files);
        for (auto file = files.files.rbegin(); file != files.files.rend(); ++file) {
            impRemoveFile(QDir(root).filePath(file->relativePath));
        }
    };
    co_await runFileTask(std::move(work));
}

// Sets the old files of a completed import aside so that new ones can take their places. The held
// folder belongs to the fingerprint of the replacing plan, not to that of the old import.
QCoro::Task<> LegacyImportFileStoreIo::holdCompletedCanonicalFiles(LegacyPublishedImportFiles files,
                                                                   LegacyPreparedImportFiles replacing, QString receiptKey) {
    if (!isValidLegacyImportFingerprint(replacing.planFingerprint)) failFile("invalid_plan_fingerprint");
    const QString root = co_await _workspaceRoot();
    auto work = [root, files = std::move(files), replacing = std::move(replacing), receiptKey]() {
        impVerifyCompleted(root, files.files);
        // The note is on disk before the first file moves, so a run cut off in the middle can be
        // found by its receipt key and reverted.
        impWriteReplaceNote(root, replacing.planFingerprint, receiptKey, replacing.files);
        const QString held = heldFolderOf(root, replacing.planFingerprint);
        QStringList moved;
        QSet<QString> folders;
        try {
            for (const LegacyPublishedChapterFile &file : files.files) {
                const QString canonical = QDir(root).filePath(file.relativePath);
                const QString target = QDir(held).filePath(file.relativePath);
                // Checked again just before the move, because verifying a long list leaves time
                // for an edit.
                if (!impHasDigest(canonical, file.contentSha256)) failFile("completed_file_missing_or_changed");
                impMakeFolder(QFileInfo(target).absolutePath(), &folders);
                // A file already held at the same path also ends up here, since the move never
                // replaces; the earlier held copy survives.
                if (!impMoveWithoutReplacing(canonical, target)) {
                    throw FileSystemException(QStringLiteral("rename"), target, QStringLiteral("cannot move"));
                }
                moved.append(file.relativePath);
            }
            impSyncFolders(root, moved);
        } catch (...) {
            // Moves back what was set aside, ignoring failures. A file that cannot return stays in
            // the held folder, and the note stays too, so a later restore or revert can still find
            // it.
            for (const QString &relative : moved) {
                impMoveWithoutReplacing(QDir(held).filePath(relative), QDir(root).filePath(relative));
            }
            throw;
        }
    };
    co_await runFileTask(std::move(work));
}

// Writes the note without holding any files. From then on discardAbandonedStages leaves this
// import's stage alone, and revertInterruptedReplace can work out which planned files were moved
// into place.
QCoro::Task<> LegacyImportFileStoreIo::notePlannedFiles(LegacyPreparedImportFiles planned, QString receiptKey) {
    if (!isValidLegacyImportFingerprint(planned.planFingerprint)) failFile("invalid_plan_fingerprint");
    const QString root = co_await _workspaceRoot();
    auto work = [root, planned = std::move(planned), receiptKey]() {
        impWriteReplaceNote(root, planned.planFingerprint, receiptKey, planned.files);
    };
    co_await runFileTask(std::move(work));
}

QCoro::Task<QStringList> LegacyImportFileStoreIo::notedReceiptKeys() {
    const QString root = co_await _workspaceRoot();
    auto work = [root]() {
        QStringList keys;
        const QDir imports(QDir(root).filePath(QStringLiteral(".migration/legacy-import")));
        if (!imports.exists()) return keys;
        for (const QString &name : imports.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            // Folders whose names are not valid fingerprints are not treated as imports. The
            // result lists a key once, in the order of the folder names.
            if (!isValidLegacyImportFingerprint(name)) continue;
            const QString key = impReplaceNoteKey(replaceNoteOf(root, name));
            if (!key.isEmpty() && !keys.contains(key)) keys.append(key);
        }
        return keys;
    };
    co_return co_await runFileTask(std::move(work));
}

QCoro::Task<> LegacyImportFileStoreIo::restoreHeldFiles(QString planFingerprint) {
    if (!isValidLegacyImportFingerprint(planFingerprint)) failFile("invalid_plan_fingerprint");
    const QString root = co_await _workspaceRoot();
    auto work = [root, planFingerprint]() {
        // The new files are gone by now: once the note lists none, a later settling cannot
        // mistake a restored file of equal content for one of them.
        const QString note = replaceNoteOf(root, planFingerprint);
        // The receipt key is carried over, so heldReplacements still finds this import if the
        // restore below fails.
        if (QFileInfo::exists(note)) impWriteReplaceNote(root, planFingerprint, impReplaceNoteKey(note), {});
        impRestoreHeld(root, planFingerprint);
        // The note goes last: if the restore throws, it stays and the restore can be called again.
        impRemoveFile(note);
    };
    co_await runFileTask(std::move(work));
}

// Settles a replace that is to be kept: the old files are deleted for good. The note goes after
// both folders, so a discard cut short can still be found by its key and repeated.
QCoro::Task<> LegacyImportFileStoreIo::discardHeldFiles(QString planFingerprint) {
    if (!isValidLegacyImportFingerprint(planFingerprint)) failFile("invalid_plan_fingerprint");
    const QString root = co_await _workspaceRoot();
    auto work = [root, planFingerprint]() {
        impRemoveTree(heldFolderOf(root, planFingerprint));
        impRemoveTree(stagingFolderOf(root, planFingerprint));
        impRemoveFile(replaceNoteOf(root, planFingerprint));
        impRemoveImportFolderIfEmpty(root, planFingerprint);
    };
    co_await runFileTask(std::move(work));
}

// Finds the replacing imports that belong to a receipt. The match is on the note's key alone, so
// an import whose note exists is found even if no file was held yet.
QCoro::Task<QStringList> LegacyImportFileStoreIo::heldReplacements(QString receiptKey) {
    const QString root = co_await _workspaceRoot();
    auto work = [root, receiptKey]() {
        QStringList found;
        const QDir imports(QDir(root).filePath(QStringLiteral(".migration/legacy-import")));
        if (!imports.exists()) return found;
        for (const QString &name : imports.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (!isValidLegacyImportFingerprint(name)) continue;
            if (impReplaceNoteKey(replaceNoteOf(root, name)) == receiptKey) found.append(name);
        }
        return found;
    };
    co_return co_await runFileTask(std::move(work));
}

QCoro::Task<> LegacyImportFileStoreIo::discardAbandonedStages() {
    const QString root = co_await _workspaceRoot();
    auto work = [root]() {
        const QDir imports(QDir(root).filePath(QStringLiteral(".migration/legacy-import")));
        if (!imports.exists()) return;
        for (const QString &name : imports.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            // A note marks a replace that is not settled yet, and its stage is needed to revert
            // it. Only the note's existence counts, so a damaged one protects the stage as well.
            if (!isValidLegacyImportFingerprint(name) || QFileInfo::exists(replaceNoteOf(root, name))) continue;
            impRemoveTree(stagingFolderOf(root, name));
            impRemoveImportFolderIfEmpty(root, name);
        }
    };
    co_await runFileTask(std::move(work));
}

// Undoes a replace that stopped partway: the new files go, the old ones return, then the leftovers
// are cleared. The stage and the note are removed only after the restore succeeded, so a failed
// revert can be repeated.
QCoro::Task<> LegacyImportFileStoreIo::revertInterruptedReplace(QString planFingerprint) {
    if (!isValidLegacyImportFingerprint(planFingerprint)) failFile("invalid_plan_fingerprint");
    const QString root = co_await _workspaceRoot();
    auto work = [root, planFingerprint]() {
        // A planned file whose staged copy is gone was moved into place by this import; one
        // still staged was adopted from an identical file that is not ours to delete.
        const QString staging = stagingFolderOf(root, planFingerprint);
        for (const auto &[relative, digest] : impReadReplaceNote(replaceNoteOf(root, planFingerprint))) {
            // If c1 was moved into place and c2 adopted, only c2 still has a staged copy, so only
            // c1 can be deleted. This is why the stage must stay until the loop is done.
            if (!impIsCanonicalShape(relative) || QFileInfo::exists(QDir(staging).filePath(relative))) continue;
            const QString canonical = QDir(root).filePath(relative);
            // A file edited after the publish no longer matches its digest and is kept. If an old
            // version is held for the same place, the restore below then reports a failure instead
            // of overwriting the edit.
            if (impHasDigest(canonical, digest)) impRemoveFile(canonical);
        }
        // Runs after the deletions because held files are moved back without replacing, and a new
        // file still in place would block them.
        impRestoreHeld(root, planFingerprint);
        impRemoveTree(staging);
        impRemoveFile(replaceNoteOf(root, planFingerprint));
        impRemoveImportFolderIfEmpty(root, planFingerprint);
    };
    co_await runFileTask(std::move(work));
}

} // namespace inkvale

/*
 * Maps a work id and a document id to files under `<root>/works/<workId>/` and does the blocking
 * reads, writes and deletes there through `runFileTask`. An operation first resolves the root,
 * validates its ids and builds its paths, and then hands a closure holding copies of those values
 * to the file task. Bodies and assets are written through `AtomicFile`, whose `.bak` copies count
 * as readable content when the target is missing. Two cleanup passes, one over leftover names and
 * one over import marks, find what an interrupted run left behind and take a `before` time so that
 * newer files stay untouched.
 */
#include "features/story/data/chapter_document_file_store.h"

#include "app/diagnostics/app_diagnostics.h"
#include "features/story/domain/story_content_hash.h"
#include "shared/data/atomic_file.h"
#include "shared/data/file_system_exception.h"
#include "shared/data/file_task.h"
#include "shared/data/path_segment.h"
#include "shared/domain/text_rules.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace inkvale {

namespace {

constexpr QLatin1StringView chapterStoreAssetFolder{"chapter_assets"};

// `mkpath` also succeeds when the folder already exists, so a task can call this first without
// testing for it.
void chapterStoreMakeRoot(const QString &root) {
    if (!QDir().mkpath(root)) {
        throw FileSystemException(QStringLiteral("create folder"), root, QStringLiteral("cannot create"));
    }
}

// The id is joined in as it stands, so it has to be a valid path segment by then. With `..` the
// cleaned result would be the root itself.
QString chapterStoreWorkFolder(const QString &root, const QString &workId) {
    return QDir::cleanPath(root + QStringLiteral("/works/") + workId);
}

// Lies directly in the work folder, beside `chapters` and the asset folder, so `deleteWorkFiles`
// takes it away with the rest.
constexpr QLatin1StringView chapterStoreImportMark{".import-pending"};

QString chapterStoreAssetPathInvalidCode() { return QStringLiteral("portable_backup_asset_path_invalid"); }

// A relative asset path from a backup, checked to stay inside the work's asset folder;
// the absolute path it names.
QString chapterStoreCheckedAssetPath(const QString &workFolder, const QString &assetPath) {
    QString relative = assetPath;
    // Backslashes become slashes before `cleanPath` runs, so that a path written on Windows splits
    // into the same segments and its `..` parts are resolved too. For example,
    // `chapter_assets\c1\a.png` becomes `chapter_assets/c1/a.png`, while
    // `chapter_assets/../chapters/c1.md` collapses to `chapters/c1.md` and fails the prefix test
    // below.
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    relative = QDir::cleanPath(relative);
    bool accepted = relative.startsWith(chapterStoreAssetFolder + QLatin1Char('/'));
    if (accepted) {
        // The prefix alone says nothing about the names after it, so each segment has to pass the
        // same rule as an id.
        for (const QString &segment : relative.split(QLatin1Char('/'))) {
            if (!isValidPathSegment(segment)) {
                accepted = false;
                break;
            }
        }
    }
    const QString assetFolder = workFolder + QLatin1Char('/') + chapterStoreAssetFolder;
    // The joined path is cleaned and compared once more with the asset folder. The slash at the
    // end of the prefix matters: without it a sibling such as `chapter_assets2` would match as
    // well.
    const QString absolute = QDir::cleanPath(workFolder + QLatin1Char('/') + relative);
    if (!accepted || !absolute.startsWith(assetFolder + QLatin1Char('/'))) {
        throw AppException(chapterStoreAssetPathInvalidCode(), chapterStoreAssetPathInvalidCode());
    }
    return absolute;
}

QByteArray chapterStoreReadBytes(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileSystemException(QStringLiteral("open"), path, file.errorString());
    }
    QByteArray bytes = file.readAll();
    // `readAll` reports no failure by itself and may return only part of the file, so the error
    // state is tested before the bytes are used.
    if (file.error() != QFileDevice::NoError) {
        throw FileSystemException(QStringLiteral("read"), path, file.errorString());
    }
    return bytes;
}

} // namespace

namespace detail {
// Carries the result of a read out of the file task. An empty `text` means that neither the
// chapter nor its backup exists, which differs from a present but empty chapter; `fromBackup` lets
// the coroutine write the log line after the task has ended.
struct ChapterStoreReadOutcome {
    std::optional<QString> text;
    bool fromBackup = false;
};
} // namespace detail

ChapterDocumentFileStore::ChapterDocumentFileStore(RootResolver rootResolver)
    : _rootResolver(std::move(rootResolver)) {}

// An operation calls this once and captures the string, so all its paths share one root even if
// the resolver's answer changes while the task waits.
QString ChapterDocumentFileStore::_root() const { return QDir::cleanPath(_rootResolver()); }

// Both ids are checked before they become part of a path, so a bad id throws before any file work
// starts. Work `w1`, document `c1` and markdown give the relative path `works/w1/chapters/c1.md`.
// Both ids are plain strings and their order differs between the public methods, so a swapped pair
// still compiles.
ChapterDocumentRef ChapterDocumentFileStore::_ref(const QString &root, const QString &documentId,
                                                  ChapterContentFormat format, const QString &workId) const {
    validatePathSegment(workId, QStringLiteral("work id"));
    validatePathSegment(documentId, QStringLiteral("document id"));
    const QString relative =
        QStringLiteral("works/") + workId + QStringLiteral("/chapters/") + documentId + extensionOf(format);
    return ChapterDocumentRef{documentId, format, root + QLatin1Char('/') + relative, relative};
}

// Creates the root folder only. The returned ref names where the chapter belongs and does not
// promise that a file is there.
QCoro::Task<ChapterDocumentRef> ChapterDocumentFileStore::resolveRef(QString documentId, ChapterContentFormat format,
                                                                     QString workId) {
    const QString root = _root();
    const ChapterDocumentRef ref = _ref(root, documentId, format, workId);
    const std::function<void()> work = [root] { chapterStoreMakeRoot(root); };
    co_await runFileTask(work);
    co_return ref;
}

QCoro::Task<std::optional<QString>> ChapterDocumentFileStore::readChapterContent(QString documentId, QString workId,
                                                                                 ChapterContentFormat format) {
    const QString root = _root();
    const ChapterDocumentRef ref = _ref(root, documentId, format, workId);
    const std::function<detail::ChapterStoreReadOutcome()> work = [root, ref, workId]() -> detail::ChapterStoreReadOutcome {
        chapterStoreMakeRoot(root);
        // `readablePath` yields either the target or its backup, so a result that differs from
        // `ref.absolutePath` is how a fallback is recognised further down.
        const auto readable = AtomicFile::readablePath(ref.absolutePath);
        if (!readable) return {};
        QString text;
        try {
            text = TextRules::decodeUtf8Strict(chapterStoreReadBytes(*readable));
        } catch (const AppException &error) {
            // Failures raised as `AppException`, such as text that is not valid UTF-8, are wrapped
            // with the work, the chapter and the path really read, which may be the backup. A
            // missing chapter never gets here; it returned an empty outcome above.
            throw ChapterContentFileReadException(workId, ref.documentId, ref.format, *readable, error.message());
        }
        return {std::move(text), *readable != ref.absolutePath};
    };
    detail::ChapterStoreReadOutcome outcome = co_await runFileTask(work);
    if (outcome.fromBackup) {
        AppDiagnostics::debugConsole(QStringLiteral("[chapter-store] %1 was missing; read its .bak instead")
                                         .arg(ref.relativePath));
    }
    co_return std::move(outcome.text);
}

QCoro::Task<ChapterDocumentRef> ChapterDocumentFileStore::writeChapterContent(QString documentId, QString text,
                                                                              QString workId,
                                                                              ChapterContentFormat format) {
    const QString root = _root();
    const ChapterDocumentRef ref = _ref(root, documentId, format, workId);
    const std::function<void()> work = [root, path = ref.absolutePath, text = std::move(text)] {
        chapterStoreMakeRoot(root);
        AtomicFile::replaceText(path, text);
    };
    co_await runFileTask(work);
    co_return ref;
}

// Replaces the one-by-one default of the base class with a single `AtomicFile::createTexts` call
// for the whole batch. The refs come back in the order of `writes`.
QCoro::Task<QList<ChapterDocumentRef>> ChapterDocumentFileStore::createChapterContents(QList<ChapterDocumentWrite> writes,
                                                                                   QString workId) {
    const QString root = _root();
    QList<ChapterDocumentRef> refs;
    QList<std::pair<QString, QString>> files;
    refs.reserve(writes.size());
    files.reserve(writes.size());
    // All refs are built before the task starts, so an invalid id anywhere in the list throws
    // while no file has been touched. The texts are moved out of `writes` here and must not be
    // read from it afterwards.
    for (ChapterDocumentWrite &write : writes) {
        refs.append(_ref(root, write.documentId, ChapterContentFormat::markdown, workId));
        files.append({refs.constLast().absolutePath, std::move(write.text)});
    }
    const std::function<void()> work = [root, files = std::move(files)] {
        chapterStoreMakeRoot(root);
        AtomicFile::createTexts(files);
    };
    co_await runFileTask(work);
    co_return refs;
}

// `initialText` is used only when the chapter has no readable file. Existing content is kept, and
// the returned ref does not tell which of the two happened.
QCoro::Task<ChapterDocumentRef> ChapterDocumentFileStore::ensureChapterFile(QString documentId, QString initialText,
                                                                            QString workId) {
    const QString root = _root();
    const ChapterDocumentRef ref = _ref(root, documentId, ChapterContentFormat::markdown, workId);
    const std::function<void()> work = [root, path = ref.absolutePath, text = std::move(initialText)] {
        chapterStoreMakeRoot(root);
        // A ".bak" left without its target still holds the chapter: never write over it.
        if (!AtomicFile::readablePath(path)) AtomicFile::replaceText(path, text);
    };
    co_await runFileTask(work);
    co_return ref;
}

// A chapter of which only the backup is left counts as existing, which matches what
// `readChapterContent` can return.
QCoro::Task<bool> ChapterDocumentFileStore::chapterExists(QString documentId, ChapterContentFormat format,
                                                          QString workId) {
    const QString root = _root();
    const ChapterDocumentRef ref = _ref(root, documentId, format, workId);
    const std::function<bool()> work = [root, path = ref.absolutePath] {
        chapterStoreMakeRoot(root);
        return AtomicFile::readablePath(path).has_value();
    };
    co_return co_await runFileTask(work);
}

QCoro::Task<> ChapterDocumentFileStore::deleteChapterFile(QString documentId, QString workId,
                                                          ChapterContentFormat format) {
    const QString root = _root();
    const ChapterDocumentRef ref = _ref(root, documentId, format, workId);
    const std::function<void()> work = [root, path = ref.absolutePath] {
        chapterStoreMakeRoot(root);
        // The ".bak" goes too, or a later read would bring the chapter back.
        AtomicFile::remove(path);
    };
    co_await runFileTask(work);
}

QCoro::Task<> ChapterDocumentFileStore::deleteWorkFiles(QString workId) {
    // Has to come before the folder is built: a raw `..` would clean to the root, and the
    // recursive delete below would take every work with it.
    validatePathSegment(workId, QStringLiteral("work id"));
    const QString root = _root();
    const std::function<void()> work = [root, workId] {
        chapterStoreMakeRoot(root);
        const QString folder = chapterStoreWorkFolder(root, workId);
        QDir dir(folder);
        // A folder that is already gone counts as success, so the call can be repeated. When the
        // removal fails, part of the content may already be deleted.
        if (dir.exists() && !dir.removeRecursively()) {
            throw FileSystemException(QStringLiteral("delete folder"), folder, QStringLiteral("cannot delete"));
        }
    };
    co_await runFileTask(work);
}

// Builds the name in three parts: `/pics/My photo (1).png` gives the stem `My-photo-1`, then a
// hyphen and the hash, then `.png`. A name whose only dot comes first, such as `.cover`, has no
// extension here, so it keeps `.cover` as its stem and ends in `.bin`.
QString ChapterDocumentFileStore::assetFileNameFor(const QString &sourcePath) {
    const QString fileName = QFileInfo(sourcePath).fileName();
    // As path tools split names: the last dot starts the extension, unless it leads the name.
    const qsizetype lastDot = fileName.lastIndexOf(QLatin1Char('.'));
    const bool hasExtension = lastDot > 0 && fileName != QLatin1String("..");
    QString extension = hasExtension ? fileName.mid(lastDot) : QString();
    if (TextRules::isBlank(extension)) extension = QStringLiteral(".bin");
    QString stem = TextRules::trim(hasExtension ? fileName.left(lastDot) : fileName);
    if (stem.isEmpty()) stem = QStringLiteral("chapter-image");
    static const QRegularExpression unsafeRun(QStringLiteral("[^A-Za-z0-9._-]+"));
    static const QRegularExpression hyphenRun(QStringLiteral("-{2,}"));
    static const QRegularExpression edgeHyphens(QStringLiteral("^-+|-+\\z"));
    stem.replace(unsafeRun, QStringLiteral("-"));
    // Hyphens already in the name can end up next to inserted ones: `a - b` first becomes `a---b`
    // and only this step makes it `a-b`.
    stem.replace(hyphenRun, QStringLiteral("-"));
    stem.remove(edgeHyphens);
    // The full path is hashed, not the file name, so two images called `a.png` from different
    // folders normally get different names. The same path string gives the same name again, and
    // copying it once more replaces the stored copy. The mask clears the top bit, which keeps the
    // value at `7fffffff` or below.
    const quint32 hash = fnv1a32(sourcePath) & 0x7FFFFFFFu;
    return stem + QLatin1Char('-') + QString::number(hash, 16) + extension;
}

// Copies an image into `chapter_assets/<chapterId>` of the work and returns the absolute path of
// the copy with forward slashes. A source that is missing or is not a file gives no value instead
// of an exception.
QCoro::Task<std::optional<QString>> ChapterDocumentFileStore::persistChapterAsset(QString chapterId,
                                                                                  QString sourcePath,
                                                                                  QString workId) {
    validatePathSegment(workId, QStringLiteral("work id"));
    validatePathSegment(chapterId, QStringLiteral("chapter id"));
    const QString root = _root();
    const std::function<std::optional<QString>()> work = [root, chapterId, sourcePath, workId]() -> std::optional<QString> {
        chapterStoreMakeRoot(root);
        const QFileInfo source(sourcePath);
        if (!source.isFile()) return std::nullopt;
        const QString folder = QDir::cleanPath(chapterStoreWorkFolder(root, workId) + QLatin1Char('/') +
                                               chapterStoreAssetFolder + QLatin1Char('/') + chapterId);
        // An image that already is one of this chapter's stored copies stays as it is: its
        // own path would hash to a new name and copy it again under that name.
        const QString absoluteSource = QDir::cleanPath(source.absoluteFilePath());
        // Only the direct parent folder is compared, so an image stored for another chapter is
        // still copied and each chapter holds its own file.
        if (QFileInfo(absoluteSource).path() == folder) return QDir::fromNativeSeparators(absoluteSource);
        const QString target = folder + QLatin1Char('/') + ChapterDocumentFileStore::assetFileNameFor(sourcePath);
        AtomicFile::replaceWithCopyOf(target, sourcePath);
        return QDir::fromNativeSeparators(target);
    };
    co_return co_await runFileTask(work);
}

// Expects an absolute path, as `persistChapterAsset` and `writeWorkAsset` return it. A path
// outside this work's asset folder and an asset that does not exist both give no value, whereas
// the write and delete methods throw for a path they refuse.
QCoro::Task<std::optional<ChapterDocumentAsset>> ChapterDocumentFileStore::readWorkAsset(QString assetPath,
                                                                                         QString workId) {
    validatePathSegment(workId, QStringLiteral("work id"));
    const QString root = _root();
    const std::function<std::optional<ChapterDocumentAsset>()> work = [root, assetPath, workId]() -> std::optional<ChapterDocumentAsset> {
        chapterStoreMakeRoot(root);
        const QString workFolder = chapterStoreWorkFolder(root, workId);
        const QString assetFolder = workFolder + QLatin1Char('/') + chapterStoreAssetFolder;
        // Cleaning comes before the prefix test so that `..` parts cannot keep the asset folder's
        // prefix and still lead out of it.
        const QString path = QDir::cleanPath(assetPath);
        if (!path.startsWith(assetFolder + QLatin1Char('/'))) return std::nullopt;
        const auto readable = AtomicFile::readablePath(path);
        if (!readable) return std::nullopt;
        // The name is taken from `path` and not from `readable`, so an asset read from its backup
        // keeps its own name. The part after the work folder, for example
        // `chapter_assets/c1/a.png`, is the relative form that `writeWorkAsset` accepts.
        return ChapterDocumentAsset{QDir::fromNativeSeparators(path.mid(workFolder.size() + 1)),
                                    chapterStoreReadBytes(*readable)};
    };
    co_return co_await runFileTask(work);
}

// Takes a path relative to the work folder and returns the absolute one. The path is checked
// before the task starts, so a refused path throws before any folder is created.
QCoro::Task<QString> ChapterDocumentFileStore::writeWorkAsset(QByteArray bytes, QString assetPath, QString workId) {
    validatePathSegment(workId, QStringLiteral("work id"));
    const QString root = _root();
    const QString target = chapterStoreCheckedAssetPath(chapterStoreWorkFolder(root, workId), assetPath);
    const std::function<QString()> work = [root, target, bytes = std::move(bytes)] {
        chapterStoreMakeRoot(root);
        AtomicFile::replace(target, bytes);
        return QDir::fromNativeSeparators(target);
    };
    co_return co_await runFileTask(work);
}

// Takes the relative form like `writeWorkAsset`, not the absolute path that `readWorkAsset`
// expects.
QCoro::Task<> ChapterDocumentFileStore::deleteWorkAsset(QString assetPath, QString workId) {
    validatePathSegment(workId, QStringLiteral("work id"));
    const QString root = _root();
    const QString target = chapterStoreCheckedAssetPath(chapterStoreWorkFolder(root, workId), assetPath);
    const std::function<void()> work = [root, target] {
        chapterStoreMakeRoot(root);
        AtomicFile::remove(target);
    };
    co_await runFileTask(work);
}

// Read by hand, not by patterns: this runs at every start, and a pattern compiles a matcher.
bool ChapterDocumentFileStore::isInterruptedWriteLeftover(const QString &name, bool inChaptersFolder,
                                                          const QSet<QString> &snapshotIds,
                                                          const QSet<QString> &restoredBodies) {
    // Accepts ASCII digits only; `QChar::isDigit` would also take digits of other scripts.
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const qsizetype tmp = name.lastIndexOf(QLatin1String(".tmp-"));
    // `.tmp-` is five characters long, so the digits start at `tmp + 5`. The size test is needed
    // because `all_of` is true for an empty range, and `c1.md.tmp-` would otherwise count as a
    // leftover.
    if (tmp >= 0 && tmp + 5 < name.size() && std::all_of(name.cbegin() + tmp + 5, name.cend(), isDigit)) return true;
    if (!inChaptersFolder || name.contains(QLatin1Char('/'))) return false;
    // Both the snapshot id and the extension hold no dot, so each is the text after a last dot.
    const qsizetype lastDot = name.lastIndexOf(QLatin1Char('.'));
    // Rules out names with no dot, with only a leading dot, or with nothing after the last one. It
    // also keeps `lastDot - 1` at zero or more in the next search, where -1 would mean starting
    // from the end of the name.
    if (lastDot <= 0 || lastDot + 1 == name.size()) return false;
    const QStringView extension = QStringView(name).mid(lastDot + 1);
    const qsizetype middleDot = name.lastIndexOf(QLatin1Char('.'), lastDot - 1);
    if (middleDot < 0) return false;
    // For `c1.snapshot.s7.md` the extension is `md`, the middle is `s7` and the head is
    // `c1.snapshot`.
    const QStringView middle = QStringView(name).mid(middleDot + 1, lastDot - middleDot - 1);
    const QStringView head = QStringView(name).left(middleDot);
    // A restore killed before its commit staged bodies no row names.
    if (extension == QLatin1String("md") && !middle.isEmpty() && head.size() > 9 &&
        head.endsWith(QLatin1String(".snapshot"))) {
        // A known snapshot id falls through to the restore test, which fails because the head ends
        // in `.snapshot`, so the file is kept.
        if (!snapshotIds.contains(middle.toString())) return true;
    }
    const bool restoreExtension =
        std::all_of(extension.cbegin(), extension.cend(), [](QChar c) { return c >= u'a' && c <= u'z'; });
    // Checks the length and the characters only, not where the dashes stand.
    const bool restoreId = middle.size() == 36 && std::all_of(middle.cbegin(), middle.cend(), [&isDigit](QChar c) {
                               return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u'-';
                           });
    // `.restore` has eight characters, so the size test demands a chapter id in front of it.
    // `restoredBodies` is searched for the whole file name, unlike `snapshotIds`, which holds bare
    // ids.
    return restoreExtension && restoreId && head.size() > 8 && head.endsWith(QLatin1String(".restore")) &&
           !restoredBodies.contains(name);
}

// Both sets have to be complete: a snapshot or restored body missing from them looks like a
// leftover and is deleted once it is older than `before`. A root without a `works` folder has
// nothing to iterate and gives 0.
QCoro::Task<int> ChapterDocumentFileStore::removeInterruptedWriteLeftovers(QSet<QString> snapshotIds,
                                                                          QDateTime before,
                                                                          QSet<QString> restoredBodies) {
    const QString root = _root();
    const std::function<int()> work = [root, snapshotIds = std::move(snapshotIds), before,
                                       restoredBodies = std::move(restoredBodies)] {
        const QString works = root + QStringLiteral("/works");
        int removed = 0;
        // Hidden files are included so that leftovers with a leading dot are found too, and links
        // are skipped.
        QDirIterator files(works, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QFileInfo info = files.fileInfo();
            // The name first: reading a file's time costs a stat and a time-zone conversion,
            // and a data folder holds tens of thousands of chapter files, almost none left over.
            const QString name = info.fileName();
            const bool leftover = isInterruptedWriteLeftover(name, info.dir().dirName() == QLatin1String("chapters"),
                                                             snapshotIds, restoredBodies);
            // The time limit protects files that a running write has just created, since they look
            // the same by name. A file that cannot be removed is not counted and does not stop the
            // pass.
            if (leftover && info.lastModified() < before && QFile::remove(path)) ++removed;
        }
        return removed;
    };
    co_return co_await runFileTask(work);
}

// Meant to be called before the bodies of an import are written, and paired with
// `clearImportPending` once it is done. A mark that stays behind is what `pendingImportWorkIds`
// reports; it looks only at the file's existence and modification time, never at its content.
QCoro::Task<> ChapterDocumentFileStore::markImportPending(QString workId) {
    validatePathSegment(workId, QStringLiteral("work id"));
    const QString root = _root();
    const std::function<void()> work = [root, workId] {
        chapterStoreMakeRoot(root);
        const QString folder = chapterStoreWorkFolder(root, workId);
        if (!QDir().mkpath(folder)) {
            throw FileSystemException(QStringLiteral("create folder"), folder, QStringLiteral("cannot create"));
        }
        // Durable before any body is written: a body on disk always has its mark beside it.
        AtomicFile::replaceText(folder + QLatin1Char('/') + chapterStoreImportMark, QString());
    };
    co_await runFileTask(work);
}

QCoro::Task<> ChapterDocumentFileStore::clearImportPending(QString workId) {
    validatePathSegment(workId, QStringLiteral("work id"));
    const QString root = _root();
    const std::function<void()> work = [root, workId] {
        AtomicFile::remove(chapterStoreWorkFolder(root, workId) + QLatin1Char('/') + chapterStoreImportMark);
    };
    co_await runFileTask(work);
}

// Lists the works whose import mark is older than `before`, so an import begun after that moment
// is not reported. Without a `works` folder the list is empty.
QCoro::Task<QStringList> ChapterDocumentFileStore::pendingImportWorkIds(QDateTime before) {
    const QString root = _root();
    const std::function<QStringList()> work = [root, before] {
        QStringList ids;
        const QDir works(root + QStringLiteral("/works"));
        const QStringList folders = works.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        for (const QString &workId : folders) {
            const QFileInfo mark(works.filePath(workId) + QLatin1Char('/') + chapterStoreImportMark);
            // Folder names come from the disk and not from a caller, so they are checked here; the
            // other methods would throw when given an id that is no valid segment.
            if (isValidPathSegment(workId) && mark.exists() && mark.lastModified() < before) ids << workId;
        }
        return ids;
    };
    co_return co_await runFileTask(work);
}

} // namespace inkvale

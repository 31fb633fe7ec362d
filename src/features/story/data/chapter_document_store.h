#pragma once

#include "shared/domain/app_exception.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace inkvale {

// The format of a chapter body file; the storage name is what the chapters table keeps.
enum class ChapterContentFormat { markdown, rawText, paragraphJson };

QString toStorage(ChapterContentFormat format);
// ".md", ".txt" or ".json".
QString extensionOf(ChapterContentFormat format);
// "ChapterContentFormat.markdown".
QString enumText(ChapterContentFormat format);
// None for none, the empty text or an unknown name; names match exactly, case included.
std::optional<ChapterContentFormat> tryParseChapterContentFormat(const std::optional<QString> &name);

// A resolved body document.
struct ChapterDocumentRef {
    QString documentId;
    ChapterContentFormat format = ChapterContentFormat::markdown;
    // The workspace root joined with the relative path.
    QString absolutePath;
    // "works/<workId>/chapters/<documentId><extension>", as the chapter row's `content_path`.
    QString relativePath;

    bool operator==(const ChapterDocumentRef &) const = default;
};

// One new body document of a batch.
struct ChapterDocumentWrite {
    QString documentId;
    QString text;

    bool operator==(const ChapterDocumentWrite &) const = default;
};

// An asset read for a backup: its path below the work's folder ("chapter_assets/c1/a.png").
struct ChapterDocumentAsset {
    QString assetPath;
    QByteArray bytes;

    bool operator==(const ChapterDocumentAsset &) const = default;
};

// A body file exists but cannot be read (file-system error, or bytes that are not UTF-8).
class ChapterContentFileReadException : public AppException {
public:
    ChapterContentFileReadException(QString workId, QString chapterId, ChapterContentFormat format, QString path,
                                    QString cause);

    const QString &workId() const { return _workId; }
    const QString &chapterId() const { return _chapterId; }
    ChapterContentFormat format() const { return _format; }
    const QString &path() const { return _path; }
    const QString &cause() const { return _cause; }

private:
    QString _workId;
    QString _chapterId;
    ChapterContentFormat _format;
    QString _path;
    QString _cause;
};

// Keeps every chapter body as a file in the workspace folder "plumet_workspace", with the
// images chapters embed. The only code that reads or writes these files. Work ids, document
// ids and chapter ids must each be one path segment; others are refused with an
// InvalidPathSegmentException before any path is built.
//
// Layout below the root:
//   works/<workId>/chapters/<documentId><extension>     a body document
//   works/<workId>/chapter_assets/<chapterId>/<file>    an image of a chapter
class ChapterDocumentStore {
public:
    virtual ~ChapterDocumentStore() = default;

    // The document that keeps a chapter's unsaved edits when saving them failed.
    static QString recoveryDocumentId(const QString &chapterId) { return chapterId + QStringLiteral(".recovery"); }

    // Touches no file but creates the root folder.
    virtual QCoro::Task<ChapterDocumentRef> resolveRef(QString documentId, ChapterContentFormat format,
                                                       QString workId) = 0;
    // The body text, or none when there is no file. Strict UTF-8: a file that is not valid
    // UTF-8 fails with ChapterContentFileReadException instead of being repaired.
    virtual QCoro::Task<std::optional<QString>> readChapterContent(
        QString documentId, QString workId, ChapterContentFormat format = ChapterContentFormat::markdown) = 0;
    // Replaces the file atomically; the old content stays if the write fails.
    virtual QCoro::Task<ChapterDocumentRef> writeChapterContent(
        QString documentId, QString text, QString workId, ChapterContentFormat format = ChapterContentFormat::markdown) = 0;
    // Creates many new Markdown bodies of one work, durable together; a body that exists
    // already is refused before anything is written. The references in the order given. This
    // default writes them one by one; stores that can flush a batch at once do so.
    virtual QCoro::Task<QList<ChapterDocumentRef>> createChapterContents(QList<ChapterDocumentWrite> writes, QString workId);
    // The Markdown document's reference; writes the initial text only when there is no file.
    virtual QCoro::Task<ChapterDocumentRef> ensureChapterFile(QString documentId, QString initialText,
                                                              QString workId) = 0;
    virtual QCoro::Task<bool> chapterExists(QString documentId, ChapterContentFormat format, QString workId) = 0;
    virtual QCoro::Task<> deleteChapterFile(QString documentId, QString workId,
                                            ChapterContentFormat format = ChapterContentFormat::markdown) = 0;
    // Removes "works/<workId>" with everything in it.
    virtual QCoro::Task<> deleteWorkFiles(QString workId) = 0;
    // Copies an image into the chapter's asset folder under a name stable for the source
    // path; the stored copy's absolute path, or none when the source file does not exist.
    virtual QCoro::Task<std::optional<QString>> persistChapterAsset(QString chapterId, QString sourcePath,
                                                                    QString workId) = 0;
    // None unless the absolute path lies inside this work's asset folder and exists.
    virtual QCoro::Task<std::optional<ChapterDocumentAsset>> readWorkAsset(QString assetPath, QString workId) = 0;
    // Fails with "portable_backup_asset_path_invalid" for paths outside "chapter_assets/".
    virtual QCoro::Task<QString> writeWorkAsset(QByteArray bytes, QString assetPath, QString workId) = 0;
    virtual QCoro::Task<> deleteWorkAsset(QString assetPath, QString workId) = 0;
    // Removes what writes cut short by the death of the process left in the works' folders:
    // temporary files of an atomic replace ("<name>.tmp-<digits>") and snapshot documents
    // ("<chapterId>.snapshot.<id>.md") whose id is not in `snapshotIds`, and bodies a restore
    // staged ("<chapterId>.restore.<uuid><extension>") whose file name is not in
    // `restoredBodies`, the ones chapter rows name. Only files last changed before `before`
    // are looked at, so writes under way are never touched, and no file of another naming is.
    // Returns how many files went. This default keeps no files.
    virtual QCoro::Task<int> removeInterruptedWriteLeftovers(QSet<QString> snapshotIds, QDateTime before,
                                                             QSet<QString> restoredBodies);
    // A whole work written by an import marks its folder before the first body and unmarks it
    // once the rows naming the bodies have committed, so a folder still marked at the next
    // start holds the files of an import that never finished. These defaults keep no mark.
    virtual QCoro::Task<> markImportPending(QString workId);
    virtual QCoro::Task<> clearImportPending(QString workId);
    // The works whose folders are still marked, looking only at marks written before `before`.
    virtual QCoro::Task<QStringList> pendingImportWorkIds(QDateTime before);

    // The document id that holds the chapter's body: a restored body
    // ("<chapterId>.restore.<uuid><extension>") when the content path names one, else the
    // chapter id.
    static QString chapterDocumentIdForRead(const QString &chapterId, const std::optional<QString> &contentPath,
                                            ChapterContentFormat format);
};

} // namespace inkvale

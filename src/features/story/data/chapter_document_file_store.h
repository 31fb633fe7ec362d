#pragma once

#include "features/story/data/chapter_document_store.h"

#include <functional>

namespace inkvale {

// The chapter document store over the file system. It keeps no state besides the root
// resolver: everything lives in the workspace folder. Blocking file work runs on the file
// task threads; results come back on the caller's thread.
class ChapterDocumentFileStore final : public ChapterDocumentStore {
public:
    // Yields the workspace root folder; asked anew on every call, never cached.
    using RootResolver = std::function<QString()>;

    explicit ChapterDocumentFileStore(RootResolver rootResolver);

    QCoro::Task<ChapterDocumentRef> resolveRef(QString documentId, ChapterContentFormat format,
                                               QString workId) override;
    QCoro::Task<std::optional<QString>> readChapterContent(
        QString documentId, QString workId, ChapterContentFormat format = ChapterContentFormat::markdown) override;
    QCoro::Task<ChapterDocumentRef> writeChapterContent(
        QString documentId, QString text, QString workId,
        ChapterContentFormat format = ChapterContentFormat::markdown) override;
    QCoro::Task<QList<ChapterDocumentRef>> createChapterContents(QList<ChapterDocumentWrite> writes,
                                                                 QString workId) override;
    QCoro::Task<ChapterDocumentRef> ensureChapterFile(QString documentId, QString initialText, QString workId) override;
    QCoro::Task<bool> chapterExists(QString documentId, ChapterContentFormat format, QString workId) override;
    QCoro::Task<> deleteChapterFile(QString documentId, QString workId,
                                    ChapterContentFormat format = ChapterContentFormat::markdown) override;
    QCoro::Task<> deleteWorkFiles(QString workId) override;
    QCoro::Task<std::optional<QString>> persistChapterAsset(QString chapterId, QString sourcePath,
                                                            QString workId) override;
    QCoro::Task<std::optional<ChapterDocumentAsset>> readWorkAsset(QString assetPath, QString workId) override;
    QCoro::Task<QString> writeWorkAsset(QByteArray bytes, QString assetPath, QString workId) override;
    QCoro::Task<> deleteWorkAsset(QString assetPath, QString workId) override;
    QCoro::Task<int> removeInterruptedWriteLeftovers(QSet<QString> snapshotIds, QDateTime before,
                                                     QSet<QString> restoredBodies) override;
    // Whether a file of that name is what an interrupted write left behind: a temporary
    // "<name>.tmp-<digits>" anywhere, and in a "chapters" folder a snapshot body
    // "<chapter>.snapshot.<id>.md" whose id is not among `snapshotIds`, or a restore's staged
    // body "<chapter>.restore.<36 hex digits or dashes>.<extension>" not among `restoredBodies`.
    static bool isInterruptedWriteLeftover(const QString &name, bool inChaptersFolder, const QSet<QString> &snapshotIds,
                                           const QSet<QString> &restoredBodies);
    // The mark is the file "works/<workId>/.import-pending".
    QCoro::Task<> markImportPending(QString workId) override;
    QCoro::Task<> clearImportPending(QString workId) override;
    QCoro::Task<QStringList> pendingImportWorkIds(QDateTime before) override;

    // The stored file name of an image copied in from `sourcePath`: the sanitised stem, "-",
    // the 31-bit FNV-1a hash of the source path in hexadecimal, and the source's extension
    // (".bin" when it has none).
    static QString assetFileNameFor(const QString &sourcePath);

private:
    // The cleaned root path; the folder itself is created by the file task.
    QString _root() const;
    ChapterDocumentRef _ref(const QString &root, const QString &documentId, ChapterContentFormat format,
                            const QString &workId) const;

    RootResolver _rootResolver;
};

} // namespace inkvale

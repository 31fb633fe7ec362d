/*
 * Holds what chapter stores share: the text forms of a content format, the exception for an
 * unreadable chapter, and default behaviour for the optional store operations. The default batch
 * creation is built from the virtual `chapterExists` and `writeChapterContent`, while the leftover
 * and import-mark operations do nothing unless a store overrides them. `chapterDocumentIdForRead`
 * turns a recorded content path back into the document id to pass to a read.
 */
#include "features/story/data/chapter_document_store.h"

#include "shared/data/file_system_exception.h"

#include <cerrno>

namespace inkvale {

// `tryParseChapterContentFormat` compares against these strings, so changing one makes values
// saved under the old name unparsable.
QString toStorage(ChapterContentFormat format) {
    switch (format) {
    case ChapterContentFormat::markdown: return QStringLiteral("markdown");
    case ChapterContentFormat::rawText: return QStringLiteral("rawtext");
    case ChapterContentFormat::paragraphJson: return QStringLiteral("paragraph_json");
    }
    return QStringLiteral("markdown");
}

// Includes the dot. File names are built with this and `chapterDocumentIdForRead` strips it again,
// so both sides depend on the same value.
QString extensionOf(ChapterContentFormat format) {
    switch (format) {
    case ChapterContentFormat::markdown: return QStringLiteral(".md");
    case ChapterContentFormat::rawText: return QStringLiteral(".txt");
    case ChapterContentFormat::paragraphJson: return QStringLiteral(".json");
    }
    return QStringLiteral(".md");
}

QString enumText(ChapterContentFormat format) {
    switch (format) {
    case ChapterContentFormat::markdown: return QStringLiteral("ChapterContentFormat.markdown");
    case ChapterContentFormat::rawText: return QStringLiteral("ChapterContentFormat.rawText");
    case ChapterContentFormat::paragraphJson: return QStringLiteral("ChapterContentFormat.paragraphJson");
    }
    return {};
}

// The match is exact and case-sensitive: `rawtext` parses, `rawText` does not. No name, an empty
// one and an unknown one all give no value, which leaves the choice of a fallback to the caller.
std::optional<ChapterContentFormat> tryParseChapterContentFormat(const std::optional<QString> &name) {
    if (!name || name->isEmpty()) return std::nullopt;
    for (const auto format :
         {ChapterContentFormat::markdown, ChapterContentFormat::rawText, ChapterContentFormat::paragraphJson}) {
        if (toStorage(format) == *name) return format;
    }
    return std::nullopt;
}

// The base class is constructed before the members, so the message is formatted while the strings
// are still intact and only then are they moved. The five-argument `arg` fills all places in one
// pass, so a `%1` inside a path or cause is not taken for a placeholder.
ChapterContentFileReadException::ChapterContentFileReadException(QString workId, QString chapterId,
                                                                 ChapterContentFormat format, QString path,
                                                                 QString cause)
    : AppException(
          QStringLiteral("chapter_content_file_read_failed"),
          QStringLiteral("ChapterContentFileReadException(workId: %1, chapterId: %2, format: %3, path: %4, cause: %5)")
              .arg(workId, chapterId, enumText(format), path, cause)),
      _workId(std::move(workId)), _chapterId(std::move(chapterId)), _format(format), _path(std::move(path)),
      _cause(std::move(cause)) {}

// All ids are checked before the first write, so one existing chapter refuses the whole batch with
// nothing written. The writes then run one after another, and when one fails those before it stay
// in place.
QCoro::Task<QList<ChapterDocumentRef>> ChapterDocumentStore::createChapterContents(QList<ChapterDocumentWrite> writes,
                                                                               QString workId) {
    for (const ChapterDocumentWrite &write : writes) {
        const QString documentId = write.documentId;
        if (co_await chapterExists(documentId, ChapterContentFormat::markdown, workId)) {
            throw FileSystemException(QStringLiteral("create"), documentId, EEXIST);
        }
    }
    QList<ChapterDocumentRef> refs;
    refs.reserve(writes.size());
    for (const ChapterDocumentWrite &write : writes) {
        const QString documentId = write.documentId;
        const QString text = write.text;
        refs.append(co_await writeChapterContent(documentId, text, workId, ChapterContentFormat::markdown));
    }
    co_return refs;
}

// This default and the three below let a store that keeps no leftovers or import marks go without
// overriding them; callers then see nothing removed and nothing pending.
QCoro::Task<int> ChapterDocumentStore::removeInterruptedWriteLeftovers(QSet<QString>, QDateTime, QSet<QString>) {
    co_return 0;
}

QCoro::Task<> ChapterDocumentStore::markImportPending(QString) { co_return; }

QCoro::Task<> ChapterDocumentStore::clearImportPending(QString) { co_return; }

QCoro::Task<QStringList> ChapterDocumentStore::pendingImportWorkIds(QDateTime) { co_return QStringList(); }

// A restored body keeps its staged file name, so its document id is longer than the chapter id.
// For chapter `c1` and markdown, `works/w1/chapters/c1.restore.ab12.md` gives `c1.restore.ab12`.
QString ChapterDocumentStore::chapterDocumentIdForRead(const QString &chapterId,
                                                       const std::optional<QString> &contentPath,
                                                       ChapterContentFormat format) {
    if (!contentPath) return chapterId;
    QString normalized = *contentPath;
    normalized.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString fileName = normalized.section(QLatin1Char('/'), -1);
    const QString extension = extensionOf(format);
    // Both ends must match: the prefix ties the file to this chapter and the extension to the
    // requested format. Any other path, even one naming a different chapter, falls back to the
    // chapter id.
    if (fileName.startsWith(chapterId + QStringLiteral(".restore.")) && fileName.endsWith(extension)) {
        return fileName.chopped(extension.size());
    }
    return chapterId;
}

} // namespace inkvale

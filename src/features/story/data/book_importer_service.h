#pragma once

#include "shared/domain/app_exception.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace inkvale {

struct ImportedChapter {
    QString title;
    // Plain text.
    QString content;

    bool operator==(const ImportedChapter &) const = default;
};

struct ImportedBook {
    QString title;
    std::optional<QString> author;
    // Never empty.
    QList<ImportedChapter> chapters;
    std::optional<QByteArray> coverBytes;

    bool operator==(const ImportedBook &) const = default;
};

struct ImportProgress {
    QString message;
};

using ImportProgressCallback = std::function<void(const ImportProgress &)>;

// A book that cannot be imported; the message is the one the caller shows.
class BookFormatException : public AppException {
public:
    explicit BookFormatException(QString message) : AppException(QStringLiteral("format_error"), std::move(message)) {}
};

// Reads TXT and EPUB books into titles, chapters of plain text, an author and a cover. It
// parses only and stores nothing; the operations are stateless and safe to run off the UI
// thread.
class BookImporterService {
public:
    static QString untitledBookTitle() { return QStringLiteral("未命名作品"); }
    static QString singleBodyTitle() { return QStringLiteral("正文"); }
    static QString importFailedContent() { return QStringLiteral("导入失败"); }
    static QString parsingProgressMessage() { return QStringLiteral("正在解析文件..."); }
    // Files past this size are refused before they are read into memory.
    static constexpr qint64 maxImportFileBytes = 256LL * 1024 * 1024;
    // Cover images decode only within this many bytes of pixels.
    static constexpr int coverAllocationLimitMb = 64;

    // The file must be valid UTF-8. The title is the file name without a final ".txt".
    static ImportedBook importTxt(const QString &filePath);
    // The bytes must be valid UTF-8. The title is the file name without its last extension.
    static ImportedBook importTxtBytes(const QByteArray &bytes, const QString &fileName);
    static ImportedBook importEpub(const QString &filePath, const ImportProgressCallback &onProgress = {});
    // Errors of the book come back as a BookFormatException with a message for the user.
    static ImportedBook importEpubBytes(const QByteArray &bytes, const ImportProgressCallback &onProgress = {});

    static ImportedChapter mergeChaptersToSingleBody(const QList<ImportedChapter> &chapters);

    // The TXT parse after decoding: headings such as "第十二章", "第 7 回" or "Chapter 7"
    // split the text when there are two or more of them.
    static ImportedBook parseTxt(const QString &titleSource, const QString &text);
    // The message shown for an error raised while reading an EPUB.
    static QString epubErrorMessage(const QString &errorText);
    // Decodes cover bytes within the allocation limit; nothing when they are no image or
    // would need more memory than the limit.
    static std::optional<QImage> decodeCoverImage(const QByteArray &bytes);
};

} // namespace inkvale

#include "features/story/data/book_importer_service.h"

#include "features/story/data/book_html_text.h"
#include "features/story/data/epub_book_reader.h"
#include "shared/data/file_system_exception.h"
#include "shared/domain/text_rules.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>

namespace inkvale {

namespace {

const QRegularExpression &bookImporterHeadingPattern() {
    static const QRegularExpression pattern(TextRules::scriptPattern(QStringLiteral(
        "(?:\\u7b2c\\s*[0-9\\u4e00\\u4e8c\\u4e09\\u56db\\u4e94\\u516d\\u4e03\\u516b\\u4e5d\\u5341\\u767e\\u5343\\u4e07]+"
        "[\\u7ae0\\u8282\\u56de\\u96c6]|Chapter\\s*[0-9]+|CHAPTER\\s*[0-9]+)")));
    return pattern;
}

QByteArray bookImporterReadFile(const QString &filePath) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) throw FileSystemException(QStringLiteral("read"), filePath, file.errorString());
    if (file.size() > BookImporterService::maxImportFileBytes) {
        throw AppException(QStringLiteral("import_file_too_large"),
                           QStringLiteral("The file %1 is larger than the import limit of %2 MB.")
                               .arg(filePath)
                               .arg(BookImporterService::maxImportFileBytes / (1024 * 1024)));
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw FileSystemException(QStringLiteral("read"), filePath, file.errorString());
    }
    return bytes;
}

QString bookImporterDecodeUtf8(const QByteArray &bytes) {
    QString text = TextRules::decodeUtf8Strict(bytes);
    // A byte-order mark marks the encoding; it is not part of the book.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
}

QString bookImporterLastPathSegment(const QString &path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The title from a file name in a book: without folders (either separator) and without a
// last extension of at least one character.
QString bookImporterTitleFromFileName(const QString &fileName, int number) {
    QString name = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
    name = name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && dot < name.size() - 1) name.truncate(dot);
    name = TextRules::trim(name);
    return name.isEmpty() ? QStringLiteral("第%1章").arg(number) : name;
}

void bookImporterCollectChapters(const QList<EpubChapter> &chapters, QList<ImportedChapter> &out) {
    for (const EpubChapter &chapter : chapters) {
        const QString text = BookHtmlText::toPlainText(chapter.htmlContent);
        if (!text.isEmpty()) {
            QString title = BookHtmlText::normalize(chapter.title);
            if (title.isEmpty()) {
                title = TextRules::isBlank(chapter.contentFileName)
                            ? QStringLiteral("第%1章").arg(out.size() + 1)
                            : bookImporterTitleFromFileName(chapter.contentFileName, int(out.size()) + 1);
            }
            out.append(ImportedChapter{title, text});
        }
        // The reader caps the navigation's depth, so this recursion is bounded.
        bookImporterCollectChapters(chapter.subChapters, out);
    }
}

ImportedBook bookImporterReadEpub(const QByteArray &bytes) {
    EpubBookReader reader(bytes);
    const EpubBook epub = reader.read();
    ImportedBook book;
    bookImporterCollectChapters(epub.chapters, book.chapters);
    if (book.chapters.isEmpty()) {
        for (const EpubHtmlFile &file : epub.htmlFiles) {
            const QString text = BookHtmlText::toPlainText(file.content);
            if (text.isEmpty()) continue;
            book.chapters.append(
                ImportedChapter{bookImporterTitleFromFileName(file.fileName, int(book.chapters.size()) + 1), text});
        }
    }
    const QString title = BookHtmlText::normalize(epub.title);
    book.title = title.isEmpty() ? BookImporterService::untitledBookTitle : title;
    const QString author = BookHtmlText::normalize(epub.author);
    if (!author.isEmpty()) book.author = author;
    if (book.chapters.isEmpty()) {
        book.chapters.append(
            ImportedChapter{BookImporterService::singleBodyTitle, BookImporterService::importFailedContent});
    }
    if (!epub.imageFileNames.isEmpty()) {
        QString cover = epub.imageFileNames.constFirst();
        for (const QString &name : epub.imageFileNames) {
            if (name.toLower().contains(QLatin1String("cover"))) {
                cover = name;
                break;
            }
        }
        book.coverBytes = reader.readImageFile(cover);
    }
    return book;
}

} // namespace

ImportedBook BookImporterService::importTxt(const QString &filePath) {
    const QByteArray bytes = bookImporterReadFile(filePath);
    QString titleSource = bookImporterLastPathSegment(filePath);
    if (titleSource.endsWith(QLatin1String(".txt"))) titleSource.chop(4);
    return parseTxt(titleSource, bookImporterDecodeUtf8(bytes));
}

ImportedBook BookImporterService::importTxtBytes(const QByteArray &bytes, const QString &fileName) {
    const QString text = bookImporterDecodeUtf8(bytes);
    QString titleSource = TextRules::trim(fileName);
    const qsizetype dot = titleSource.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) titleSource.truncate(dot);
    titleSource = TextRules::trim(titleSource);
    return parseTxt(titleSource.isEmpty() ? untitledBookTitle : titleSource, text);
}

ImportedBook BookImporterService::parseTxt(const QString &titleSource, const QString &text) {
    ImportedBook book;
    const QString title = TextRules::trim(titleSource);
    book.title = title.isEmpty() ? untitledBookTitle : title;
    struct Heading {
        qsizetype start;
        QString text;
    };
    QList<Heading> headings;
    auto matches = bookImporterHeadingPattern().globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        headings.append(Heading{match.capturedStart(), match.captured()});
    }
    if (headings.size() < 2) {
        book.chapters.append(ImportedChapter{singleBodyTitle, text});
        return book;
    }
    book.chapters.reserve(headings.size());
    for (qsizetype i = 0; i < headings.size(); ++i) {
        const qsizetype start = headings.at(i).start;
        const qsizetype end = i + 1 < headings.size() ? headings.at(i + 1).start : text.size();
        book.chapters.append(ImportedChapter{TextRules::trim(headings.at(i).text),
                                             TextRules::trim(text.mid(start, end - start))});
    }
    return book;
}

ImportedBook BookImporterService::importEpub(const QString &filePath, const ImportProgressCallback &onProgress) {
    return importEpubBytes(bookImporterReadFile(filePath), onProgress);
}

ImportedBook BookImporterService::importEpubBytes(const QByteArray &bytes, const ImportProgressCallback &onProgress) {
    if (onProgress) onProgress(ImportProgress{parsingProgressMessage});
    try {
        return bookImporterReadEpub(bytes);
    } catch (const AppException &error) {
        throw BookFormatException(epubErrorMessage(error.message()));
    } catch (const std::exception &error) {
        throw BookFormatException(epubErrorMessage(QString::fromUtf8(error.what())));
    }
}

QString BookImporterService::epubErrorMessage(const QString &errorText) {
    const QString lower = errorText.toLower();
    const auto has = [&](const char *phrase) { return lower.contains(QLatin1String(phrase)); };
    if (has("toc item") && has("not found") && has("manifest")) {
        return QStringLiteral("这本 EPUB 的目录结构异常：TOC 在 manifest 中缺失，无法安全导入。");
    }
    if (has("incorrect epub manifest")) return QStringLiteral("这本 EPUB 的 manifest 结构异常，无法安全导入。");
    if (has("content file") && has("not found")) return QStringLiteral("这本 EPUB 引用了缺失的正文文件，无法安全导入。");
    return QStringLiteral("解析 EPUB 失败：") + errorText;
}

ImportedChapter BookImporterService::mergeChaptersToSingleBody(const QList<ImportedChapter> &chapters) {
    if (chapters.isEmpty()) return ImportedChapter{singleBodyTitle, QString()};
    if (chapters.size() == 1) {
        const ImportedChapter &only = chapters.constFirst();
        return ImportedChapter{TextRules::isBlank(only.title) ? singleBodyTitle : only.title,
                               TextRules::trim(only.content)};
    }
    QString body;
    for (const ImportedChapter &chapter : chapters) {
        const QString content = TextRules::trim(chapter.content);
        if (content.isEmpty()) continue;
        if (!body.isEmpty()) body += QStringLiteral("\n\n");
        const QString title = TextRules::trim(chapter.title);
        if (!title.isEmpty()) body += QStringLiteral("# ") + title + QStringLiteral("\n\n");
        body += content;
    }
    return ImportedChapter{singleBodyTitle, TextRules::trim(body)};
}

std::optional<QImage> BookImporterService::decodeCoverImage(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
    QImageReader reader(&buffer);
    reader.setAllocationLimit(coverAllocationLimitMb);
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
}

} // namespace inkvale

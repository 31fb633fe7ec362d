#include "features/story/data/book_importer_service.h"

#include "features/story/data/book_html_text.h"
#include "features/story/data/epub_book_reader.h"
#include "shared/data/file_system_exception.h"
#include "shared/domain/text_rules.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>

#include <algorithm>
#include <QStringDecoder>

namespace inkvale {

namespace {

// 零 is among the numerals: without it "第一百零一章" would be no heading and chapter 101
// would vanish into chapter 100. A heading starts its line (after blanks, full-width ones
// included): novels say "如第3章所述" or "第十回合" in the middle of sentences all the time.
// The heading itself is group 1.
const QRegularExpression &bookImporterHeadingPattern() {
    static const QRegularExpression pattern(TextRules::scriptPattern(QStringLiteral(
        "(?:^|(?<=[\\n\\r\\u2028\\u2029]))"
        "[ \\t\\f\\v\\u00a0\\u1680\\u2000-\\u200a\\u202f\\u205f\\u3000\\ufeff]*"
        "(\\u7b2c\\s*[0-9\\u96f6\\u4e00\\u4e8c\\u4e09\\u56db\\u4e94\\u516d\\u4e03\\u516b\\u4e5d\\u5341\\u767e\\u5343\\u4e07]+"
        "[\\u7ae0\\u8282\\u56de\\u96c6]|Chapter\\s*[0-9]+|CHAPTER\\s*[0-9]+)")));
    return pattern;
}

// Opens a book file for import, refusing files past the size limit before reading them.
void bookImporterOpen(QFile &file) {
    if (!file.open(QIODevice::ReadOnly)) throw FileSystemException(QStringLiteral("read"), file.fileName(), file.errorString());
    if (file.size() > BookImporterService::maxImportFileBytes) {
        throw AppException(QStringLiteral("import_file_too_large"),
                           QStringLiteral("The file %1 is larger than the import limit of %2 MB.")
                               .arg(file.fileName())
                               .arg(BookImporterService::maxImportFileBytes / (1024 * 1024)));
    }
}

QByteArray bookImporterReadAll(QFile &file) {
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw FileSystemException(QStringLiteral("read"), file.fileName(), file.errorString());
    }
    return bytes;
}

// Strict UTF-8: malformed bytes fail with the shared decoder's error and offset. Valid text
// is decoded into a buffer of exactly its UTF-16 length: a general decoder reserves one unit
// per byte, three times what Chinese text needs. A byte-order mark is dropped: it marks the
// encoding and is no part of the book.
QString bookImporterDecodeUtf8(QByteArrayView bytes) {
    const QByteArray raw = QByteArray::fromRawData(bytes.data(), bytes.size());
    if (TextRules::firstInvalidUtf8Offset(raw)) TextRules::decodeUtf8Strict(raw);
    qsizetype units = 0;
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        units += (b & 0xC0) != 0x80;
        units += b >= 0xF0;
    }
    QString text(units, Qt::Uninitialized);
    // Without the flag that keeps it, the decoder drops a leading byte-order mark.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QChar *end = decoder.appendToBuffer(text.data(), bytes);
    text.truncate(end - text.constData());
    return text;
}

// Whether the bytes end in the middle of a multi-byte sequence.
bool bookImporterEndsInsideSequence(QByteArrayView bytes) {
    for (qsizetype back = 1; back <= 4 && back <= bytes.size(); ++back) {
        const auto b = static_cast<unsigned char>(bytes.at(bytes.size() - back));
        if ((b & 0xC0) == 0x80) continue;
        const qsizetype length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return back < length;
    }
    return false;
}

// Decodes a whole text file as strict UTF-8 without holding its bytes: a first pass through
// one small buffer checks the bytes and counts the text's length, a second decodes into a
// text of exactly that length. On malformed bytes the file is read whole once more so the
// shared strict decoder raises its error with the offset.
QString bookImporterDecodeUtf8File(QFile &file) {
    constexpr qint64 chunkBytes = 1024 * 1024;
    QByteArray chunk(chunkBytes, Qt::Uninitialized);
    QString scratch(chunkBytes + 4, Qt::Uninitialized);
    const auto readChunk = [&]() -> qint64 {
        const qint64 n = file.read(chunk.data(), chunkBytes);
        if (n < 0) throw FileSystemException(QStringLiteral("read"), file.fileName(), file.errorString());
        return n;
    };
    QStringDecoder counter(QStringConverter::Utf8);
    qsizetype units = 0;
    // The file's last bytes, whichever chunks they came in: a character cut by the end of the
    // file may have begun in the chunk before the last one.
    QByteArray tail;
    for (qint64 n = readChunk(); n > 0; n = readChunk()) {
        const QByteArrayView bytes(chunk.constData(), n);
        units += counter.appendToBuffer(scratch.data(), bytes) - scratch.constData();
        tail = (tail + bytes.last(std::min<qint64>(n, 4)).toByteArray()).right(4);
    }
    const auto rewind = [&] {
        if (!file.seek(0)) throw FileSystemException(QStringLiteral("read"), file.fileName(), file.errorString());
    };
    // A sequence cut off by the end of the file is malformed too; the decoder keeps it
    // pending instead of reporting it.
    if (counter.hasError() || bookImporterEndsInsideSequence(tail)) {
        rewind();
        TextRules::decodeUtf8Strict(bookImporterReadAll(file));
    }
    rewind();
    QString text(units, Qt::Uninitialized);
    QStringDecoder decoder(QStringConverter::Utf8);
    qsizetype filled = 0;
    // A file that changed since the first pass is cut at the length counted then.
    for (qint64 n = readChunk(); n > 0 && filled < units; n = readChunk()) {
        const QChar *end = decoder.appendToBuffer(scratch.data(), QByteArrayView(chunk.constData(), n));
        const qsizetype count = std::min<qsizetype>(end - scratch.constData(), units - filled);
        std::copy_n(scratch.constData(), count, text.data() + filled);
        filled += count;
    }
    if (decoder.hasError()) {
        rewind();
        TextRules::decodeUtf8Strict(bookImporterReadAll(file));
    }
    text.truncate(filled);
    return text;
}

// The stretch [start, end) of the text without surrounding whitespace, copied once.
QString bookImporterTrimmedMid(const QString &text, qsizetype start, qsizetype end) {
    while (start < end && TextRules::isWhitespace(text.at(start).unicode())) ++start;
    while (end > start && TextRules::isWhitespace(text.at(end - 1).unicode())) --end;
    return text.mid(start, end - start);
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
    book.title = title.isEmpty() ? BookImporterService::untitledBookTitle() : title;
    const QString author = BookHtmlText::normalize(epub.author);
    if (!author.isEmpty()) book.author = author;
    if (book.chapters.isEmpty()) {
        book.chapters.append(
            ImportedChapter{BookImporterService::singleBodyTitle(), BookImporterService::importFailedContent()});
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
    QFile file(filePath);
    bookImporterOpen(file);
    QString titleSource = bookImporterLastPathSegment(filePath);
    if (titleSource.endsWith(QLatin1String(".txt"))) titleSource.chop(4);
    return parseTxt(titleSource, bookImporterDecodeUtf8File(file));
}

ImportedBook BookImporterService::importTxtBytes(const QByteArray &bytes, const QString &fileName) {
    const QString text = bookImporterDecodeUtf8(bytes);
    QString titleSource = TextRules::trim(fileName);
    const qsizetype dot = titleSource.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) titleSource.truncate(dot);
    titleSource = TextRules::trim(titleSource);
    return parseTxt(titleSource.isEmpty() ? untitledBookTitle() : titleSource, text);
}

ImportedBook BookImporterService::parseTxt(const QString &titleSource, const QString &text) {
    ImportedBook book;
    const QString title = TextRules::trim(titleSource);
    book.title = title.isEmpty() ? untitledBookTitle() : title;
    struct Heading {
        qsizetype start;
        QString text;
    };
    QList<Heading> headings;
    auto matches = bookImporterHeadingPattern().globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        headings.append(Heading{match.capturedStart(1), match.captured(1)});
    }
    if (headings.size() < 2) {
        book.chapters.append(ImportedChapter{singleBodyTitle(), text});
        return book;
    }
    book.chapters.reserve(headings.size());
    for (qsizetype i = 0; i < headings.size(); ++i) {
        const qsizetype start = headings.at(i).start;
        const qsizetype end = i + 1 < headings.size() ? headings.at(i + 1).start : text.size();
        book.chapters.append(ImportedChapter{TextRules::trim(headings.at(i).text), bookImporterTrimmedMid(text, start, end)});
    }
    return book;
}

ImportedBook BookImporterService::importEpub(const QString &filePath, const ImportProgressCallback &onProgress) {
    QFile file(filePath);
    bookImporterOpen(file);
    return importEpubBytes(bookImporterReadAll(file), onProgress);
}

ImportedBook BookImporterService::importEpubBytes(const QByteArray &bytes, const ImportProgressCallback &onProgress) {
    if (onProgress) onProgress(ImportProgress{parsingProgressMessage()});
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
    if (chapters.isEmpty()) return ImportedChapter{singleBodyTitle(), QString()};
    if (chapters.size() == 1) {
        const ImportedChapter &only = chapters.constFirst();
        return ImportedChapter{TextRules::isBlank(only.title) ? singleBodyTitle() : only.title,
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
    return ImportedChapter{singleBodyTitle(), TextRules::trim(body)};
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

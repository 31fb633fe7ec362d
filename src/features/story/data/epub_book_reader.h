#pragma once

#include "shared/domain/app_exception.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace inkvale {

// One entry of the book's navigation. The content file name is relative to the package
// document's folder, without the fragment ("Text/part0003.xhtml").
struct EpubChapter {
    QString title;
    QString contentFileName;
    QString anchor;
    // The chapter's part of its content file: the whole file, or, when several entries
    // point into one file, the stretch from this entry's anchor to the next one's.
    QString htmlContent;
    QList<EpubChapter> subChapters;
};

struct EpubHtmlFile {
    QString fileName;
    QString content;
};

struct EpubBook {
    QString title;
    // The creators joined with ", ".
    QString author;
    QList<EpubChapter> chapters;
    // Every HTML file of the manifest, in reading order, then the others in manifest order.
    QList<EpubHtmlFile> htmlFiles;
    // Image files of the manifest in manifest order; read with EpubBookReader::readImageFile.
    QStringList imageFileNames;
};

// Bounds for a book that comes from outside: the archive stays in memory and nothing is
// extracted, so sizes and counts are capped before and while reading.
struct EpubReadLimits {
    qint64 maxEntryBytes = 64LL * 1024 * 1024;
    qint64 maxTotalBytes = 256LL * 1024 * 1024;
    int maxArchiveEntries = 20000;
    int maxManifestItems = 20000;
    int maxNavigationEntries = 20000;
    int maxNavigationDepth = 64;
};

// A book the reader cannot read. The texts keep the phrases the importer recognises:
// "TOC item ... not found in EPUB manifest", "Incorrect EPUB manifest", "content file ...
// not found".
class EpubReadException : public AppException {
public:
    explicit EpubReadException(QString message) : AppException(QStringLiteral("epub_read_failed"), std::move(message)) {}
};

// Reads an EPUB 2 or 3 book from its bytes: container, package document, navigation (EPUB 3
// navigation document or EPUB 2 NCX), HTML files and image names. Paths of the manifest and
// the navigation resolve only against the archive's own entries; none may leave the
// archive's root.
class EpubBookReader {
public:
    explicit EpubBookReader(QByteArray bytes, EpubReadLimits limits = {});
    ~EpubBookReader();
    EpubBookReader(const EpubBookReader &) = delete;
    EpubBookReader &operator=(const EpubBookReader &) = delete;

    EpubBook read();
    // The bytes of an image listed in imageFileNames by read().
    QByteArray readImageFile(const QString &fileName);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace inkvale

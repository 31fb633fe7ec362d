/*
 * Turns the bytes of an EPUB archive into a book: metadata, HTML files, image names and a tree of
 * chapters. Control runs from the archive's directory to the container file, from there to the
 * package document, then to the navigation, whose entries are finally matched with slices of the
 * HTML text. The steps share one ZIP cursor, a table of known entries and a running count of
 * inflated bytes, so the archive must be opened before anything is looked up. Images are listed
 * during the read and fetched later by name, which works once the read has filled the name table.
 * Broken input ends the read with an exception, not with a partial book.
 */
#include "features/story/data/epub_book_reader.h"

#include "features/story/data/book_html_text.h"

#include <QBuffer>
#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QUrl>
#include <QXmlStreamReader>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <algorithm>
#include <map>
#include <vector>

namespace inkvale {

namespace {

// configure() turns namespace processing off, so prefixes arrive as part of the name: "opf:item"
// gives "item", and a name without a colon comes back unchanged.
QString epubLocalName(QStringView qualifiedName) {
    const qsizetype colon = qualifiedName.lastIndexOf(QLatin1Char(':'));
    return (colon < 0 ? qualifiedName : qualifiedName.mid(colon + 1)).toString();
}

// Whole units of 1024 * 1024 bytes, rounded down, for use in messages: 1572864 bytes prints as
// "1".
QString epubMb(qint64 bytes) { return QString::number(bytes / (1024 * 1024)); }

// Compares the whole type after trimming and lower-casing, so " Text/HTML" matches but a type with
// parameters after a semicolon does not.
bool epubIsHtmlMediaType(const QString &mediaType) {
    const QString type = mediaType.trimmed().toLower();
    return type == QLatin1String("application/xhtml+xml") || type == QLatin1String("text/html");
}

QString epubDecodeText(const QByteArray &bytes) {
    // XML files declare UTF-8 or UTF-16; a byte-order mark tells which. Malformed bytes
    // become U+FFFD: the text is shown and imported, never written back over the book.
    const auto encoding = QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8);
    // The whole file is passed in one call. Stateless makes a character cut off at the end count
    // as an error at once instead of being held back for a next call.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

// The folder part of an archive path ("OEBPS" for "OEBPS/content.opf", "" at the root).
QString epubFolderOf(const QString &path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

} // namespace

// All state of one reader. The outer class only forwards to it and closes the archive at the end.
struct EpubBookReader::Impl {
    // id, href and mediaType are non-empty once readManifestItem has accepted an item. An empty
    // path is tolerated until contentPathOf is asked for it, so a missing file that is never used,
    // such as a style sheet, does not stop the import.
    struct EpubManifestItem {
        QString id;
        QString href;
        QString mediaType;
        QStringList properties;
        // The entry's path inside the archive; empty when the href leads outside it.
        QString path;
    };

    // A navigation entry while the tree is built: entries live in one flat list and refer to
    // their parents by index, so a deep or wide navigation never recurses.
    struct EpubNavNode {
        // -1 marks a top-level entry. A parent is appended before its children, so its index is
        // smaller than theirs.
        int parent = -1;
        QString title;
        // As written in the navigation file until readNavigation replaces it with an archive path
        // plus fragment, or clears it.
        QString href;
        // Set when the entry's label closes, so a second label in the same entry does not add to
        // the title.
        bool hasLabel = false;
    };

    // zip reads through buffer and buffer reads from bytes. Members are destroyed in reverse
    // order, so this order keeps each source alive longer than its user; bytes must also stay
    // unchanged while the archive is open.
    QByteArray bytes;
    EpubReadLimits limits;
    QBuffer buffer;
    QuaZip zip;
    bool opened = false;
    // Declared size by exact entry name. It is also the list of names that resolve() accepts:
    // folders, links and names with unusual paths are left out in open() and so cannot be reached
    // by an href.
    QHash<QString, qint64> entrySizes;
    // Inflated bytes over the reader's whole life. It is not reset between calls, so images
    // fetched later count towards maxTotalBytes too, and an entry read twice counts twice.
    qint64 totalRead = 0;
    // Set in read() as soon as the package document is found; fileNameOf() depends on it.
    QString packageFolder;
    // Shown name to archive path, filled by read() and looked up by readImageFile().
    QHash<QString, QString> imagePaths;

    Impl(QByteArray data, EpubReadLimits readLimits) : bytes(std::move(data)), limits(readLimits) {}

    // Marked noreturn so that callers need no return statement after it, for example in a function
    // that must give back a value.
    [[noreturn]] static void fail(const QString &message) { throw EpubReadException(message); }

    void open() {
        if (opened) return;
        // QBuffer works on the member itself, not on a copy, so the archive is not held twice in
        // memory.
        buffer.setBuffer(&bytes);
        zip.setIoDevice(&buffer);
        if (!zip.open(QuaZip::mdUnzip)) {
            fail(QStringLiteral("EPUB parsing error: the file is not a ZIP archive (zip error %1).")
                     .arg(zip.getZipError()));
        }
        // Set before the checks below, which can throw: the destructor then still closes the
        // archive.
        opened = true;
        // Compared before the directory listing is built, so an oversized directory does not first
        // cost one record per entry.
        if (zip.getEntriesCount() > limits.maxArchiveEntries) {
            fail(QStringLiteral("EPUB parsing error: the archive holds more than %1 entries.")
                     .arg(limits.maxArchiveEntries));
        }
        const QList<QuaZipFileInfo64> infos = zip.getFileInfoList64();
        for (const QuaZipFileInfo64 &info : infos) {
            // Names ending in a slash are folders and have no content to read.
            if (info.name.endsWith(QLatin1Char('/'))) continue;
            // A link's "content" is the path it points to, never part of the book.
            if (info.isSymbolicLink()) continue;
            // Entries that climb out of the archive's root are never looked up.
            if (QDir::cleanPath(info.name) != info.name || info.name.startsWith(QLatin1String("../"))
                || info.name.startsWith(QLatin1Char('/'))) {
                continue;
            }
            // The name is kept exactly as stored, and later lookups are case-sensitive: "A.xhtml"
            // and "a.xhtml" are two entries.
            entrySizes.insert(info.name, qint64(info.uncompressedSize));
        }
    }

    // Reads the current entry of the archive under the size limits; the declared size is
    // checked first, and the bytes actually inflated are counted as they come, since a
    // hostile archive can declare less than it holds.
    QByteArray readCurrent(const QString &path) {
        // A path missing from the table gives 0 and passes this first check; the counts inside the
        // loop still apply to it.
        const qint64 declared = entrySizes.value(path);
        if (declared > limits.maxEntryBytes) {
            fail(QStringLiteral("EPUB entry \"%1\" is larger than the import limit of %2 MB.")
                     .arg(path, epubMb(limits.maxEntryBytes)));
        }
        // Opens whichever entry the archive's cursor is on. The caller must have placed the cursor
        // on `path`, which serves here for the size lookup and the messages.
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::ReadOnly)) {
            fail(QStringLiteral("EPUB entry \"%1\" cannot be read (zip error %2).").arg(path).arg(file.getZipError()));
        }
        QByteArray data;
        // The declared size is only a hint: a hostile archive could claim the limit for every entry.
        data.reserve(qsizetype(std::min<qint64>(declared, 4LL * 1024 * 1024)));
        // The limits are tested after each chunk, so data can pass maxEntryBytes by at most 64 KB
        // before the read is given up.
        char chunk[64 * 1024];
        while (true) {
            const qint64 n = file.read(chunk, sizeof chunk);
            if (n < 0) {
                fail(QStringLiteral("EPUB entry \"%1\" is damaged (zip error %2).").arg(path).arg(file.getZipError()));
            }
            if (n == 0) break;
            data.append(chunk, qsizetype(n));
            totalRead += n;
            if (data.size() > limits.maxEntryBytes) {
                fail(QStringLiteral("EPUB entry \"%1\" is larger than the import limit of %2 MB.")
                         .arg(path, epubMb(limits.maxEntryBytes)));
            }
            if (totalRead > limits.maxTotalBytes) {
                fail(QStringLiteral("EPUB content is larger than the import limit of %1 MB in all.")
                         .arg(epubMb(limits.maxTotalBytes)));
            }
        }
        // The checksum of the inflated bytes is verified when the entry is closed, so the error
        // code has to be asked for after close(). Asking earlier would let an entry with altered
        // bytes through.
        file.close();
        if (file.getZipError() != UNZ_OK) {
            fail(QStringLiteral("EPUB entry \"%1\" is damaged (zip error %2).").arg(path).arg(file.getZipError()));
        }
        return data;
    }

    // Moves the archive's shared cursor by a search for the name, so it must not be called from
    // inside the loop of readEntries(), which walks with the same cursor.
    QByteArray readEntry(const QString &path) {
        if (!zip.setCurrentFile(path, QuaZip::csSensitive)) {
            fail(QStringLiteral("EPUB parsing error: content file \"%1\" not found in archive.").arg(path));
        }
        return readCurrent(path);
    }

    // Reads many entries in one pass over the archive instead of one directory search each.
    QHash<QString, QByteArray> readEntries(const QSet<QString> &paths) {
        QHash<QString, QByteArray> out;
        // Stops as soon as the wanted names are all found, and does not inflate anything for an
        // empty set. A name the archive lacks is simply absent from the result.
        for (bool more = zip.goToFirstFile(); more && out.size() < paths.size(); more = zip.goToNextFile()) {
            const QString name = zip.getCurrentFileName();
            // If the archive holds a name twice, the first entry is taken and the second is not
            // inflated.
            if (paths.contains(name) && !out.contains(name)) out.insert(name, readCurrent(name));
        }
        return out;
    }

    // The archive path an href names, relative to `folder`; empty when it leaves the
    // archive or names no entry. The href's fragment is returned apart.
    QString resolve(const QString &folder, const QString &href, QString *anchor = nullptr) const {
        QString target = href.trimmed();
        const qsizetype hash = target.indexOf(QLatin1Char('#'));
        // Written before the early returns below, so the caller gets the fragment even when no
        // path is found.
        if (anchor) *anchor = hash < 0 ? QString() : target.mid(hash + 1);
        // Cut before percent-decoding. An encoded "%23" in a file name would otherwise turn into
        // "#" and be taken for the start of a fragment.
        if (hash >= 0) target.truncate(hash);
        if (target.isEmpty()) return {};
        // An href with a scheme points outside the book, so it is not looked up in the archive.
        if (QUrl(target).isRelative() == false) return {};
        const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
        // The decoded form is tried first, then the href as written: "a%20b.xhtml" looks for "a
        // b.xhtml", and then for an entry whose name really contains "%20".
        for (const QString &candidate : {decoded, target}) {
            if (candidate.startsWith(QLatin1Char('/'))) continue;
            // With folder "OEBPS/text", "../img/a.png" becomes "OEBPS/img/a.png", while
            // "../../../x" becomes "../x" and is passed over by the next check.
            const QString joined =
                QDir::cleanPath(folder.isEmpty() ? candidate : folder + QLatin1Char('/') + candidate);
            if (joined == QLatin1String("..") || joined.startsWith(QLatin1String("../"))) continue;
            if (entrySizes.contains(joined)) return joined;
        }
        return {};
    }

    // The path shown for a file: relative to the package document's folder.
    QString fileNameOf(const QString &path) const {
        if (packageFolder.isEmpty()) return path;
        // The slash belongs to the prefix so that "OEBPS" does not match "OEBPS2/a.xhtml".
        // "OEBPS/text/a.xhtml" is shown as "text/a.xhtml"; a file outside the folder keeps its
        // full path.
        const QString prefix = packageFolder + QLatin1Char('/');
        return path.startsWith(prefix) ? path.mid(prefix.size()) : path;
    }

    // Must run before the first readNext(). With namespace processing on, a prefix that the
    // document never declares would be an error; here it is merely cut off by epubLocalName().
    static void configure(QXmlStreamReader &reader) {
        reader.setNamespaceProcessing(false);
        // Qt's default, set here so it stays the bound on entity expansion.
        reader.setEntityExpansionLimit(BookHtmlText::entityExpansionLimit);
    }

    // That bound is per entity; what all the references of one document expand to is
    // bounded by the per-entry limit before the reader starts.
    void ensureExpansionWithin(QStringView xml, const QString &what) const {
        // The helper reports through AppException. The message is kept and thrown again with the
        // reader's own exception type and prefix.
        try {
            BookHtmlText::ensureEntityExpansionWithin(xml, limits.maxEntryBytes, what);
        } catch (const AppException &error) {
            fail(QStringLiteral("EPUB parsing error: ") + error.message());
        }
    }

    // Meant for use after a parse loop has ended, when the reader still holds the error text and
    // the line where it stopped.
    [[noreturn]] static void failXml(const QString &what, const QXmlStreamReader &reader) {
        fail(QStringLiteral("EPUB parsing error: %1 is not well-formed XML: %2 (line %3).")
                 .arg(what, reader.errorString())
                 .arg(reader.lineNumber()));
    }

    QString packagePath() {
        const QString containerPath = QStringLiteral("META-INF/container.xml");
        if (!entrySizes.contains(containerPath)) {
            fail(QStringLiteral("EPUB parsing error: %1 not found in archive.").arg(containerPath));
        }
        const QByteArray containerBytes = readEntry(containerPath);
        ensureExpansionWithin(epubDecodeText(containerBytes), containerPath);
        QXmlStreamReader reader(containerBytes);
        configure(reader);
        QString path;
        while (!reader.atEnd()) {
            // The first rootfile with a non-empty full-path wins. The loop still runs to the end
            // of the document, so that a malformed tail is noticed.
            if (reader.readNext() == QXmlStreamReader::StartElement && path.isEmpty()
                && epubLocalName(reader.qualifiedName()) == QLatin1String("rootfile")) {
                path = reader.attributes().value(QLatin1String("full-path")).toString();
            }
        }
        // atEnd() also becomes true after an error, so the end of the loop alone does not prove
        // that the document was complete.
        if (reader.hasError()) failXml(containerPath, reader);
        if (path.trimmed().isEmpty()) fail(QStringLiteral("EPUB parsing error: %1 names no package document.").arg(containerPath));
        // full-path counts from the root of the archive, not from META-INF, hence the empty
        // folder.
        const QString resolved = resolve(QString(), path);
        if (resolved.isEmpty()) {
            fail(QStringLiteral("EPUB parsing error: package document \"%1\" not found in archive.").arg(path));
        }
        return resolved;
    }

    // The package document as read in one pass. Spine entries and tocId are still plain ids here;
    // read() and readNavigation() look them up once the whole manifest is known.
    struct Package {
        QString version;
        QString title;
        QStringList creators;
        QList<EpubManifestItem> manifest;
        // Position in `manifest` by id. When an id occurs twice it names the first item, though
        // both stay in the list.
        QHash<QString, qsizetype> manifestIndex;
        QStringList spine;
        QString tocId;
    };

    Package readPackage(const QString &path) {
        Package package;
        const QByteArray bytes = readEntry(path);
        ensureExpansionWithin(epubDecodeText(bytes), QStringLiteral("package document \"%1\"").arg(path));
        QXmlStreamReader reader(bytes);
        configure(reader);
        bool manifestSeen = false;
        bool inMetadata = false;
        // Name of the metadata element whose text is being collected; empty when there is none.
        QString capturing;
        QString captured;
        while (!reader.atEnd()) {
            const auto token = reader.readNext();
            if (token == QXmlStreamReader::StartElement) {
                const QString name = epubLocalName(reader.qualifiedName());
                const QXmlStreamAttributes attributes = reader.attributes();
                if (name == QLatin1String("package")) {
                    package.version = attributes.value(QLatin1String("version")).toString().trimmed();
                } else if (name == QLatin1String("metadata")) {
                    // Limits the capture below to metadata, so a "title" element elsewhere in the
                    // document is not taken for the book's title.
                    inMetadata = true;
                } else if (inMetadata && (name == QLatin1String("title") || name == QLatin1String("creator"))) {
                    capturing = name;
                    captured.clear();
                } else if (name == QLatin1String("manifest")) {
                    manifestSeen = true;
                } else if (name == QLatin1String("item") && manifestSeen) {
                    // Manifest hrefs are relative to the folder of the package document, not to
                    // the root of the archive.
                    readManifestItem(package, attributes, epubFolderOf(path));
                } else if (name == QLatin1String("spine")) {
                    package.tocId = attributes.value(QLatin1String("toc")).toString().trimmed();
                } else if (name == QLatin1String("itemref")) {
                    package.spine.append(attributes.value(QLatin1String("idref")).toString().trimmed());
                }
            } else if (token == QXmlStreamReader::Characters && !capturing.isEmpty()) {
                // The text of one element can arrive in several tokens, for example around a
                // comment or a child element, so it is appended and not assigned.
                captured += reader.text();
            } else if (token == QXmlStreamReader::EndElement) {
                const QString name = epubLocalName(reader.qualifiedName());
                if (name == capturing) {
                    // The first non-empty title is kept and later ones are ignored, while creators
                    // are collected in document order, without blank ones.
                    if (name == QLatin1String("title") && package.title.isEmpty()) package.title = captured;
                    if (name == QLatin1String("creator") && !captured.trimmed().isEmpty()) {
                        package.creators.append(captured.trimmed());
                    }
                    capturing.clear();
                } else if (name == QLatin1String("metadata")) {
                    inMetadata = false;
                }
            }
        }
        // Tested before the manifest check, so a document that breaks off early is reported as
        // malformed and not as lacking a manifest.
        if (reader.hasError()) failXml(QStringLiteral("package document \"%1\"").arg(path), reader);
        if (!manifestSeen) fail(QStringLiteral("Incorrect EPUB manifest: the package document has no manifest."));
        return package;
    }

    void readManifestItem(Package &package, const QXmlStreamAttributes &attributes, const QString &folder) {
        // Tested before the item is added: with a limit of 3, three items pass and the fourth one
        // fails.
        if (package.manifest.size() >= limits.maxManifestItems) {
            fail(QStringLiteral("EPUB parsing error: the manifest lists more than %1 items.").arg(limits.maxManifestItems));
        }
        EpubManifestItem item;
        item.id = attributes.value(QLatin1String("id")).toString().trimmed();
        item.href = attributes.value(QLatin1String("href")).toString().trimmed();
        item.mediaType = attributes.value(QLatin1String("media-type")).toString().trimmed();
        // A space-separated list: "nav scripted" gives two words, so the later test for "nav"
        // compares whole words.
        item.properties = attributes.value(QLatin1String("properties")).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (item.id.isEmpty()) fail(QStringLiteral("Incorrect EPUB manifest: item ID is missing."));
        if (item.href.isEmpty()) fail(QStringLiteral("Incorrect EPUB manifest: item href is missing."));
        if (item.mediaType.isEmpty()) fail(QStringLiteral("Incorrect EPUB manifest: item media type is missing."));
        // May stay empty without an error here; contentPathOf() decides whether that matters.
        item.path = resolve(folder, item.href);
        // The size before the append is the index the item is about to get, so this line must stay
        // ahead of the append. The first item with an id keeps it.
        if (!package.manifestIndex.contains(item.id)) package.manifestIndex.insert(item.id, package.manifest.size());
        package.manifest.append(item);
    }

    // Content files must be in the archive before anything is read from them.
    QString contentPathOf(const EpubManifestItem &item) const {
        if (item.path.isEmpty()) {
            fail(QStringLiteral("EPUB parsing error: content file \"%1\" not found in archive.").arg(item.href));
        }
        return item.path;
    }

    // Appends at the end, so the new entry's index is nodes.size() - 1, which callers push on
    // their stack of open entries. Depth starts at 1 for top-level entries: with a limit of 2, a
    // third level fails.
    void addNavNode(std::vector<EpubNavNode> &nodes, int parent, int depth) {
        if (int(nodes.size()) >= limits.maxNavigationEntries) {
            fail(QStringLiteral("EPUB parsing error: the navigation has more than %1 entries.")
                     .arg(limits.maxNavigationEntries));
        }
        if (depth > limits.maxNavigationDepth) {
            fail(QStringLiteral("EPUB parsing error: the navigation is nested deeper than %1 levels.")
                     .arg(limits.maxNavigationDepth));
        }
        EpubNavNode node;
        node.parent = parent;
        nodes.push_back(node);
    }

    // EPUB 2: navMap > navPoint (nested) with navLabel > text and content@src.
    std::vector<EpubNavNode> readNcx(const QString &path) {
        std::vector<EpubNavNode> nodes;
        const QByteArray bytes = readEntry(path);
        ensureExpansionWithin(epubDecodeText(bytes), QStringLiteral("NCX \"%1\"").arg(path));
        QXmlStreamReader reader(bytes);
        configure(reader);
        // Indices of the navPoints not yet closed, innermost last. For a point A that contains B,
        // A gets index 0 and parent -1, then B gets index 1 and parent 0. Indices remain valid
        // when `nodes` grows, which pointers would not.
        std::vector<int> open;
        bool inNavMap = false;
        // Above 0 inside a navLabel. Text elsewhere, such as the line breaks between elements,
        // therefore stays out of the title.
        int labelDepth = 0;
        while (!reader.atEnd()) {
            const auto token = reader.readNext();
            if (token == QXmlStreamReader::StartElement) {
                const QString name = epubLocalName(reader.qualifiedName());
                if (name == QLatin1String("navMap")) {
                    inNavMap = true;
                } else if (inNavMap && name == QLatin1String("navPoint")) {
                    addNavNode(nodes, open.empty() ? -1 : open.back(), int(open.size()) + 1);
                    open.push_back(int(nodes.size()) - 1);
                } else if (!open.empty() && name == QLatin1String("navLabel")) {
                    ++labelDepth;
                } else if (!open.empty() && name == QLatin1String("content") && nodes[open.back()].href.isEmpty()) {
                    // The first content element with a non-empty src decides the target; later
                    // ones in the same navPoint are ignored.
                    nodes[open.back()].href = reader.attributes().value(QLatin1String("src")).toString();
                }
            } else if (token == QXmlStreamReader::EndElement) {
                const QString name = epubLocalName(reader.qualifiedName());
                if (name == QLatin1String("navMap")) {
                    inNavMap = false;
                } else if (inNavMap && name == QLatin1String("navPoint") && !open.empty()) {
                    open.pop_back();
                } else if (name == QLatin1String("navLabel") && labelDepth > 0) {
                    --labelDepth;
                    // A navPoint may carry several labels, for instance one per language; the
                    // first one is used.
                    if (!open.empty()) nodes[open.back()].hasLabel = true;
                }
            } else if (token == QXmlStreamReader::Characters && labelDepth > 0 && !open.empty()
                       && !nodes[open.back()].hasLabel) {
                nodes[open.back()].title += reader.text();
            }
        }
        if (reader.hasError()) failXml(QStringLiteral("NCX \"%1\"").arg(path), reader);
        return nodes;
    }

    // EPUB 3: the "toc" nav element (else the first nav) of the navigation document:
    // ol > li > (a | span) with nested ol inside li.
    std::vector<EpubNavNode> readNavDocument(const QString &path) {
        // The XML reader stops with an error at an entity nobody declared, which HTML names such
        // as "nbsp" would be here, so the text is treated before parsing. The expansion check then
        // sees the same text as the reader.
        const QString text = BookHtmlText::escapeUnknownEntities(epubDecodeText(readEntry(path)));
        ensureExpansionWithin(text, QStringLiteral("navigation document \"%1\"").arg(path));
        std::vector<EpubNavNode> tocNodes;
        std::vector<EpubNavNode> firstNodes;
        // Up to two passes over the same text. The first accepts a nav of type "toc"; if there is
        // none, the second accepts the first outermost nav of whatever type.
        for (const bool wantToc : {true, false}) {
            QXmlStreamReader reader(text);
            configure(reader);
            std::vector<EpubNavNode> nodes;
            std::vector<int> open;
            // Nesting level of nav elements. Only an outermost nav can be chosen, and a nav nested
            // in the chosen one does not end it when it closes.
            int navDepth = 0;
            // Stays true after the chosen nav has closed, so a later nav cannot add its entries to
            // the same list.
            bool navTaken = false;
            bool inChosenNav = false;
            int labelDepth = 0;
            while (!reader.atEnd()) {
                const auto token = reader.readNext();
                if (token == QXmlStreamReader::StartElement) {
                    const QString name = epubLocalName(reader.qualifiedName());
                    if (name == QLatin1String("nav")) {
                        ++navDepth;
                        if (!navTaken && navDepth == 1) {
                            bool isToc = false;
                            for (const auto &attribute : reader.attributes()) {
                                // Compared by local name, so "epub:type" counts. The value is a
                                // list of words: "toc landmarks" matches, "toc-brief" does not.
                                if (epubLocalName(attribute.qualifiedName()) == QLatin1String("type")
                                    && attribute.value().split(QLatin1Char(' ')).contains(QLatin1String("toc"))) {
                                    isToc = true;
                                }
                            }
                            if (isToc || !wantToc) {
                                navTaken = true;
                                inChosenNav = true;
                            }
                        }
                    } else if (inChosenNav && name == QLatin1String("li")) {
                        // Every li in the chosen nav becomes an entry, whether or not a link
                        // follows; its parent is the innermost li still open.
                        addNavNode(nodes, open.empty() ? -1 : open.back(), int(open.size()) + 1);
                        open.push_back(int(nodes.size()) - 1);
                    } else if (inChosenNav && !open.empty() && !nodes[open.back()].hasLabel
                               && (name == QLatin1String("a") || name == QLatin1String("span"))) {
                        if (labelDepth == 0) {
                            // Only the outermost a or span of a label sets the href. For a link to
                            // "c1.xhtml" with a span inside it, the span's missing href does not
                            // erase the target. A plain span as label leaves the href empty, which
                            // makes the entry a heading.
                            nodes[open.back()].href = reader.attributes().value(QLatin1String("href")).toString();
                        }
                        ++labelDepth;
                    }
                } else if (token == QXmlStreamReader::EndElement) {
                    const QString name = epubLocalName(reader.qualifiedName());
                    if (name == QLatin1String("nav")) {
                        --navDepth;
                        if (navDepth == 0) inChosenNav = false;
                    } else if (inChosenNav && name == QLatin1String("li") && !open.empty()) {
                        open.pop_back();
                    } else if (inChosenNav && labelDepth > 0 && (name == QLatin1String("a") || name == QLatin1String("span"))) {
                        // The label is complete when its outermost element closes. With a span
                        // inside a link the count goes 1, 2, 1, 0, and the label ends at 0.
                        if (--labelDepth == 0 && !open.empty()) nodes[open.back()].hasLabel = true;
                    }
                } else if (token == QXmlStreamReader::Characters && labelDepth > 0 && !open.empty()) {
                    nodes[open.back()].title += reader.text();
                }
            }
            if (reader.hasError()) failXml(QStringLiteral("navigation document \"%1\"").arg(path), reader);
            // A "toc" nav without entries is still the answer: the second pass is not tried once a
            // nav has been chosen.
            if (navTaken) return nodes;
            // A document without a nav gives an empty list, not an error; the book is then read
            // without chapters.
            if (!wantToc) return {};
        }
        return {};
    }

    // Where each id (or name) attribute's tag starts, in one pass over the file.
    static QHash<QString, qsizetype> anchorPositions(const QString &html) {
        // The leading white space keeps attributes such as "data-id" from matching. Group 1 holds
        // a double-quoted value, group 2 a single-quoted one.
        static const QRegularExpression pattern(
            QStringLiteral("\\s(?:id|name)\\s*=\\s*(?:\"([^\"<>]*)\"|'([^'<>]*)')"));
        QHash<QString, qsizetype> positions;
        qsizetype lastTagStart = 0;
        qsizetype scanned = 0;
        auto matches = pattern.globalMatch(html);
        while (matches.hasNext()) {
            const auto match = matches.next();
            const qsizetype at = match.capturedStart();
            // Moves on to the last "<" before the attribute, so that a slice starts at the tag and
            // not inside it. With "<" at 0, 4 and 20 and the attribute at 24, lastTagStart ends as
            // 20. Matches come in text order, so `scanned` never has to go back.
            while (true) {
                const qsizetype next = html.indexOf(QLatin1Char('<'), scanned);
                if (next < 0 || next >= at) break;
                lastTagStart = next;
                scanned = next + 1;
            }
            // A group that took no part in the match is null, while an empty double-quoted value
            // is merely empty; hence isNull().
            const QString id = match.captured(1).isNull() ? match.captured(2) : match.captured(1);
            // When an id occurs twice in a file, its first place counts.
            if (!positions.contains(id)) positions.insert(id, lastTagStart);
        }
        return positions;
    }

    // Where a navigation anchor starts in its file (0 when it names no id there). Navigation
    // files percent-encode anchors ("#%E7%AC%AC1%E8%8A%82"); the ids they name are written
    // plainly in the content file.
    static qsizetype anchorPosition(const QHash<QString, qsizetype> &positions, const QString &anchor) {
        if (anchor.isEmpty()) return 0;
        // The anchor is tried as written first, so an id that itself contains a percent sign is
        // found before any decoding.
        if (const auto found = positions.constFind(anchor); found != positions.constEnd()) return found.value();
        return positions.value(QUrl::fromPercentEncoding(anchor.toUtf8()), 0);
    }

    EpubBook read() {
        open();
        const QString opfPath = packagePath();
        // Has to be set before the first call of fileNameOf() below, or image and file names would
        // keep the folder prefix.
        packageFolder = epubFolderOf(opfPath);
        const Package package = readPackage(opfPath);

        EpubBook book;
        book.title = package.title;
        book.author = package.creators.join(QStringLiteral(", "));

        // HTML files: reading order first, then the rest of the manifest.
        QList<qsizetype> htmlOrder;
        QSet<qsizetype> ordered;
        for (const QString &idref : package.spine) {
            const qsizetype index = package.manifestIndex.value(idref, -1);
            // Unknown ids, repeated ones and non-HTML items in the spine are skipped without an
            // error. With HTML items a, b, c in the manifest and the spine c, a, c, the final
            // order is c, a, b.
            if (index < 0 || ordered.contains(index) || !epubIsHtmlMediaType(package.manifest.at(index).mediaType)) continue;
            ordered.insert(index);
            htmlOrder.append(index);
        }
        for (qsizetype i = 0; i < package.manifest.size(); ++i) {
            if (!ordered.contains(i) && epubIsHtmlMediaType(package.manifest.at(i).mediaType)) htmlOrder.append(i);
        }
        QSet<QString> htmlPaths;
        // A listed HTML file that the archive lacks stops the read here, before the navigation or
        // any HTML content is inflated.
        for (const qsizetype index : htmlOrder) htmlPaths.insert(contentPathOf(package.manifest.at(index)));
        for (const EpubManifestItem &item : package.manifest) {
            if (!item.mediaType.toLower().startsWith(QLatin1String("image/"))) continue;
            const QString path = contentPathOf(item);
            const QString name = fileNameOf(path);
            // Two manifest items may point to one file; its name is listed once.
            if (imagePaths.contains(name)) continue;
            imagePaths.insert(name, path);
            book.imageFileNames.append(name);
        }

        const std::vector<EpubNavNode> nav = readNavigation(package);

        // Read after the navigation, so a book with a broken navigation fails before its text is
        // inflated. Image bytes are not read here at all.
        const QHash<QString, QByteArray> htmlBytes = readEntries(htmlPaths);
        QHash<QString, QString> htmlText;
        for (const qsizetype index : htmlOrder) {
            const QString path = package.manifest.at(index).path;
            // Items with different ids can share one path; the file then appears once, at its
            // earliest place in the order.
            if (htmlText.contains(path)) continue;
            const QString content = epubDecodeText(htmlBytes.value(path));
            htmlText.insert(path, content);
            book.htmlFiles.append(EpubHtmlFile{fileNameOf(path), content});
        }
        book.chapters = buildChapters(nav, htmlText);
        return book;
    }

    std::vector<EpubNavNode> readNavigation(const Package &package) {
        // Points into package.manifest, which is const here and so does not move while the pointer
        // is in use.
        const EpubManifestItem *navItem = nullptr;
        for (const EpubManifestItem &item : package.manifest) {
            if (item.properties.contains(QLatin1String("nav"))) {
                navItem = &item;
                break;
            }
        }
        const bool epub3 = package.version.startsWith(QLatin1Char('3'));
        QString folder;
        std::vector<EpubNavNode> nodes;
        // A version 3 book uses its navigation document, and an older one uses it only if the
        // spine names no NCX. Version "2.0" with both takes the NCX; version "3.0" with only an
        // NCX takes that too. With neither, the list stays empty and nothing fails.
        if (navItem && (epub3 || package.tocId.isEmpty())) {
            const QString path = contentPathOf(*navItem);
            nodes = readNavDocument(path);
            folder = epubFolderOf(path);
        } else if (!package.tocId.isEmpty()) {
            const qsizetype index = package.manifestIndex.value(package.tocId, -1);
            if (index < 0) {
                fail(QStringLiteral("EPUB parsing error: TOC item %1 not found in EPUB manifest.").arg(package.tocId));
            }
            const QString path = contentPathOf(package.manifest.at(index));
            nodes = readNcx(path);
            folder = epubFolderOf(path);
        }
        // Hrefs are relative to the navigation file; from here on they are archive paths
        // with the fragment after a "#".
        QSet<QString> manifestPaths;
        // A target must be listed in the manifest as well as present in the archive, so the paths
        // are gathered for a direct lookup.
        for (const EpubManifestItem &item : package.manifest) {
            if (!item.path.isEmpty()) manifestPaths.insert(item.path);
        }
        for (EpubNavNode &node : nodes) {
            const QString target = node.href.trimmed();
            if (target.isEmpty() || target.startsWith(QLatin1Char('#'))) {
                // An entry without a target, or with a bare fragment, stays in the tree as a
                // heading: it keeps its title and its children but gets no file.
                node.href.clear();
                continue;
            }
            QString anchor;
            const QString path = resolve(folder, target, &anchor);
            if (path.isEmpty() || !manifestPaths.contains(path)) {
                fail(QStringLiteral("Incorrect EPUB manifest: item with href \"%1\" is missing.").arg(node.href));
            }
            // For a navigation file in "OEBPS", "text/c1.xhtml#s2" becomes
            // "OEBPS/text/c1.xhtml#s2".
            node.href = anchor.isEmpty() ? path : path + QLatin1Char('#') + anchor;
        }
        return nodes;
    }

    QList<EpubChapter> buildChapters(const std::vector<EpubNavNode> &nodes, const QHash<QString, QString> &htmlText) const {
        const int count = int(nodes.size());
        std::vector<QString> paths(count);
        std::vector<QString> anchors(count);
        std::vector<std::vector<int>> children(count);
        std::vector<int> roots;
        for (int i = 0; i < count; ++i) {
            const qsizetype hash = nodes[i].href.indexOf(QLatin1Char('#'));
            paths[i] = hash < 0 ? nodes[i].href : nodes[i].href.left(hash);
            anchors[i] = hash < 0 ? QString() : nodes[i].href.mid(hash + 1);
            (nodes[i].parent < 0 ? roots : children[nodes[i].parent]).push_back(i);
        }
        // Depth-first order, parents before children.
        std::vector<int> order;
        order.reserve(count);
        // Pushed in reverse, so that the first root is popped first; children below are pushed the
        // same way. With roots 0 and 3, and 1 and 2 under 0, the order is 0, 1, 2, 3.
        std::vector<int> stack(roots.rbegin(), roots.rend());
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            order.push_back(i);
            for (auto it = children[i].rbegin(); it != children[i].rend(); ++it) stack.push_back(*it);
        }

        // Several entries pointing into one file share it by their anchors: each distinct
        // starting point gets the stretch up to the next one, instead of every entry
        // repeating the whole file.
        std::vector<QString> content(count);
        QHash<QString, std::vector<int>> entriesByFile;
        // Filled in reading order, so a parent stands before its children in each list; the choice
        // of owners below relies on that.
        for (const int i : order) {
            if (!paths[i].isEmpty()) entriesByFile[paths[i]].push_back(i);
        }
        for (auto it = entriesByFile.cbegin(); it != entriesByFile.cend(); ++it) {
            // A target that the manifest does not list as HTML has no text here: the chapter keeps
            // its file name, with empty content.
            const QString html = htmlText.value(it.key());
            const std::vector<int> &entries = it.value();
            // A file with a single entry goes to it whole, even if the anchor points into the
            // middle, so no text before the anchor is lost.
            if (entries.size() == 1) {
                content[entries.front()] = html;
                continue;
            }
            const QHash<QString, qsizetype> positions = anchorPositions(html);
            // Sorted by position in the file, which need not be the order of the navigation; the
            // next owner is therefore the next starting point.
            std::map<qsizetype, int> owners;
            // emplace keeps the first entry for a position. Later entries with the same start,
            // such as a child that begins where its parent does, get empty content instead of a
            // repeat.
            for (const int i : entries) owners.emplace(anchorPosition(positions, anchors[i]), i);
            for (auto owner = owners.begin(); owner != owners.end(); ++owner) {
                const auto next = std::next(owner);
                // The first slice begins at 0, so text ahead of the first anchor is kept. For 100
                // characters with anchors at 10 and 40, the slices are 0 to 40 and 40 to 100.
                const qsizetype start = owner == owners.begin() ? 0 : owner->first;
                const qsizetype end = next == owners.end() ? html.size() : next->first;
                content[owner->second] = html.mid(start, end - start);
            }
        }

        std::vector<EpubChapter> built(count);
        // Backwards through the order, so children are complete before their parent takes them
        // over. The other way round, a parent would move in chapters that were still empty.
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            const int i = *it;
            EpubChapter &chapter = built[i];
            chapter.title = nodes[i].title;
            chapter.contentFileName = paths[i].isEmpty() ? QString() : fileNameOf(paths[i]);
            chapter.anchor = anchors[i];
            chapter.htmlContent = std::move(content[i]);
            // The children's own lists run forwards, so siblings keep the order of the navigation.
            for (const int child : children[i]) chapter.subChapters.append(std::move(built[child]));
        }
        QList<EpubChapter> chapters;
        for (const int root : roots) chapters.append(std::move(built[root]));
        return chapters;
    }
};

// Only stores the data; a file that is not an EPUB is noticed in read(), not here.
EpubBookReader::EpubBookReader(QByteArray bytes, EpubReadLimits limits)
    : _impl(std::make_unique<Impl>(std::move(bytes), limits)) {}

// Defined here, where Impl is a complete type, as unique_ptr needs for the deletion. The archive
// is closed while its buffer and bytes still exist.
EpubBookReader::~EpubBookReader() {
    if (_impl->opened) _impl->zip.close();
}

EpubBook EpubBookReader::read() { return _impl->read(); }

// Takes a name as listed in the book's imageFileNames, spelled exactly so. Before read() the table
// is empty, and every name fails.
QByteArray EpubBookReader::readImageFile(const QString &fileName) {
    const QString path = _impl->imagePaths.value(fileName);
    if (path.isEmpty()) {
        Impl::fail(QStringLiteral("EPUB parsing error: content file \"%1\" not found in archive.").arg(fileName));
    }
    // Inflated anew on every call and not cached; the bytes add to the reader's running total.
    return _impl->readEntry(path);
}

} // namespace inkvale
